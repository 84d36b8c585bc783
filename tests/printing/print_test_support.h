// What the printing tests share: a small report whose pages each name
// themselves ("Page 3") on their own paper, a system printer with made-up capabilities
// that keeps the jobs it would send, and PDF documents read back with poppler's tools.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "export/services.h"
#include "objects/bands.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "printing/printing_ui.h"
#include "printing/system_printer.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace printtest {

namespace fs = std::filesystem;
using testsupport::TempDir;

inline std::string Quote(const std::string& s) {
    return testsupport::ShellQuote(s);
}

// Standard output of a command (tests only run fixed tools on their own files).
inline std::string RunCommand(const std::string& command) {
    return testsupport::RunCommand(command).output;
}

// A PDF read back: each page's text (trimmed) and size in millimetres.
struct PdfPages {
    std::vector<std::string> texts;
    std::vector<std::pair<double, double>> sizes;
    size_t Count() const { return sizes.size(); }
};

inline PdfPages ReadPdf(const std::string& path) {
    PdfPages pdf;
    std::string info = RunCommand("pdfinfo -f 1 -l 100000 " + Quote(path) + " 2>/dev/null");
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        double w = 0, h = 0;
        int page = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3)
            pdf.sizes.emplace_back(w * 25.4 / 72, h * 25.4 / 72);
    }
    std::string text = RunCommand("pdftotext -enc UTF-8 " + Quote(path) + " - 2>/dev/null");
    std::string page;
    for (char c : text) {
        if (c == '\f') {
            size_t b = page.find_first_not_of(" \n"), e = page.find_last_not_of(" \n");
            pdf.texts.push_back(b == std::string::npos ? "" : page.substr(b, e - b + 1));
            page.clear();
        } else {
            page += c;
        }
    }
    return pdf;
}

// One page of the report: paper number, orientation, size (already turned), bins, duplex.
struct PageSpec {
    int32_t paper = 9;
    int32_t orientation = 0;
    double width = 210, height = 297;
    int32_t bin = 7, binOtherPages = 7, duplex = 0;
};

inline PageSpec A4() {
    return {};
}
inline PageSpec A4Landscape() {
    return {9, 1, 297, 210};
}
inline PageSpec A5() {
    return {11, 0, 148, 210};
}

// A report of the given pages, page n carrying the text "Page n" near its top-left corner.
class TestReport {
  public:
    explicit TestReport(const std::vector<PageSpec>& specs) {
        TvlmPreviewPages& pages = report.PreviewPages();
        pages.Initialize();
        for (size_t i = 0; i < specs.size(); ++i) {
            auto t = std::make_unique<Source>();
            const PageSpec& s = specs[i];
            t->page.SetName("Page" + std::to_string(i + 1));
            t->page.SetOrientation(s.orientation);
            t->page.SetPaperWidth(s.width);
            t->page.SetPaperHeight(s.height);
            t->page.SetPaperSize(s.paper);
            t->page.Bin = s.bin;
            t->page.BinOtherPages = s.binOtherPages;
            t->page.Duplex = s.duplex;
            t->page.LeftMargin = t->page.TopMargin = 10;
            auto* band = static_cast<TvlmMasterData*>(t->page.AddChild(std::make_unique<TvlmMasterData>()));
            band->SetName("Band" + std::to_string(i + 1));
            band->SetBounds(0, 0, 400, 40);
            auto* memo = static_cast<TvlmMemoView*>(band->AddChild(std::make_unique<TvlmMemoView>()));
            memo->SetName("Memo" + std::to_string(i + 1));
            memo->SetBounds(0, 0, 300, 30);
            memo->Memo.SetText("Page " + std::to_string(i + 1));
            t->band = band;
            pages.AddSourcePage(t->page);
            sources.push_back(std::move(t));
        }
        for (auto& t : sources) {
            pages.AddPage(t->page);
            pages.AddObject(*t->band);
        }
        pages.Finish();
        report.PrintOptions.ShowDialog = false;
        report.PrintOptions.Printer.clear();
    }
    TvlmPreviewPages& Pages() { return report.PreviewPages(); }

