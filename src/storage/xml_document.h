// The XML dialect of prepared reports: elements and attributes only, bytes kept as they
// are (ANSI text, never converted), attribute text of each element kept unparsed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"
#include "storage/kept_store.h"

class TvlmXMLDocument;

// One element. Owns its children; Items is created on first use.
class TvlmXMLItem {
  public:
    TvlmXMLItem() = default;
    ~TvlmXMLItem();
    TvlmXMLItem(const TvlmXMLItem&) = delete;
    TvlmXMLItem& operator=(const TvlmXMLItem&) = delete;

    bool Loaded = true;       // the children are in memory
    bool Unloadable = false;  // children may move to the temporary stream; written as ld="0"

  private:
    // (Declared here so that they share padding with the flags above.)
    // Offset names a copy of the children in the document's stream. Without one, an
    // unloaded element simply has no children: it never reads what sits at a stale Offset.
    bool stored_ = false;
    // The children exist only as the kept bytes (see Deferred).
    bool deferred_ = false;
    // How the kept bytes are read: with partial loading their ld="0" elements stay unloaded.
    bool keptLoadAll_ = true;

  public:
    // Start tag position in the temp/source stream while unloaded; for an element that
    // holds kept bytes, the source position of their first byte.
    uint64_t Offset = 0;

    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }
    // Raw attribute text: name="value" pairs separated by single blanks, values escaped.
    const std::string& Text() const { return text_; }
    void SetText(std::string_view text) { text_.assign(text); }
    TvlmXMLItem* Parent() const { return parent_; }

    // Loaded by a deferring load: the children are held as the bytes they were read from,
    // and are built by TvlmXMLDocument::LoadItem (or, for the time it takes, by the writer).
    // Loaded is False meanwhile; Count() is 0.
    bool Deferred() const { return deferred_; }
    // Length of the kept bytes, 0 when there are none. They stay after LoadItem, so that
    // TvlmXMLDocument::DeferItem can drop the children again, until a change to this
    // element's own list of children makes them stale.
    size_t KeptSize() const { return keptStore_ ? static_cast<size_t>(keptRef_.length) : 0; }
    // The kept bytes themselves (empty when there are none); while Deferred they are the
    // children, so they can be searched without building them. Valid until kept bytes of
    // the same document are read or kept again.
    std::string_view KeptBytes() const;

    // The operations that add children first build the children of a Deferred element, so
    // that nothing kept is lost; every change to the list drops the kept bytes.

    // New child with an empty name, appended.
    TvlmXMLItem* Add();
    // Takes item out of its old parent (if any) and appends it. Ownership moves here (an
    // item without a parent must have come from new). Moving an element into itself or
    // into one of its descendants throws plat::Error.
    void AddItem(TvlmXMLItem* item);
    // Appends an item that has no parent yet.
    TvlmXMLItem* AddItem(std::unique_ptr<TvlmXMLItem> item);
    // As AddItem, then moves it to position index (0..Count after adding, else
    // plat::ListIndexError before anything changes).
    void InsertItem(int index, TvlmXMLItem* item);
    TvlmXMLItem* InsertItem(int index, std::unique_ptr<TvlmXMLItem> item);
    int Count() const { return items_ ? static_cast<int>(items_->size()) : 0; }
    // Child at index; throws plat::ListIndexError when out of range.
    TvlmXMLItem* Items(int index) const;
    // Index of the first child named name (ANSI case-insensitive), or -1.
    int Find(std::string_view name) const;
    // That child; appended (and returned) when missing. Builds a Deferred element's
    // children first, since a kept child of that name would be found there.
    TvlmXMLItem* FindItem(std::string_view name);
    int IndexOf(const TvlmXMLItem* item) const;
    // Destroys all children (kept bytes too); an Unloadable element becomes unloaded, a
    // Deferred one loaded and empty.
    void Clear();
    // Removes and destroys one child.
    void Delete(int index);
    // Detaches a child, handing its ownership to the caller.
    std::unique_ptr<TvlmXMLItem> Extract(int index);

    // Attribute read: unescaped value, or empty when missing.
    std::string Prop(std::string_view name) const;
    // Attribute write: replaces in place, or appends (with a separating blank).
    void SetProp(std::string_view name, std::string_view value);

  private:
    friend class TvlmXMLDocument;
    friend class TvlmXMLReader;
    friend class TvlmXMLWriter;

    void Detach();  // remove from the parent's list without destroying
    // Appends an item known to have no parent and no place in this branch.
    TvlmXMLItem* Append(std::unique_ptr<TvlmXMLItem> item);
    // Destroys the whole subtree without recursion, so any depth is safe.
    void DestroyChildren();
    // Replaces the children with those stored at Offset in stream; Name and Text stay.
    void ReadStoredChildren(plat::Stream& stream);
    // Builds the children from the kept bytes, leaving the Deferred state to the caller.
    void BuildKeptChildren();
    // A Deferred element becomes an ordinary loaded one (its kept bytes stay).
    void LoadKept();
    // Bytes being read in pieces come from malloc, so that they can grow in place.
    struct FreeBytes {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    using Bytes = std::unique_ptr<char, FreeBytes>;

    // Called before the list of children changes.
    void ListChanging() { DropKept(); }
    void DropKept() {
        keptStore_.reset();
        keptRef_ = {};
    }
    // Partial loading: the children stay at offset in the source, not in memory.
    void UnloadTo(uint64_t offset);

    std::string name_;
    std::string text_;
    TvlmXMLItem* parent_ = nullptr;
    std::unique_ptr<std::vector<std::unique_ptr<TvlmXMLItem>>> items_;
    // The kept bytes: a piece of the store of the document they were read into (shared, as
    // an element may outlive its document once taken out of it).
    std::shared_ptr<TvlmKeptStore> keptStore_;
    TvlmKeptStore::Ref keptRef_;
};

