// The XML dialect of prepared reports: elements and attributes only, bytes kept as they
// are (ANSI text, never converted), attribute text of each element kept unparsed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

class TvlmXMLDocument;

// One element. Owns its children; Items is created on first use.
class TvlmXMLItem {
  public:
    TvlmXMLItem() = default;
    ~TvlmXMLItem();
    TvlmXMLItem(const TvlmXMLItem&) = delete;
    TvlmXMLItem& operator=(const TvlmXMLItem&) = delete;

    void* Data = nullptr;     // free for the user; never written
    bool Loaded = true;       // the children are in memory
    bool Unloadable = false;  // children may move to the temporary stream; written as ld="0"

  private:
    // Offset names a copy of the children in the document's stream. Without one, an
    // unloaded element simply has no children: it never reads what sits at a stale Offset.
    // (Declared here so that it shares padding with the flags above.)
    bool stored_ = false;

  public:
    uint64_t Offset = 0;  // start tag position in the temp/source stream while unloaded

    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }
    // Raw attribute text: name="value" pairs separated by single blanks, values escaped.
    const std::string& Text() const { return text_; }
    std::string& MutableText() { return text_; }
    void SetText(std::string_view text) { text_.assign(text); }
    TvlmXMLItem* Parent() const { return parent_; }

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
    // That child; appended (and returned) when missing.
    TvlmXMLItem* FindItem(std::string_view name);
    int IndexOf(const TvlmXMLItem* item) const;
    // Destroys all children; an Unloadable element becomes unloaded.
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

    std::string name_;
    std::string text_;
    TvlmXMLItem* parent_ = nullptr;
    std::unique_ptr<std::vector<std::unique_ptr<TvlmXMLItem>>> items_;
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
    void SaveToStream(plat::Stream& stream);
    void LoadItem(TvlmXMLItem* item);
    void UnloadItem(TvlmXMLItem* item);

  private:
    void DropTempData();
    void CreateTempStream();

    std::unique_ptr<TvlmXMLItem> root_;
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
    // Leaves the stream just behind the last byte consumed.
    ~TvlmXMLReader();
    TvlmXMLReader(const TvlmXMLReader&) = delete;
    TvlmXMLReader& operator=(const TvlmXMLReader&) = delete;

    // The declaration: a tag whose name begins with "?xml".
    void ReadHeader();
    // Reads an element with its children; returns true on an end tag or the end of input.
    bool ReadItem(TvlmXMLItem* item, bool loadAll);
    // Moves to an absolute stream position (drops the buffer).
    void SetPosition(uint64_t position);
    uint64_t Position() const { return bufBase_ + bufPos_; }

  private:
    // The content between '<' and '>' with one trailing blank dropped; empty at the end of
    // input outside a tag. Points into the buffer or tag_; valid until the next read.
    std::string_view ReadTag();
    bool Fill();  // false at the end of input
    void SkipComment();

    plat::Stream& stream_;
    std::unique_ptr<char[]> buffer_;
    size_t block_;  // the next read's size: small at first, growing for long reads
    size_t bufFill_ = 0, bufPos_ = 0;
    uint64_t bufBase_ = 0;  // stream position of buffer_[0]
    uint64_t size_ = 0;
    std::string tag_;  // a tag that spans two blocks; reused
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
    void EndPiece();                              // CR LF with AutoIndent, flush when the buffer is full
    bool OpenItem(TvlmXMLItem* item, int level);  // start tag; true when children follow
    void CloseItem(TvlmXMLItem* item, int level);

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
