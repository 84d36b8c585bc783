// Font objects of the PDF writer. Every font position j owns the object numbers 5j + 5 to
// 5j + 9. A simple TrueType font uses 5j + 5 (font), 5j + 7 (descriptor) and, embedded,
// 5j + 9 (font file). A Type0 font uses 5j + 5 (Type0 font), 5j + 6 (its CIDFont), 5j + 7
// (descriptor), 5j + 8 (ToUnicode map) and, embedded, 5j + 9 (the subset).
#include <algorithm>
#include <cmath>
#include <map>

#include "pdf_image/pdf_file.h"
#include "pdf_image/pdf_file_encodings.h"
#include "pdf_image/pdf_file_sfnt.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font.h"

namespace {

constexpr int32_t kSymbolCharset = 2;
// The simple font's /Widths array holds one entry for each code of this range, 255 - 32 + 1 = 224
// in all, and ShowText collects no glyphs for bytes below it. FirstChar, LastChar and the loop
// that writes the widths must keep to the same two numbers, or readers pair codes with the wrong
// widths.
constexpr int kFirstChar = 32, kLastChar = 255;

// The numbers a font descriptor needs, as Measure fills them and WriteDescriptorObject prints
// them; all but the angle and the stem width come from the face in thousandths of an em.
struct DescriptorValues {
    int32_t left = 0, bottom = 0, right = 0, top = 0;
    int32_t capHeight = 0, ascent = 0, descent = 0, italicAngle = 0, stemV = 0;
};

// Metrics in thousandths of an em, as a 1000-pixel em measures them.
DescriptorValues Measure(const plat::FontFace& face, bool bold) {
    const plat::EmSize em{1000, 1};
    DescriptorValues v;
    plat::FontBBox box = face.BBox();
    v.left = face.UnitsToPixels(box.xMin, em);
    v.bottom = face.UnitsToPixels(box.yMin, em);
    v.right = face.UnitsToPixels(box.xMax, em);
    v.top = face.UnitsToPixels(box.yMax, em);
    v.capHeight = face.Metrics(-1000).height;
    // A descriptor gives the depth below the baseline as a negative number, hence the changed
    // sign.
    int32_t asc = face.WinAscent(), desc = -face.WinDescent();
    vlmpdf::TypoMetrics(face, asc, desc);
    v.ascent = face.UnitsToPixels(asc, em);
    v.descent = face.UnitsToPixels(desc, em);
    v.italicAngle = static_cast<int32_t>(std::lround(face.ItalicAngle()));
    const double weight = bold ? 700 : 400;
    // The stem width is estimated from the weight alone: regular gives (400 / 65)² = 37.9, rounded
    // to 38, plus 50 = 88; bold gives 116 + 50 = 166.
    v.stemV = static_cast<int32_t>(std::lround((weight / 65) * (weight / 65))) + 50;
    return v;
}

// A glyph's advance in thousandths of an em, the unit of both /Widths and /W. Glyph 0 is a valid
// argument and gives the width of the face's missing-glyph shape.
int32_t Width1000(const plat::FontFace& face, uint32_t glyph) {
    return face.UnitsToPixels(face.GlyphAdvanceUnits(glyph), plat::EmSize{1000, 1});
}

// Bytes a PDF name cannot hold as they are become #XX.
std::string NameBytes(std::string_view bytes) {
    static const std::string_view kDelimiters = "()<>[]{}/%#";
    std::string out;
    for (unsigned char c : bytes) {
        // The blank (0x20) falls under the first test, so "A B" becomes "A#20B". The number sign
        // is among the delimiters because it starts an escape itself, and each byte of a
        // multi-byte UTF-8 character is escaped separately.
        if (c < 0x21 || c > 0x7E || kDelimiters.find(static_cast<char>(c)) != std::string_view::npos) {
            static const char* const hex = "0123456789ABCDEF";
            out += '#';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The style as it follows a font name: ",Bold", ",Italic" or ",BoldItalic", and nothing for a
// regular font.
std::string StyleSuffix(const TFont& font) {
    bool bold = font.Style() & fsBold, italic = font.Style() & fsItalic;
    if (!bold && !italic) return {};
    return std::string(",") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
}

std::string Hex(uint32_t v, int digits) {
    static const char* const hex = "0123456789ABCDEF";
    std::string s(static_cast<size_t>(digits), '0');
    // Digits are filled from the right, so short values keep their leading zeros (0x41 in 4 digits
    // is "0041") and bits beyond the requested digits are dropped.
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = hex[v & 15];
    return s;
}

std::string Utf16Hex(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Characters beyond U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper
            // part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
            uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            out += Hex(0xD800 + (v >> 10), 4) + Hex(0xDC00 + (v & 0x3FF), 4);
        } else {
            out += Hex(c > 0xFFFF ? 0xFFFD : static_cast<uint32_t>(c), 4);
        }
    }
    return out;
}

// "c [w w ...]" groups of consecutive CIDs.
std::string WidthsArray(const std::map<uint32_t, int32_t>& widths) {
    std::string out = "/W [";
    uint32_t next = 0;
    bool open = false;
    // The map's ascending order is what lets neighbours share a group. Widths {0: 500, 3: 600, 4:
    // 700} come out as "/W [0 [500] 3 [600 700]]": CID 3 differs from the expected 1 and opens a
    // new group, while CID 4 continues it.
    for (auto [cid, w] : widths) {
        if (!open || cid != next) {
            if (open) out += "] ";
            out += std::to_string(cid) + " [";
            open = true;
        } else {
            out += ' ';
        }
        out += std::to_string(w);
        next = cid + 1;
    }
    if (open) out += "]";
    return out + "]";
}

// A stream object of the font: deflated (and then followed by an empty line) or as it is.
void WriteStream(TvlmPDFOutput& out, const std::string& data, bool compress, const std::string& extra) {
    // The caller must already have begun the object. The length counts the bytes as stored, after
    // deflating, and extra has to start with a blank because it is appended straight to the
    // dictionary. Data stored as it is gets no line end here, so it should bring its own, as the
    // ToUnicode map does.
    if (compress) {
        std::string z = TvlmPDFFile::Deflate(data);
        out.Line("<< /Length " + std::to_string(z.size()) + " /Filter /FlateDecode" + extra + " >>");
        out.Line("stream");
        out.Raw(z);
        out.Line("");
    } else {
        out.Line("<< /Length " + std::to_string(data.size()) + extra + " >>");
        out.Line("stream");
        out.Raw(data);
    }
    out.Line("endstream");
    out.Line("endobj");
}

// The font descriptor at object first + 2, pointing to the font file at first + 4 when the
// face is embedded.
void WriteDescriptorObject(TvlmPDFOutput& out, int first, const std::string& fontName, bool embeds,
                           const DescriptorValues& d, bool openType = false) {
    out.BeginObject(first + 2);
    out.Line("<<");
    out.Line("/Type /FontDescriptor");
    // The key has to match the kind of file in the stream: FontFile2 is for TrueType outlines,
    // FontFile3 for the OpenType file with PostScript outlines.
    if (embeds) out.Line((openType ? "/FontFile3 " : "/FontFile2 ") + std::to_string(first + 4) + " 0 R");
    out.Line("/FontBBox [" + std::to_string(d.left) + " " + std::to_string(d.bottom) + " " +
             std::to_string(d.right) + " " + std::to_string(d.top) + " ]");
    out.Line("/FontName /" + fontName);
    out.Line("/Flags 32");
    out.Line("/StemV " + std::to_string(d.stemV));
    out.Line("/CapHeight " + std::to_string(d.capHeight));
    out.Line("/Ascent " + std::to_string(d.ascent));
    out.Line("/Descent " + std::to_string(d.descent));
    out.Line("/ItalicAngle " + std::to_string(d.italicAngle));
    out.Line(">>");
    out.Line("endobj");
}

// Six capital letters naming a subset, the same for the same glyphs of the same face.
std::string SubsetTag(const plat::FontFace& face, const std::map<uint32_t, char32_t>& glyphs) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
    };
    // Only the file path, the face index and the glyph ids enter the hash, not the characters. The
    // map is sorted, so the order in which the text used the glyphs does not matter, but one
    // further glyph changes the tag.
    for (char c : face.FilePath()) mix(static_cast<unsigned char>(c));
    mix(static_cast<uint64_t>(face.FaceIndex()));
    for (const auto& g : glyphs) mix(g.first);
    std::string tag;
    // The letters are the hash's base-26 digits, lowest first: a hash of 27 would give "BBAAAA".
    for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
    return tag;
}

}  // namespace

