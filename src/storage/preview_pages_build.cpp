// The report-building operations of the prepared-pages container: how a report engine fills
// it page by page and object by object.
#include <algorithm>

#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/serializer.h"

namespace {

// Cross-tabs are recognised by exact class name, so a class derived from either of these two is
// treated as an ordinary object.
bool IsCrossTab(const TvlmComponent& c) {
    return c.ClassName() == "TvlmCrossView" || c.ClassName() == "TvlmDBCrossView";
}

// Picks the leading text of an alias: "b" for a band, otherwise the first letter of the name stem
// in lower case, so a stem "Memo" gives "m". An object with an empty stem gets "o".
std::string AliasPrefix(const TvlmComponent& c) {
    if (c.IsBand()) return "b";
    std::string stem = c.NameStem();
    if (stem.empty()) return "o";
    return plat::AnsiLowerCase(stem.substr(0, 1));
}

// With StoreFullDescription set, the class name alone is enough here, because AddObjectElement
// then writes the full description with each prepared object. Otherwise the serialized copy is the
// base that later differences refer to.
std::string DescriptionOf(TvlmComponent& copy, TvlmComponent* owner) {
    if (copy.StoreFullDescription) return copy.ClassName();
    TvlmXMLSerializer s;
    s.Owner = owner;
    return s.WriteComponentStr(copy);
}

double PropFloat(TvlmXMLItem* el, std::string_view name, double fallback) {
    std::string v = el->Prop(name);
    return v.empty() ? fallback : plat::TextToFloat(v);
}

}  // namespace

void TvlmPreviewPages::Initialize() {
    // The container can exist without a report, in which case the document keeps its current
    // TempDir.
    if (report_) document_.TempDir = report_->EngineOptions.TempDir;
    StopRequested = false;
    if (StartedEvent) StartedEvent();
}

// Copies a template page and ties each object to its copy in both directions. AddObjectElement
// later follows the template's link to the copy and writes the differences from it under the
// shared alias.
void TvlmPreviewPages::AddSourcePage(TvlmReportPage& page) {
    std::unique_ptr<TPersistent> made = page.ClassInfo().Create()();
    std::unique_ptr<TvlmReportPage> copy(static_cast<TvlmReportPage*>(made.release()));
    copy->AssignWithChildren(page);
    copy->SetName(page.Name());
    copy->LinkedSource = &page;
    TvlmReportPage* c = copy.get();
    sourcePages_.push_back(std::move(copy));
    int pageNo = static_cast<int>(sourcePages_.size()) - 1;

    std::vector<TvlmComponent*> tmpl = page.AllObjects();
    std::vector<TvlmComponent*> copies = c->AllObjects();
    // The two lists are paired by position, so the copy must list its objects in the same order as
    // the template. The shorter length bounds the loop.
    size_t n = std::min(tmpl.size(), copies.size());
    for (size_t i = 0; i < n; ++i) {
        TvlmComponent* t = tmpl[i];
        TvlmComponent* k = copies[i];
        if (IsCrossTab(*k)) continue;
        k->LinkedSource = t;
        t->LinkedSource = k;
        // The page number in the long name keeps equal object names on different pages apart:
        // Memo1 on the first source page is registered as "Page0.Memo1".
        std::string alias =
            dictionary_.AddUnique(AliasPrefix(*k), "Page" + std::to_string(pageNo) + "." + k->Name(), k);
        k->AliasName = alias;
        t->AliasName = alias;
        k->DescriptionText = DescriptionOf(*k, c);
    }
    // Cross-tab objects exist only while a report is built; the copy never keeps them.
    for (TvlmComponent* k : copies)
        if (IsCrossTab(*k)) k->Detach();
}

// Registers an object created after its page was copied, placing it on the most recently added
// source page. At least one AddSourcePage call must come first, otherwise the index error for -1
// is thrown.
void TvlmPreviewPages::AddToSourcePage(TvlmComponent& obj) {
    if (sourcePages_.empty()) throw plat::ListIndexError(plat::ListIndexMessage(-1));
    TvlmReportPage* page = sourcePages_.back().get();
    std::unique_ptr<TPersistent> made = obj.ClassInfo().Create()();
    auto* raw = dynamic_cast<TvlmComponent*>(made.get());
    if (!raw) throw plat::ClassNotFoundError(plat::ClassNotFoundMessage(obj.ClassName()));
    // The cast is checked while the first pointer still owns the object, so a failed cast frees
    // it. After the release, raw is the sole handle until AddChild takes ownership.
    made.release();
    TvlmComponent* k = page->AddChild(std::unique_ptr<TvlmComponent>(raw));
    k->Assign(obj);
    // The unique name must exist before the alias is registered, since the long name in the
    // dictionary is built from it.
    k->CreateUniqueName();
    int pageNo = static_cast<int>(sourcePages_.size()) - 1;
    std::string alias =
        dictionary_.AddUnique(AliasPrefix(*k), "Page" + std::to_string(pageNo) + "." + k->Name(), k);
    k->AliasName = alias;
    k->DescriptionText = DescriptionOf(*k, page);
    obj.LinkedSource = k;
    k->LinkedSource = &obj;
    obj.AliasName = alias;
}

