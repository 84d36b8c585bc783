/*
 * Keeps a prepared report as one XML document and turns its page elements into objects on request.
 * Loading fills the document with the pages left deferred, then builds the source pages and, from
 * them, the dictionary that maps short aliases to their objects. GetPage builds a page by
 * combining an element with the source page and objects it refers to, and holds the result in a
 * cache with the most recent page in front. Saving writes source pages and dictionary back into
 * the document before the document goes to the stream. Edits that change the page list or a page's
 * content empty the cache.
 */
#include "storage/preview_pages.h"

#include <algorithm>

#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/temp_file.h"
#include "storage/gzip_compressor.h"
#include "storage/load_limits.h"
#include "storage/read_ahead_stream.h"
#include "storage/report.h"
#include "storage/resources.h"
#include "storage/serializer.h"

namespace {

constexpr int kMaxCachedPages = 50;
// Page elements (root, previewpages, page) keep their children as raw bytes until a page
// is built: a report of any length loads in about the size of its XML. The other sections
// are used as trees and are built while reading.
constexpr int kDeferredLevel = 2;
constexpr std::string_view kPagesSection = "previewpages";

bool SameText(std::string_view a, std::string_view b) {
    return plat::AnsiSameText(a, b);
}

// The object is released from p once the cast has shown it to be a page. A class without a
// factory, or one that makes something else, yields a plain TvlmReportPage, and p frees the
// unsuitable object.
std::unique_ptr<TvlmReportPage> NewPageOfClass(const TClassInfo& cls) {
    std::unique_ptr<TPersistent> p = cls.Create() ? cls.Create()() : nullptr;
    auto* page = dynamic_cast<TvlmReportPage*>(p.get());
    if (!page) return std::make_unique<TvlmReportPage>();
    p.release();
    return std::unique_ptr<TvlmReportPage>(page);
}

// A class missing from the registry is no error here: the page is then made as a plain
// TvlmReportPage, as for other tags.
std::unique_ptr<TvlmReportPage> NewPageForTag(std::string_view tag) {
    if (SameText(tag, "TvlmDMPPage")) {
        if (const TClassInfo* c = TClassRegistry::Instance().Find("TvlmDMPPage")) return NewPageOfClass(*c);
    }
    return std::make_unique<TvlmReportPage>();
}

}  // namespace

// ---- TvlmDictionary ----

const std::pair<std::string, size_t>* TvlmDictionary::Lookup(std::string_view alias) const {
    // Keys are upper-cased aliases, so lookups ignore case; the entry keeps the alias as first
    // written and its index in sourceNames_.
    auto it = names_.find(plat::AnsiUpperCase(alias));
    return it == names_.end() ? nullptr : &it->second;
}

void TvlmDictionary::Add(const std::string& alias, const std::string& sourceName, TvlmComponent* obj) {
    // Appended before the alias is entered, so that size() - 1 is its index. For a duplicate alias
    // the appended entry stays but no alias leads to it.
    sourceNames_.emplace_back(sourceName, obj);
    // The first one wins.
    names_.try_emplace(plat::AnsiUpperCase(alias), alias, sourceNames_.size() - 1);
}

std::string TvlmDictionary::CreateUniqueName(const std::string& prefix) const {
    // Halving finds a taken number quickly and the second loop climbs from there to a free one,
    // instead of counting up from 1. With 1 to 700 taken, n goes 10000, 5000, 2500, 1250, 625,
    // then up to 701; with none taken it falls to 1. Where numbers have gaps the result need not
    // be the lowest free one.
    int n = 10000;
    while (n > 1 && !Lookup(prefix + std::to_string(n))) n /= 2;
    while (Lookup(prefix + std::to_string(n))) ++n;
    return prefix + std::to_string(n);
}

std::string TvlmDictionary::AddUnique(const std::string& prefix, const std::string& sourceName,
                                      TvlmComponent* obj) {
    std::string alias = CreateUniqueName(prefix);
    Add(alias, sourceName, obj);
    return alias;
}

