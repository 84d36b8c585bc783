#include "printing/print_job.h"

#include <algorithm>
#include <vector>

#include "objects/page.h"
#include "platform/ui_services.h"
#include "printing/page_range.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// One print call: the options it runs with and the document it may have begun.
class PrintRun {
  public:
    PrintRun(TvlmPreviewPages& pages, TvlmCustomPrinter& printer) : pages_(pages), printer_(printer) {}
    // A run that leaves by an error must not leave a document open on the printer.
    ~PrintRun() {
        if (printer_.Printing) printer_.Abort();
    }

    int32_t CopiesPerPage = 1;
    int32_t PrintPages = ppAll;
    // Pages of the current pass, and whether the last one went on both sides of a sheet.
    int32_t PassPages = 0;
    bool LastTwoSided = false;
    bool Reverse = false;
    std::vector<std::string> Selected;
    bool Started = false;
    bool Aborted = false;

    // A collated copy of a two-sided document starts on the front of a sheet: a pass that
    // ends on a front side gets its back left blank.
    void EndCopy() {
        if (!Started || !LastTwoSided || PassPages % 2 == 0) return;
        printer_.BeginPage();
        printer_.EndPage();
    }

    // One pass over the pages in printing order; false when a page asked to stop.
    bool Pass() {
        PassPages = 0;
        const int count = pages_.Count();
        for (int k = 0; k < count; ++k) {
            int i = Reverse ? count - 1 - k : k;
            if (!PrintPage(i)) return false;
        }
        return true;
    }

  private:
    bool PrintPage(int i) {
        const int n = i + 1;
        if (!PageSelected(Selected, n)) return true;
        if (PrintPages == ppOdd && n % 2 == 0) return true;
        if (PrintPages == ppEven && n % 2 == 1) return true;
        if (pages_.StopRequested) {
            printer_.Abort();
            Aborted = true;
            return false;
        }
        if (pages_.PageProgressEvent) pages_.PageProgressEvent(n);
        TvlmReportPage* page = pages_.GetPage(i);
        if (!Started) printer_.BeginDoc();
        Started = true;
        // The first page of the report comes from its own paper source, whatever order the
        // pages print in. A printer that cannot make copies (a file) gets the page as often.
        const bool printerCopies = printer_.MakesCopies();
        printer_.SetPrintParams(page->PaperSize(), page->PaperWidth(), page->PaperHeight(),
                                page->Orientation(), i == 0 ? page->Bin : page->BinOtherPages,
                                printerCopies ? CopiesPerPage : 1, page->Duplex + 1);
        for (int32_t copy = 0; copy < (printerCopies ? 1 : CopiesPerPage); ++copy) {
            printer_.BeginPage();
            // Report coordinates are measured from the sheet's edge, the printer's from its
            // printable area.
            pages_.DrawPage(i, printer_.Canvas(), printer_.DPIX / 96.0, printer_.DPIY / 96.0,
                            -printer_.LeftMargin * printer_.DPIX / 25.4,
                            -printer_.TopMargin * printer_.DPIY / 25.4);
            printer_.EndPage();
        }
        ++PassPages;
        LastTwoSided = printer_.TwoSided();
        plat::UiServices().ProcessPendingEvents();
        // Built pages are not kept: memory stays flat however long the report is.
        pages_.ClearCache();
        return true;
    }

    TvlmPreviewPages& pages_;
    TvlmCustomPrinter& printer_;
};

}  // namespace

void SelectPrinter(TvlmReport& report) {
    TvlmPrinters& list = Printers();
    int32_t index = list.IndexOf(report.PrintOptions.Printer);
    if (index >= 0) list.SetPrinterIndex(index);
}

bool PrintPreparedPages(TvlmPreviewPages& pages, const std::string& fallbackTitle) {
    TvlmReport* report = pages.Report();
    TvlmPrintOptions options;
    if (report) options = report->PrintOptions;
    int32_t copies = options.Copies;
    bool collate = options.Collate;
    std::string pageNumbers = options.PageNumbers;
    int32_t printPages = options.PrintPages;
    bool reverse = false;

    if (report) SelectPrinter(*report);
    if (options.ShowDialog) {
        TvlmPrintDialogOptions d;
        d.Copies = copies;
        d.Collate = collate;
        d.PageNumbers = pageNumbers;
        d.Choice = TvlmPrintDialogOptions::Pages::All;
        if (!PrintingUi().RunPrintDialog(d)) return false;
        copies = d.Copies;
        collate = d.Collate;
        switch (d.Choice) {
            case TvlmPrintDialogOptions::Pages::All:
                pageNumbers.clear();
                break;
            case TvlmPrintDialogOptions::Pages::Current:
                pageNumbers = std::to_string(pages.CurPreviewPage);
                break;
            case TvlmPrintDialogOptions::Pages::Numbers:
                pageNumbers = d.PageNumbers;
                break;
        }
        printPages = d.PrintPages;
        reverse = d.Reverse;
        Printers().Printer().FileName = d.PrintToFile ? d.FileName : std::string();
        Printers().Printer().Choices = d.Job;
    }
    TvlmCustomPrinter& printer = Printers().Printer();

    PrintRun run(pages, printer);
    ParsePageRange(pageNumbers, run.Selected, pages.Count());
    pages.StopRequested = false;
    std::string title = report ? report->ReportOptions.Name : std::string();
    if (title.empty() && report) title = report->FileName;
    if (title.empty()) title = fallbackTitle;
    printer.Title = title;

    copies = std::max(1, copies);
    run.CopiesPerPage = collate ? 1 : copies;
    run.PrintPages = printPages;
    run.Reverse = reverse;

    // Whatever keeps the document from going out is said before a page is drawn.
    std::vector<std::string> warnings;
    printer.CheckReady(printer.MakesCopies() ? run.CopiesPerPage : 1, warnings);
    if (!warnings.empty() && !PrintingUi().ConfirmPrinting(warnings)) return false;

    const int32_t passes = collate ? copies : 1;
    for (int32_t pass = 0; pass < passes && !pages.StopRequested; ++pass) {
        if (pass > 0) run.EndCopy();
        if (!run.Pass()) break;
    }
    if (!run.Started || run.Aborted) return false;
    // Nothing has reached the printer yet: papers it lacks can still stop the document.
    if (!printer.PaperWarnings.empty() && !PrintingUi().ConfirmPrinting(printer.PaperWarnings)) {
        printer.Abort();
        return false;
    }
    printer.EndDoc();
    return true;
}