void TvlmPreviewPages::AddPage(TvlmReportPage& page) {
    TvlmXMLItem* pages = PagesElement();
    // The limit is in megabytes: a MaxMemSize of 10 allows 10485760 counted bytes. Unloading
    // starts at the last page but one and runs backwards, so the newest page stays in memory, and
    // it stops at the first page already unloaded.
    if (report_ && report_->EngineOptions.UseFileCache &&
        memoryCounter_ > static_cast<size_t>(report_->EngineOptions.MaxMemSize) * 1048576u) {
        for (int i = pages->Count() - 2; i >= 0; --i) {
            TvlmXMLItem* el = pages->Items(i);
            if (!el->Loaded) break;
            document_.UnloadItem(el);
        }
        memoryCounter_ = 0;
    }
    ++CurPage;
    // Moving onto an existing page reuses it unless AddPageAction is 1, which forces a new page at
    // the end.
    if (CurPage < pages->Count() && AddPageAction != 1) return;
    int source = -1;
    // The page element is named after the index of its source page. If no source page is linked to
    // this template, the index stays -1.
    for (size_t i = 0; i < sourcePages_.size(); ++i)
        if (sourcePages_[i]->LinkedSource == &page) source = static_cast<int>(i);
    TvlmXMLItem* el = pages->Add();
    el->SetName("page" + std::to_string(source));
    if (pages->Count() > 2) el->Unloadable = true;
    if (PageAddedEvent) PageAddedEvent(CurPage);
    AddPageAction = 0;
    // A forced page goes to the end, not after the current one. With 5 pages and CurPage 2, the
    // increment gives 3, the new page becomes the sixth, and CurPage ends as 5.
    CurPage = pages->Count() - 1;
}

// Gives the building methods a page whose children can be read and changed: a page unloaded by
// AddPage is loaded again first, and a CurPage outside the list throws.
TvlmXMLItem* TvlmPreviewPages::CurrentPageElement() {
    TvlmXMLItem* pages = PagesElement();
    if (CurPage < 0 || CurPage >= pages->Count()) throw plat::ListIndexError(plat::ListIndexMessage(CurPage));
    TvlmXMLItem* page = pages->Items(CurPage);
    if (!page->Loaded) document_.LoadItem(page);
    return page;
}

void TvlmPreviewPages::AddObject(TvlmComponent& obj) {
    AddObjectElement(obj, CurrentPageElement());
}

// Writes an object and then its children recursively. An invisible object ends the recursion, so
// its children are left out as well. A cross-tab gets no element of its own, and its children go
// directly under the parent.
void TvlmPreviewPages::AddObjectElement(TvlmComponent& obj, TvlmXMLItem* parent) {
    if (!obj.Visible()) return;
    TvlmXMLItem* target = parent;
    if (!IsCrossTab(obj)) {
        TvlmXMLItem* el = parent->Add();
        TvlmComponent* source = obj.LinkedSource;
        std::string text;
        if (source) {
            el->SetName(obj.AliasName);
            // The qualified call bypasses any override of Diff in the object's class, so the first
            // of two passes records just the base differences.
            if (FirstPassOfTwo)
                text = obj.TvlmComponent::Diff(source);
            else if (obj.StoreFullDescription)
                text = obj.FullDescriptionDiff(source);
            else
                text = obj.Diff(source);
        } else {
            el->SetName(obj.ClassName());
            text = obj.FullDescriptionDiff(nullptr);
        }
        el->SetText(text);
        // This running total is what AddPage compares with the memory limit. A 2-character name
        // with 30 characters of text adds 84.
        memoryCounter_ += el->Name().size() + text.size() + 52;
        target = el;
    }
    for (int i = 0; i < obj.ObjectCount(); ++i) AddObjectElement(*obj.Objects(i), target);
}

// Marks where a pass starts so that ClearFirstPassPages can roll back to it. With 3 pages and 12
// objects on the last, it stores 2 and 12; with no pages it stores -1 and 0.
void TvlmPreviewPages::BeginPass() {
    TvlmXMLItem* pages = PagesElement();
    passPage_ = pages->Count() - 1;
    passCount_ = passPage_ >= 0 ? pages->Items(passPage_)->Count() : 0;
}