// Position 2 gives Index 11, resource name F10 (Index - 1, the name the pages select by) and
// objects 15 to 19. The file and the face are kept by address, so both must outlive the font.
TvlmPDFFont::TvlmPDFFont(TvlmPDFFile& file, int32_t position, const TFont& font, TvlmPDFFontKind kind,
                         const plat::FontFace& face)
    : Index(5 * position + 1), File(&file), Font(font), Kind(kind), Face(&face) {}

// A CMap font is never embedded, whatever the setting. A face that can only go in as OpenType is
// embedded for the Identity kind alone, since a simple font has no way here to write such a file.
bool TvlmPDFFont::Embeds() const {
    if (Kind == TvlmPDFFontKind::CMap || !File->EmbeddedFonts) return false;
    return File->Embeddable(*Face) || (Kind == TvlmPDFFontKind::Identity && File->EmbedsAsOpenType(*Face));
}

// An embedded font ends with its font file. Without one, a simple font ends at its descriptor and
// a Type0 font at its ToUnicode map. The answer has to agree with what the Write methods put out.
int32_t TvlmPDFFont::LastObjectNumber() const {
    int32_t first = DictionaryNumber();
    if (Embeds()) return first + 4;
    return Kind == TvlmPDFFontKind::TrueType ? first + 2 : first + 3;
}