// Null for an unknown alias; BuildPage takes that as a sign that the element describes its object
// without a source object.
TvlmComponent* TvlmDictionary::GetObject(std::string_view alias) const {
    const auto* e = Lookup(alias);
    return e ? sourceNames_[e->second].second : nullptr;
}

std::string TvlmDictionary::GetSourceName(std::string_view alias) const {
    const auto* e = Lookup(alias);
    return e ? sourceNames_[e->second].first : std::string();
}

void TvlmDictionary::Clear() {
    names_.clear();
    sourceNames_.clear();
}

std::vector<std::pair<std::string, std::string>> TvlmDictionary::Entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(names_.size());
    // Goes through names_, not sourceNames_, so a duplicate that lost in Add is left out and each
    // alias appears once, in its original spelling.
    for (const auto& [key, entry] : names_) out.emplace_back(entry.first, sourceNames_[entry.second].first);
    return out;
}

// ---- TvlmOutline ----

TvlmXMLItem* TvlmOutline::Root() {
    return pages_.Document().Root()->FindItem("outline");
}

int TvlmOutline::Count() {
    // A null curItem_ stands for the outline's root and is resolved on first use; the other
    // methods that start from the current item do the same.
    if (!curItem_) curItem_ = Root();
    return curItem_->Count();
}

void TvlmOutline::AddItem(const std::string& text, int top) {
    if (!curItem_) curItem_ = Root();
    TvlmXMLItem* item = curItem_->Add();
    item->SetName("item");
    item->SetProp("text", text);
    item->SetProp("page", std::to_string(pages_.CurPage));
    item->SetProp("top", std::to_string(top));
    // The new item becomes the current one, so the next AddItem nests below it. To add a sibling,
    // call LevelUp in between.
    curItem_ = item;
}

void TvlmOutline::LevelDown(int index) {
    if (!curItem_) curItem_ = Root();
    curItem_ = curItem_->Items(index);
}

void TvlmOutline::LevelRoot() {
    curItem_ = Root();
}

void TvlmOutline::LevelUp() {
    TvlmXMLItem* root = Root();
    if (!curItem_) curItem_ = root;
    // Stops at the outline's root: further calls leave curItem_ there instead of climbing into the
    // rest of the document.
    if (curItem_ != root && curItem_->Parent()) curItem_ = curItem_->Parent();
}

// A missing or empty page or top attribute leaves the caller's variable as it was, so callers
// should set both beforehand; text is overwritten in either case.
void TvlmOutline::GetItem(int index, std::string& text, int& page, int& top) {
    if (!curItem_) curItem_ = Root();
    TvlmXMLItem* item = curItem_->Items(index);
    text = item->Prop("text");
    std::string p = item->Prop("page"), t = item->Prop("top");
    if (!p.empty()) page = plat::TextToInt(p);
    if (!t.empty()) top = plat::TextToInt(t);
}

// Moves the sibling right after from, with everything below it, to the next page; from itself and
// later siblings stay. Does nothing when from is null, has no parent or is the last child.
void TvlmOutline::ShiftItems(TvlmXMLItem* from, int newTop) {
    if (!from || !from->Parent()) return;
    TvlmXMLItem* parent = from->Parent();
    int i = parent->IndexOf(from);
    if (i < 0 || i + 1 >= parent->Count()) return;
    TvlmXMLItem* next = parent->Items(i + 1);
    std::string t = next->Prop("top");
    // The sibling lands on newTop and its descendants keep their distance to it. With a top of 300
    // and newTop 20, delta is -280, so a child at 350 moves to 70.
    int delta = newTop - (t.empty() ? 0 : plat::TextToInt(t));
    std::vector<TvlmXMLItem*> work{next};
    while (!work.empty()) {
        TvlmXMLItem* it = work.back();
        work.pop_back();
        std::string pg = it->Prop("page"), tp = it->Prop("top");
        it->SetProp("page", std::to_string((pg.empty() ? 0 : plat::TextToInt(pg)) + 1));
        it->SetProp("top", std::to_string((tp.empty() ? 0 : plat::TextToInt(tp)) + delta));
        for (int k = 0; k < it->Count(); ++k) work.push_back(it->Items(k));
    }
}