void TvlmPreviewPages::ClearFirstPassPages() {
    TvlmXMLItem* root = document_.Root();
    // No page existed before the pass, so the document's sections are emptied, except the anchors.
    if (passPage_ < 0) {
        for (int i = 0; i < root->Count(); ++i)
            if (!SameTextAnchors(root->Items(i)->Name())) root->Items(i)->Clear();
    } else {
        TvlmXMLItem* pages = PagesElement();
        if (passPage_ < pages->Count()) {
            TvlmXMLItem* page = pages->Items(passPage_);
            // Trimming relies on the child count, so an unloaded page has to be read back before
            // objects past passCount_ are deleted.
            if (!page->Loaded) document_.LoadItem(page);
            while (page->Count() > passCount_) page->Delete(page->Count() - 1);
        }
        while (pages->Count() > passPage_ + 1) pages->Delete(pages->Count() - 1);
    }
    // The next AddPage increments this value first, so -1 leads to page 0.
    CurPage = passPage_;
    memoryCounter_ = 0;
    ClearCache();
}

bool TvlmPreviewPages::SameTextAnchors(std::string_view name) {
    return plat::AnsiSameText(name, "anchors");
}

// Moves everything from the given position onwards into the "cutted" element, keeping the order.
// The index stays fixed because each move shifts the rest down, and a negative position moves
// nothing.
int TvlmPreviewPages::CutObjects(int position) {
    TvlmXMLItem* page = CurrentPageElement();
    TvlmXMLItem* cutted = document_.Root()->FindItem("cutted");
    while (page->Count() > position && position >= 0) cutted->AddItem(page->Items(position));
    return page->Count();
}

void TvlmPreviewPages::PasteObjects(double x, double y) {
    TvlmXMLItem* root = document_.Root();
    int idx = root->Find("cutted");
    if (idx < 0) return;
    TvlmXMLItem* cutted = root->Items(idx);
    if (cutted->Count() > 0) {
        TvlmXMLItem* page = CurrentPageElement();
        // The shift is computed once from the first object, before the loop changes it, so the
        // group keeps its layout. Tops of 100 and 130 pasted at y = 0 become 0 and 30.
        double dx = x - PropFloat(cutted->Items(0), "l", 0);
        double dy = y - PropFloat(cutted->Items(0), "t", 0);
        while (cutted->Count() > 0) {
            TvlmXMLItem* el = cutted->Items(0);
            el->SetProp("l", plat::FloatToText(PropFloat(el, "l", 0) + dx));
            el->SetProp("t", plat::FloatToText(PropFloat(el, "t", 0) + dy));
            page->AddItem(el);
        }
    }
    // Removing the holder makes a second paste without a new cut do nothing.
    root->Delete(root->IndexOf(cutted));
}

// Besides the band itself, a page footer or column footer counts as present when another band of
// the same class is on the page.
bool TvlmPreviewPages::BandExists(TvlmComponent& band) {
    TvlmXMLItem* page = CurrentPageElement();
    for (int i = 0; i < page->Count(); ++i) {
        TvlmComponent* src = dictionary_.GetObject(page->Items(i)->Name());
        if (!src) continue;
        if (src->LinkedSource == &band) return true;
        for (const char* cls : {"TvlmPageFooter", "TvlmColumnFooter"})
            if (band.ClassName() == cls && src->ClassName() == cls) return true;
    }
    return false;
}

// The count is also the index the next object will get, so passing it to CutObjects later cuts
// what was added in between.
int TvlmPreviewPages::GetCurPosition() {
    return CurrentPageElement()->Count();
}

double TvlmPreviewPages::GetLastY() {
    TvlmXMLItem* page = CurrentPageElement();
    double last = 0;
    for (int i = 0; i < page->Count(); ++i) {
        TvlmXMLItem* el = page->Items(i);
        TvlmComponent* src = dictionary_.GetObject(el->Name());
        if (!src || !src->IsBand() || src->ClassName() == "TvlmPageFooter") continue;
        // An element stores differences from its source, so a missing position or height is taken
        // from there. With no "t", a source top of 40 and "h" of 25, the bottom is 65.
        double y = PropFloat(el, "t", src->Top()) + PropFloat(el, "h", src->Height());
        last = std::max(last, y);
    }
    return last;
}

void TvlmPreviewPages::Finish() {
    // The cache is cleared before the event, so a handler does not meet pages cached during the
    // build.
    ClearCache();
    if (FinishedEvent) FinishedEvent();
}
