// The objects inside a rectangle of a page as a table of typed cells: the export matrix laid
// over just those objects gives the rows and columns, and every cell is read as the
// workbook export reads it, so that a paste into a spreadsheet gives numbers where the report
// shows amounts. Rows and columns that hold no text are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/cell_value.h"
#include "platform/graphics_types.h"

class TvlmPreviewPages;

struct TvlmTableCell {
    std::string Text;  // UTF-8, as the report shows it
    TvlmCellValue Value;
    int32_t ColSpan = 1, RowSpan = 1;
    // Taken by a cell above or to the left that spans it.
    bool Covered = false;
};

class TvlmTableSelection {
  public:
    // The text objects of the pages whose centre lies inside area (pixels at zoom 1 from
    // the paper's corner; null takes whole pages); several pages stack in one table.
    static TvlmTableSelection OfPages(TvlmPreviewPages& pages, const std::vector<int>& indexes,
                                      const plat::Rect* area);

    const std::vector<std::vector<TvlmTableCell>>& Rows() const { return rows_; }
    int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
    int32_t ColumnCount() const { return rows_.empty() ? 0 : static_cast<int32_t>(rows_[0].size()); }

    // Tab-separated, one line per row: numbers in plain form ("1234.5"), dates and times
    // as shown; tabs and line breaks inside a cell become blanks.
    std::string Tsv() const;
    // An HTML table whose number cells carry their value and format for spreadsheets.
    std::string Html() const;

  private:
    std::vector<std::vector<TvlmTableCell>> rows_;
};
