// PDF 1.3 documents built from report objects: pages collect their drawing operators as the
// export hands objects over, fonts collect what text used them, and the whole document is
// written in one go at the end with a fixed object numbering (catalog 1, information 2, page
// tree 3, five numbers per font from 5, then two per page).
//
// Text in the ANSI code page goes out in one of three kinds of font. A line whose bytes are
// all below 128 uses a simple TrueType font with the WinAnsi encoding. Other lines under a
// double-byte code page use a Type0 font of the same face: without embedding, the code
// page's collection through the predefined CMap keyed by UCS-2; with embedding, Identity-H over a
// subset of the face that draws the characters, glyph ids kept. Both Type0 kinds carry a
// ToUnicode map so that text can be copied and searched.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "objects/persistent.h"

class TvlmReportPage;
class TvlmView;
class TvlmCustomMemoView;
namespace plat {
class Bitmap;
class FontFace;
class Stream;
}  // namespace plat

class TvlmPDFFile;
class TvlmPDFSpool;

// Writes lines (each ending in CR LF) and raw bytes to a stream and keeps the byte offset
// of every object started, for the cross-reference table.
class TvlmPDFOutput {
  public:
    explicit TvlmPDFOutput(plat::Stream& stream);
    ~TvlmPDFOutput();
    TvlmPDFOutput(const TvlmPDFOutput&) = delete;
    TvlmPDFOutput& operator=(const TvlmPDFOutput&) = delete;

    void Line(std::string_view text);
    void Raw(std::string_view bytes);
    // Records the offset of object number and writes its object line.
    void BeginObject(int32_t number);
    // Offset in the stream of the next byte written.
    uint64_t Position() const { return start_ + written_; }
    // Offsets by object number (0 = not in use).
    const std::vector<uint64_t>& Offsets() const { return offsets_; }
    // Hands buffered bytes to the stream; errors of the stream propagate.
    void Flush();

  private:
    plat::Stream& stream_;
    uint64_t start_ = 0;
    uint64_t written_ = 0;
    std::string buffer_;
    std::vector<uint64_t> offsets_;
};

class TvlmPDFElement {
  public:
    virtual ~TvlmPDFElement() = default;
    // Where the element started writing.
    uint64_t Offset = 0;
    virtual void WriteToStream(TvlmPDFOutput& out) = 0;
};

// Conversions shared by the writer: numbers, colours and strings in the forms PDF files of
// this system use.
class TvlmPDFToolkit {
  public:
    // LangCode from the user's locale, or from the code page's language without one.
    TvlmPDFToolkit();

    // Two-letter ISO 639 language name (at most 19 characters).
    const std::string& LangCode() const { return langCode_; }
    void SetLangCode(std::string code);
    // FE FF 00 1B, LangCode, 00 1B: the start of a Unicode text string (FE FF alone when
    // LangCode is empty).
    std::string UnicodePrefix() const;
    // Height of one text line of the memo being written (report units).
    double LineHeight = 0;

    // Four decimals, "." separator, no thousands separator; anything not finite as 0.
    static std::string Number(double v);
    // Red, green and blue over 255, two significant digits each, separated by blanks.
    static std::string ColorText(int32_t color);
    // Whether an ANSI string has to be written as Unicode (bytes above 'z' or below blank).
    static bool NeedsUnicode(std::string_view ansi);
    // A string for the information dictionary and font names: octal-escaped UTF-16 after
    // UnicodePrefix when NeedsUnicode, else the bytes with \, ( and ) escaped.
    std::string TextString(std::string_view ansi) const;
    // The bytes of a text operator: \, ( and ) escaped, character 1 removed, a trailing CR
    // LF dropped.
    static std::string ContentString(std::string_view ansi);

  private:
    std::string langCode_;
};

enum class TvlmPDFFontKind {
    TrueType,  // simple font, WinAnsi based encoding, bytes below 128
    CMap,      // Type0 over the collection's predefined UCS-2 CMap
    Identity,  // Type0 over Identity-H, glyph ids of an embedded subset
};

