// vl3 print and vl3 printers: the print job and the printer list on the command line.
#include <unistd.h>

#include <cstdio>

#include "cli/cli.h"
#include "export/services.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "printing/print_job.h"
#include "printing/print_messages.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// The command line cannot ask: it says what the user should know and prints.
class CommandLinePrintingUi : public TvlmPrintingUi {
  public:
    // The warnings are ANSI text, so each message is converted to UTF-8 as a whole. Returning true
    // lets the job go on whatever was warned about.
    bool ConfirmPrinting(const std::vector<std::string>& warnings) override {
        for (const std::string& w : warnings)
            std::fprintf(stderr, "vl3: %s\n", plat::AnsiToUtf8(plat::Text("cliWarning", {w})).c_str());
        return true;
    }
};

// The command line answers the print dialog.
class CommandLinePrintDialog : public CommandLinePrintingUi {
  public:
    explicit CommandLinePrintDialog(TvlmPrintDialogOptions answer) : answer_(std::move(answer)) {}
    // Replaces everything the caller put into the options, so a field the command line did not set
    // carries the default of TvlmPrintDialogOptions, not the caller's value.
    bool RunPrintDialog(TvlmPrintDialogOptions& options) override {
        options = answer_;
        return true;
    }

  private:
    TvlmPrintDialogOptions answer_;
};

// The job name: "/a/b/sales.2.vl3" gives "sales.2", as only the last extension goes. A leading dot
// is not an extension, so ".vl3" stays whole. Without a slash, npos + 1 wraps to 0 and the whole
// path is the name.
std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Utf8(const std::string& ansi) {
    return plat::AnsiToUtf8(ansi);
}

// Why there is no printer to print on: none installed, or no server to ask (ANSI).
std::string NoPrinterText(const TvlmPrinters& list) {
    return list.ServerReachable ? vlmGet("pvNoPrinter") : vlmGet("prServerDown");
}

// Turns the job options into choices for the printer and throws a usage error for a value it does
// not know. Without --duplex or --number-up the field keeps its default.
TvlmJobChoices JobChoices(const CliOptions& options) {
    TvlmJobChoices c;
    if (options.Has("duplex")) {
        static const std::pair<const char*, int32_t> kSides[] = {
            {"report", TvlmJobChoices::FollowReport},    {"one-sided", TvlmJobChoices::OneSided},
            {"long-edge", TvlmJobChoices::LongEdge},     {"short-edge", TvlmJobChoices::ShortEdge},
            {"printer", TvlmJobChoices::PrinterDefault},
        };
        // The value must match a name exactly, case included; --duplex without a value gives an
        // empty string and is refused too.
        std::string v = options.Get("duplex");
        bool known = false;
        for (const auto& [name, sides] : kSides)
            if (v == name) {
                c.Duplex = sides;
                known = true;
            }
        if (!known) throw UsageError{vlmGet("cliDuplexValues")};
    }
    if (options.Has("number-up")) {
        std::string v = options.Get("number-up");
        if (v != "1" && v != "2" && v != "4") throw UsageError{vlmGet("cliNumberUpValues")};
        // The check above leaves only "1", "2" and "4", so stoi cannot throw here.
        c.NumberUp = std::stoi(v);
    }
    c.Fit = options.Has("fit");
    if (options.Has("color") && options.Has("monochrome")) throw UsageError{vlmGet("cliColorExclusive")};
    // Both options together were refused above, so the order of the tests does not matter.
    c.ColorMode = options.Has("color")        ? TvlmJobChoices::Color
                  : options.Has("monochrome") ? TvlmJobChoices::Monochrome
                                              : TvlmJobChoices::DefaultColor;
    return c;
}

}  // namespace

std::unique_ptr<TvlmPrintingUi> MakeCommandLinePrintingUi() {
    return std::make_unique<CommandLinePrintingUi>();
}

int CommandPrinters(const CliOptions& options) {
    options.AcceptOnly({"papers"});
    if (!options.positional.empty()) throw UsageError{vlmGet("cliPrintersNoFile")};
    TvlmPrinters& list = Printers();
    // Having no physical printer is only reported on stderr; the list is still printed and the
    // command still returns 0.
    if (!list.HasPhysicalPrinters()) std::fprintf(stderr, "vl3: %s\n", Utf8(NoPrinterText(list)).c_str());
    bool papers = options.Has("papers");
    for (int32_t i = 0; i < list.Count(); ++i) {
        TvlmCustomPrinter& p = list.At(i);
        std::printf("%s %s\n", i == list.PrinterIndex() ? "*" : " ", p.DisplayName().c_str());
        if (!papers) continue;
        // The papers and bins are read only after Init has succeeded. A printer that fails shows
        // its error in brackets and the loop goes on to the next.
        p.Init();
        if (!p.Initialized) {
            std::printf("    (%s)\n", Utf8(p.InitError).c_str());
            continue;
        }
        for (const TvlmPrinterItem& paper : p.Papers) {
            // This paper number is listed by name only, without asking the printer for a size.
            if (paper.Number == 256) {
                std::printf("    %5d  %s\n", paper.Number, Utf8(paper.Name).c_str());
                continue;
            }
            // PaperWidth and PaperHeight belong to the printer, not to the list item, so each
            // paper has to be selected before its size is printed. Without this call every line
            // would show the same size.
            p.SetViewParams(paper.Number, 0, 0, 0);
            std::printf("    %5d  %s  %g x %g mm\n", paper.Number, Utf8(paper.Name).c_str(), p.PaperWidth,
                        p.PaperHeight);
        }
        for (const TvlmPrinterItem& bin : p.Bins)
            std::printf("    bin %d  %s\n", bin.Number, Utf8(bin.Name).c_str());
        std::string state = p.StateText();
        if (!state.empty()) std::printf("    %s\n", state.c_str());
    }
    return 0;
}