std::string TvlmPDFFont::PdfName() const {
    if (Kind == TvlmPDFFontKind::TrueType) {
        // Blanks as "#20" and the style after a comma; the result is a text string. Other
        // delimiters would end the name early, so they are escaped the same way.
        std::string escaped;
        for (char c : Font.Name())
            escaped += std::string_view(" ()<>[]/%#").find(c) != std::string_view::npos
                           ? NameBytes(std::string_view(&c, 1))
                           : std::string(1, c);
        // An embedded subset carries the tag that tells readers it is one.
        const std::string tag = SubsetsSimpleFont() ? SubsetTag(*Face, glyphs_) + "+" : std::string();
        return File->Toolkit.TextString(tag + escaped + StyleSuffix(Font));
    }
    if (Kind == TvlmPDFFontKind::CMap) return NameBytes(plat::AnsiToUtf8(Font.Name())) + StyleSuffix(Font);
    // Subset names need a base even when the face carries no PostScript name, so the family name
    // stands in. As the tag depends on glyphs_, the name is final only once all text has been
    // shown.
    std::string ps = vlmpdf::PostScriptName(*Face);
    if (ps.empty()) ps = Face->FamilyName();
    return SubsetTag(*Face, glyphs_) + "+" + NameBytes(ps);
}

bool TvlmPDFFont::SubsetsSimpleFont() const {
    // Symbol fonts index glyphs by the bytes themselves; they go in whole.
    return Kind == TvlmPDFFontKind::TrueType && Font.Charset() != kSymbolCharset && Embeds();
}