    TvlmReport report;

  private:
    struct Source {
        TvlmReportPage page;
        TvlmMasterData* band = nullptr;
    };
    std::vector<std::unique_ptr<Source>> sources;
};

// Capabilities of a made-up laser printer: A4 with uneven margins, Letter, a paper the
// table lacks, three sources and duplex.
inline plat::PrinterCapabilities LaserCapabilities() {
    plat::PrinterCapabilities c;
    c.dpiX = c.dpiY = 300;
    c.media = {{"iso_a4_210x297mm", "A4", 210, 297, 4, 5, 6, 7},
               {"na_letter_8.5x11in", "Letter", 215.9, 279.4, 6.35, 6.35, 6.35, 6.35},
               {"iso_a5_148x210mm", "A5", 148, 210, 4, 4, 4, 4},
               {"oe_square_100x100mm", "Square", 100, 100, 3, 3, 3, 3}};
    c.sources = {{"auto", "Automatic"}, {"top", "Upper tray"}, {"tray-3", "Tray 3"}};
    c.defaultMedia = "iso_a4_210x297mm";
    c.duplex = true;
    return c;
}

// A system printer that answers with made-up capabilities and keeps its jobs.
class CapturingPrinter : public TvlmPrinter {
  public:
    explicit CapturingPrinter(const std::string& name = "laser") : TvlmPrinter(name) {}
    struct Job {
        std::string pdf;
        plat::JobSettings settings;
        std::string title;
    };
    plat::PrinterCapabilities caps = LaserCapabilities();
    plat::PrinterStatus status;
    bool unreadable = false;
    bool refuse = false;
    int refuseFromJob = 0;  // 1-based: this job and later ones are refused
    bool serverDown = false;
    std::vector<Job> jobs;
    std::vector<int> released, cancelled;

  protected:
    plat::PrinterCapabilities ReadCapabilities() override {
        if (unreadable)
            throw plat::PrintServiceError(plat::PrintServiceError::Kind::CannotReadSettings, "laser",
                                          "Service Unavailable");
        return caps;
    }
    plat::PrinterStatus ReadStatus() override {
        if (serverDown)
            throw plat::PrintServiceError(plat::PrintServiceError::Kind::ServerUnreachable, "laser",
                                          "No such file or directory");
        return status;
    }
    int SendJob(const std::string& path, const plat::JobSettings& settings,
                const std::string& title) override {
        if (refuse || (refuseFromJob > 0 && static_cast<int>(jobs.size()) + 1 >= refuseFromJob))
            throw plat::PrintServiceError(plat::PrintServiceError::Kind::JobRefused, "laser",
                                          "Quota limit reached.");
        jobs.push_back({plat::ReadWholeFile(path), settings, title});
        return static_cast<int>(jobs.size());
    }
    void ReleaseJob(int id) override { released.push_back(id); }
    void CancelJob(int id) override { cancelled.push_back(id); }
};

// Stands in for the dialog that asks whether to print despite warnings: it keeps the last
// warnings it was shown and always answers no, so a test sees what the user would have read.
struct DecliningPrintingUi : TvlmPrintingUi {
    std::vector<std::string> seen;
    bool ConfirmPrinting(const std::vector<std::string>& w) override {
        seen = w;
        return false;
    }
};

// The printing UI a test answers with; the one before comes back when the fixture ends.
class PrintingUiSwap {
  public:
    void Use(std::unique_ptr<TvlmPrintingUi> ui) {
        scope_.reset();
        scope_.emplace(std::move(ui));
    }
    void Restore() { scope_.reset(); }

  private:
    std::optional<ScopedService<TvlmPrintingUi>> scope_;
};

// Puts a DecliningPrintingUi in place of the dialogs; the printing code owns it from then on.
inline DecliningPrintingUi& InstallDecliningPrintingUi(PrintingUiSwap& swap) {
    auto ui = std::make_unique<DecliningPrintingUi>();
    DecliningPrintingUi& kept = *ui;
    swap.Use(std::move(ui));
    return kept;
}

}  // namespace printtest
