/*
 * Lays the text objects of the chosen pages on an export matrix and reduces its grid to a compact
 * table, which can be written as tab-separated text or HTML. OfPages first collects the objects,
 * then marks the grid columns and rows where a cell with text starts, and last fills the table
 * through a map from old to new positions. Spanned positions stay in the table as Covered cells,
 * and the two writers treat them differently. Without any text the table has no rows: Tsv gives an
 * empty string and Html an empty table.
 */
#include "preview/table_selection.h"

#include <charconv>

#include "export/export_matrix.h"
#include "export/xlsx_export.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/markup_entity.h"
#include "storage/preview_pages.h"

namespace {

// Puts a page's objects where an export sees them (from the paper's corner) for as long as
// the table is built: the same built page is drawn by the preview from its printable origin.
class PaperOrigin {
  public:
    PaperOrigin(TvlmReportPage& page, int index) : page_(page) {
        const bool mirrored = page.MirrorMargins && index % 2 == 1;
        page.SetLeft((mirrored ? page.RightMargin : page.LeftMargin) * kUnitsPerMM);
        page.SetTop(page.TopMargin * kUnitsPerMM);
    }
    // Sets the page to 0 rather than to its earlier position, so a page must stand at 0 before a
    // PaperOrigin is made for it.
    ~PaperOrigin() {
        page_.SetLeft(0);
        page_.SetTop(0);
    }
    PaperOrigin(const PaperOrigin&) = delete;
    PaperOrigin& operator=(const PaperOrigin&) = delete;

  private:
    TvlmReportPage& page_;
};

// Edges count as inside: an object at 10 with width 20 has its centre at 20 and is taken by an
// area that ends at 20. The absolute position is from the paper's corner only while a PaperOrigin
// holds the page.
bool CentreInside(const TvlmComponent& c, const plat::Rect& area) {
    const double x = c.AbsLeft() + c.Width() / 2, y = c.AbsTop() + c.Height() / 2;
    return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
}

// Dates and times keep their shown form in plain text; amounts lose grouping and currency.
bool IsDateFormat(const std::string& format) {
    // Letters inside quotes are literal text and do not count: 0.00 "days" is no date format,
    // yyyy/mm/dd is one.
    bool quoted = false;
    for (char c : format) {
        if (c == '"') quoted = !quoted;
        if (!quoted && std::string_view("ymdhsYMDHS").find(c) != std::string_view::npos) return true;
    }
    return false;
}

std::string PlainNumber(double n) {
    // to_chars writes the shortest digits that read back as the same double, with a point in every
    // locale. That takes at most 24 characters, and no terminating zero is written, hence the
    // length from r.ptr.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, r.ptr);
}

std::string OneLine(const std::string& text) {
    std::string out = text;
    // Changing single bytes is harmless to UTF-8, whose multi-byte characters hold no byte below
    // 0x80. A CR LF pair becomes two blanks.
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The line feed alone makes the break and the CR is dropped, so CR LF gives one <br> and
        // not two.
        if (c == '\n')
            out += "<br>";
        else if (c == '\r')
            continue;
        else if (const char* entity = plat::MarkupEntity(c))
            out += entity;
        else
            out += c;
    }
    return out;
}

}  // namespace

