// The Excel XML export: all selected pages stacked into one worksheet of an XML
// Spreadsheet 2003 document, with row page breaks between the pages. Needs no spreadsheet
// program.
#pragma once

#include <string>

#include "export/table_export_filter.h"

class TvlmExportFile;

class TvlmXMLExport : public TvlmTableExportFilter {
  public:
    explicit TvlmXMLExport(bool unlisted = false);
    ~TvlmXMLExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool ExportStyles = true;
    bool ExportPageBreaks = true;
    bool OpenExcelAfterExport = false;
    bool Wysiwyg = true;

    std::string Description() const override;
    std::string SaveDialogFilter() const override { return "XML Excel 檔 (*.xls)|*.xls"; }
    std::string DefaultExtension() const override { return ".xls"; }
    int RunOptionsDialog() override;
    bool BeginExport() override;

    // A cell's text: digits as character references, line breaks as "&#10;", markup
    // characters escaped; ANSI in, UTF-8 out.
    static std::string XmlText(const std::string& ansi);

  protected:
    std::string FormatName() const override;
    void WriteOutput() override;
    // Memos, and other views with a frame side or a fill other than white.
    bool Accepts(TvlmView& view) const override;

  private:
    void WriteWorkbook(TvlmExportFile& out);
};