TvlmXMLItem* TvlmOutline::GetCurPosition() {
    if (!curItem_) curItem_ = Root();
    // The last child of the current item, or the current item itself while it has no children.
    return curItem_->Count() ? curItem_->Items(curItem_->Count() - 1) : curItem_;
}

// ---- TvlmPreviewPages: basics ----

TvlmPreviewPages::TvlmPreviewPages(TvlmReport* report) : report_(report), outline_(*this) {
    document_.Root()->SetName("preparedreport");
    document_.AutoIndent = false;
}

TvlmPreviewPages::~TvlmPreviewPages() {
    ClearCache();
}

TvlmXMLItem* TvlmPreviewPages::PagesElement() {
    return document_.Root()->FindItem("previewpages");
}

int TvlmPreviewPages::Count() {
    return PagesElement()->Count();
}

// Frees the page objects, so pointers obtained from GetPage are invalid afterwards. The object
// total must be reset together with the list, since GetPage evicts by it.
void TvlmPreviewPages::ClearCache() {
    cache_.clear();
    cachedObjects_ = 0;
}

void TvlmPreviewPages::Clear() {
    ClearCache();
    sourcePages_.clear();
    document_.Clear();
    document_.Root()->SetName("preparedreport");
    // The dictionary holds plain pointers to objects of the source pages freed above, so the two
    // must be emptied together. The outline's current item likewise points into the document tree.
    dictionary_.Clear();
    outline_.Reset();
    CurPage = -1;
    memoryCounter_ = 0;
    passPage_ = -1;
    passCount_ = 0;
}

TvlmReportPage* TvlmPreviewPages::SourcePageOf(int index, const std::string& named) {
    // Callers pass -1 for a name without a page number, which ends in the same error as a number
    // past the last source page.
    if (index < 0 || static_cast<size_t>(index) >= sourcePages_.size())
        throw plat::ListIndexError("\"" + named + "\" refers to source page " + std::to_string(index) +
                                   ", which the report does not have (it has " +
                                   std::to_string(sourcePages_.size()) + " source pages)");
    return sourcePages_[static_cast<size_t>(index)].get();
}

// ---- loading ----

bool TvlmPreviewPages::LoadFromFile(const std::string& fileName, bool exceptionIfNotFound) {
    bool exists = plat::FileExists(fileName);
    // A missing file that the caller does not insist on leaves the present report untouched, since
    // Clear runs only in LoadFromStream.
    if (exists || exceptionIfNotFound) {
        plat::FileStream f(fileName, plat::FileStream::Mode::Read);
        LoadFromStream(f, false);
    }
    return exists;
}