// One font position j: object numbers 5j + 5 to 5j + 9.
class TvlmPDFFont : public TvlmPDFElement {
  public:
    TvlmPDFFont(TvlmPDFFile& file, int32_t position, const TFont& font, TvlmPDFFontKind kind,
                const plat::FontFace& face);

    int32_t Index;      // 5 × position + 1
    TvlmPDFFile* File;  // owner; not owned
    TFont Font;
    TvlmPDFFontKind Kind;
    // The face whose glyphs and metrics the font carries; process-lifetime, not owned.
    const plat::FontFace* Face;

    int32_t Position() const { return (Index - 1) / 5; }
    // Resource name: "F" followed by 5j.
    std::string ResourceName() const { return "F" + std::to_string(Index - 1); }
    int32_t DictionaryNumber() const { return Index + 4; }
    // The highest object number the font writes (depends on its kind and on embedding).
    int32_t LastObjectNumber() const;

    // The text-showing operation of a line's ANSI bytes in a TrueType or CMap font, or of a
    // run of characters drawn by Face in an Identity font, remembering what the codes map
    // back to.
    std::string ShowText(std::string_view ansi);
    std::string ShowGlyphs(std::u32string_view text);
    // The glyph id of c in an Identity font, kept for the subset and the ToUnicode map.
    uint32_t UseGlyph(char32_t c);

    void WriteToStream(TvlmPDFOutput& out) override;

  private:
    void WriteTrueType(TvlmPDFOutput& out);
    void WriteType0(TvlmPDFOutput& out);
    bool Embeds() const;
    bool SubsetsSimpleFont() const;
    std::string PdfName() const;

    std::map<std::string, std::u32string> codes_;  // CMap fonts: code (hex digits) -> characters
    // Identity fonts, and TrueType fonts for their subset: glyph id -> character.
    std::map<uint32_t, char32_t> glyphs_;
};

// A link area of a page: to a place in the document or to a web or mail address.
struct TvlmPDFLink {
    double Left = 0, Top = 0, Width = 0, Height = 0;  // report units on the page
    int32_t DestPage = 0;                             // 1-based page of the document; 0 for Uri
    double DestTop = 0;                               // report units from the paper's top edge
    std::string Uri;                                  // ASCII, checked by the caller
};

// An entry of the document's bookmarks, in tree order: its parent comes before it.
struct TvlmPDFOutlineItem {
    std::string Title;     // ANSI
    int32_t Parent = -1;   // index of the parent item, -1 at the top
    int32_t DestPage = 0;  // 1-based page of the document; 0 when it has no page here
    double DestTop = 0;    // report units from the paper's top edge
};

class TvlmPDFPage : public TvlmPDFElement {
  public:
    TvlmPDFPage(TvlmPDFFile& file, int32_t number, double width, double height);

    int32_t Number;     // 1-based position in the file's pages
    TvlmPDFFile* File;  // owner; not owned
    std::string Content;
    double Width, Height;  // points
    std::vector<TvlmPDFLink> Links;
    // The object number of the first link annotation (set when writing).
    int32_t FirstLinkObject = 0;

    // Image objects the content draws (positions in the file's images), each once.
    std::set<int32_t> Images;

    double X(double x) const { return x * 0.75; }
    double Y(double y) const { return Height - y * 0.75; }

    // Appends the operators of one report object.
    void AddObject(TvlmView& view);
    // The page is complete: its content stream, deflated when the file is Compressed, moves
    // to the file's spool and Content is released. Writing finishes a page that is not.
    void Finish();

    void WriteToStream(TvlmPDFOutput& out) override;

  private:
    bool finished_ = false;
    bool spooledCompressed_ = false;
    uint64_t spoolAt_ = 0, spoolSize_ = 0;

