/*
 * Turns the prepared export matrix into one RTF document. RTF wants its font and colour tables
 * ahead of the text, so WriteDocument first walks the cells to fill fonts_ and colors_, then
 * measures the sections, and only then writes row after row, looking numbers up in those tables.
 * An object's Written field carries progress between the passes: -1 once its style is collected,
 * afterwards the last row that held it, counted from one. Pixels become twips by slightly
 * different factors across and down, and cells and pictures must share them.
 */
#include "export/rtf_export.h"

#include <algorithm>
#include <ctime>

#include "export/export_output.h"
#include "objects/component.h"
#include "objects/enums.h"
#include "platform/codepage.h"
#include "platform/graphics_types.h"
#include "platform/numbers.h"
#include "platform/ui_services.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

std::string Num(int64_t v) {
    return std::to_string(v);
}

// Uses the low byte only and gives exactly two digits, as the \' escape in front of them requires.
std::string Hex2(unsigned v) {
    static const char* hex = "0123456789abcdef";
    return {hex[(v >> 4) & 15], hex[v & 15]};
}

// Little-endian hexadecimal of a value, upper-case digits.
std::string LittleEndian(uint32_t v, int bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    // Lowest byte first: 0x1234 in 2 bytes gives "3412". Bits above the requested bytes are
    // dropped.
    for (int i = 0; i < bytes; ++i) {
        unsigned b = (v >> (8 * i)) & 0xFF;
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

// Font names and other code-page text outside cells: bytes above 127 as \'xx.
std::string RtfBytes(const std::string& ansi) {
    std::string out;
    for (char ch : ansi) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}')
            out += '\\', out += ch;
        else if (c >= 0x80 || c < 0x20)
            out += "\\'" + Hex2(c);
        else
            out += ch;
    }
    return out;
}

}  // namespace

// An item's position is the number the document uses for it, so entries are only appended, and a
// repeated item gets back the number of its first addition.
int32_t TvlmRTFExport::Table::Add(const std::string& item) {
    auto it = index.find(item);
    if (it != index.end()) return it->second;
    items.push_back(item);
    const int32_t n = static_cast<int32_t>(items.size() - 1);
    index.emplace(item, n);
    return n;
}

TvlmRTFExport::TvlmRTFExport(bool unlisted) : TvlmTableExportFilter(unlisted) {}

TvlmRTFExport::~TvlmRTFExport() = default;

const TClassInfo& TvlmRTFExport::Class() {
    using namespace props;
    using T = TvlmRTFExport;
    // Built once, on the first call, from the custom filter's properties followed by these. The
    // true and false given for ExportPageBreaks and OpenAfterExport match the member initialisers
    // in the class; change both together.
    static const TClassInfo cls(
        "TvlmRTFExport", &TvlmCustomExportFilter::Class(), [] { return std::make_unique<TvlmRTFExport>(); },
        viewprops::Concat(TvlmCustomExportFilter::Class().Props(),
                          {
                              BoolField("ExportPageBreaks", true, &T::ExportPageBreaks),
                              BoolField("ExportPictures", true, &T::ExportPictures),
                              StrField("FileName", &T::FileName),
                              BoolField("OpenAfterExport", false, &T::OpenAfterExport),
                              BoolField("ShowProgress", true, &T::ShowProgress),
                          }));
    return cls;
}

std::string TvlmRTFExport::Description() const {
    return vlmGet("RTFexport");
}

int TvlmRTFExport::RunOptionsDialog() {
    return ExportDialogs().Run("TvlmRTFExportDialog", *this);
}

// Nothing is set when StartRun refuses. The tables are emptied because entries left from an
// earlier run of the same filter would otherwise be written into this file as well.
bool TvlmRTFExport::BeginExport() {
    if (!StartRun()) return false;
    matrix_->Tolerance = Wysiwyg ? 0.5 : 10;
    matrix_->RotatedAsPicture = true;
    matrix_->FillBackground = true;
    matrix_->CropFill = true;
    matrix_->StripTags = true;
    fonts_ = {};
    colors_ = {};
    return true;
}

std::string TvlmRTFExport::FormatName() const {
    return "RTF";
}

