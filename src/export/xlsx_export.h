// The workbook export: the export matrix written as a native .xlsx workbook (one sheet per
// run) with row heights, column widths, one format per style, merged cells, borders,
// pictures, page setup and page breaks before rows. Numbers, dates and times are stored as
// such, with number formats that show them as the report did.
#pragma once

#include <string>

#include "export/table_export_filter.h"

class TvlmXLSExport : public TvlmTableExportFilter {
  public:
    explicit TvlmXLSExport(bool unlisted = false);
    ~TvlmXLSExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool ExportStyles = true;
    bool MergeCells = true;
    bool OpenExcelAfterExport = false;
    bool Wysiwyg = true;

    std::string Description() const override;
    std::string SaveDialogFilter() const override { return "Excel 檔 (*.xlsx)|*.xlsx"; }
    std::string DefaultExtension() const override { return ".xlsx"; }
    int RunOptionsDialog() override;
    bool BeginExport() override;

    // Column letters and row number of a cell, both from 1 ("AA1" for column 27).
    static std::string CellName(int32_t column, int32_t row);
    // The number a cell holds for a text the report shows ("4357.42", "(30)", "5%",
    // "2024/01/05"), or false where the text stays text ("A-000001", "00123", "1e5", and
    // numbers of more than 15 digits, which a number would cut).
    static bool ParseNumber(const std::string& text, double& value);
    // The text of a cell: no CR, no character code 1, no trailing LF.
    static std::string CleanCellText(const std::string& text);

  protected:
    std::string FormatName() const override;
    void WriteOutput() override;

  private:
    void WriteWorkbook(const std::string& path);
};