    void Op(std::string_view line);
    void AddMemo(TvlmCustomMemoView& memo);
    void AddMemoText(TvlmCustomMemoView& memo, const TFont& font);
    void AddPicture(TvlmView& view);
    // "/Fn size Tf" when font differs from the current one.
    void SelectFont(int32_t position, const TFont& font, int32_t& current);
};

class TvlmPDFFile : public TvlmPDFElement {
  public:
    TvlmPDFFile();
    ~TvlmPDFFile() override;

    std::vector<std::unique_ptr<TvlmPDFPage>> Pages;
    std::vector<std::unique_ptr<TvlmPDFFont>> Fonts;
    int32_t FirstFontObject = 4;
    int32_t FontBase = 4, PageBase = 4;  // set when writing
    std::string Title;                   // ANSI
    std::string Creator;                 // the host application; empty in the viewer
    uint64_t XrefOffset = 0;
    bool Compressed = true;
    bool EmbeddedFonts = false;
    // Identity fonts of faces with PostScript outlines go in as OpenType subsets too (the
    // print documents); otherwise only TrueType outlines are embedded.
    bool EmbedOpenType = false;
    TvlmPDFToolkit Toolkit;
    // "YYYYMMDDHHMMSS" for the creation and modification dates; empty means the local time
    // when the document is written.
    std::string Timestamp;
    // Bookmarks (none: no outline in the document).
    std::vector<TvlmPDFOutlineItem> Outline;

    // A page of the report page's size.
    TvlmPDFPage& AddPage(const TvlmReportPage& page);
    // A page of a size in report units.
    TvlmPDFPage& AddPage(double width, double height);
    // The position of the simple TrueType font for (name, style, charset), added when new.
    int32_t AddFont(const TFont& font);
    // The position of a font of the given kind; Identity fonts are per drawing face.
    int32_t AddFont(const TFont& font, TvlmPDFFontKind kind, const plat::FontFace* face);

    // A picture as an image object, stored once however often it is drawn; its position in
    // the document's images (resource "Im" + position).
    int32_t AddImage(const plat::Bitmap& bitmap);
    int32_t ImageCount() const { return static_cast<int32_t>(images_.size()); }
    // Object number of image i: after every other object (set when writing).
    int32_t ImageBase = 0;
    int32_t ImageObjectNumber(int32_t i) const { return ImageBase + i; }

    // Writes the whole document at the stream's position.
    void SaveToStream(plat::Stream& stream);
    void WriteToStream(TvlmPDFOutput& out) override;

    // Where finished pages wait for the end of the run (see TvlmPDFSpool); empty means the
    // system temporary folder.
    std::string SpoolFolder;
    TvlmPDFSpool& Spool();

    // Whether the face's glyphs can go into the document (TrueType outlines); asked once
    // per face.
    bool Embeddable(const plat::FontFace& face);
    // Whether an Identity font of the face is embedded as an OpenType subset.
    bool EmbedsAsOpenType(const plat::FontFace& face);

    // Deflate at level 9 (the zlib format).
    static std::string Deflate(std::string_view bytes);
    // Object number of page k's dictionary (k from 1).
    int32_t PageObjectNumber(int32_t k) const { return PageBase + 2 * k - 1; }
    // "[page 0 R /XYZ 0 y null]": a page and a height on it (report units from the top).
    std::string Destination(int32_t page, double top) const;
    // A text string in UTF-16 with its byte order mark, as hexadecimal (ANSI in).
    static std::string Utf16String(std::string_view ansi);

  private:
    struct Image {
        int32_t width, height;
        uint64_t at, size;  // deflated samples in the spool
    };
    // The outline objects from first; returns the highest number written.
    int32_t WriteOutline(TvlmPDFOutput& out, int32_t first);
    std::map<const plat::FontFace*, bool> embeddable_, openType_;
    std::map<std::pair<uint64_t, uint64_t>, int32_t> imageIndex_;  // pixel hashes -> position
    std::vector<Image> images_;
    std::unique_ptr<TvlmPDFSpool> spool_;
};