void TvlmRTFExport::WriteOutput() {
    // The passes of WriteDocument read rows, columns and placements, so the matrix has to be
    // prepared first. The document is opened for the user only after Commit, when writing is over.
    matrix_->Prepare();
    TvlmExportFile out(FileName);
    WriteDocument(out);
    out.Commit();
    if (OpenAfterExport) plat::UiServices().OpenDocument(FileName);
}

// ---- text ----

int32_t TvlmRTFExport::RtfCharset(int32_t fontCharset) {
    // A concrete character set passes through unchanged. Only the default one depends on the code
    // page: under 950 it gives 136, and under a page not listed it gives 0.
    if (fontCharset != DEFAULT_CHARSET) return fontCharset;
    switch (plat::CodePage()) {
        case 950:
            return 136;
        case 936:
            return 134;
        case 932:
            return 128;
        case 949:
            return 129;
        case 1250:
            return 238;
        case 1251:
            return 204;
        case 1253:
            return 161;
        case 1254:
            return 162;
        case 1255:
            return 177;
        case 1256:
            return 178;
        case 1257:
            return 186;
        case 874:
            return 222;
        default:
            return 0;
    }
}

// Works on whole characters rather than bytes, because a double-byte character may contain a byte
// equal to a backslash or brace, which must not be escaped on its own.
std::string TvlmRTFExport::RtfText(const std::string& ansi) {
    const std::u32string u = plat::AnsiToUnicode(ansi);
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 2);
    int fallbackBytes = 1;  // a group starts with \uc1
    for (size_t i = 0; i < u.size(); ++i) {
        const char32_t c = u[i];
        if (c == U'\r' && i + 1 < u.size() && u[i + 1] == U'\n') {
            out += "\\line\r\n";
            ++i;
        } else if (c == U'\\' || c == U'{' || c == U'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (IsStrayControl(c)) {
            continue;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            std::string fallback = plat::UnicodeToAnsi(std::u32string_view(&u[i], 1));
            if (fallback.empty()) fallback = "?";
            if (static_cast<int>(fallback.size()) != fallbackBytes) {
                fallbackBytes = static_cast<int>(fallback.size());
                out += "\\uc" + Num(fallbackBytes);
            }
            auto unicode = [&out](uint32_t v) {
                out += "\\u" + Num(static_cast<int16_t>(static_cast<uint16_t>(v)));
            };
            if (c > 0xFFFF) {
                const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
                unicode(0xD800 + (v >> 10));
                unicode(0xDC00 + (v & 0x3FF));
            } else {
                unicode(static_cast<uint32_t>(c));
            }
            for (char b : fallback) out += "\\'" + Hex2(static_cast<unsigned char>(b));
        }
    }
    return out;
}

// Numbers start at 1 because the colour table opens with an empty entry, the lone ";" after
// \colortbl, which takes number 0. The first colour added, say pure red, is stored as
// \red255\green0\blue0; and gets 1.
int32_t TvlmRTFExport::ColorNumber(int32_t color) {
    const plat::Rgb rgb = plat::ColorToRgb(color);
    return colors_.Add("\\red" + Num((rgb >> 16) & 0xFF) + "\\green" + Num((rgb >> 8) & 0xFF) + "\\blue" +
                       Num(rgb & 0xFF) + ";") +
           1;
}

// Registers every font and colour the rows will ask for. The tables are written before the rows,
// so one first added while a row is written would get a number without an entry. Whoever makes the
// row code use another colour or font must add it here.
void TvlmRTFExport::CollectTables() {
    TvlmIEMatrix& m = *matrix_;
    for (int32_t r = 0; r < m.RowCount(); ++r)
        for (int32_t c = 0; c < m.ColCount(); ++c) {
            TvlmIEMObject* o = m.ObjectAt(c, r);
            // A merged object turns up in each cell it covers; the mark lets only the first
            // meeting count. It also tells the row loop that the object's content is still to be
            // written.
            if (!o || o->Written) continue;
            o->Written = -1;
            if (!o->Style) continue;
            ColorNumber(o->Style->Color);
            ColorNumber(o->Style->FrameColor);
            // The row loop uses a font and its colour for text cells only, so the condition here
            // has to stay the same as there.
            if (o->HasText) {
                ColorNumber(o->Style->Font.Color());
                fonts_.Add(o->Style->Font.Name());
            }
        }
}

