/*
 * Writes the prepared export matrix as an XML spreadsheet, a single text document that Excel
 * reads. BeginExport sets the matrix limits before the report is collected; WriteOutput then
 * prepares the matrix and lets WriteWorkbook stream the document from top to bottom. Styles come
 * first because cells refer to them by number, and the page breaks found while writing rows are
 * kept until the table is closed. The Written flag on the matrix objects makes an object that
 * spans several cells appear once.
 */
#include "export/xml_export.h"

#include <ctime>
#include <vector>

#include "export/export_output.h"
#include "objects/component.h"
#include "objects/enums.h"
#include "platform/codepage.h"
#include "platform/graphics_types.h"
#include "platform/ui_services.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// Indexed by the numeric alignment value, so the order must follow the enum; the index is masked
// to 0..3 to stay within the four entries.
const char* kHAlign[] = {"Left", "Right", "Center", "Justify"};
const char* kVAlign[] = {"Top", "Bottom", "Center"};
// Border line styles for the frame styles solid, dash, dot, dash-dot, dash-dot-dot, double.
const char* kLineStyles[] = {"Continuous", "Dash", "Dot", "DashDot", "DashDotDot", "Double"};

// For names and titles; cell text goes through XmlText, which also handles digits and line breaks.
std::string Utf8Escaped(const std::string& ansi) {
    return EscapeMarkup(plat::AnsiToUtf8(ansi));
}

// gmtime_r gives UTC, which the literal Z in the format promises. A four-digit year makes 20
// characters, well within the buffer.
std::string CreatedNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

TvlmXMLExport::TvlmXMLExport(bool unlisted) : TvlmTableExportFilter(unlisted) {}

TvlmXMLExport::~TvlmXMLExport() = default;

const TClassInfo& TvlmXMLExport::Class() {
    using namespace props;
    using T = TvlmXMLExport;
    static const TClassInfo cls(
        "TvlmXMLExport", &TvlmCustomExportFilter::Class(), [] { return std::make_unique<TvlmXMLExport>(); },
        viewprops::Concat(TvlmCustomExportFilter::Class().Props(),
                          {
                              BoolField("ExportStyles", true, &T::ExportStyles),
                              StrField("FileName", &T::FileName),
                              BoolField("ExportPageBreaks", true, &T::ExportPageBreaks),
                              BoolField("OpenExcelAfterExport", false, &T::OpenExcelAfterExport),
                              BoolField("ShowProgress", true, &T::ShowProgress),
                              BoolField("Wysiwyg", true, &T::Wysiwyg),
                          }));
    return cls;
}

std::string TvlmXMLExport::Description() const {
    return vlmGet("XlsXMLexport");
}

int TvlmXMLExport::RunOptionsDialog() {
    return ExportDialogs().Run("TvlmXMLExportDialog", *this);
}

// One of the three conditions is enough; a white, unframed view that is not a text object is left
// out.
bool TvlmXMLExport::Accepts(TvlmView& view) const {
    // A memo's text is data, whatever its fill; other views only show as framed or filled
    // cells.
    return view.IsTextObject() || (view.Frame.Typ & 15) != 0 || view.Color != clWhite;
}

bool TvlmXMLExport::BeginExport() {
    // When the run does not start, the matrix is not touched.
    if (!StartRun()) return false;
    // Equals 409 points, the tallest row Excel allows, times the 1.35 by which WriteWorkbook
    // divides row heights. Change the two together.
    matrix_->MaxRowHeight = 552.15;
    matrix_->Tolerance = Wysiwyg ? 0.5 : 10;
    matrix_->StripTags = true;
    // A spreadsheet of this kind has no pictures.
    matrix_->RenderPictures = false;
    return true;
}

std::string TvlmXMLExport::FormatName() const {
    return "Excel XML";
}

void TvlmXMLExport::WriteOutput() {
    // Rows, columns, styles and placements are read from the matrix afterwards, so this has to
    // come first.
    matrix_->Prepare();
    TvlmExportFile out(FileName);
    WriteWorkbook(out);
    // Must precede the opening below, which needs the finished file under its own name. A
    // cancelled run gets here too, since WriteWorkbook returns normally.
    out.Commit();
    // The spreadsheet program the desktop has for the file opens it.
    if (OpenExcelAfterExport) plat::UiServices().OpenDocument(FileName);
}

