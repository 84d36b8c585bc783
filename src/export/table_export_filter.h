// The common run of the exports written from the export matrix (HTML, RTF, the Excel XML
// spreadsheet, the workbook): named views go into the matrix page by page, pages are
// stacked with a record of where each ends, and the file is written at the end. A run that
// fails part-way writes nothing.
#pragma once

#include <memory>
#include <string>

#include "export/export_filter.h"
#include "export/export_matrix.h"

class TvlmView;

class TvlmTableExportFilter : public TvlmCustomExportFilter {
  public:
    using TvlmCustomExportFilter::TvlmCustomExportFilter;
    ~TvlmTableExportFilter() override;

    std::string FileName;
    bool ExportPictures = true;
    bool ShowProgress = true;

    // Named views the filter keeps go to the matrix; the page background has no name.
    void PutObject(TvlmComponent& object) override;
    void BeginPage(TvlmReportPage& page, int index) override;
    // Records where the page ends in the stacked table.
    void EndPage(TvlmReportPage& page, int index) override;
    // Ends the run: the matrix goes whatever happens; a failed run writes nothing, a run
    // that selected no page is an error, and anything else is written by WriteOutput.
    void EndExport() override;

    // The save dialog's filter and default extension.
    virtual std::string SaveDialogFilter() const = 0;
    virtual std::string DefaultExtension() const = 0;

    // The matrix of the current run (tests look at it).
    TvlmIEMatrix* Matrix() const { return matrix_.get(); }

  protected:
    // The format's name in error messages ("RTF").
    virtual std::string FormatName() const = 0;
    // Writes the output from the filled matrix.
    virtual void WriteOutput() = 0;
    // Every memo, and other views when pictures are exported.
    virtual bool Accepts(TvlmView& view) const;
    // Resets the run and makes a new matrix; false when there is no file name.
    bool StartRun();
    // True when the loop is unwinding an error or a page failed: nothing may be written.
    bool RunFailed() const;
    // Throws the export loop's error for a page range that selected nothing.
    void RequirePages(const std::string& format) const;
    // The report's title: its name, else its file name without folder and extension.
    std::string ReportTitle() const;

    std::unique_ptr<TvlmIEMatrix> matrix_;
    int32_t pagesStarted_ = 0;
    bool failed_ = false;
    int pendingErrors_ = 0;
    // The first page decides orientation and margins where a format has one page setup.
    int32_t firstOrientation_ = 0;
    double firstLeft_ = 0, firstTop_ = 0, firstRight_ = 0, firstBottom_ = 0;
};