std::string TvlmRTFExport::SectionSettings(int32_t k) const {
    // Paper sizes are in pixels and margins in millimetres, hence the two factors: a 10 mm margin
    // gives 567 twips.
    const TvlmIEMPage p = matrix_->PageAt(k);
    std::string s =
        "\\pgwsxn" + Num(plat::Round(p.PageWidth * 15.02)) + "\\pghsxn" +
        Num(plat::Round(p.PageHeight * 15.02)) + "\\marglsxn" + Num(plat::Round(p.LeftMargin * 56.7)) +
        "\\margrsxn" + Num(plat::Round(p.RightMargin * 56.7)) + "\\margtsxn" +
        Num(plat::Round(p.TopMargin * 56.7)) + "\\margbsxn" + Num(plat::Round(p.BottomMargin * 56.7));
    if (p.Orientation == poLandscape) s += "\r\n\\lndscpsxn";
    // A table straight after the settings starts no new page in some readers; a tiny
    // paragraph makes them keep the section.
    return s + "\r\n\\pard\\plain\\fs2\\par";
}

std::string TvlmRTFExport::Borders(const TvlmIEMStyle& st) {
    static const struct {
        uint8_t bit;
        const char* word;
    } kSides[] = {{4, "\\clbrdrt"}, {1, "\\clbrdrl"}, {8, "\\clbrdrb"}, {2, "\\clbrdrr"}};
    std::string s;
    // Sides come out as top, left, bottom, right, whatever the order of their bits. A frame width
    // of 1 gives \brdrw20, as a point has 20 twips.
    for (const auto& side : kSides) {
        if (!(st.FrameTyp & side.bit)) continue;
        s += std::string(side.word) + "\\brdrs\\brdrw" + Num(plat::Round(st.FrameWidth * 20.0)) +
             " \\brdrcf" + Num(ColorNumber(st.FrameColor)) + " " +
             (st.FrameStyle == fsSolid    ? ""
              : st.FrameStyle == fsDouble ? "\\brdrdashdd"
                                          : "\\brdrdashsm");
    }
    return s;
}

