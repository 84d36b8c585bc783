// vl3 print and vl3 printers: the print job and the printer list on the command line.
#include <unistd.h>

#include <cstdio>

#include "cli/cli.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "printing/print_job.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// The command line answers the print dialog.
class CommandLinePrintDialog : public TvlmPrintingUi {
  public:
    explicit CommandLinePrintDialog(TvlmPrintDialogOptions answer) : answer_(std::move(answer)) {}
    bool RunPrintDialog(TvlmPrintDialogOptions& options) override {
        options = answer_;
        return true;
    }

  private:
    TvlmPrintDialogOptions answer_;
};

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Utf8(const std::string& ansi) {
    return plat::AnsiToUtf8(ansi);
}

}  // namespace

int CommandPrinters(const CliOptions& options) {
    options.AcceptOnly({"papers"});
    if (!options.positional.empty()) throw UsageError{"printers takes no file"};
    TvlmPrinters& list = Printers();
    if (!list.HasPhysicalPrinters()) std::fputs("vl3: 在你的系統沒有安裝印表機\n", stderr);
    bool papers = options.Has("papers");
    for (int32_t i = 0; i < list.Count(); ++i) {
        TvlmCustomPrinter& p = list.At(i);
        std::printf("%s %s\n", i == list.PrinterIndex() ? "*" : " ", Utf8(p.Name).c_str());
        if (!papers) continue;
        p.Init();
        if (!p.Initialized) {
            std::printf("    (%s)\n", Utf8(p.InitError).c_str());
            continue;
        }
        for (const TvlmPrinterItem& paper : p.Papers) {
            if (paper.Number == 256) {
                std::printf("    %5d  %s\n", paper.Number, Utf8(paper.Name).c_str());
                continue;
            }
            p.SetViewParams(paper.Number, 0, 0, 0);
            std::printf("    %5d  %s  %g x %g mm\n", paper.Number, Utf8(paper.Name).c_str(), p.PaperWidth,
                        p.PaperHeight);
        }
    }
    return 0;
}

int CommandPrint(const CliOptions& options) {
    options.AcceptOnly({"printer", "pages", "copies", "no-collate", "odd", "even", "reverse", "to-file"});
    if (options.positional.size() != 1) throw UsageError{"print takes one FILE"};
    TvlmPrintDialogOptions answer;
    if (options.Has("copies")) {
        if (!plat::TryTextToInt(options.Get("copies"), answer.Copies) || answer.Copies < 1 ||
            answer.Copies > 9999)
            throw UsageError{"--copies needs a number from 1 to 9999"};
    }
    answer.Collate = !options.Has("no-collate");
    if (options.Has("odd") && options.Has("even")) throw UsageError{"--odd and --even exclude each other"};
    answer.PrintPages = options.Has("odd") ? ppOdd : options.Has("even") ? ppEven : ppAll;
    answer.Reverse = options.Has("reverse");
    if (options.Has("pages")) {
        answer.Choice = TvlmPrintDialogOptions::Pages::Numbers;
        answer.PageNumbers = options.Get("pages");
    }
    if (options.Has("to-file")) {
        answer.PrintToFile = true;
        answer.FileName = options.Get("to-file");
        if (answer.FileName.empty()) throw UsageError{"--to-file needs a file name"};
    }

    TvlmPrinters& list = Printers();
    std::string printerName;
    if (options.Has("printer")) {
        printerName = plat::Utf8ToAnsi(options.Get("printer"));
        if (list.IndexOf(printerName) < 0 || !list.HasPhysicalPrinters())
            throw plat::Error("There is no printer \"" + printerName + "\"");
    }
    if (!list.HasPhysicalPrinters()) throw plat::Error(plat::Utf8ToAnsi("在你的系統沒有安裝印表機"));

    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    TvlmPreviewPages& pages = report->PreviewPages();
    report->PrintOptions.Printer = printerName;
    report->PrintOptions.ShowDialog = true;
    InstallPrintingUi(std::make_unique<CommandLinePrintDialog>(answer));
    bool progress = !options.quiet && isatty(STDERR_FILENO);
    if (progress)
        pages.PageProgressEvent = [](int page) {
            std::fprintf(stderr, "\rvl3: printing page %d", page);
            std::fflush(stderr);
        };
    bool printed = false;
    try {
        printed = PrintPreparedPages(pages, BaseName(options.positional[0]));
    } catch (...) {
        if (progress) std::fputs("\n", stderr);
        InstallPrintingUi(nullptr);
        throw;
    }
    if (progress) std::fputs("\n", stderr);
    InstallPrintingUi(nullptr);
    for (const std::string& e : report->Errors()) std::fprintf(stderr, "vl3: warning: %s\n", Utf8(e).c_str());
    if (!printed) throw plat::Error("No page of the report is selected; nothing was printed");
    return 0;
}