// Replaces the whole report. Damaged compressed data is recorded as a report error and the call
// returns normally with an empty report; other failures also empty it but reach the caller as
// exceptions. allowPartialLoading has an effect only without a compressor.
void TvlmPreviewPages::LoadFromStream(plat::Stream& stream, bool allowPartialLoading) {
    Clear();
    try {
        TvlmCompressorClass compressorClass = CompressorClass();
        if (!compressorClass) {
            document_.LoadFromStream(stream, allowPartialLoading, kDeferredLevel, kPagesSection);
        } else {
            // Declared before in, so the compressor outlives the stream it opened.
            std::unique_ptr<TvlmCustomCompressor> compressor = compressorClass();
            std::unique_ptr<plat::Stream> in;
            try {
                // Inflating runs ahead on a worker while the document is read.
                in = std::make_unique<TvlmReadAheadStream>(compressor->OpenDecompressing(stream));
                try {
                    document_.LoadFromStream(*in, false, kDeferredLevel, kPagesSection);
                } catch (const plat::FormatError&) {
                    // Garbage from a damaged deflate stream shows up as bad syntax first;
                    // the checksum decides which of the two it really was.
                    DrainAndVerify(*in);
                    throw;
                }
                // Well-formed XML does not prove that the compressed data was intact, so the check
                // is made after a successful read too. A DecompressError from here discards
                // everything loaded.
                DrainAndVerify(*in);
            } catch (const plat::DecompressError&) {
                Clear();
                if (report_) {
                    report_->AddError(vlmGet("clDecompressError"));
                    if (!report_->EngineOptions.SilentMode) ShowErrorBox(report_->ErrorsBoxText());
                }
                return;
            }
        }
        PagesElement();
        // Only the pages stay deferred; every other section is used as a tree.
        TvlmXMLItem* root = document_.Root();
        for (int i = 0; i < root->Count(); ++i) {
            TvlmXMLItem* section = root->Items(i);
            if (SameText(section->Name(), "previewpages")) continue;
            // Children of the other sections were deferred at the same level as pages, so they are
            // loaded now, before the rebuild steps read them.
            for (int k = 0; k < section->Count(); ++k)
                if (section->Items(k)->Deferred()) document_.LoadItem(section->Items(k));
        }
        // Must come before RebuildDictionary, which resolves each alias to an object on one of
        // these pages.
        RebuildSourcePages();
        RebuildDictionary();
    } catch (const std::bad_alloc&) {
        // Clearing first gives back the memory of the half-loaded report before the message is put
        // together.
        Clear();
        throw plat::Error(vlmGet("stLoadOutOfMemory"));
    } catch (...) {
        // A refused file leaves nothing half-built behind.
        Clear();
        throw;
    }
}

void TvlmPreviewPages::RebuildSourcePages() {
    sourcePages_.clear();
    TvlmXMLItem* section = document_.Root()->FindItem("sourcepages");
    for (int i = 0; i < section->Count(); ++i) {
        TvlmXMLItem* el = section->Items(i);
        std::unique_ptr<TvlmReportPage> page = NewPageForTag(el->Name());
        TvlmXMLSerializer s;
        s.ReadRootComponent(*page, el);
        TvlmXMLSerializer writer;
        writer.Owner = page.get();
        // Each object's serialized form is kept with it, because BuildPage puts this text in front
        // of an element's own attributes for every object made from it.
        for (TvlmComponent* c : page->AllObjects()) c->DescriptionText = writer.WriteComponentStr(*c);
        sourcePages_.push_back(std::move(page));
    }
    // The objects now stand for this section; WriteSections makes its elements anew when saving.
    section->Clear();
}

void TvlmPreviewPages::RebuildDictionary() {
    dictionary_.Clear();
    TvlmXMLItem* section = document_.Root()->FindItem("dictionary");
    // One index per source page, made when the first alias of that page needs it.
    std::vector<std::unique_ptr<TvlmNameIndex>> indexes(sourcePages_.size());
    for (int i = 0; i < section->Count(); ++i) {
        TvlmXMLItem* el = section->Items(i);
        // For name="Page0.Memo1", 18 characters long, substr(6, 11) gives Page0.Memo1. Text
        // shorter than 7 characters gives an empty name, which SourcePageOf then refuses.
        const std::string& text = el->Text();
        // The value of name="...": the whole attribute text from its 7th character to the
        // next-to-last.
        std::string sourceName =
            text.size() >= 7 ? UnescapeXMLText(text.substr(6, text.size() - 7)) : std::string();
        size_t dot = sourceName.find('.');
        std::string pagePart = sourceName.substr(0, dot);
        int pageIndex = -1;
        // Page0 gives index 0. A part without the prefix or without anything after it keeps -1, so
        // the load fails in SourcePageOf instead of leaving an alias without a page.
        if (pagePart.size() > 4 && SameText(pagePart.substr(0, 4), "Page"))
            pageIndex = plat::TextToInt(pagePart.substr(4));
        std::string objectName = dot == std::string::npos ? std::string() : sourceName.substr(dot + 1, 255);
        TvlmReportPage* page = SourcePageOf(pageIndex, sourceName);
        // SourcePageOf has checked pageIndex against sourcePages_, and indexes has the same size,
        // so this access is in range.
        auto& index = indexes[static_cast<size_t>(pageIndex)];
        if (!index) index = std::make_unique<TvlmNameIndex>(*page);
        dictionary_.Add(el->Name(), sourceName, index->Find(objectName));
    }
}

