// The element tree of the dialect, its writer and the document that holds both.

#include "storage/xml_document.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/temp_file.h"
#include "storage/resources.h"

namespace {

// Builds, edits and writes a tree of elements whose children can be in three places: in memory, in
// kept bytes from a deferring load, or as a copy in a stream at the element's Offset. Attributes
// stay one escaped string that is searched and patched in place. The document loads through a
// reader, then moves single elements between these states; the writer fetches absent children just
// before an element's start tag and puts them back after its end tag. Code that changes a list of
// children must build the kept children first and only then drop the kept bytes.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const char kUnloadMarker[] = "ld=\"0\"";  // the reader recognises the same text
// Tested only after a complete piece, so the buffer may pass this size by the length of one start
// tag.
constexpr size_t kFlushThreshold = 64 * 1024;

[[noreturn]] void ThrowIndex(int index) {
    throw plat::ListIndexError(plat::ListIndexMessage(index));
}

// Position of the attribute's name in text and of its value, or npos. The name must follow
// a blank (or start the text) and be followed by =", compared in ANSI upper case.
size_t FindAttribute(std::string_view text, std::string_view name, size_t& valueStart) {
    std::string haystack;
    haystack.reserve(text.size() + 1);
    // The added blank lets an attribute at the very start of text match the same pattern as later
    // ones.
    haystack += ' ';
    haystack += plat::AnsiUpperCase(text);
    std::string pattern;
    pattern.reserve(name.size() + 3);
    pattern += ' ';
    pattern += plat::AnsiUpperCase(name);
    pattern += "=\"";
    // For text a="1" b="2" and name b the match is at 6, which is where b stands in text, and
    // valueStart becomes 6 + 4 - 1 = 9, the digit 2. The positions carry over only because
    // upper-casing keeps the number of bytes. An escaped value cannot match by accident, since it
    // holds no raw quote.
    size_t at = haystack.find(pattern);
    if (at == std::string::npos) return at;
    // haystack[k] is text[k - 1]: the blank found at `at` puts the name at text[at].
    valueStart = at + pattern.size() - 1;
    return at;
}

// Null means that the byte is written as it is. The references are decimal because UnescapeXMLText
// reads no other form.
const char* EscapeOf(unsigned char c) {
    switch (c) {
        case 10:
            return "&#10;";
        case 13:
            return "&#13;";
        case '"':
            return "&#34;";
        case '&':
            return "&#38;";
        case '<':
            return "&#60;";
        case '>':
            return "&#62;";
        default:
            return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Escaping

std::string EscapeXMLText(std::string_view text) {
    // Finds the first byte that needs escaping; text without one is returned as a plain copy,
    // otherwise the part before it is copied in one go.
    size_t i = 0;
    while (i < text.size() && !EscapeOf(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    out.append(text.substr(0, i));
    for (; i < text.size(); ++i) {
        const char* escaped = EscapeOf(static_cast<unsigned char>(text[i]));
        if (escaped)
            out += escaped;
        else
            out += text[i];
    }
    return out;
}

std::string UnescapeXMLText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Jumps from one ampersand to the next; at becomes n when none is left, so the remaining
        // text is copied and the loop ends.
        const void* amp = std::memchr(text.data() + i, '&', n - i);
        size_t at = amp ? static_cast<size_t>(static_cast<const char*>(amp) - text.data()) : n;
        out.append(text.substr(i, at - i));
        i = at;
        if (i >= n) break;
        // A reference needs at least "&#" plus two more characters.
        if (n - i >= 4 && text[i + 1] == '#') {
            size_t semi = text.find(';', i + 2);
            if (semi == std::string_view::npos) {
                // No later "&#" can have a ';' either: the rest stays as it is.
                out.append(text.substr(i));
                break;
            }
            // With "&#38;" at i = 0 the semicolon is at 4, so the digits are the 2 characters from
            // position 2, "38", and reading goes on at 5.
            std::string_view digits = text.substr(i + 2, semi - i - 2);
            int32_t code = 0;
            if (!plat::TryTextToInt(digits, code))
                throw plat::ConversionError(plat::InvalidIntegerMessage(std::string(digits)));
            // Only the low 8 bits count: 321 gives 65, the letter A.
            out += static_cast<char>(static_cast<uint32_t>(code) & 0xFF);
            i = semi + 1;
            continue;
        }
        // An ampersand that starts no numeric reference is ordinary text, so "&amp;" comes out
        // unchanged.
        out += '&';
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// TvlmXMLItem

TvlmXMLItem::~TvlmXMLItem() {
    // Children go first. A parent is still set only when an element is deleted directly while in a
    // list; Detach then removes its entry there, so that the list does not destroy it a second
    // time.
    DestroyChildren();
    if (parent_) Detach();
}

void TvlmXMLItem::DestroyChildren() {
    if (!items_) return;
    // Elements with children wait in `pending`; leaves go with their parent's list, and
    // no destructor ever finds children to descend into.
    std::vector<std::unique_ptr<TvlmXMLItem>> pending;
    auto release = [&pending](std::vector<std::unique_ptr<TvlmXMLItem>>& list) {
        for (auto& child : list) {
            // Without this the child's destructor would call Detach and search the very list that
            // is being destroyed.
            child->parent_ = nullptr;
            if (child->items_) pending.push_back(std::move(child));
        }
    };
    release(*items_);
    // Leaves die here with the list; elements that have lists of their own have already moved to
    // pending. Kept bytes and flags are left alone, which PutBack and DeferItem rely on.
    items_.reset();
    while (!pending.empty()) {
        std::unique_ptr<TvlmXMLItem> item = std::move(pending.back());
        pending.pop_back();
        release(*item->items_);
        item->items_.reset();
    }
}

void TvlmXMLItem::Detach() {
    TvlmXMLItem* parent = parent_;
    parent_ = nullptr;
    if (!parent || !parent->items_) return;
    auto& list = *parent->items_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == this) {
            parent->ListChanging();
            // Gives up ownership before the erase, because this element is already being
            // destroyed.
            it->release();
            list.erase(it);
            return;
        }
    }
}

// Does not call ListChanging; Add and AddItem do that before they come here.
TvlmXMLItem* TvlmXMLItem::Append(std::unique_ptr<TvlmXMLItem> item) {
    if (!items_) items_ = std::make_unique<std::vector<std::unique_ptr<TvlmXMLItem>>>();
    item->parent_ = this;
    items_->push_back(std::move(item));
    return items_->back().get();
}

TvlmXMLItem* TvlmXMLItem::Add() {
    // Must come before ListChanging, which drops the bytes that the children are built from.
    if (deferred_) LoadKept();
    ListChanging();
    return Append(std::make_unique<TvlmXMLItem>());
}

void TvlmXMLItem::AddItem(TvlmXMLItem* item) {
    if (!item) return;
    // Walks from this element up to the root, so both the element itself and its ancestors are
    // refused. Nothing has moved yet when it throws.
    for (const TvlmXMLItem* p = this; p; p = p->parent_)
        if (p == item) throw plat::Error(vlmGet("stElementIntoItself"));
    if (deferred_) LoadKept();
    ListChanging();
    // An item that already has a parent, even this one, is extracted first and so ends up last in
    // the list.
    std::unique_ptr<TvlmXMLItem> owned;
    if (item->parent_)
        owned = item->parent_->Extract(item->parent_->IndexOf(item));
    else
        owned.reset(item);
    Append(std::move(owned));
}

TvlmXMLItem* TvlmXMLItem::AddItem(std::unique_ptr<TvlmXMLItem> item) {
    TvlmXMLItem* raw = item.release();
    AddItem(raw);
    return raw;
}

void TvlmXMLItem::InsertItem(int index, TvlmXMLItem* item) {
    if (!item) return;
    if (deferred_) LoadKept();
    // A move within the same parent does not lengthen the list. With 3 children, index 3 is valid
    // for a new item but out of range for one that is already here.
    int newCount = Count() + (item->parent_ == this ? 0 : 1);
    if (index < 0 || index >= newCount) ThrowIndex(index);
    AddItem(item);
    // AddItem has put the item last; the rotation brings it to index and shifts the others up: a,
    // b, c, X with index 1 becomes a, X, b, c.
    std::rotate(items_->begin() + index, items_->end() - 1, items_->end());
}

TvlmXMLItem* TvlmXMLItem::InsertItem(int index, std::unique_ptr<TvlmXMLItem> item) {
    if (!item) return nullptr;
    // Checked before the release, so the unique_ptr still owns the item if this throws.
    if (index < 0 || index > Count()) ThrowIndex(index);
    TvlmXMLItem* raw = item.release();
    InsertItem(index, raw);
    return raw;
}

TvlmXMLItem* TvlmXMLItem::Items(int index) const {
    // Count() is 0 without a list, so this check also protects the dereference below.
    if (index < 0 || index >= Count()) ThrowIndex(index);
    return (*items_)[static_cast<size_t>(index)].get();
}

int TvlmXMLItem::Find(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (plat::AnsiSameText((*items_)[static_cast<size_t>(i)]->name_, name)) return i;
    return -1;
}

TvlmXMLItem* TvlmXMLItem::FindItem(std::string_view name) {
    if (deferred_) LoadKept();
    int i = Find(name);
    if (i >= 0) return (*items_)[static_cast<size_t>(i)].get();
    TvlmXMLItem* item = Add();
    item->SetName(name);
    return item;
}

int TvlmXMLItem::IndexOf(const TvlmXMLItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if ((*items_)[static_cast<size_t>(i)].get() == item) return i;
    return -1;
}

void TvlmXMLItem::Clear() {
    // stored_ and Offset stay as they are, so an Unloadable element that has a copy in the stream
    // can be loaded again. UnloadItem depends on this.
    DestroyChildren();
    DropKept();
    if (deferred_) {
        deferred_ = false;
        Loaded = true;
    }
    if (Unloadable) Loaded = false;
}

void TvlmXMLItem::Delete(int index) {
    // The returned owner is discarded at once, which destroys the child with its subtree.
    Extract(index);
}

std::unique_ptr<TvlmXMLItem> TvlmXMLItem::Extract(int index) {
    if (index < 0 || index >= Count()) ThrowIndex(index);
    ListChanging();
    auto it = items_->begin() + index;
    std::unique_ptr<TvlmXMLItem> item = std::move(*it);
    items_->erase(it);
    item->parent_ = nullptr;
    return item;
}

std::string TvlmXMLItem::Prop(std::string_view name) const {
    size_t valueStart = 0;
    if (FindAttribute(text_, name, valueStart) == std::string::npos) return std::string();
    // An unclosed value runs to the end of the text.
    size_t quote = text_.find('"', valueStart);
    size_t end = quote == std::string::npos ? text_.size() : quote;
    return UnescapeXMLText(std::string_view(text_).substr(valueStart, end - valueStart));
}

void TvlmXMLItem::SetProp(std::string_view name, std::string_view value) {
    size_t valueStart = 0;
    size_t at = FindAttribute(text_, name, valueStart);
    size_t insertAt = text_.size();
    // Setting a to 5 in a="1" b="2" erases positions 0 to 4, closing quote included, and inserts
    // at 0. The blank before b survives, so the order and separation of the attributes do not
    // change.
    if (at != std::string::npos) {
        size_t quote = text_.find('"', valueStart);
        size_t end = quote == std::string::npos ? text_.size() : quote + 1;
        text_.erase(at, end - at);
        insertAt = at;
    }
    std::string piece;
    piece.reserve(name.size() + value.size() + 4);
    // When replacing, the blank before the old attribute is normally still there; when appending
    // to non-empty text it usually has to be added.
    if (insertAt > 0 && text_[insertAt - 1] != ' ') piece += ' ';
    piece += name;
    piece += "=\"";
    piece += EscapeXMLText(value);
    piece += '"';
    text_.insert(insertAt, piece);
}

// ---------------------------------------------------------------------------------------
// TvlmXMLWriter

TvlmXMLWriter::TvlmXMLWriter(plat::Stream& stream, bool autoIndent, plat::Stream* tempStream)
    : autoIndent_(autoIndent), stream_(stream), tempStream_(tempStream) {
    buffer_.reserve(kFlushThreshold + 1024);
}

void TvlmXMLWriter::Flush() {
    if (buffer_.empty()) return;
    stream_.Write(buffer_);
    buffer_.clear();
}

void TvlmXMLWriter::EndPiece() {
    if (autoIndent_) buffer_ += "\r\n";
    if (buffer_.size() > kFlushThreshold) Flush();
}

void TvlmXMLWriter::WriteHeader() {
    buffer_ += kHeader;
    EndPiece();
}

TvlmXMLWriter::Fetched TvlmXMLWriter::OpenItem(TvlmXMLItem* item, int level) {
    Fetched fetched = Fetched::None;
    if (item->deferred_) {
        // Built from the kept bytes as a complete load would have built them, so that the
        // output is the same byte for byte; the element stays Deferred.
        item->BuildKeptChildren();
        fetched = Fetched::Kept;
    } else if (tempStream_ && item->Unloadable && !item->Loaded && item->stored_) {
        item->ReadStoredChildren(*tempStream_);
        fetched = Fetched::Stored;
    }
    // The children are fetched before this point because the tag ends in > or /> depending on
    // Count(). A failure is undone here, as WriteItem has not yet put the item on its stack.
    try {
        if (autoIndent_ && level > 0) buffer_.append(static_cast<size_t>(level), ' ');
        buffer_ += '<';
        buffer_ += item->name_;
        const std::string& text = item->text_;
        if (!text.empty() || item->Unloadable) {
            if (text.empty() || text.front() != ' ') buffer_ += ' ';
            buffer_ += text;
            if (item->Unloadable) buffer_ += kUnloadMarker;
        }
        buffer_ += item->Count() > 0 ? ">" : "/>";
        EndPiece();
    } catch (...) {
        PutBack(item, fetched);
        throw;
    }
    return fetched;
}

void TvlmXMLWriter::PutBack(TvlmXMLItem* item, Fetched fetched) {
    // Clear sets Loaded back to false for an Unloadable element. A Deferred one needs
    // DestroyChildren instead, since Clear would drop its kept bytes and end the Deferred state.
    if (fetched == Fetched::Stored)
        item->Clear();
    else if (fetched == Fetched::Kept)
        item->DestroyChildren();
}

void TvlmXMLWriter::CloseItem(TvlmXMLItem* item, int level) {
    if (autoIndent_ && level > 0) buffer_.append(static_cast<size_t>(level), ' ');
    buffer_ += "</";
    buffer_ += item->name_;
    buffer_ += '>';
    EndPiece();
}

void TvlmXMLWriter::WriteItem(TvlmXMLItem* item, int level) {
    struct Open {
        TvlmXMLItem* item;
        int level;
        int next;
        Fetched fetched;
    };
    std::vector<Open> open;
    // Only elements with children go on the stack and get an end tag later; the start tag of a
    // childless one has already closed it.
    auto start = [&](TvlmXMLItem* it, int lvl) {
        Fetched fetched = OpenItem(it, lvl);
        if (it->Count() > 0)
            open.push_back({it, lvl, 0, fetched});
        else
            PutBack(it, fetched);
    };
    try {
        start(item, level);
        while (!open.empty()) {
            Open& top = open.back();
            if (top.next < top.item->Count()) {
                // The index advances before start runs, because start may grow the vector and
                // leave top dangling; top is fetched anew on the next round.
                TvlmXMLItem* child = (*top.item->items_)[static_cast<size_t>(top.next++)].get();
                start(child, top.level + 2);
                continue;
            }
            CloseItem(top.item, top.level);
            // Fetched children are released as soon as their element is closed, so at any moment
            // only those of the open elements take memory.
            PutBack(top.item, top.fetched);
            open.pop_back();
        }
    } catch (...) {
        // Elements fetched only for writing go back to their unloaded or Deferred state.
        for (Open& o : open) PutBack(o.item, o.fetched);
        throw;
    }
}

void TvlmXMLWriter::WriteRootItem(TvlmXMLItem* item) {
    WriteItem(item, 0);
    Flush();
}

// ---------------------------------------------------------------------------------------
// TvlmXMLDocument

TvlmXMLDocument::TvlmXMLDocument() : root_(std::make_unique<TvlmXMLItem>()) {}

TvlmXMLDocument::~TvlmXMLDocument() {
    root_.reset();
    DropTempData();
}

void TvlmXMLDocument::Clear() {
    root_->Clear();
    DropTempData();
}

void TvlmXMLDocument::DropTempData() {
    if (ownedTempStream_) {
        // Closes the file before it is deleted.
        ownedTempStream_.reset();
        plat::DeleteFileIfExists(tempFile_);
        tempFile_.clear();
    }
    // Also lets go of a caller's stream, which is only referred to and not owned.
    tempStream_ = nullptr;
}

void TvlmXMLDocument::LoadFromStream(plat::Stream& stream, bool allowPartialLoading) {
    LoadFromStream(stream, allowPartialLoading, -1);
}

void TvlmXMLDocument::LoadFromStream(plat::Stream& stream, bool allowPartialLoading, int deferLevel,
                                     std::string_view deferUnder) {
    DropTempData();
    TvlmXMLReader reader(stream);
    reader.DeferUnder(deferUnder);
    // Each load gets a new store; elements taken out of the previous tree keep the old one alive
    // through their shared pointer.
    keptStore_ = std::make_shared<TvlmKeptStore>();
    reader.KeepIn(keptStore_);
    TvlmXMLItem* root = root_.get();
    root->DestroyChildren();
    // The root is reused from load to load; nothing of the previous document may stick.
    root->DropKept();
    root->deferred_ = false;
    root->Loaded = true;
    root->Unloadable = false;
    root->stored_ = false;
    root->Offset = 0;
    reader.ReadHeader();
    reader.ReadItem(root, !allowPartialLoading, deferLevel);
    keptStore_->Flush();
    // Only a completely read document refers to the caller's stream: after an error the
    // caller is free to close it.
    if (allowPartialLoading) tempStream_ = &stream;
}

void TvlmXMLDocument::SaveToStream(plat::Stream& stream) {
    TvlmXMLWriter writer(stream, AutoIndent, tempStream_);
    writer.WriteHeader();
    writer.WriteRootItem(root_.get());
}

void TvlmXMLDocument::CreateTempStream() {
    std::string path = plat::CreateTempFile(TempDir, "vl");
    std::unique_ptr<plat::FileStream> file;
    try {
        file = std::make_unique<plat::FileStream>(path, plat::FileStream::Mode::ReadWrite);
        if (tempStream_) {
            // The source of a partial load: its unloaded elements keep their offsets
            // when the temporary file starts as a copy of it.
            tempStream_->Seek(0);
            file->CopyFrom(*tempStream_);
        }
    } catch (...) {
        // The file has to be closed before it can be deleted. The members are assigned only after
        // everything has succeeded, so a failure leaves the document as it was.
        file.reset();
        plat::DeleteFileIfExists(path);
        throw;
    }
    tempFile_ = path;
    ownedTempStream_ = std::move(file);
    tempStream_ = ownedTempStream_.get();
}

void TvlmXMLDocument::UnloadItem(TvlmXMLItem* item) {
    if (!item || !item->Loaded || !item->Unloadable) return;
    // Tests the owned stream and not tempStream_: after a partial load the latter is the caller's
    // source, which must not be written to.
    if (!ownedTempStream_) CreateTempStream();
    // Unloaded descendants are read back from the temporary stream while the item is
    // written, so the item is staged in memory and appended in one piece afterwards.
    plat::MemoryStream staged;
    TvlmXMLWriter writer(staged, false, tempStream_);
    writer.WriteRootItem(item);
    // Copies are only ever appended. If the stream holds 5000 bytes, the start tag lands at 5000
    // and that becomes Offset; unloading the same item again writes a new copy and moves Offset to
    // it.
    uint64_t end = tempStream_->Size();
    tempStream_->Seek(end);
    tempStream_->Write(staged.Data());
    item->Offset = end;
    item->stored_ = true;
    // Comes last, so the children are still in memory if writing throws.
    item->Clear();
}

void TvlmXMLDocument::LoadItem(TvlmXMLItem* item) {
    if (!item) return;
    // Comes first because kept bytes need no temporary stream.
    if (item->deferred_) {
        item->LoadKept();
        return;
    }
    if (!tempStream_ || item->Loaded || !item->Unloadable) return;
    // Without a stored copy the element simply becomes loaded and empty.
    if (item->stored_) item->ReadStoredChildren(*tempStream_);
    item->Loaded = true;
}

void TvlmXMLDocument::DeferItem(TvlmXMLItem* item) {
    // A missing store means that nothing was kept or that the list has changed since. Changes
    // deeper down or to attributes of the children are not noticed here and would be lost.
    if (!item || !item->keptStore_ || item->deferred_ || !item->Loaded) return;
    item->DestroyChildren();
    item->deferred_ = true;
    item->Loaded = false;
}