TvlmTableSelection TvlmTableSelection::OfPages(TvlmPreviewPages& pages, const std::vector<int>& indexes,
                                               const plat::Rect* area) {
    TvlmIEMatrix m;
    m.ShowProgress = false;
    m.Tolerance = 0.5;  // the workbook's fine grid
    m.StripTags = true;
    m.RenderPictures = false;
    const int total = pages.Count();
    for (int index : indexes) {
        // Indexes out of range and pages that cannot be had are skipped; a repeated index adds its
        // page again.
        TvlmReportPage* page = index >= 0 && index < total ? pages.GetPage(index) : nullptr;
        if (!page) continue;
        {
            PaperOrigin origin(*page, index);
            for (TvlmComponent* c : page->AllObjects()) {
                // This test is also what permits the cast to TvlmCustomMemoView below.
                if (!c->IsTextObject()) continue;
                if (area && !CentreInside(*c, *area)) continue;
                auto* memo = static_cast<TvlmCustomMemoView*>(c);
                // The count of the whole report, not of the pages selected, so a total shown in
                // the text stays the report's own.
                memo->TotalPages = total;
                if (memo->AllowExpressions) memo->ReplaceTotalPages();
                m.AddObject(*memo);
            }
        }
        m.AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin, page->TopMargin,
                  page->RightMargin, page->BottomMargin);
    }
    m.Prepare();

    // Which grid columns and rows start a cell with text: only those are kept.
    const int32_t C = m.ColCount(), R = m.RowCount();
    std::vector<int32_t> newCol(static_cast<size_t>(C) + 1, -1), newRow(static_cast<size_t>(R) + 1, -1);
    std::vector<bool> keepCol(static_cast<size_t>(C), false), keepRow(static_cast<size_t>(R), false);
    // Judged on the cleaned text, so an object left empty by the cleaning keeps no row or column.
    // One index serves for the placement and for its object.
    auto hasText = [&](int32_t index) {
        const TvlmIEMObject* o = m.ObjectByIndex(index);
        return o && o->HasText && !o->Picture && !TvlmXLSExport::CleanCellText(o->Text()).empty();
    };
    for (int32_t i = 0; i < m.PlacementCount(); ++i) {
        const TvlmIEMObjectList& p = m.PlacementOf(i);
        if (p.Col < 0 || p.Row < 0 || p.Col >= C || p.Row >= R) continue;
        // A placement that lost its cells to later ones is not in the table.
        if (m.CellAt(p.Col, p.Row) != i || !hasText(i)) continue;
        keepCol[static_cast<size_t>(p.Col)] = true;
        keepRow[static_cast<size_t>(p.Row)] = true;
    }
    // Numbers the kept columns and rows without gaps: if columns 0 and 2 of three are kept, newCol
    // starts 0, -1, 1.
    int32_t cols = 0, rows = 0;
    for (int32_t c = 0; c < C; ++c)
        newCol[static_cast<size_t>(c)] = keepCol[static_cast<size_t>(c)] ? cols++ : -1;
    for (int32_t r = 0; r < R; ++r)
        newRow[static_cast<size_t>(r)] = keepRow[static_cast<size_t>(r)] ? rows++ : -1;

    TvlmTableSelection t;
    t.rows_.assign(static_cast<size_t>(rows), std::vector<TvlmTableCell>(static_cast<size_t>(cols)));
    // Turns a span on the full grid into one on the kept grid: a span of 3 from column 0 with
    // column 1 dropped becomes 2. A span below 1 counts as 1.
    auto keptIn = [](const std::vector<bool>& keep, int32_t from, int32_t span) {
        int32_t n = 0;
        for (int32_t k = from; k < from + std::max(span, 1) && k < static_cast<int32_t>(keep.size()); ++k)
            n += keep[static_cast<size_t>(k)] ? 1 : 0;
        return std::max(n, 1);
    };
    for (int32_t i = 0; i < m.PlacementCount(); ++i) {
        const TvlmIEMObjectList& p = m.PlacementOf(i);
        if (p.Col < 0 || p.Row < 0 || p.Col >= C || p.Row >= R) continue;
        // The same tests as in the marking pass, which is why newRow and newCol cannot be -1 for a
        // placement that gets past them.
        if (m.CellAt(p.Col, p.Row) != i || !hasText(i)) continue;
        const int32_t r0 = newRow[static_cast<size_t>(p.Row)], c0 = newCol[static_cast<size_t>(p.Col)];
        const int32_t rs = keptIn(keepRow, p.Row, p.RowSpan), cs = keptIn(keepCol, p.Col, p.ColSpan);
        // The value is read from the text in the ANSI code page; only the copy kept for display is
        // converted to UTF-8.
        const std::string ansi = TvlmXLSExport::CleanCellText(m.ObjectByIndex(i)->Text());
        TvlmTableCell& cell = t.rows_[static_cast<size_t>(r0)][static_cast<size_t>(c0)];
        // An earlier placement already spans this position, and the first in placement order keeps
        // it.
        if (cell.Covered) continue;
        cell.Text = plat::AnsiToUtf8(ansi);
        cell.Value = TvlmCellValue::Of(ansi);
        cell.RowSpan = std::min(rs, rows - r0);
        cell.ColSpan = std::min(cs, cols - c0);
        for (int32_t r = r0; r < r0 + cell.RowSpan; ++r)
            for (int32_t c = c0; c < c0 + cell.ColSpan; ++c)
                if (r != r0 || c != c0) {
                    TvlmTableCell& covered = t.rows_[static_cast<size_t>(r)][static_cast<size_t>(c)];
                    // A cell that already has its text is not hidden by a span that reaches it
                    // later.
                    if (covered.Text.empty()) covered.Covered = true;
                }
    }
    return t;
}

std::string TvlmTableSelection::Tsv() const {
    std::string out;
    for (const auto& row : rows_) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += '\t';
            const TvlmTableCell& cell = row[c];
            // The tab is written before this test, so a covered cell still takes its column: A
            // over two columns followed by B gives A, two tabs, B.
            if (cell.Covered) continue;
            if (cell.Value.IsNumber && !IsDateFormat(cell.Value.Format))
                out += PlainNumber(cell.Value.Number);
            else
                out += OneLine(cell.Text);
        }
        out += '\n';
    }
    return out;
}

std::string TvlmTableSelection::Html() const {
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
    for (const auto& row : rows_) {
        out += "<tr>";
        for (const TvlmTableCell& cell : row) {
            // Here a covered cell must write nothing, because the colspan or rowspan of the
            // spanning cell already fills its place.
            if (cell.Covered) continue;
            out += "<td";
            if (cell.ColSpan > 1) out += " colspan=\"" + std::to_string(cell.ColSpan) + "\"";
            if (cell.RowSpan > 1) out += " rowspan=\"" + std::to_string(cell.RowSpan) + "\"";
            // Dates carry their number here too, unlike in Tsv, since their format goes along with
            // it.
            if (cell.Value.IsNumber) {
                // The value and number format spreadsheets read from pasted HTML.
                out += " sdval=\"" + PlainNumber(cell.Value.Number) + "\"";
                if (!cell.Value.Format.empty())
                    out += " sdnum=\"1033;0;" + EscapeHtml(plat::AnsiToUtf8(cell.Value.Format)) + "\"";
                out += " x:num=\"" + PlainNumber(cell.Value.Number) + "\"";
            }
            out += ">" + EscapeHtml(cell.Text) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table></body></html>\n";
    return out;
}