// ---- saving ----

void TvlmPreviewPages::WriteSections() {
    TvlmXMLItem* sources = document_.Root()->FindItem("sourcepages");
    sources->Clear();
    for (auto& page : sourcePages_) {
        TvlmXMLSerializer s;
        s.WriteRootComponent(*page, true, sources->Add());
    }
    TvlmXMLItem* dict = document_.Root()->FindItem("dictionary");
    dict->Clear();
    for (const auto& [alias, sourceName] : dictionary_.Entries()) {
        TvlmXMLItem* el = dict->Add();
        el->SetName(alias);
        // RebuildDictionary cuts the name out by position, so exactly this form, with six
        // characters before the value and one after, must be kept.
        el->SetText("name=\"" + EscapeXMLText(sourceName) + "\"");
    }
}

void TvlmPreviewPages::SaveToStream(plat::Stream& stream) {
    TvlmCompressorClass compressorClass = CompressorClass();
    if (!compressorClass) {
        WriteSections();
        document_.SaveToStream(stream);
        return;
    }
    std::unique_ptr<TvlmCustomCompressor> compressor = compressorClass();
    std::unique_ptr<plat::Stream> out = compressor->OpenCompressing(stream);
    WriteSections();
    document_.SaveToStream(*out);
    // Ends the compressed data while errors can still be thrown to the caller, which a destructor
    // run during cleanup could not do.
    FinishCompressing(*out);
}

void TvlmPreviewPages::SaveToFile(const std::string& fileName) {
    plat::AtomicFileWriter writer(fileName);
    if (writer.Direct()) {
        // The gzip writer goes back to its header at the end, which a pipe or a terminal
        // cannot do: the compressed file is made in memory and then written out.
        plat::MemoryStream m;
        SaveToStream(m);
        plat::WriteWholeFile(writer.TempPath(), m.Data());
        return;
    }
    {
        plat::FileStream f(writer.TempPath(), plat::FileStream::Mode::Create);
        SaveToStream(f);
        // The file is closed before Commit. An exception on the way here skips Commit.
        f.Close();
    }
    writer.Commit();
}

// ---- building page objects ----