// Returns the show operator for the bytes and, as a side effect, records the glyphs or codes they
// use. The subset and the ToUnicode map are later built from these records, so text has to pass
// through here before the font is written.
std::string TvlmPDFFont::ShowText(std::string_view ansi) {
    if (Kind == TvlmPDFFontKind::TrueType && Font.Charset() != kSymbolCharset) {
        // The glyphs the bytes stand for, for the subset when the face is embedded.
        const int encoding = vlmpdf::SimpleEncodingCodePage(Font.Charset(), plat::CodePage());
        for (unsigned char b : ansi) {
            if (b < kFirstChar) continue;
            const char32_t c = vlmpdf::SimpleEncodingChar(encoding, b);
            // Codes without a character and characters without a glyph are not recorded. When two
            // characters share a glyph, emplace keeps the first one.
            if (const uint32_t g = c ? Face->GlyphIndex(c) : 0; g != 0) glyphs_.emplace(g, c);
        }
    }
    if (Kind != TvlmPDFFontKind::CMap) return "(" + TvlmPDFToolkit::ContentString(ansi) + ") Tj";
    // The CMap font's codes are the characters' UCS-2 values, written in hexadecimal.
    std::string bytes;
    for (char c : ansi)
        if (c != '\x01') bytes += c;
    // One line end at the very end is dropped, as it is not text to draw.
    if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) bytes.resize(bytes.size() - 2);
    // Blanks become gaps: substitutes for the collection's fonts may lack its half-width
    // space and show a box there.
    const plat::FontFace& blankFace = Face->FaceFor(U' ');
    const int32_t blank = Width1000(blankFace, blankFace.GlyphIndex(U' '));
    std::string items, run;
    int gap = 0;
    bool gaps = false;
    auto flushRun = [&] {
        if (run.empty()) return;
        if (!items.empty()) items += ' ';
        items += "<" + run + ">";
        run.clear();
    };
    for (size_t i = 0; i < bytes.size();) {
        // A lead byte that ends the string counts as a single byte, so the pair never reaches past
        // the end.
        size_t n = (plat::IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
        std::string code = bytes.substr(i, n);
        i += n;
        if (code == " ") {
            ++gap;
            continue;
        }
        if (gap) {
            flushRun();
            if (!items.empty()) items += ' ';
            // Numbers in a TJ array are thousandths of an em subtracted from the position, so a
            // negative one moves right. With a blank of 500, "A", two blanks and "B" become
            // "[<0041> -1000 <0042>] TJ". Blanks at the end of the text write nothing.
            items += std::to_string(-gap * blank);
            gap = 0;
            gaps = true;
        }
        for (char32_t c : plat::AnsiToUnicode(code)) {
            // Beyond the code space (no double-byte code page has such characters).
            if (c > 0xFFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
            const std::string hex = Hex(static_cast<uint32_t>(c), 4);
            run += hex;
            // The replacement character is left out of the ToUnicode pairs, because it does not
            // tell which character the text had.
            if (c != 0xFFFD) codes_.emplace(hex, std::u32string(1, c));
        }
    }
    flushRun();
    // Without gaps everything sits in a single hexadecimal string, which plain Tj accepts; strings
    // mixed with numbers need the array form.
    if (!gaps) return items + " Tj";
    return "[" + items + "] TJ";
}

// For Identity fonts: the codes are the face's own glyph ids, four hexadecimal digits each. A
// character the face lacks is still written, as 0000, but not recorded. The caller must pass only
// text meant for this face.
std::string TvlmPDFFont::ShowGlyphs(std::u32string_view text) {
    std::string out = "<";
    for (char32_t c : text) {
        uint32_t g = Face->GlyphIndex(c);
        if (g != 0) glyphs_.emplace(g, c);
        out += Hex(g, 4);
    }
    return out + "> Tj";
}

// Records a single glyph for the subset without producing any text, and returns 0 when the face
// lacks the character.
uint32_t TvlmPDFFont::UseGlyph(char32_t c) {
    const uint32_t g = Face->GlyphIndex(c);
    if (g != 0) glyphs_.emplace(g, c);
    return g;
}

void TvlmPDFFont::WriteToStream(TvlmPDFOutput& out) {
    // Taken before anything is written, so it marks where the font's first object begins.
    Offset = out.Position();
    if (Kind == TvlmPDFFontKind::TrueType)
        WriteTrueType(out);
    else
        WriteType0(out);
}

void TvlmPDFFont::WriteTrueType(TvlmPDFOutput& out) {
    const int32_t first = DictionaryNumber();
    // Computed once and used for both /BaseFont and the descriptor's /FontName, which have to be
    // identical.
    const std::string name = PdfName();
    const std::string resource = std::to_string(Index - 1);
    const int encoding = vlmpdf::SimpleEncodingCodePage(Font.Charset(), plat::CodePage());

    out.BeginObject(first);
    out.Line("<<");
    out.Line("/Type /Font");
    out.Line("/BaseFont /" + name);
    out.Line("/Subtype /TrueType");
    out.Line("/Name /F" + resource);
    if (Font.Charset() == kSymbolCharset) {
        out.Line("/Encoding /WinAnsiEncoding");
    } else {
        out.Line("/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding");
        if (encoding == 1251) {
            out.Line(vlmpdf::DifferencesText(1251));
            out.Line(">>");
        } else if (encoding == 1250) {
            out.Line(std::string(vlmpdf::DifferencesText(1250)) + ">>");
        } else {
            out.Line(">>");
        }
    }
    out.Line("/FontDescriptor " + std::to_string(first + 2) + " 0 R");
    out.Line("/FirstChar " + std::to_string(kFirstChar));
    out.Line("/LastChar " + std::to_string(kLastChar));
    std::string widths = "/Widths [";
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        char32_t ch = Font.Charset() == kSymbolCharset
                          ? static_cast<char32_t>(c)
                          : vlmpdf::SimpleEncodingChar(encoding, static_cast<unsigned char>(c));
        // A code that stands for no character still needs its place in the array, so it gets the
        // width of glyph 0. Symbol fonts look up the code itself as the character.
        widths += std::to_string(Width1000(*Face, ch ? Face->GlyphIndex(ch) : 0)) + " ";
    }
    out.Line(widths + "]");
    out.Line(">>");
    out.Line("endobj");

    const bool embeds = Embeds();
    WriteDescriptorObject(out, first, name, embeds, Measure(*Face, Font.Style() & fsBold));

    if (embeds) {
        // A subset like the double-byte fonts' (glyph ids kept, so the face's cmap still
        // leads from the encoding to them): a CJK face that only drew digits is megabytes.
        std::string file;
        if (SubsetsSimpleFont()) {
            std::vector<uint32_t> glyphs;
            std::vector<char32_t> chars;
            for (const auto& [g, c] : glyphs_) glyphs.push_back(g), chars.push_back(c);
            file = vlmpdf::SubsetFont(*Face, glyphs, chars);
        } else {
            file = vlmpdf::StandaloneFont(*Face);
        }
        out.BeginObject(first + 4);
        // Length1 is the size before deflating, which a reader cannot tell from /Length. Font
        // files are deflated even when the document's Compressed setting is off.
        WriteStream(out, file, true, " /Length1 " + std::to_string(file.size()));
    }
}