class TvlmXMLDocument {
  public:
    TvlmXMLDocument();
    ~TvlmXMLDocument();
    TvlmXMLDocument(const TvlmXMLDocument&) = delete;
    TvlmXMLDocument& operator=(const TvlmXMLDocument&) = delete;

    bool AutoIndent = false;
    std::string TempDir;  // folder for the temporary file; empty = system temporary folder

    TvlmXMLItem* Root() { return root_.get(); }
    const std::string& TempFile() const { return tempFile_; }
    plat::Stream* TempStream() { return tempStream_; }

    // Clears Root, then drops the temporary data.
    void Clear();
    // Reads the declaration and the first element. With partial loading, elements marked
    // ld="0" stay unloaded and the stream (which the caller keeps open) becomes TempStream.
    // Syntax errors throw plat::FormatError("Invalid file format").
    void LoadFromStream(plat::Stream& stream, bool allowPartialLoading);
    // As above; with deferLevel >= 1, every element at that depth (the root is 0) that has
    // children is left Deferred: its content is checked as a complete read would check it
    // and kept as bytes. The stream is only read forward. After a syntax error inside such
    // content, that element is left without children.
    // With deferUnder, only elements at that depth below a parent of that name (any case).
    void LoadFromStream(plat::Stream& stream, bool allowPartialLoading, int deferLevel,
                        std::string_view deferUnder = {});
    void SaveToStream(plat::Stream& stream);
    // Brings an unloaded or Deferred element's children into memory.
    void LoadItem(TvlmXMLItem* item);
    void UnloadItem(TvlmXMLItem* item);
    // Returns an element loaded from kept bytes to the Deferred state, destroying its
    // children; the caller guarantees that they did not change. Without kept bytes (never
    // deferred, or its list of children changed since) nothing happens.
    void DeferItem(TvlmXMLItem* item);

  private:
    void DropTempData();
    void CreateTempStream();

    std::unique_ptr<TvlmXMLItem> root_;
    std::shared_ptr<TvlmKeptStore> keptStore_;  // of the last load
    std::string tempFile_;
    std::unique_ptr<plat::Stream> ownedTempStream_;
    plat::Stream* tempStream_ = nullptr;
};

// Stream reader of the dialect. Reads in large blocks and scans them with memchr; the
// element tree is built without recursion, so nesting depth is bounded only by memory.
class TvlmXMLReader {
  public:
    // Starts at the stream's current position; the stream's size is taken now.
    explicit TvlmXMLReader(plat::Stream& stream);
    // Reads bytes held in memory (not copied; they must outlive the reader), as though
    // they stood at `position` of a stream.
    TvlmXMLReader(std::string_view bytes, uint64_t position);
    // Leaves the stream just behind the last byte consumed.
    ~TvlmXMLReader();
    TvlmXMLReader(const TvlmXMLReader&) = delete;
    TvlmXMLReader& operator=(const TvlmXMLReader&) = delete;