std::unique_ptr<TvlmReportPage> TvlmPreviewPages::BuildPage(TvlmXMLItem* element) {
    const std::string& tag = element->Name();
    if (SameText(tag, "TvlmReportPage") || SameText(tag, "TvlmDMPPage")) {
        std::unique_ptr<TvlmReportPage> page = NewPageForTag(tag);
        TvlmXMLSerializer s;
        s.ReadRootComponent(*page, element);
        return page;
    }
    // Other tags name a source page from their fifth character on: Page3 means source page 3. The
    // first four characters are not checked.
    int sourceIndex = tag.size() > 4 ? plat::TextToInt(std::string_view(tag).substr(4)) : -1;
    TvlmReportPage* source = SourcePageOf(sourceIndex, tag);
    std::unique_ptr<TvlmReportPage> page = NewPageOfClass(source->ClassInfo());
    // Starts from a copy of the source page's own settings; the element's children then supply the
    // objects on it.
    page->Assign(*source);

    TvlmXMLSerializer s;
    // References resolve among the objects built so far, as they would by walking the page.
    TvlmNameIndex names;
    s.Names = &names;
    struct Work {
        TvlmXMLItem* el;
        TvlmComponent* parent;
    };
    std::vector<Work> work;
    // Pushed last to first, so that the stack hands them out in document order. An object's
    // children go on top of its later siblings, which means a parent and its subtree are finished
    // first and names fills in that same order.
    for (int i = element->Count(); i-- > 0;) work.push_back({element->Items(i), page.get()});
    uint64_t built = 0;
    while (!work.empty()) {
        // Counts elements taken from the stack, whether or not they yield an object, and is
        // checked before building, so a page of exactly the limit passes.
        if (++built > LoadLimits().ObjectsPerPage) throw plat::Error(vlmGet("clTooManyObjects"));
        Work w = work.back();
        work.pop_back();
        TvlmComponent* src = dictionary_.GetObject(w.el->Name());
        TvlmComponent* obj;
        if (src) {
            // The source object's stored description comes first, the element's own attributes
            // after it.
            obj = s.ReadComponentStr(page.get(), src->DescriptionText + " " + w.el->Text());
            if (obj) obj->SetName(src->Name());
        } else {
            // Without a source object, the element's name and text stand in for the stored
            // description.
            obj = s.ReadComponentStr(page.get(), w.el->Name() + " " + w.el->Text());
        }
        // Children are pushed further down, so an element that yields no object is dropped with
        // all its descendants.
        if (!obj) continue;
        obj->SetParent(w.parent);
        names.Add(obj);
        for (int i = w.el->Count(); i-- > 0;) work.push_back({w.el->Items(i), obj});
    }
    return page;
}

// The cache owns the returned page: the pointer is valid until the page is evicted, rebuilt or
// dropped by ClearCache. Null when the report has no pages.
TvlmReportPage* TvlmPreviewPages::GetPage(int index) {
    TvlmXMLItem* pages = PagesElement();
    if (pages->Count() == 0) return nullptr;
    // While the engine is preparing, a cached copy is not used and the page is built from its
    // element again.
    if (!EnginePreparing) {
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->first == index) {
                // splice relinks the list node without moving the page object, so pointers handed
                // out earlier stay valid.
                cache_.splice(cache_.begin(), cache_, it);
                return cache_.front().second.get();
            }
        }
    }
    TvlmXMLItem* element = pages->Items(index);
    // Read before LoadItem, which brings in the children, so that the element can be put back into
    // its earlier state on both the normal and the failing path.
    bool wasDeferred = element->Deferred();
    if (!element->Loaded) document_.LoadItem(element);
    std::unique_ptr<TvlmReportPage> page;
    try {
        page = BuildPage(element);
    } catch (...) {
        // A page that cannot be built must not keep its elements in memory either.
        if (wasDeferred) document_.DeferItem(element);
        throw;
    }
    // The element did not change: its children go back to their kept bytes.
    if (wasDeferred) document_.DeferItem(element);
    page->ArrangeChildren();
    // An entry for this index can still exist when the lookup above was skipped; it is removed so
    // that the list holds one page per index.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first == index) {
            cachedObjects_ -= it->objects;
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    // The count is stored with the entry, so eviction subtracts exactly what was added even if the
    // page's objects change in the meantime.
    const size_t objects = page->AllObjects().size();
    cache_.push_front(CachedPage{index, std::move(page), objects});
    cachedObjects_ += objects;
    // At most 50 pages, and no more objects than one page may have: a few pages of
    // hundreds of thousands of objects each would otherwise hold gigabytes. The two most
    // recent pages always stay, for callers that hold one while asking for the next.
    while (cache_.size() > 2 && (static_cast<int>(cache_.size()) > kMaxCachedPages ||
                                 cachedObjects_ > LoadLimits().ObjectsPerPage)) {
        int dropped = cache_.back().first;
        if (report_ && report_->EngineOptions.UseFileCache && dropped >= 0 && dropped < pages->Count()) {
            TvlmXMLItem* el = pages->Items(dropped);
            // Elements that ModifyPage has rewritten are marked not unloadable and keep their
            // content in memory.
            if (el->Unloadable) document_.UnloadItem(el);
        }
        cachedObjects_ -= cache_.back().objects;
        cache_.pop_back();
    }
    return cache_.front().second.get();
}

