#include "export/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "export/cell_value.h"
#include "export/export_output.h"
#include "objects/component.h"
#include "objects/enums.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/graphics_types.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "platform/ui_services.h"
#include "storage/resources.h"

namespace {

// Limits of the workbook format.
constexpr int64_t kMaxRows = 1'048'576;
constexpr int64_t kMaxColumns = 16'384;
// Counted in UTF-8 bytes, not characters. A character takes at least one byte, so a string within
// this limit is within the character limit as well.
constexpr size_t kMaxCellBytes = 32'000;  // below the 32,767 characters of a cell

// The workbook: closing writes the file; a run that fails frees it without writing.
struct WorkbookFree {
    void operator()(lxw_workbook* w) const { lxw_workbook_free(w); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFree>;

uint32_t ExcelRgb(int32_t color) {
    return plat::ColorToRgb(color) & 0xFFFFFF;
}

uint8_t BorderOf(const TvlmIEMStyle& st) {
    const bool wide = st.FrameWidth >= 2;
    switch (st.FrameStyle) {
        case fsDash:
            return wide ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
        case fsDot:
            return LXW_BORDER_DOTTED;
        case fsDashDot:
            return wide ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
        case fsDashDotDot:
            return wide ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
        case fsDouble:
            return LXW_BORDER_DOUBLE;
        default:
            return st.FrameWidth >= 3 ? LXW_BORDER_THICK : wide ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
    }
}

// A string cut to what a cell holds, never inside a UTF-8 sequence.
std::string CellString(std::string utf8) {
    if (utf8.size() <= kMaxCellBytes) return utf8;
    // utf8[cut] is the first byte to be dropped; while it is a continuation byte (10xxxxxx) the
    // cut lies inside a character and moves back. With a three-byte character at bytes 31,999 to
    // 32,001, the cut moves from 32,000 to 31,999 and the whole character goes.
    size_t cut = kMaxCellBytes;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
    return utf8;
}

void Check(lxw_error e, const std::string& what) {
    if (e != LXW_NO_ERROR) throw plat::Error(plat::Text("xlWriteFailed", {vlmGet(what), lxw_strerror(e)}));
}

}  // namespace

TvlmXLSExport::TvlmXLSExport(bool unlisted) : TvlmTableExportFilter(unlisted) {}

TvlmXLSExport::~TvlmXLSExport() = default;

const TClassInfo& TvlmXLSExport::Class() {
    using namespace props;
    using T = TvlmXLSExport;
    static const TClassInfo cls(
        "TvlmXLSExport", &TvlmCustomExportFilter::Class(), [] { return std::make_unique<TvlmXLSExport>(); },
        viewprops::Concat(TvlmCustomExportFilter::Class().Props(),
                          {
                              BoolField("ExportStyles", true, &T::ExportStyles),
                              BoolField("ExportPictures", true, &T::ExportPictures),
                              StrField("FileName", &T::FileName),
                              BoolField("MergeCells", true, &T::MergeCells),
                              BoolField("OpenExcelAfterExport", false, &T::OpenExcelAfterExport),
                              BoolField("ShowProgress", true, &T::ShowProgress),
                              BoolField("Wysiwyg", true, &T::Wysiwyg),
                          }));
    return cls;
}

std::string TvlmXLSExport::Description() const {
    return vlmGet("XlsOLEexport");
}

int TvlmXLSExport::RunOptionsDialog() {
    return ExportDialogs().Run("TvlmXLSExportDialog", *this);
}

bool TvlmXLSExport::BeginExport() {
    if (!StartRun()) return false;
    // 535.79 / 1.31 is 409, the height in points at which WriteWorkbook caps a row. A change to
    // the divisor there needs a change here.
    matrix_->MaxRowHeight = 535.79;
    matrix_->Tolerance = Wysiwyg ? 0.5 : 10;
    matrix_->RotatedAsPicture = true;
    matrix_->StripTags = true;
    return true;
}

std::string TvlmXLSExport::FormatName() const {
    return "Workbook";
}

void TvlmXLSExport::WriteOutput() {
    matrix_->Prepare();
    // Written beside the target and renamed over it, so that a failed save leaves no
    // partial file and the run reports the failure.
    TvlmExportFile out(FileName);
    if (out.Direct()) {
        // A workbook is a zip archive, which goes back to its entries' headers: made in a
        // temporary file first, it reaches a pipe or a device in one piece.
        const std::string temp = plat::CreateTempFile("", ".vl3-xlsx-");
        struct Remove {
            std::string path;
            ~Remove() { plat::DeleteFileIfExists(path); }
        } remove{temp};
        WriteWorkbook(temp);
        out.Write(plat::ReadWholeFile(temp));
    } else {
        WriteWorkbook(out.TempPath());
    }
    out.Commit();
    if (OpenExcelAfterExport) plat::UiServices().OpenDocument(FileName);
}

// ---- helpers ----

std::string TvlmXLSExport::CellName(int32_t column, int32_t row) {
    std::string name;
    if (column > 26) {
        // There is no letter for zero, so a multiple of 26 takes one off the first letter and ends
        // in Z. Column 52 gives 52 / 26 - 1 = 1 and remainder 0, which is AZ.
        int32_t first = column / 26 - (column % 26 == 0 ? 1 : 0);
        int32_t second = column % 26;
        name += static_cast<char>('A' + first - 1);
        name += second == 0 ? 'Z' : static_cast<char>('A' + second - 1);
    } else {
        name += static_cast<char>('A' + column - 1);
    }
    return name + std::to_string(row);
}

std::string TvlmXLSExport::CleanCellText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\x01') out += c;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool TvlmXLSExport::ParseNumber(const std::string& text, double& value) {
    const TvlmCellValue v = TvlmCellValue::Of(text);
    if (v.IsNumber) value = v.Number;
    return v.IsNumber;
}

// ---- the workbook ----

void TvlmXLSExport::WriteWorkbook(const std::string& path) {
    TvlmIEMatrix& m = *matrix_;
    const int32_t R = m.RowCount(), C = m.ColCount();
    if (R > kMaxRows || C > kMaxColumns)
        throw plat::Error(plat::Text("xlTooLarge", {std::to_string(R), std::to_string(C)}));
    // Rows go out as they are written, so that memory stays flat however long the report.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    WorkbookPtr book(workbook_new_opt(path.c_str(), &options));
    if (!book) throw plat::Error(vlmGet("xlNoWorkbook"));
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), nullptr);
    if (!sheet) throw plat::Error(vlmGet("xlNoWorksheet"));

    worksheet_set_margins(sheet, firstLeft_ / 25.4, firstRight_ / 25.4, firstTop_ / 25.4,
                          firstBottom_ / 25.4);
    if (firstOrientation_ == poLandscape)
        worksheet_set_landscape(sheet);
    else
        worksheet_set_portrait(sheet);

    TvlmExportProgress& progress = ExportProgress();
    auto cancelled = [this, &progress] { return ShowProgress && progress.CancelRequested(); };
    struct Hide {
        bool shown;
        ~Hide() {
            if (shown) ExportProgress().Hide();
        }
    } hide{ShowProgress};

    // The page breaks before the rows that follow each page's end.
    if (ShowProgress) progress.Start(R - 1, vlmGet("ProgressRows"), true, true);
    std::vector<lxw_row_t> breaks;
    int32_t page = 0;
    for (int32_t r = 1; r < R && !cancelled(); ++r) {
        if (ShowProgress) progress.SetPosition(r);
        // The end of the last page is not a break.
        if (r + 1 < R && page < m.PageCount() && m.PageAt(page).Offset <= m.Y(r)) {
            if (breaks.size() < LXW_BREAKS_MAX) breaks.push_back(static_cast<lxw_row_t>(r + 1));
            ++page;
        }
    }
    if (!breaks.empty()) {
        breaks.push_back(0);
        Check(worksheet_set_h_pagebreaks(sheet, breaks.data()), "xlPageBreaks");
    }
    if (!cancelled()) {
        if (ShowProgress) progress.Start(C - 1, vlmGet("ProgressColumns"), true, true);
        for (int32_t c = 1; c < C && !cancelled(); ++c) {
            if (ShowProgress) progress.SetPosition(c);
            Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1),
                                       (m.X(c) - m.X(c - 1)) / 8, nullptr),
                  "xlColumnWidth");
        }
    }

    // One format per style and frame sides; every cell wraps its text.
    std::map<std::tuple<int32_t, int32_t, std::string>, lxw_format*> formats;
    auto format = [&](const TvlmIEMObject& o, uint8_t sides, const std::string& numbers = {}) -> lxw_format* {
        const int32_t style = ExportStyles ? o.StyleIndex : -1;
        if (style < 0) sides = 0;
        auto key = std::make_tuple(style, static_cast<int32_t>(sides), numbers);
        if (auto it = formats.find(key); it != formats.end()) return it->second;
        lxw_format* f = workbook_add_format(book.get());
        format_set_text_wrap(f);
        if (!numbers.empty()) format_set_num_format(f, numbers.c_str());
        if (style >= 0) {
            const TvlmIEMStyle& st = m.StyleAt(style);
            const int32_t fs = st.Font.Style();
            if (fs & fsBold) format_set_bold(f);
            if (fs & fsItalic) format_set_italic(f);
            if (fs & fsUnderline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
            const std::string name = plat::AnsiToUtf8(st.Font.Name());
            format_set_font_name(f, name.c_str());
            format_set_font_size(f, st.Font.Size());
            format_set_font_color(f, ExcelRgb(st.Font.Color()));
            if (st.Color != clNone) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, ExcelRgb(st.Color));
            }
            format_set_align(f, st.HAlign == haRight    ? LXW_ALIGN_RIGHT
                                : st.HAlign == haCenter ? LXW_ALIGN_CENTER
                                : st.HAlign == haBlock  ? LXW_ALIGN_JUSTIFY
                                                        : LXW_ALIGN_LEFT);
            format_set_align(f, st.VAlign == vaBottom   ? LXW_ALIGN_VERTICAL_BOTTOM
                                : st.VAlign == vaCenter ? LXW_ALIGN_VERTICAL_CENTER
                                                        : LXW_ALIGN_VERTICAL_TOP);
            // The frame's width, pattern and colour, as near as the workbook's borders go.
            const uint8_t border = BorderOf(st);
            const uint32_t color = ExcelRgb(st.FrameColor);
            if (sides & 1) format_set_left(f, border), format_set_left_color(f, color);
            if (sides & 2) format_set_right(f, border), format_set_right_color(f, color);
            if (sides & 4) format_set_top(f, border), format_set_top_color(f, color);
            if (sides & 8) format_set_bottom(f, border), format_set_bottom_color(f, color);
        }
        formats.emplace(key, f);
        return f;
    };
    if (!cancelled() && ShowProgress)
        progress.Start(m.StyleCount() - 1, vlmGet("ProgressStyles"), true, true);

    // A number keeps the form the report showed it in through its cell's number format.
    auto writeValue = [&](lxw_row_t row, lxw_col_t col, const std::string& ansi, const TvlmIEMObject& o,
                          uint8_t sides) {
        const std::string text = CleanCellText(ansi);
        const TvlmCellValue value = TvlmCellValue::Of(text);
        lxw_format* f = format(o, sides, value.IsNumber ? value.Format : std::string());
        if (text.empty())
            Check(worksheet_write_blank(sheet, row, col, f), "xlCell");
        else if (value.IsNumber)
            Check(worksheet_write_number(sheet, row, col, value.Number, f), "xlCell");
        else
            Check(worksheet_write_string(sheet, row, col, CellString(plat::AnsiToUtf8(text)).c_str(), f),
                  "xlCell");
    };

    // Each distinct picture is encoded once, however often the report shows it: objects
    // with equal renderings mostly share one, and the rest are told apart by content.
    std::unordered_map<std::string, std::string> pngs;
    std::unordered_map<const TvlmIEMPicture*, const std::string*> pngOf;
    auto pngFor = [&](const TvlmIEMPicture& picture) -> const std::string& {
        const std::string*& known = pngOf[&picture];
        if (!known) {
            std::string& png = pngs[picture.Packed()];
            if (png.empty()) png = plat::EncodePng(picture.Bitmap());
            known = &png;
        }
        return *known;
    };

    // Rows in order, each with its height and then its cells left to right: the cells an
    // object covers after its first are formatted blanks.
    if (!cancelled() && ShowProgress) progress.Start(R, vlmGet("ProgressObjects"), true, true);
    for (int32_t r = 1; r <= R && !cancelled(); ++r) {
        if (ShowProgress) progress.SetPosition(r);
        const lxw_row_t row = static_cast<lxw_row_t>(r - 1);
        if (r < R)
            Check(worksheet_set_row(sheet, row, std::min((m.Y(r) - m.Y(r - 1)) / 1.31, 409.0), nullptr),
                  "xlRowHeight");
        for (int32_t c = 1; c <= C; ++c) {
            const int32_t index = m.CellAt(c - 1, r - 1);
            TvlmIEMObject* o = m.ObjectByIndex(index);
            if (!o) continue;
            const TvlmIEMObjectList& p = m.PlacementOf(index);
            if (p.ColSpan <= 0 || p.RowSpan <= 0) continue;
            const lxw_row_t r0 = static_cast<lxw_row_t>(p.Row),
                            r1 = static_cast<lxw_row_t>(p.Row + p.RowSpan - 1);
            const lxw_col_t col = static_cast<lxw_col_t>(c - 1), c0 = static_cast<lxw_col_t>(p.Col),
                            c1 = static_cast<lxw_col_t>(p.Col + p.ColSpan - 1);
            const bool first = !o->Written;
            o->Written = 1;
            if (o->HasText) {
                const uint8_t sides = o->Style ? o->Style->FrameTyp : 0;
                const bool merged = MergeCells && (p.ColSpan > 1 || p.RowSpan > 1);
                // Without merging the style covers the range and the borders its outline.
                uint8_t edge = 15;
                if (!merged) {
                    edge = 0;
                    if (col == c0) edge |= 1;
                    if (col == c1) edge |= 2;
                    if (row == r0) edge |= 4;
                    if (row == r1) edge |= 8;
                }
                const uint8_t own = static_cast<uint8_t>(sides & edge);
                if (first)
                    writeValue(row, col, o->Text(), *o, own);
                else
                    Check(worksheet_write_blank(sheet, row, col, format(*o, own)), "xlCell");
                if (merged && row == r1 && col == c1) {
                    // Recorded at its last cell, in the row being written: an earlier call would
                    // write into later rows and end this one. The call blanks the cells of this
                    // row again, so a one-row merge gets its value back.
                    Check(worksheet_merge_range(sheet, r0, c0, r1, c1, "", format(*o, sides)),
                          "xlMergedCells");
                    if (r0 == r1) writeValue(r0, c0, o->Text(), *o, own);
                }
            } else if (first && ExportPictures && o->Picture && !o->Picture->Empty()) {
                const std::string& png = pngFor(*o->Picture);
                lxw_image_options image{};
                // Pictures at 96 dpi: width / 1.43 and height / 1.34 points.
                image.x_scale = 1 / (1.43 * 0.75);
                image.y_scale = 1 / (1.34 * 0.75);
                Check(worksheet_insert_image_buffer_opt(sheet, row, col,
                                                        reinterpret_cast<const unsigned char*>(png.data()),
                                                        png.size(), &image),
                      "xlPicture");
            }
        }
    }
    lxw_error e = workbook_close(book.release());
    if (e != LXW_NO_ERROR) throw plat::FileError(plat::Text("xlCannotWrite", {FileName, lxw_strerror(e)}));
}
