// The reader of the dialect, and the parts of an element that it fills: children read
// from the source, from the temporary stream, or from kept bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "storage/load_limits.h"
#include "storage/resources.h"
#include "storage/xml_document.h"

namespace {

const char kUnloadMarker[] = "ld=\"0\"";
constexpr size_t kUnloadMarkerLength = sizeof(kUnloadMarker) - 1;

// Reads start small, since fetching one unloaded element reads a few kilobytes, and grow
// to large blocks that keep the per-byte cost of loading near that of a memchr.
constexpr size_t kFirstReadBlock = 4096;
constexpr size_t kReadBlock = 64 * 1024;

[[noreturn]] void ThrowInvalidFormat() {
    throw plat::FormatError(vlmGet("xrInvalidFormat"));
}

bool IsEndTagName(std::string_view name) {
    return name.empty() || name.front() == '/';
}

// "<a/>" and "<a b="1"/>": drops the slash and reports that no children follow.
bool ClosedInTag(std::string& name, std::string& text) {
    if (!name.empty() && name.back() == '/') {
        name.pop_back();
        return true;
    }
    if (!text.empty() && text.back() == '/') {
        text.pop_back();
        return true;
    }
    return false;
}

// Removes an ld="0" marker (any case) from an element's attribute text; true when found.
bool TakeUnloadMarker(std::string& text) {
    // Cheap test first: lower-casing cannot create or remove these four bytes.
    if (text.find("=\"0\"") == std::string::npos) return false;
    size_t at = plat::AnsiLowerCase(text).find(kUnloadMarker);
    if (at == std::string::npos) return false;
    text.erase(at, kUnloadMarkerLength);
    return true;
}

// End tag names: most are spelled exactly as the start tag, which spares the ANSI compare.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return std::memcmp(a.data(), b.data(), a.size()) == 0 || plat::AnsiSameText(a, b);
}