std::pair<int, int> TvlmPreviewPages::PageSize(int index) {
    TvlmXMLItem* pages = PagesElement();
    if (pages->Count() == 0) return {0, 0};
    TvlmXMLItem* element = pages->Items(index);
    const std::string& tag = element->Name();
    const TvlmReportPage* page;
    if (SameText(tag, "TvlmReportPage") || SameText(tag, "TvlmDMPPage")) {
        page = GetPage(index);
    } else {
        // The size comes straight from the source page, without building this page or touching the
        // cache; only self-contained pages need GetPage.
        page = SourcePageOf(tag.size() > 4 ? plat::TextToInt(std::string_view(tag).substr(4)) : -1, tag);
    }
    return {plat::Round32(page->Width()), plat::Round32(page->Height())};
}

// ---- page editing ----

void TvlmPreviewPages::AddEmptyPage(int index) {
    TvlmXMLItem* pages = PagesElement();
    if (pages->Count() == 0) return;
    TvlmXMLItem* model = pages->Items(index);
    auto blank = std::make_unique<TvlmXMLItem>();
    // The blank page takes the tag of the page at index and goes in before it. With a tag such as
    // Page2 it shows source page 2 without further objects.
    blank->SetName(model->Name());
    pages->InsertItem(index, std::move(blank));
    // Cached pages are keyed by index, and the insertion shifts the pages behind it.
    ClearCache();
}

void TvlmPreviewPages::DeletePage(int index) {
    TvlmXMLItem* pages = PagesElement();
    // The last remaining page is kept; this returns before the index is checked, so a bad index
    // goes unreported in that case.
    if (pages->Count() < 2) return;
    if (index < 0 || index >= pages->Count()) throw plat::ListIndexError(plat::ListIndexMessage(index));
    pages->Delete(index);
    ClearCache();
}

void TvlmPreviewPages::ModifyPage(int index, TvlmReportPage& page) {
    TvlmXMLItem* element = PagesElement()->Items(index);
    element->Clear();
    // The new content exists only in memory: cache eviction must not unload it, and GetPage must
    // not load the old content over it.
    element->Unloadable = false;
    element->Loaded = true;
    TvlmXMLSerializer s;
    s.WriteRootComponent(page, true, element);
    // Written first: the page may be one of the cached objects freed here.
    ClearCache();
}

// ---- anchors ----

TvlmXMLItem* TvlmPreviewPages::FindAnchor(std::string_view text) {
    TvlmXMLItem* anchors = document_.Root()->FindItem("anchors");
    // Searches backwards, so of several anchors with the same text, ignoring case, the one added
    // last is found.
    for (int i = anchors->Count(); i-- > 0;)
        if (SameText(anchors->Items(i)->Prop("text"), text)) return anchors->Items(i);
    return nullptr;
}

// Gives 1 for an unknown anchor and for one whose page attribute is not a number. Otherwise the
// stored value, the CurPage index written by AddAnchor, is converted to a page number.
int TvlmPreviewPages::GetAnchorPage(std::string_view text) {
    TvlmXMLItem* a = FindAnchor(text);
    if (!a) return 1;
    int32_t page = 0;
    if (!plat::TryTextToInt(a->Prop("page"), page)) return 1;
    return PageNumberOfIndex(page);
}

// Duplicates are not checked for; a later anchor with the same text hides the earlier one in
// FindAnchor.
void TvlmPreviewPages::AddAnchor(const std::string& text) {
    TvlmXMLItem* item = document_.Root()->FindItem("anchors")->Add();
    item->SetName("item");
    item->SetProp("text", text);
    item->SetProp("page", std::to_string(CurPage));
    item->SetProp("top", std::to_string(plat::Round(EngineCurY)));
}