    // The declaration: a tag whose name begins with "?xml".
    void ReadHeader();
    // Reads an element with its children; returns true on an end tag or the end of input.
    // Elements deferLevel levels below item (when >= 1) that have children are left
    // Deferred with their content kept as bytes.
    bool ReadItem(TvlmXMLItem* item, bool loadAll, int deferLevel = -1);
    // Keeps as bytes only the elements at deferLevel whose parent has this name (any case).
    void DeferUnder(std::string_view parentName) { deferUnder_.assign(parentName); }
    // Where kept bytes go; without one, a store of this reader's own.
    void KeepIn(std::shared_ptr<TvlmKeptStore> store) { store_ = std::move(store); }
    // Reads what follows an element's start tag up to the end of input as its children
    // (the item's own Name, Text and flags are left alone).
    void ReadContent(TvlmXMLItem* item, bool loadAll);
    // Moves to an absolute stream position (drops the buffer).
    void SetPosition(uint64_t position);
    uint64_t Position() const { return bufBase_ + bufPos_; }

  private:
    // The content between '<' and '>' with one trailing blank dropped; empty at the end of
    // input outside a tag. Points into the buffer or tag_; valid until the next read.
    std::string_view ReadTag();
    bool Fill();  // false at the end of input
    void SkipComment();
    void ReadChildren(TvlmXMLItem* item, uint64_t start, bool loadAll, int deferLevel, bool finishItem);
    // Consumes the content of item (its start tag just read) with every check of a
    // complete read, keeping the bytes instead of building the children.
    void SkipContent(TvlmXMLItem* item, uint64_t start, bool loadAll);
    void Capture(const char* bytes, size_t n);
    // Holds one more built element, or the elements of one kept block so far, against the
    // load limits; throws plat::Error past them.
    void CountBuilt(const TvlmXMLItem& item);
    void CountKept(uint64_t elements);
    [[noreturn]] static void ThrowTooManyElements(uint64_t elements);

    plat::Stream* stream_;  // none when reading memory
    std::unique_ptr<char[]> owned_;
    const char* buffer_;
    size_t block_;  // the next read's size: small at first, growing for long reads
    size_t bufFill_ = 0, bufPos_ = 0;
    uint64_t bufBase_ = 0;  // stream position of buffer_[0]
    uint64_t size_ = 0;
    std::string_view memory_;  // the bytes read from memory, at position memoryBase_
    uint64_t memoryBase_ = 0;
    std::string tag_;     // a tag that spans two blocks; reused
    uint64_t tagAt_ = 0;  // position of the last tag's '<', or of the end of input
    // While content is kept: what left the buffer so far, and where the rest starts in
    // buffer_; the whole goes to the kept store at the end of the element.
    bool capturing_ = false;
    TvlmXMLItem::Bytes capture_;
    size_t captureSize_ = 0, captureCapacity_ = 0;
    size_t captureFrom_ = 0;
    // The names of the elements open inside kept content, one after another; reused.
    std::string names_;
    std::vector<size_t> nameEnds_;
    // Elements built so far and the memory they take, held against the load limits, and
    // where reading began.
    uint64_t built_ = 0;
    uint64_t itemMemory_ = 0;
    uint64_t origin_ = 0;
    // Only elements below a parent of this name are kept as bytes (any parent when empty).
    std::string deferUnder_;
    std::shared_ptr<TvlmKeptStore> store_;
};

// Stream writer of the dialect.
class TvlmXMLWriter {
  public:
    TvlmXMLWriter(plat::Stream& stream, bool autoIndent, plat::Stream* tempStream);
    void WriteHeader();
    // Writes an item with everything below it (iteratively); unloaded elements are read
    // back from the temporary stream for the time they are written.
    void WriteItem(TvlmXMLItem* item, int level);
    // Writes an item with everything below it, then flushes.
    void WriteRootItem(TvlmXMLItem* item);
    void Flush();

  private:
    // Children brought into memory only for writing them.
    enum class Fetched : uint8_t { None, Stored, Kept };

    void EndPiece();                                 // CR LF with AutoIndent, flush when the buffer is full
    Fetched OpenItem(TvlmXMLItem* item, int level);  // start tag
    void CloseItem(TvlmXMLItem* item, int level);
    static void PutBack(TvlmXMLItem* item, Fetched fetched);

    bool autoIndent_;
    std::string buffer_;
    plat::Stream& stream_;
    plat::Stream* tempStream_;
};

// Attribute escaping: LF, CR, '"', '&', '<', '>' become &#N;, every other byte stays.
std::string EscapeXMLText(std::string_view text);
// &#digits; becomes the byte (low 8 bits); nothing else is recognised. Bad digits throw
// plat::ConversionError.
std::string UnescapeXMLText(std::string_view text);