// Turns cell text into element content. "A<5" followed by CR LF becomes "A&lt;&#53;": the final
// line end is dropped, the sign is escaped and the digit becomes a character reference.
std::string TvlmXMLExport::XmlText(const std::string& ansi) {
    std::string text = ansi;
    // Only one final CR LF goes; earlier ones stay as line breaks in the cell.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    // Replacements work on UTF-8, where no byte of a non-ASCII character is ASCII.
    const std::string utf8 = plat::AnsiToUtf8(text);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c >= '0' && c <= '9') {
            // The reference holds the character code, so '0' gives &#48; and '9' gives &#57;. An
            // XML reader sees the plain digit again.
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            // The pair becomes one line feed. This test has to stand before the one for stray
            // controls, which would otherwise see the CR by itself.
            out += "&#10;";
            ++i;
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (IsStrayControl(static_cast<unsigned char>(c))) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

void TvlmXMLExport::WriteWorkbook(TvlmExportFile& out) {
    TvlmIEMatrix& m = *matrix_;
    if (ShowProgress) ExportProgress().Start(m.PageCount(), "Exporting pages", true, true);
    // Hides the progress display on every way out, including an exception from a write.
    struct Hide {
        bool shown;
        ~Hide() {
            if (shown) ExportProgress().Hide();
        }
    } hide{ShowProgress};
    // Without a progress display there is nothing to cancel with, so such a run goes through to
    // the end.
    auto cancelled = [this] { return ShowProgress && ExportProgress().CancelRequested(); };

    out.Line("<?xml version=\"1.0\"?>");
    // This instruction tells Windows to open the .xml file with Excel and not with the program for
    // plain XML.
    out.Line("<?mso-application progid=\"Excel.Sheet\"?>");
    out.Line("<?vl-application created=\"Velmar\"?>");
    out.Line("<?vl-application homesite=\"http://www.velmar.example/\"?>");
    out.Line("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"");
    out.Line(" xmlns:o=\"urn:schemas-microsoft-com:office:office\"");
    out.Line(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"");
    out.Line(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"");
    out.Line(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">");
    out.Line("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">");
    // May be null: title and author are then empty elements and the version is left out.
    const TvlmReportOptions* ro = SourceReport ? &SourceReport->ReportOptions : nullptr;
    out.Line("<Title>" + (ro ? Utf8Escaped(ro->Name) : std::string()) + "</Title>");
    out.Line("<Author>" + (ro ? Utf8Escaped(ro->Author) : std::string()) + "</Author>");
    out.Line("<Created>" + CreatedNow() + "</Created>");
    if (ro)
        out.Line("<Version>" +
                 Utf8Escaped(ro->VersionMajor + "." + ro->VersionMinor + "." + ro->VersionRelease + "." +
                             ro->VersionBuild) +
                 "</Version>");
    out.Line("</DocumentProperties>");
    out.Line("<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">");
    out.Line("<ProtectStructure>False</ProtectStructure>");
    out.Line("<ProtectWindows>False</ProtectWindows>");
    out.Line("</ExcelWorkbook>");

    // The same option guards ss:StyleID on the cells, so a cell never names a style that was not
    // written; Excel rejects a file with such a reference.
    if (ExportStyles) {
        out.Line("<Styles>");
        for (int32_t i = 0; i < m.StyleCount(); ++i) {
            const TvlmIEMStyle& st = m.StyleAt(i);
            const int32_t fs = st.Font.Style();
            // The matrix index is the identity: style 4 is "s4" here and in the cells.
            out.Line("<Style ss:ID=\"s" + std::to_string(i) + "\">");
            out.Line("<Font ss:FontName=\"" + Utf8Escaped(st.Font.Name()) + "\" ss:Size=\"" +
                     std::to_string(st.Font.Size()) + "\" ss:Color=\"" + HtmlColor(st.Font.Color()) + "\"" +
                     ((fs & fsBold) ? " ss:Bold=\"1\"" : "") + ((fs & fsItalic) ? " ss:Italic=\"1\"" : "") +
                     ((fs & fsUnderline) ? " ss:Underline=\"Single\"" : "") + "/>");
            // White and transparent cells keep the sheet's own look: no fill at all.
            if (st.Color != clNone && (plat::ColorToRgb(st.Color) & 0xFFFFFF) != 0xFFFFFF)
                out.Line("<Interior ss:Color=\"" + HtmlColor(st.Color) + "\" ss:Pattern=\"Solid\"/>");
            // A vertical value outside the table falls back to Top, and rotation is written only
            // from 1 degree up.
            out.Line(
                std::string("<Alignment ss:Horizontal=\"") + kHAlign[st.HAlign & 3] + "\" ss:Vertical=\"" +
                kVAlign[st.VAlign < 3 ? st.VAlign : 0] + "\" ss:WrapText=\"1\" " +
                (st.Rotation >= 1 ? "ss:Rotate=\"" + std::to_string(st.Rotation) + "\"" : std::string()) +
                "/>");
            out.Line("<Borders>");
            // In bit order: 1 is left, 2 right, 4 top, 8 bottom. A FrameTyp of 5 therefore writes
            // the Left and Top borders.
            const char* sides[] = {"Left", "Right", "Top", "Bottom"};
            for (int k = 0; k < 4; ++k)
                if (st.FrameTyp & (1 << k))
                    out.Line(std::string("<Border ss:Position=\"") + sides[k] + "\" ss:LineStyle=\"" +
                             kLineStyles[st.FrameStyle < 6 ? st.FrameStyle : 0] + "\" ss:Weight=\"" +
                             (st.FrameWidth > 1 ? "3" : "1") + "\" ss:Color=\"" + HtmlColor(st.FrameColor) +
                             "\" />");
            out.Line("</Borders>");
            out.Line("</Style>");
        }
        out.Line("</Styles>");
    }

    out.Line("<Worksheet ss:Name=\"Page 1\">");
    // The matrix counts grid lines, so four column lines enclose three columns. The cell loop
    // below still runs to ss:Index 4, which the declared count must cover.
    out.Line("<Table ss:ExpandedColumnCount=\"" + std::to_string(m.ColCount()) + "\" ss:ExpandedRowCount=\"" +
             std::to_string(m.RowCount()) + "\" x:FullColumns=\"1\" x:FullRows=\"1\">");
    // Each width is the distance between neighbouring grid lines, scaled to points: 143 units
    // become 100.
    for (int32_t c = 1; c < m.ColCount(); ++c)
        out.Line("<Column ss:AutoFitWidth=\"0\" ss:Width=\"" + GeneralFloat((m.X(c) - m.X(c - 1)) / 1.43) +
                 "\"/>");
    // Collected during the row loop because the format places breaks after the table.
    std::vector<int32_t> breaks;
    int32_t page = 0;
    for (int32_t r = 0; r + 1 < m.RowCount(); ++r) {
        out.Line("<Row ss:Height=\"" + GeneralFloat((m.Y(r + 1) - m.Y(r)) / 1.35) + "\">");
        // Pages are taken in order, and one row moves on by one page at most.
        if (page < m.PageCount() && m.PageAt(page).Offset <= m.Y(r)) {
            ++page;
            breaks.push_back(r + 1);
            // Progress counts pages, matching the total given to Start.
            if (ShowProgress) ExportProgress().SetPosition(page);
            if (cancelled()) {
                // The row is already open and must be closed before leaving, or the document would
                // not be well formed.
                out.Line("</Row>");
                break;
            }
        }
        for (int32_t c = 0; c < m.ColCount(); ++c) {
            // Ends only the cells of this row. Later rows are still written, without cells, until
            // the check at the next page start leaves the loop.
            if (cancelled()) break;
            // Counted from 1 and always explicit: cells skipped below write nothing, so a reader
            // could not tell the column from the element's position.
            const std::string index = " ss:Index=\"" + std::to_string(c + 1) + "\" ";
            const int32_t cell = m.CellAt(c, r);
            TvlmIEMObject* o = m.ObjectByIndex(cell);
            if (!o) {
                out.Line("<Cell" + index + "/>");
                continue;
            }
            // The object's first cell in row order carries its text and spans; the other cells it
            // covers must not be written again. Nothing here resets the flag, so the same objects
            // cannot be written twice.
            if (o->Written) continue;
            o->Written = 1;
            if (!o->HasText) continue;
            const TvlmIEMObjectList& p = m.PlacementOf(cell);
            std::string s = "<Cell" + index;
            // The attribute counts the additional columns, so a span of 3 gives 2. MergeDown does
            // the same for rows.
            if (p.ColSpan >= 2) s += "ss:MergeAcross=\"" + std::to_string(p.ColSpan - 1) + "\" ";
            if (p.RowSpan >= 2) s += "ss:MergeDown=\"" + std::to_string(p.RowSpan - 1) + "\" ";
            if (ExportStyles && o->StyleIndex >= 0)
                s += "ss:StyleID=\"s" + std::to_string(o->StyleIndex) + "\" ";
            out.Line(s + ">");
            // The type is always String, so Excel shows a text such as 00123 unchanged, with its
            // leading zeros.
            out.Line("<Data ss:Type=\"String\">" + XmlText(o->Text()) + "</Data>");
            out.Line("</Cell>");
        }
        out.Line("</Row>");
    }
    out.Line("</Table>");
    out.Line("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">");
    out.Line("<PageSetup>");
    // Portrait is the format's default and needs no element.
    if (firstOrientation_ == poLandscape) out.Line("<Layout x:Orientation=\"Landscape\"/>");
    // Millimetres to inches, the unit of the format: 25.4 becomes 1.
    out.Line("<PageMargins x:Bottom=\"" + GeneralFloat(firstBottom_ / 25.4) + "\" x:Left=\"" +
             GeneralFloat(firstLeft_ / 25.4) + "\" x:Right=\"" + GeneralFloat(firstRight_ / 25.4) +
             "\" x:Top=\"" + GeneralFloat(firstTop_ / 25.4) + "\"/>");
    out.Line("</PageSetup>");
    out.Line("</WorksheetOptions>");
    // The breaks are collected whether or not this option is set; it decides only if they are
    // written.
    if (ExportPageBreaks) {
        out.Line("<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">");
        out.Line("<RowBreaks>");
        for (int32_t b : breaks) {
            out.Line("<RowBreak>");
            out.Line("<Row>" + std::to_string(b) + "</Row>");
            out.Line("</RowBreak>");
        }
        out.Line("</RowBreaks>");
        out.Line("</PageBreaks>");
    }
    out.Line("</Worksheet>");
    out.Line("</Workbook>");
}
