// The HTML export: the report as HTML tables laid out by the export matrix. One file holds
// all selected pages, one table per page with page breaks between them; or one file per
// page; optionally a navigator frame set. Pictures become JPEG or BMP files in a folder
// beside the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/table_export_filter.h"

class TvlmExportFile;
struct TvlmIEMObject;

class TvlmHTMLExport : public TvlmTableExportFilter {
  public:
    explicit TvlmHTMLExport(bool unlisted = false);
    ~TvlmHTMLExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool OpenAfterExport = false;
    bool FixedWidth = true;
    bool PicsInSameFolder = false;
    bool ExportStyles = true;
    bool Navigator = false;
    bool Multipage = false;
    bool MozillaFrames = false;
    bool UseJpeg = true;
    bool AbsLinks = false;
    // Cell texts go out as they are, so that reports holding markup keep it; off, every
    // text is escaped and only the memos' own style tags become HTML.
    bool RawMarkup = false;

    std::string Description() const override;
    std::string SaveDialogFilter() const override { return "HTML 檔 (*.html)|*.html"; }
    std::string DefaultExtension() const override { return ".html"; }
    int RunOptionsDialog() override;
    bool BeginExport() override;
    void EndPage(TvlmReportPage& page, int index) override;
    void EndExport() override;

    // Where pictures and page files go on disk (a folder path ending in "/", or the
    // target's name with its extension replaced by "." when they sit beside it).
    std::string PictureFolder() const;
    // What picture and page links start with, relative to the documents that hold them
    // (the navigator's main page and page files sit in the picture folder).
    std::string LinkPrefix() const;
    std::string FramePrefix() const;

    // The HTML of a cell's text (ANSI in, UTF-8 out); empty text gives "&nbsp".
    std::string CellText(const TvlmIEMObject& object) const;

  protected:
    std::string FormatName() const override;
    void WriteOutput() override;

  private:
    void WriteTable(TvlmExportFile& out);
    std::string Cell(const TvlmIEMObject& object, int32_t colSpan, int32_t rowSpan);
    void WriteNavigator();
    void WriteFrameset();
    std::string Title() const;

    int32_t pictureCounter_ = 0;
    bool sideFiles_ = true;   // false when the target is a device or FIFO
    std::string madeFolder_;  // the side folder this run made, removed again if it fails
};