void TvlmPDFFont::WriteType0(TvlmPDFOutput& out) {
    const int32_t first = DictionaryNumber();
    const bool embeds = Embeds();
    // PostScript outlines make a CIDFontType0 whose CIDs are the glyph ids of the subset.
    const bool openType = embeds && Kind == TvlmPDFFontKind::Identity && File->EmbedsAsOpenType(*Face);
    // Stays null for the Identity kind, and the branches below take that as the sign for glyph ids
    // as codes.
    const vlmpdf::CodePageCMap* cmap =
        Kind == TvlmPDFFontKind::CMap ? vlmpdf::CMapOfCodePage(plat::CodePage()) : nullptr;
    // Raised before this method begins its first object, so a code page without a CMap leaves no
    // half-written font dictionary.
    if (Kind == TvlmPDFFontKind::CMap && !cmap)
        throw plat::Error(plat::Text("pdNoCMap", {std::to_string(plat::CodePage())}));
    const std::string cmapName = cmap ? cmap->name : "Identity-H";
    const std::string base = PdfName();

    out.BeginObject(first);
    out.Line("<<");
    out.Line("/Type /Font");
    out.Line("/Subtype /Type0");
    out.Line("/BaseFont /" + base + "-" + cmapName);
    out.Line("/Name /F" + std::to_string(Index - 1));
    out.Line("/Encoding /" + cmapName);
    out.Line("/DescendantFonts [" + std::to_string(first + 1) + " 0 R]");
    out.Line("/ToUnicode " + std::to_string(first + 3) + " 0 R");
    out.Line(">>");
    out.Line("endobj");

    std::map<uint32_t, int32_t> widths;
    if (cmap) {
        // Half-width characters get the face's widths; everything else is one em wide.
        for (const auto& range : cmap->halfWidthCids)
            for (int code = range[0]; code <= range[1]; ++code) {
                const char32_t c = static_cast<char32_t>(code);
                const plat::FontFace& face = Face->FaceFor(c);
                // A range {32, 126, 1} would put character 65 at CID 1 + 65 - 32 = 34.
                widths[static_cast<uint32_t>(range[2] + code - range[0])] =
                    Width1000(face, face.GlyphIndex(c));
            }
    } else {
        // Glyph 0 is never in glyphs_, yet ShowGlyphs writes it for missing characters, so its
        // width is added by hand.
        widths[0] = Width1000(*Face, 0);
        for (const auto& g : glyphs_) widths[g.first] = Width1000(*Face, g.first);
    }
    out.BeginObject(first + 1);
    out.Line("<<");
    out.Line("/Type /Font");
    out.Line(openType ? "/Subtype /CIDFontType0" : "/Subtype /CIDFontType2");
    out.Line("/BaseFont /" + base);
    if (cmap)
        out.Line(std::string("/CIDSystemInfo << /Registry (Adobe) /Ordering (") + cmap->ordering +
                 ") /Supplement " + std::to_string(cmap->supplement) + " >>");
    else
        out.Line("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>");
    out.Line("/FontDescriptor " + std::to_string(first + 2) + " 0 R");
    // The width of each CID that /W does not list, which for a CMap font means all the full-width
    // characters.
    out.Line("/DW 1000");
    out.Line(WidthsArray(widths));
    // The subset keeps the face's glyph ids, so CID and glyph id are the same number. Only
    // embedded TrueType outlines take this entry.
    if (!cmap && embeds && !openType) out.Line("/CIDToGIDMap /Identity");
    out.Line(">>");
    out.Line("endobj");

    WriteDescriptorObject(out, first, base, embeds, Measure(*Face, Font.Style() & fsBold), openType);

    // ToUnicode: codes (bytes or glyph ids) back to the characters they came from.
    std::vector<std::pair<std::string, std::string>> pairs;
    if (cmap) {
        // These keys are already four-digit codes from ShowText, while glyph ids still have to be
        // turned into hexadecimal: glyph 36 drawn for "A" gives "<0024> <0041>".
        for (const auto& [code, text] : codes_) pairs.emplace_back(code, Utf16Hex(text));
    } else {
        for (const auto& [glyph, c] : glyphs_)
            pairs.emplace_back(Hex(glyph, 4), Utf16Hex(std::u32string(1, c)));
    }
    std::string map =
        "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
        "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n";
    map += "1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n";
    // A bfchar block may hold at most 100 entries, so 250 pairs make blocks of 100, 100 and 50; no
    // pairs make no block at all.
    for (size_t i = 0; i < pairs.size(); i += 100) {
        size_t n = std::min<size_t>(100, pairs.size() - i);
        map += std::to_string(n) + " beginbfchar\r\n";
        for (size_t k = i; k < i + n; ++k) map += "<" + pairs[k].first + "> <" + pairs[k].second + ">\r\n";
        map += "endbfchar\r\n";
    }
    map += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
    out.BeginObject(first + 3);
    WriteStream(out, map, File->Compressed, "");

    if (embeds) {
        std::vector<uint32_t> glyphs;
        std::vector<char32_t> chars;
        for (const auto& [g, c] : glyphs_) glyphs.push_back(g), chars.push_back(c);
        std::string file = vlmpdf::SubsetFont(*Face, glyphs, chars);
        out.BeginObject(first + 4);
        // An OpenType file is announced by its /Subtype, a TrueType one by its uncompressed
        // length.
        WriteStream(
            out, file, true,
            openType ? std::string(" /Subtype /OpenType") : " /Length1 " + std::to_string(file.size()));
    }
}