// The result leaves its outer group open: the last brace written here closes only \pict, and the
// caller must add "\cell}".
std::string TvlmRTFExport::PictureGroup(const plat::Bitmap& bitmap, double width, double height) {
    std::string s = "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw" +
                    Num(plat::Round(static_cast<double>(plat::Round(width)) * 25.3)) + "\\pich" +
                    Num(plat::Round(static_cast<double>(plat::Round(height)) * 25.3)) +
                    // Shown at the size of its cell (the cells' own factors), so that the pieces
                    // of a cut picture meet as they do on the page.
                    "\\picwgoal" + Num(plat::Round(static_cast<double>(plat::Round(width)) * 14.9)) +
                    "\\pichgoal" + Num(plat::Round(static_cast<double>(plat::Round(height)) * 14.2)) +
                    " \\picbmp\\picbpp4\r\n";
    // Pictures are most of a long report's file: an indexed one where the colours allow it.
    std::string bmp = plat::EncodeBmpIndexed(bitmap);
    // An empty result means that no indexed form was made, and the 24-bit one takes its place.
    if (bmp.empty()) bmp = plat::EncodeBmp24(bitmap);
    const uint32_t size = static_cast<uint32_t>(bmp.size());
    // Length of the stretch-blit record in 16-bit words: 14 words of its own fields plus the
    // bitmap without its 14-byte file header. For a 1000-byte BMP that is 14 + 986 / 2 = 507, the
    // same as 1000 / 2 + 7. The 36 added below covers the metafile header and the other records,
    // including the closing one, so changing any of them changes that number.
    const uint32_t words = size / 2 + 7;
    const uint32_t w = static_cast<uint32_t>(bitmap.Width()), h = static_cast<uint32_t>(bitmap.Height());
    s += "010009000003" + LittleEndian(words + 36, 4) + "0000" + LittleEndian(words, 4) +
         "0000050000000b0200000000050000000c02" + LittleEndian(h, 2) + LittleEndian(w, 2) +
         "05000000090200000000050000000102ffffff000400000007010300" + LittleEndian(words, 4) +
         "430f2000cc000000" + LittleEndian(h, 2) + LittleEndian(w, 2) + "00000000" + LittleEndian(h, 2) +
         LittleEndian(w, 2) + "00000000\r\n";
    static const char* hex = "0123456789ABCDEF";
    // Starts behind the 14-byte BMP file header, since the record takes only the bare bitmap. Each
    // line holds 64 bytes, or 128 digits.
    for (size_t at = 14; at < bmp.size(); at += 64) {
        const size_t end = std::min(bmp.size(), at + 64);
        for (size_t i = at; i < end; ++i) {
            const unsigned char b = static_cast<unsigned char>(bmp[i]);
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        s += "\r\n";
    }
    s += "030000000000}";
    return s;
}

// ---- the document ----

std::vector<TvlmRTFExport::Section> TvlmRTFExport::Sections() const {
    // One section per page (one for all when pages are not broken), each with the extent of
    // its own objects; the white filler under everything does not count.
    TvlmIEMatrix& m = *matrix_;
    // At least one section exists even without pages, so the row loop can always index the result.
    const size_t count = ExportPageBreaks ? static_cast<size_t>(std::max<int32_t>(1, m.PageCount())) : 1;
    // A page without objects keeps the 1e300, and the min with its margin below then gives an
    // indent of 0.
    std::vector<double> minLeft(count, 1e300), maxRight(count, 0);
    // With FillBackground on, object 0 is the filler. Its cut pieces are known by their Origin and
    // must be left out too, or each page would seem as wide as the widest.
    const TvlmIEMObject* filler = m.FillBackground ? m.ObjectByIndex(0) : nullptr;
    // k is kept from one object to the next, and an object belongs to the first page whose Offset,
    // the page's lower end, lies below its top. An object exactly on an Offset counts for the next
    // page.
    size_t k = 0;
    for (int32_t i = 0; i < m.PlacementCount(); ++i) {
        const TvlmIEMObjectList& p = m.PlacementOf(i);
        const TvlmIEMObject& o = *p.Item;
        if (&o == filler || (filler && o.Origin == filler) || p.ColSpan <= 0 || p.RowSpan <= 0) continue;
        // Objects come page by page, fragments after them: the search rarely moves far.
        while (k > 0 && m.PageAt(static_cast<int32_t>(k - 1)).Offset > o.Top) --k;
        while (k + 1 < count && m.PageAt(static_cast<int32_t>(k)).Offset <= o.Top) ++k;
        minLeft[k] = std::min(minLeft[k], o.Left);
        maxRight[k] = std::max(maxRight[k], o.Left + o.Width);
    }
    std::vector<Section> out;
    for (size_t n = 0; n < count; ++n) {
        const TvlmIEMPage page = m.PageAt(static_cast<int32_t>(n));
        Section s;
        s.margin = page.LeftMargin * 3.77953;
        // Zero unless something reaches into the left margin. With a 10 mm margin (37.8 pixels)
        // and an object at 20, it is (20 - 37.8) * 14.9, about -265 twips.
        s.indent = plat::Round((std::min(s.margin, minLeft[n]) - s.margin) * 14.9);
        double right = std::max(maxRight[n], page.PageWidth - page.RightMargin * 3.77953);
        // A single section may have to serve rows of several pages, so it must be as wide as the
        // widest of them.
        if (count == 1) right = std::max(right, m.MaxRight);
        // Staying above the indent leaves room for at least one cell, as a cell edge must lie
        // beyond the row's start.
        s.limit = std::max(plat::Round((right - s.margin) * 14.9), s.indent + 1);
        out.push_back(s);
    }
    return out;
}

void TvlmRTFExport::WriteDocument(TvlmExportFile& out) {
    TvlmIEMatrix& m = *matrix_;
    // Has to run before the header lines below, which write out both tables in full.
    CollectTables();
    out.Line("{\\rtf1\\ansi\\ansicpg" + Num(plat::CodePage()) + "\\uc1\\deff0");
    // Breaks lines only between entries, where RTF ignores a line end, and adds the brace that
    // closes the table's group.
    auto table = [&out](std::string line, const std::vector<std::string>& entries) {
        for (const std::string& e : entries) {
            if (line.size() + e.size() > 254) {
                out.Line(line);
                line.clear();
            }
            line += e;
        }
        out.Line(line + "}");
    };
    std::vector<std::string> fontEntries;
    for (size_t n = 0; n < fonts_.items.size(); ++n) {
        fontEntries.push_back("{\\f" + Num(static_cast<int64_t>(n)) + "\\fcharset" +
                              Num(RtfCharset(DEFAULT_CHARSET)) + " " + RtfBytes(fonts_.items[n]) + ";}");
    }
    table("{\\fonttbl", fontEntries);
    table("{\\colortbl;", colors_.items);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[64];
    std::snprintf(date, sizeof date, "\\yr%04d\\mo%02d\\dy%02d\\hr%02d\\min%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    const std::string title = SourceReport ? SourceReport->ReportOptions.Name : std::string();
    out.Line("{\\info{\\title " + RtfText(title) + "}{\\author Velmar3 report viewer}{\\creatim" + date +
             "}}");

    if (ShowProgress) ExportProgress().Start(m.RowCount() - 2, vlmGet("ProgressWait"), true, true);
    // Its destructor takes the progress display away on each way out, including an exception
    // thrown while writing.
    struct Hide {
        bool shown;
        ~Hide() {
            if (shown) ExportProgress().Hide();
        }
    } hide{ShowProgress};

    const std::vector<Section> sections = Sections();
    out.Line(SectionSettings(0));
    int32_t page = 0;
    // The section in which each object last started a cell: a vertical merge does not
    // cross a page.
    std::unordered_map<const TvlmIEMObject*, int32_t> startedIn;
    // The matrix rows are boundary lines, so n of them enclose n - 1 table rows and the last
    // serves only as a lower edge.
    for (int32_t r = 0; r + 1 < m.RowCount(); ++r) {
        if (ShowProgress) {
            ExportProgress().SetPosition(r + 1);
            // Leaving the loop still reaches the closing brace at the end, so a cancelled run ends
            // with a complete RTF group.
            if (ExportProgress().CancelRequested()) break;
        }
        // Offset is the height at which a page ends. The first row at or past it closes the
        // section, opens the settings of the next page if there is one, and writes no cells
        // itself.
        if (ExportPageBreaks && page < m.PageCount() && m.Y(r) >= m.PageAt(page).Offset) {
            out.Line("\\sect");
            ++page;
            if (page < m.PageCount()) out.Line(SectionSettings(page));
            continue;
        }
        const Section& sect = sections[std::min(sections.size() - 1, static_cast<size_t>(page))];
        const int64_t h = plat::Round((m.Y(r + 1) - m.Y(r)) * 14.2);
        // Font size for empty cells, in half-points. A row grows to fit its tallest paragraph, so
        // a low row needs a small one: 160 twips (8 pt) gives 10, or 5 pt. From 336 twips up, 10
        // pt is enough.
        const int64_t emptySize = h < 336 ? h / 16 : 20;
        std::string d = "\\trowd \\trrh" + Num(h) + "\\trgaph15";
        if (sect.indent != 0) d += "\\trleft" + Num(sect.indent);
        // Cell definitions gather in d and cell contents in cells, because RTF wants all
        // definitions of a row before its first content. Each \cellx in one must be matched by one
        // \cell in the other.
        std::string cells;
        int64_t lastEdge = sect.indent;
        for (int32_t c = 0; c + 1 < m.ColCount(); ++c) {
            const int32_t index = m.CellAt(c, r);
            TvlmIEMObject* o = m.ObjectByIndex(index);
            if (!o || !o->Style) continue;
            const TvlmIEMObjectList& p = m.PlacementOf(index);
            if (c != p.Col) continue;  // the rest of a horizontally merged object
            const TvlmIEMStyle& st = *o->Style;
            // Cells are measured from the section's own margin and end at its own paper's
            // edge: the filler under a wider page must not widen this one.
            const int64_t edge = std::min(plat::Round((o->Left + o->Width - sect.margin) * 14.9), sect.limit);
            // Cell edges must rise along a row. An object that rounding or the section's limit
            // leaves without width is skipped before d or cells is touched, so the two stay in
            // step.
            if (edge <= lastEdge) continue;
            // Left-to-right text and top alignment are the readers' defaults; on every cell of
            // a long report they would only add size.
            const std::string cellx = "\\cellx" + Num(edge);
            const auto started = startedIn.find(o);
            // For an object over rows 0 to 2 of one page, row 0 writes \clvmgf with the content,
            // and rows 1 and 2 write \clvmrg with an empty cell. After a page break the stored
            // section differs, so a new merge begins.
            const bool continues = started != startedIn.end() && started->second == page;
            if (o->Written == r + 1) continue;
            if (!continues) {
                if (p.RowSpan > 1) d += "\\clvmgf";
                // White is the paper's own colour, so no fill is written for it.
                if ((static_cast<uint32_t>(st.Color) & 0xFFFFFF) != 0xFFFFFF)
                    d += "\\clcbpat" + Num(ColorNumber(st.Color));
                if (st.VAlign == vaBottom) d += "\\clvertalb";
                if (st.VAlign == vaCenter) d += "\\clvertalc";
                d += Borders(st) + cellx;
                if (o->Written != -1) {
                    // A tall object that began on an earlier page has its content there.
                    cells += "{\\fs" + Num(emptySize) + " \\cell}";
                } else if (o->HasText) {
                    const std::string text = RtfText(CleanExportText(o->Text()));
                    // Blank text takes the small size and no paragraph spacing, so that a cell of
                    // spaces cannot stretch its row.
                    const bool blank = TrimText(text).empty();
                    std::string f = "\\f" + Num(fonts_.Add(st.Font.Name())) + "\\fs" +
                                    Num(blank ? emptySize : int64_t{st.Font.Size()} * 2);
                    const int32_t fs = st.Font.Style();
                    if (fs & fsItalic) f += "\\i";
                    if (fs & fsBold) f += "\\b";
                    if (fs & fsUnderline) f += "\\ul";
                    f += "\\cf" + Num(ColorNumber(st.Font.Color()));
                    std::string para;
                    if (!blank)
                        para = "\\sb" + Num(plat::Round(st.GapY * 14.2)) + "\\li" +
                               Num(plat::Round(st.GapX / 2 * 14.9)) + "\\sl" +
                               Num(plat::Round((st.Font.Size() + st.LineSpacing) * 14.2)) + "\\slmult0";
                    const char* align = st.HAlign == haRight    ? "\\qr"
                                        : st.HAlign == haCenter ? "\\qc"
                                                                : "\\ql";
                    cells += std::string(align) + "{" + f + para + " " + text + "\\cell}";
                } else if (ExportPictures && o->Picture && !o->Picture->Empty()) {
                    cells += PictureGroup(o->Picture->Bitmap(), o->Width, o->Height) + "\\cell}\r\n";
                } else {
                    // Every cell defined in the row needs its cell mark.
                    cells += "{\\fs" + Num(emptySize) + " \\cell}";
                }
                startedIn[o] = page;
            } else {
                d += "\\clvmrg" + Borders(st) + cellx;
                cells += "{\\fs" + Num(emptySize) + " \\cell}";
            }
            // Counted from one, so that row 0 leaves neither the 0 of an uncollected object nor
            // the -1 of an unwritten one.
            o->Written = r + 1;
            lastEdge = edge;
        }
        // A row that yielded no cell writes nothing at all, as a \row without cells would be no
        // valid table row.
        if (!cells.empty()) {
            out.Line(d + "\\pard \\intbl");
            out.Write(cells);
            out.Line("\\pard {\\row}");
        }
    }
    // Closes the group opened by {\rtf1.
    out.Line("}");
}