void AssignTag(std::string_view tag, std::string& name, std::string& text) {
    size_t blank = tag.find(' ');
    if (blank == std::string_view::npos) {
        name.assign(tag);
        text.clear();
    } else {
        name.assign(tag.substr(0, blank));
        text.assign(tag.substr(blank + 1));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TvlmXMLItem: filling the children

std::string_view TvlmXMLItem::KeptBytes() const {
    return keptStore_ ? keptStore_->Read(keptRef_) : std::string_view();
}

void TvlmXMLItem::UnloadTo(uint64_t offset) {
    DestroyChildren();
    Offset = offset;
    Unloadable = true;
    Loaded = false;
    stored_ = true;
}

void TvlmXMLItem::ReadStoredChildren(plat::Stream& stream) {
    DestroyChildren();
    // The stored start tag is older than the element's own name and attributes, which the
    // caller may have changed while the children were away.
    std::string name = std::move(name_);
    std::string text = std::move(text_);
    try {
        TvlmXMLReader reader(stream);
        reader.SetPosition(Offset);
        reader.ReadItem(this, true);
    } catch (...) {
        DestroyChildren();  // half a subtree is no better than none: it stays unloaded
        name_ = std::move(name);
        text_ = std::move(text);
        throw;
    }
    name_ = std::move(name);
    text_ = std::move(text);
}

void TvlmXMLItem::BuildKeptChildren() {
    DestroyChildren();
    try {
        TvlmXMLReader reader(KeptBytes(), Offset);
        reader.ReadContent(this, keptLoadAll_);
    } catch (...) {
        DestroyChildren();
        throw;
    }
}

void TvlmXMLItem::LoadKept() {
    BuildKeptChildren();
    deferred_ = false;
    Loaded = true;
}

// ---------------------------------------------------------------------------------------
// TvlmXMLReader

TvlmXMLReader::TvlmXMLReader(plat::Stream& stream)
    : stream_(&stream),
      owned_(new char[kReadBlock]),
      buffer_(owned_.get()),
      block_(kFirstReadBlock),
      bufBase_(stream.Position()),
      size_(stream.Size()),
      origin_(bufBase_) {}

TvlmXMLReader::TvlmXMLReader(std::string_view bytes, uint64_t position)
    : stream_(nullptr),
      buffer_(bytes.data()),
      block_(0),
      bufFill_(bytes.size()),
      bufBase_(position),
      size_(position + bytes.size()),
      memory_(bytes),
      memoryBase_(position),
      origin_(position) {}

TvlmXMLReader::~TvlmXMLReader() {
    if (!stream_) return;
    try {
        stream_->Seek(Position());
    } catch (...) {
        // A destructor must not throw; the stream is left where it is.
    }
}

void TvlmXMLReader::SetPosition(uint64_t position) {
    if (!stream_) {
        uint64_t at = position > memoryBase_ ? position - memoryBase_ : 0;
        buffer_ = memory_.data();
        bufBase_ = memoryBase_;
        bufFill_ = memory_.size();
        bufPos_ = static_cast<size_t>(std::min<uint64_t>(at, memory_.size()));
        return;
    }
    stream_->Seek(position);
    bufBase_ = position;
    bufPos_ = bufFill_ = 0;
    block_ = kFirstReadBlock;
}

bool TvlmXMLReader::Fill() {
    if (capturing_) {
        Capture(buffer_ + captureFrom_, bufFill_ - captureFrom_);
        captureFrom_ = 0;
    }
    bufBase_ += bufFill_;
    bufPos_ = bufFill_ = 0;
    if (!stream_ || bufBase_ >= size_) return false;
    uint64_t left = size_ - bufBase_;
    size_t want = left < block_ ? static_cast<size_t>(left) : block_;
    block_ = std::min(block_ * 2, kReadBlock);
    bufFill_ = stream_->Read(owned_.get(), want);
    return bufFill_ > 0;
}

void TvlmXMLReader::SkipComment() {
    // The dashes of the opening "<!--" do not count: "<!-->" is not a whole comment.
    int dashes = 0;
    for (;;) {
        if (bufPos_ == bufFill_ && !Fill()) ThrowInvalidFormat();
        const char* p = buffer_ + bufPos_;
        const char* end = buffer_ + bufFill_;
        while (p < end) {
            char c = *p++;
            if (c == '>' && dashes >= 2) {
                bufPos_ = static_cast<size_t>(p - buffer_);
                return;
            }
            dashes = c == '-' ? std::min(dashes + 1, 2) : 0;
        }
        bufPos_ = bufFill_;
    }
}

std::string_view TvlmXMLReader::ReadTag() {
    for (;;) {
        // Outside a tag: text content, line breaks, indentation and byte-order marks.
        for (;;) {
            if (bufPos_ == bufFill_ && !Fill()) {
                tagAt_ = Position();
                return {};
            }
            const char* p = buffer_ + bufPos_;
            const void* lt = std::memchr(p, '<', bufFill_ - bufPos_);
            if (lt) {
                bufPos_ = static_cast<size_t>(static_cast<const char*>(lt) - buffer_);
                tagAt_ = bufBase_ + bufPos_++;
                break;
            }
            bufPos_ = bufFill_;
        }
        tag_.clear();
        bool comment = false;
        while (!comment) {
            if (bufPos_ == bufFill_ && !Fill()) ThrowInvalidFormat();
            const char* base = buffer_;
            const char* p = base + bufPos_;
            const char* end = base + bufFill_;
            const char* gt = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
            const char* limit = gt ? gt : end;
            size_t have = tag_.size();
            size_t chunk = static_cast<size_t>(limit - p);
            // A comment is recognised on its third byte, before anything after it matters.
            if (have < 3 && have + chunk >= 3) {
                char first[3];
                for (size_t k = 0; k < 3; ++k) first[k] = k < have ? tag_[k] : p[k - have];
                if (std::memcmp(first, "!--", 3) == 0) {
                    bufPos_ += 3 - have;
                    SkipComment();
                    comment = true;
                    continue;
                }
            }
            const void* lt = std::memchr(p, '<', chunk);
            if (lt) {
                bufPos_ = static_cast<size_t>(static_cast<const char*>(lt) - base) + 1;
                ThrowInvalidFormat();
            }
            if (gt) {
                bufPos_ = static_cast<size_t>(gt - base) + 1;
                std::string_view content;
                if (tag_.empty()) {
                    content = std::string_view(p, chunk);
                } else {
                    tag_.append(p, chunk);
                    content = tag_;
                }
                if (!content.empty() && content.back() == ' ') content.remove_suffix(1);
                return content;
            }
            tag_.append(p, chunk);
            bufPos_ = bufFill_;
        }
    }
}

void TvlmXMLReader::ReadHeader() {
    std::string_view tag = ReadTag();
    if (tag.substr(0, tag.find(' ')).substr(0, 4) != "?xml") ThrowInvalidFormat();
}

bool TvlmXMLReader::ReadItem(TvlmXMLItem* item, bool loadAll, int deferLevel) {
    uint64_t start = Position();
    AssignTag(ReadTag(), item->name_, item->text_);
    if (IsEndTagName(item->name_)) return true;
    if (ClosedInTag(item->name_, item->text_)) return false;
    ReadChildren(item, start, loadAll, deferLevel, true);
    return false;
}

void TvlmXMLReader::CountBuilt(const TvlmXMLItem& item) {
    // Bytes read from memory are kept content, counted element by element when it was kept.
    if (!stream_) return;
    // The element, its slot in the parent's list, and the text that outgrew the string.
    auto heap = [](const std::string& s) -> uint64_t { return s.capacity() > 15 ? s.capacity() + 17 : 0; };
    itemMemory_ += sizeof(TvlmXMLItem) + 16 + 2 * sizeof(void*) + heap(item.name_) + heap(item.text_);
    // Elements that cost far more than their bytes, by the million, are a file built to
    // exhaust memory (a small compressed file can inflate to gigabytes of "<a/>").
    if (!LoadLimits().ItemMemoryAllowed(itemMemory_, Position() - origin_)) ThrowTooManyElements(++built_);
    ++built_;
}

void TvlmXMLReader::CountKept(uint64_t elements) {
    // Kept content is built one page at a time, and a page of far more elements than a page
    // may have objects can never be built: a block of millions of tiny elements is a bomb.
    if (elements > LoadLimits().ElementsPerPage()) ThrowTooManyElements(built_ + elements);
}

void TvlmXMLReader::ThrowTooManyElements(uint64_t elements) {
    throw plat::Error(vlmGet("clTooManyElements") + " (" + std::to_string(elements) + ")");
}

void TvlmXMLReader::ReadContent(TvlmXMLItem* item, bool loadAll) {
    ReadChildren(item, Position(), loadAll, -1, false);
}

void TvlmXMLReader::ReadChildren(TvlmXMLItem* item, uint64_t start, bool loadAll, int deferLevel,
                                 bool finishItem) {
    // One entry per element whose children are being read, with the position its start
    // tag was read from (where a partially loaded element goes back to). The entry of
    // element x is at index level(x) - level(item).
    struct Open {
        TvlmXMLItem* item;
        uint64_t start;
    };
    const size_t deferAt = deferLevel > 0 ? static_cast<size_t>(deferLevel) : 0;
    std::vector<Open> open;
    open.push_back({item, start});
    while (!open.empty()) {
        uint64_t tagStart = Position();
        std::string_view tag = ReadTag();
        std::string_view name = tag.substr(0, tag.find(' '));
        if (IsEndTagName(name)) {
            // An end tag must match; the end of input closes every open element.
            TvlmXMLItem* done = open.back().item;
            if (!name.empty() && !SameName(name.substr(1), done->name_)) ThrowInvalidFormat();
            if ((finishItem || open.size() > 1) && TakeUnloadMarker(done->text_) && !loadAll)
                done->UnloadTo(open.back().start);
            open.pop_back();
            continue;
        }
        auto child = std::make_unique<TvlmXMLItem>();
        AssignTag(tag, child->name_, child->text_);
        CountBuilt(*child);
        TvlmXMLItem* added = open.back().item->Append(std::move(child));
        if (ClosedInTag(added->name_, added->text_)) continue;
        if (open.size() == deferAt && (deferUnder_.empty() || SameName(open.back().item->name_, deferUnder_)))
            SkipContent(added, tagStart, loadAll);
        else
            open.push_back({added, tagStart});
    }
}

void TvlmXMLReader::Capture(const char* bytes, size_t n) {
    if (n == 0) return;
    if (captureSize_ + n > captureCapacity_) {
        size_t capacity = std::max({captureCapacity_ * 2, captureSize_ + n, kReadBlock});
        char* grown = static_cast<char*>(std::realloc(capture_.get(), capacity));
        if (!grown) throw std::bad_alloc();
        (void)capture_.release();
        capture_.reset(grown);
        captureCapacity_ = capacity;
    }
    std::memcpy(capture_.get() + captureSize_, bytes, n);
    captureSize_ += n;
}

void TvlmXMLReader::SkipContent(TvlmXMLItem* item, uint64_t start, bool loadAll) {
    const uint64_t contentStart = Position();
    capture_.reset();
    captureSize_ = 0;
    captureCapacity_ = 0;
    captureFrom_ = bufPos_;
    capturing_ = true;
    names_.clear();
    nameEnds_.clear();
    uint64_t elements = 0;
    try {
        for (;;) {
            std::string_view tag = ReadTag();
            std::string_view name = tag.substr(0, tag.find(' '));
            if (IsEndTagName(name)) {
                if (nameEnds_.empty()) {
                    if (!name.empty() && !SameName(name.substr(1), item->name_)) ThrowInvalidFormat();
                    break;
                }
                size_t end = nameEnds_.back();
                nameEnds_.pop_back();
                size_t begin = nameEnds_.empty() ? 0 : nameEnds_.back();
                if (!name.empty() &&
                    !SameName(name.substr(1), std::string_view(names_).substr(begin, end - begin)))
                    ThrowInvalidFormat();
                names_.resize(begin);
                continue;
            }
            CountKept(++elements);
            // Self-closing: the name or the attribute text ends with '/'.
            if (name.back() == '/' || tag.back() == '/') continue;
            names_.append(name);
            nameEnds_.push_back(names_.size());
        }
    } catch (...) {
        capturing_ = false;
        throw;
    }
    capturing_ = false;
    TvlmXMLItem::Bytes captured = std::move(capture_);
    if (TakeUnloadMarker(item->text_) && !loadAll) {
        item->UnloadTo(start);
        return;
    }
    if (elements == 0) return;

    // The content is what was captured from earlier blocks and what the current block
    // holds from captureFrom_; the closing tag that ended it is not part of it.
    const size_t length = static_cast<size_t>(tagAt_ - contentStart);
    std::string_view content;
    if (captured) {
        capture_ = std::move(captured);
        const size_t have = captureSize_;  // more than length when the closing tag spanned blocks
        if (have < length) Capture(buffer_ + captureFrom_, length - have);
        content = std::string_view(capture_.get(), length);
    } else {
        content = std::string_view(buffer_ + captureFrom_, length);
    }
    if (!store_) store_ = std::make_shared<TvlmKeptStore>();
    item->keptRef_ = store_->Append(content);
    item->keptStore_ = store_;
    capture_.reset();
    item->Offset = contentStart;
    item->keptLoadAll_ = loadAll;
    item->deferred_ = true;
    item->Loaded = false;
}