// Checks the options, then the printer, and loads the report last, so that a wrong option or a
// missing printer is reported before a long file is read. The answers gathered here reach the job
// through the print dialog service, not as arguments.
int CommandPrint(const CliOptions& options) {
    options.AcceptOnly({"printer", "pages", "copies", "no-collate", "odd", "even", "reverse", "to-file",
                        "duplex", "number-up", "fit", "color", "monochrome"});
    if (options.positional.size() != 1) throw UsageError{vlmGet("cliPrintArgs")};
    TvlmPrintDialogOptions answer;
    if (options.Has("copies")) {
        // TryTextToInt writes straight into the answer, and the range test reads it back: 1 and
        // 9999 pass, 0 and 10000 do not.
        if (!plat::TryTextToInt(options.Get("copies"), answer.Copies) || answer.Copies < 1 ||
            answer.Copies > 9999)
            throw UsageError{vlmGet("cliCopiesRange")};
    }
    answer.Collate = !options.Has("no-collate");
    if (options.Has("odd") && options.Has("even")) throw UsageError{vlmGet("cliOddEvenExclusive")};
    answer.PrintPages = options.Has("odd") ? ppOdd : options.Has("even") ? ppEven : ppAll;
    answer.Reverse = options.Has("reverse");
    // Only the text of the range is stored here; it is not parsed in this function.
    if (options.Has("pages")) {
        answer.Choice = TvlmPrintDialogOptions::Pages::Numbers;
        answer.PageNumbers = options.Get("pages");
    }
    if (options.Has("to-file")) {
        answer.PrintToFile = true;
        answer.FileName = options.Get("to-file");
        // A --to-file without a value arrives as an empty string and would leave the job without a
        // target.
        if (answer.FileName.empty()) throw UsageError{vlmGet("cliToFileNeedsName")};
    }

    answer.Job = JobChoices(options);

    TvlmPrinters& list = Printers();
    // -1 means that no printer was named, and the list's current one is then left as it is.
    int32_t chosen = -1;
    if (options.Has("printer")) {
        if (!list.HasPhysicalPrinters()) throw plat::Error(NoPrinterText(list));
        chosen = list.IndexOfDisplayName(options.Get("printer"));
        if (chosen < 0) throw plat::Error(PrintText("prNoSuchPrinter", {options.Get("printer")}));
    }
    // A file needs no printer: without one, the virtual printer writes it.
    if (!list.HasPhysicalPrinters() && !answer.PrintToFile) throw plat::Error(NoPrinterText(list));

    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    TvlmPreviewPages& pages = report->PreviewPages();
    // The printer is chosen by its place in the list: two names that differ only in
    // characters the ANSI code page lacks stay two printers.
    if (chosen >= 0) list.SetPrinterIndex(chosen);
    // The printer name kept in the report's options is dropped, so that the index set above is the
    // only choice made here.
    report->PrintOptions.Printer.clear();
    // The answers are handed over in RunPrintDialog, so the dialog has to be switched on for them
    // to count.
    report->PrintOptions.ShowDialog = true;
    // The command's answers stand in for the dialog until the command ends, errors included.
    ScopedService<TvlmPrintingUi> dialog(std::make_unique<CommandLinePrintDialog>(answer));
    bool progress = !options.quiet && isatty(STDERR_FILENO);
    // The progress line returns to its start with "\r" and never ends itself, which is why both
    // ways out of the print call below write a newline.
    if (progress)
        pages.PageProgressEvent = [](int page) {
            std::fprintf(stderr, "\rvl3: %s",
                         Utf8(plat::Text("cliPrintProgress", {std::to_string(page)})).c_str());
            std::fflush(stderr);
        };
    bool printed = false;
    try {
        printed = PrintPreparedPages(pages, BaseName(options.positional[0]));
    } catch (...) {
        // Ends the progress line first, so that the error message does not land on top of it.
        if (progress) std::fputs("\n", stderr);
        throw;
    }
    if (progress) std::fputs("\n", stderr);
    // Errors collected while printing are shown as warnings and do not change the exit status.
    for (const std::string& e : report->Errors())
        std::fprintf(stderr, "vl3: %s\n", Utf8(plat::Text("cliWarning", {e})).c_str());
    // A false result without an exception is turned into an error, so a script does not take it
    // for a finished job.
    if (!printed) throw plat::Error(vlmGet("prNothingSelected"));
    return 0;
}
