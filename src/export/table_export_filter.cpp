/*
 * Drives one run of a matrix-based export and decides whether its output may be written. A
 * format's BeginExport calls StartRun; then each page passes through BeginPage, PutObject for its
 * objects, and EndPage, and EndExport closes the run. The matrix and failed_ carry the state
 * between these calls, and a missing matrix makes the later steps do nothing.
 */
#include "export/table_export_filter.h"

#include <exception>

#include "export/export_output.h"
#include "objects/component.h"
#include "objects/drawing_problems.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "storage/report.h"

TvlmTableExportFilter::~TvlmTableExportFilter() = default;

bool TvlmTableExportFilter::Accepts(TvlmView& view) const {
    return view.IsTextObject() || ExportPictures;
}

bool TvlmTableExportFilter::StartRun() {
    matrix_.reset();
    pagesStarted_ = 0;
    failed_ = false;
    if (FileName.empty()) return false;
    matrix_ = std::make_unique<TvlmIEMatrix>();
    matrix_->ShowProgress = ShowProgress;
    return true;
}

void TvlmTableExportFilter::BeginPage(TvlmReportPage& page, int) {
    // The count is a baseline, as the export may itself run while another exception unwinds: with
    // 1 here, 1 at the end of the page is normal and 2 means the page failed.
    pendingErrors_ = std::uncaught_exceptions();
    if (pagesStarted_ == 0) {
        firstOrientation_ = page.Orientation();
        firstLeft_ = page.LeftMargin;
        firstTop_ = page.TopMargin;
        firstRight_ = page.RightMargin;
        firstBottom_ = page.BottomMargin;
    }
    ++pagesStarted_;
}

void TvlmTableExportFilter::PutObject(TvlmComponent& object) {
    if (!matrix_ || !object.IsView() || object.Name().empty()) return;
    // The cast relies on the IsView test above.
    auto& view = static_cast<TvlmView&>(object);
    if (!Accepts(view)) return;
    // A picture that cannot be drawn is left empty and reported; the export goes on.
    TvlmReport* report = SourceReport;
    TvlmDrawingProblems::Scope problems([report](const std::string& m) {
        if (report) report->AddError(m);
    });
    matrix_->AddObject(view);
}

void TvlmTableExportFilter::EndPage(TvlmReportPage& page, int) {
    // The loop ends a page also while an error of that page unwinds.
    if (std::uncaught_exceptions() > pendingErrors_) failed_ = true;
    // failed_ stays set until the next StartRun, so pages after a failed one are not recorded
    // either.
    if (failed_ || !matrix_) return;
    matrix_->AddPage(page.Orientation(), page.Width(), page.Height(), page.LeftMargin, page.TopMargin,
                     page.RightMargin, page.BottomMargin);
}

void TvlmTableExportFilter::EndExport() {
    if (!matrix_) return;
    struct Release {
        std::unique_ptr<TvlmIEMatrix>& m;
        ~Release() { m.reset(); }
    } release{matrix_};
    // Tested before the page check, so a failed run does not raise a second error about an empty
    // page range.
    if (RunFailed()) return;
    RequirePages(FormatName());
    WriteOutput();
}

bool TvlmTableExportFilter::RunFailed() const {
    // Inside a catch handler the exception no longer counts as uncaught, so current_exception
    // covers that case.
    return failed_ || std::current_exception() != nullptr;
}

void TvlmTableExportFilter::RequirePages(const std::string& format) const {
    if (pagesStarted_ == 0)
        throw plat::Error(format + " export: the page range selects no page of the report");
}

std::string TvlmTableExportFilter::ReportTitle() const {
    if (!SourceReport) return {};
    if (!SourceReport->ReportOptions.Name.empty()) return SourceReport->ReportOptions.Name;
    return FileStem(SourceReport->FileName);
}
