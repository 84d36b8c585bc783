// Printing against a real CUPS server: the private one the test run starts (see
// scripts/cups-test-server.sh) with a PostScript queue vl3-laser (the default), a PDF queue
// vl3-pdf whose output keeps the text, vl3-refusing, which accepts no jobs, vl3-café with a
// name outside Big5, and three queues on an office laser's PPD with seven trays and duplex:
// vl3-trays, vl3-stopped and vl3-quota (one kilobyte per user). The laser's filter records
// what every job asked of the driver (the PPD options CUPS made of the job) and keeps its
// document. Printing through the filters is slow, so these tests send only a handful of
// short documents; the print job's algorithm is covered without a server in tests/printing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "export/txt_printers.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "print_test_support.h"
#include "printing/print_job.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"

using namespace printtest;

namespace {

const std::string kServerDir = VL3_CUPS_TEST_DIR;

class CupsServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "not root: no private CUPS server to print on";
        ASSERT_TRUE(fs::exists(kServerDir + "/cups.sock"))
            << "the private CUPS server is not running; see " << kServerDir << "/logs";
        setenv("CUPS_SERVER", (kServerDir + "/cups.sock").c_str(), 1);
        SetPrinters(nullptr);
    }
    void TearDown() override {
        SetPrinters(nullptr);
        printingUi.Restore();
    }
    PrintingUiSwap printingUi;

    static std::string Output(const std::string& queue) { return kServerDir + "/out/" + queue + ".prn"; }

    // Polls each job up to 1200 times, 50 ms apart, so about a minute per job at most. Any state
    // other than Pending or Processing ends the polling, and only Completed passes. A failed
    // assertion returns from this helper only; the calling test goes on, with the failure
    // recorded.
    static void WaitFor(const std::string& queue, const std::vector<int>& ids) {
        for (int id : ids) {
            plat::JobState state = plat::JobState::Pending;
            for (int i = 0; i < 1200; ++i) {
                state = plat::QueryJobState(queue, id);
                if (state != plat::JobState::Pending && state != plat::JobState::Processing) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ASSERT_EQ(state, plat::JobState::Completed) << queue << " job " << id;
        }
    }

    // vl3 with the test server; standard output and error together, and the exit code.
    std::pair<std::string, int> Vl3(const std::string& args) {
        std::string out = dir / "cli.out";
        // The arguments reach the shell as they are, so callers must quote paths, such as the one
        // with a space in "four pages.vl3". The server is passed on the command line for this one
        // process.
        int rc = std::system(("CUPS_SERVER=" + Quote(kServerDir + "/cups.sock") + " " VL3_CLI " --quiet " +
                              args + " >" + Quote(out) + " 2>&1")
                                 .c_str());
        // std::system returns a wait status, not the exit code, so the code has to be extracted.
        // Each call overwrites cli.out, which is why the text is returned by value.
        return {plat::ReadWholeFile(out), WEXITSTATUS(rc)};
    }

    // What the driver of each job on a recording queue was asked for: job id to the PPD
    // options ("InputSlot=Upper PageSize=A4 ...").
    static std::map<int, std::string> DriverOptions(const std::string& queue) {
        std::map<int, std::string> jobs;
        std::istringstream log(plat::ReadWholeFile(kServerDir + "/out/" + queue + ".log"));
        std::string line;
        while (std::getline(log, line)) {
            int id = 0;
            if (std::sscanf(line.c_str(), "job=%d", &id) == 1)
                jobs[id] = line.substr(line.find(" options=") + 9);
        }
        return jobs;
    }
    // One option's value in such a list ("" when absent).
    static std::string Option(const std::string& options, const std::string& name) {
        std::istringstream words(" " + options);
        std::string w;
        while (words >> w)
            if (w.rfind(name + "=", 0) == 0) return w.substr(name.size() + 1);
        return "";
    }
    static std::string DriverOptionsOf(const std::string& queue, int job) {
        std::map<int, std::string> all = DriverOptions(queue);
        return all.count(job) ? all[job] : "(no such job in the log)";
    }

    // vl3 with a server that is not there.
    std::pair<std::string, int> Vl3Without(const std::string& args) {
        std::string out = dir / "cli.out";
        int rc = std::system(("CUPS_SERVER=" + Quote(dir / "gone.sock") + " " VL3_CLI " --quiet " + args +
                              " >" + Quote(out) + " 2>&1")
                                 .c_str());
        return {plat::ReadWholeFile(out), WEXITSTATUS(rc)};
    }

    // The ids of the queue's jobs, newest last.
    static std::vector<int> Jobs(const std::string& queue) {
        std::vector<int> ids;
        for (const auto& [id, state] : plat::QueryJobs(queue)) ids.push_back(id);
        return ids;
    }

    // The test framework builds a new fixture object for each test, so every test has its own
    // folder for reports and command output.
    TempDir dir;
};

}  // namespace

TEST_F(CupsServer, PrinterListAndPapers) {
    TvlmPrinters& list = Printers();
    EXPECT_TRUE(list.HasPhysicalPrinters());
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.At(0).DisplayName(), "vl3-café");
    EXPECT_EQ(list.PrinterIndex(), list.IndexOf("vl3-laser"));
    TvlmCustomPrinter& laser = list.Printer();
    ASSERT_TRUE(laser.Initialized) << laser.InitError;
    EXPECT_GT(laser.DPIX, 0);
    EXPECT_GE(laser.PaperIndex(9), 1);
    EXPECT_GE(laser.PaperIndex(1), 1);
    laser.SetViewParams(9, 0, 0, 0);
    EXPECT_NEAR(laser.PaperWidth, 210, 0.5);
    EXPECT_NEAR(laser.PaperHeight, 297, 0.5);

    auto [out, rc] = Vl3("printers --papers");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n')), "  vl3-café");
    EXPECT_NE(out.find("\n* vl3-laser\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  vl3-pdf\n"), std::string::npos) << out;
    EXPECT_NE(out.find("9  A4  "), std::string::npos) << out;
}

TEST_F(CupsServer, CommandLinePrintsSelectedPagesInOrderWithCollatedCopies) {
    TestReport report({A4(), A4(), A4(), A4Landscape()});
    std::string file = dir / "four pages.vl3";
    report.Pages().SaveToFile(file);
    // The queue still lists jobs of earlier tests, so the new job is found by comparing the lists:
    // exactly one more id, at the end.
    std::vector<int> before = Jobs("vl3-pdf");
    auto [out, rc] = Vl3("print " + Quote(file) + " --printer vl3-pdf --even --reverse --copies 2");
    ASSERT_EQ(rc, 0) << out;
    std::vector<int> after = Jobs("vl3-pdf");
    ASSERT_EQ(after.size(), before.size() + 1);
    WaitFor("vl3-pdf", {after.back()});
    PdfPages pdf = ReadPdf(Output("vl3-pdf"));
    // Of pages 1 to 4, --even keeps 2 and 4, and --reverse makes that 4, 2. Collated copies repeat
    // the whole sequence, giving 4, 2, 4, 2; uncollated ones would give 4, 4, 2, 2.
    EXPECT_EQ(pdf.texts, (std::vector<std::string>{"Page 4", "Page 2", "Page 4", "Page 2"}));
}

TEST_F(CupsServer, UncollatedCopiesAndSheetsOfTwoPapers) {
    TestReport report({A4(), A5()});
    report.report.PrintOptions.Copies = 2;
    report.report.PrintOptions.Collate = false;
    TvlmPrinters& list = Printers();
    list.SetPrinterIndex(list.IndexOf("vl3-pdf"));
    ASSERT_TRUE(PrintPreparedPages(report.Pages(), "two papers"));
    // JobIds belongs to TvlmPrinter and not to the base type. The cast is unchecked and relies on
    // the selected entry being a real printer.
    auto& printer = static_cast<TvlmPrinter&>(list.Printer());
    // One job per paper, in page order; the file device keeps the last one.
    ASSERT_EQ(printer.JobIds().size(), 2u);
    // Both jobs write to the same output file, so reading it before the second has finished could
    // give the A4 page. The last job is the A5 sheet of 148 by 210 mm, printed twice.
    WaitFor("vl3-pdf", printer.JobIds());
    PdfPages pdf = ReadPdf(Output("vl3-pdf"));
    EXPECT_EQ(pdf.texts, (std::vector<std::string>{"Page 2", "Page 2"}));
    ASSERT_EQ(pdf.Count(), 2u);
    EXPECT_NEAR(pdf.sizes[0].first, 148, 1);
    EXPECT_NEAR(pdf.sizes[0].second, 210, 1);
}

TEST_F(CupsServer, PostScriptQueuePrintsEverySheet) {
    TestReport report({A4Landscape(), A4()});
    TvlmPrinters& list = Printers();
    ASSERT_TRUE(PrintPreparedPages(report.Pages(), "postscript"));
    auto& printer = static_cast<TvlmPrinter&>(list.Printer());
    ASSERT_EQ(printer.Name, "vl3-laser");
    ASSERT_EQ(printer.JobIds().size(), 1u);
    WaitFor("vl3-laser", printer.JobIds());
    std::string ps = plat::ReadWholeFile(Output("vl3-laser"));
    ASSERT_EQ(ps.substr(0, 4), "%!PS");
    std::string pdfPath = dir / "from ps.pdf";
    // Ghostscript turns the PostScript back into a PDF so that sheets can be counted and measured.
    // Without -dNOPAUSE and -dBATCH it would wait for input between pages and after the last one.
    RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + Quote(pdfPath) + " " +
               Quote(Output("vl3-laser")));
    PdfPages pdf = ReadPdf(pdfPath);
    ASSERT_EQ(pdf.Count(), 2u);
    // The landscape page is turned onto the A4 sheet.
    EXPECT_NEAR(pdf.sizes[0].first, 210, 1);
    EXPECT_NEAR(pdf.sizes[1].second, 297, 1);
}

TEST_F(CupsServer, FailuresAreReportedNotLost) {
    TestReport report({A4()});
    std::string file = dir / "one.vl3";
    report.Pages().SaveToFile(file);
    auto [refused, rc1] = Vl3("print " + Quote(file) + " --printer vl3-refusing");
    EXPECT_EQ(rc1, 1);
    EXPECT_EQ(refused.rfind("vl3: 印表機「vl3-refusing」目前不接受列印工作：", 0), 0u) << refused;
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;

    auto [unknown, rc2] = Vl3("print " + Quote(file) + " --printer no-such-printer");
    EXPECT_EQ(rc2, 1);
    EXPECT_EQ(unknown, "vl3: 沒有名為「no-such-printer」的印表機\n");

    // A stopped printer takes the job, and the user is told it waits.
    std::vector<int> waiting = Jobs("vl3-stopped");
    auto [stopped, rc4] = Vl3("print " + Quote(file) + " --printer vl3-stopped");
    EXPECT_EQ(rc4, 0);
    const std::string waits =
        plat::Utf8ToAnsi("印表機「vl3-stopped」已停止，文件會留在佇列中，直到印表機恢復（Paper jam）");
    EXPECT_EQ(stopped, "vl3: " + plat::AnsiToUtf8(plat::Text("cliWarning", {waits})) + "\n");
    std::vector<int> now = Jobs("vl3-stopped");
    ASSERT_EQ(now.size(), waiting.size() + 1);
    EXPECT_EQ(plat::QueryJobState("vl3-stopped", now.back()), plat::JobState::Pending);
    plat::CancelJob("vl3-stopped", now.back());

    // No server at all: said so, before anything else happens.
    auto [down, rc5] = Vl3Without("print " + Quote(file) + " --printer vl3-pdf");
    EXPECT_EQ(rc5, 1);
    EXPECT_EQ(down, "vl3: 無法連線到列印伺服器\n");

    // Print to file writes the document there and sends nothing.
    std::vector<int> before = Jobs("vl3-laser");
    std::string pdfPath = dir / "to file.pdf";
    auto [toFile, rc3] = Vl3("print " + Quote(file) + " --to-file " + Quote(pdfPath));
    EXPECT_EQ(rc3, 0) << toFile;
    EXPECT_EQ(ReadPdf(pdfPath).texts, std::vector<std::string>{"Page 1"});
    EXPECT_EQ(Jobs("vl3-laser"), before);
}

TEST_F(CupsServer, TextExportPrintsRaw) {
    TestReport report({A4(), A4()});
    std::string file = dir / "text.vl3";
    report.Pages().SaveToFile(file);
    std::string plain = dir / "plain.txt", printed = dir / "printed.txt";
    // This export without printing is the reference for the bytes the second export must send.
    auto [out1, rc1] = Vl3("export txt " + Quote(file) + " " + Quote(plain));
    ASSERT_EQ(rc1, 0) << out1;
    std::vector<int> before = Jobs("vl3-laser");
    auto [out2, rc2] = Vl3("export txt " + Quote(file) + " " + Quote(printed) +
                           " --set PrintAfter=true --set PrinterDialog=false");
    ASSERT_EQ(rc2, 0) << out2;
    EXPECT_FALSE(fs::exists(printed));  // printing consumes the file
    std::vector<int> after = Jobs("vl3-laser");
    ASSERT_EQ(after.size(), before.size() + 1);
    WaitFor("vl3-laser", {after.back()});
    // The printer gets the bytes as they are: the server keeps the job's document.
    char name[32];
    // The spool name is the job id padded to five digits and the document number, so job 42 gives
    // /spool/d00042-001. The spooled document is compared because the queue's output file may
    // already have passed through filters.
    std::snprintf(name, sizeof name, "/spool/d%05d-001", after.back());
    EXPECT_EQ(plat::ReadWholeFile(kServerDir + name), plat::ReadWholeFile(plain));
}

TEST_F(CupsServer, TraysPapersAndSidesReachTheDriverPageByPage) {
    // Page 1 from the upper tray, the others from the manual feed; an A3 landscape page, a
    // custom 150 x 200 mm page, a custom page that is A4 and a two-sided page.
    PageSpec first = A4();
    first.bin = 1;
    first.binOtherPages = 4;
    PageSpec a3 = {8, 1, 420, 297};
    a3.binOtherPages = 4;
    PageSpec custom = {256, 0, 150, 200};
    custom.binOtherPages = 4;
    PageSpec customA4 = {256, 0, 210, 297};
    customA4.binOtherPages = 4;
    PageSpec twoSided = A4();
    twoSided.binOtherPages = 4;
    twoSided.duplex = 1;
    TestReport report({first, a3, custom, customA4, twoSided});
    TvlmPrinters& list = Printers();
    list.SetPrinterIndex(list.IndexOf("vl3-trays"));
    auto& printer = static_cast<TvlmPrinter&>(list.Printer());
    // The printer's own names for its trays.
    std::vector<std::string> bins;
    for (const TvlmPrinterItem& b : printer.Bins) bins.push_back(plat::AnsiToUtf8(b.Name));
    EXPECT_EQ(bins, (std::vector<std::string>{"預設", "Tray 1", "Tray 2", "Tray 3", "Upper Tray",
                                              "Lower Tray", "Envelope Feeder", "Manual Feed"}));
    ASSERT_TRUE(PrintPreparedPages(report.Pages(), "trays"));
    // Pages 4 and 5 share paper and tray but not sides.
    ASSERT_EQ(printer.JobIds().size(), 5u);
    WaitFor("vl3-trays", printer.JobIds());
    struct Expected {
        const char* slot;
        const char* size;
        const char* duplex;
        double width, height;  // of the sheet in the printed document, portrait
    };
    const Expected expected[] = {
        {"Upper", "A4", "None", 210, 297},
        {"Manual", "A3", "None", 297, 420},
        {"Manual", "Custom.", "None", 150, 200},
        {"Manual", "A4", "None", 210, 297},
        {"Manual", "A4", "DuplexNoTumble", 210, 297},
    };
    for (size_t k = 0; k < 5; ++k) {
        int id = printer.JobIds()[k];
        std::string options = DriverOptionsOf("vl3-trays", id);
        EXPECT_EQ(Option(options, "InputSlot"), expected[k].slot) << options;
        EXPECT_EQ(Option(options, "PageSize").substr(0, std::string(expected[k].size).size()),
                  expected[k].size)
            << options;
        EXPECT_EQ(Option(options, "Duplex").empty() ? "None" : Option(options, "Duplex"), expected[k].duplex)
            << options;
        PdfPages pdf = ReadPdf(kServerDir + "/out/vl3-trays-" + std::to_string(id) + ".pdf");
        ASSERT_EQ(pdf.Count(), 1u) << k;
        EXPECT_EQ(pdf.texts[0], "Page " + std::to_string(k + 1));
        EXPECT_NEAR(std::min(pdf.sizes[0].first, pdf.sizes[0].second), expected[k].width, 1) << k;
        EXPECT_NEAR(std::max(pdf.sizes[0].first, pdf.sizes[0].second), expected[k].height, 1) << k;
    }
}

TEST_F(CupsServer, AReportThatAlternatesPapersPrintsEveryPageOnItsOwn) {
    // 140 pages, A4 portrait and A3 landscape by turns: as many jobs, released in page
    // order once all are in, each on its paper.
    std::vector<PageSpec> specs;
    for (int i = 0; i < 140; ++i) specs.push_back(i % 2 == 0 ? A4() : PageSpec{8, 1, 420, 297});
    TestReport report(specs);
    TvlmPrinters& list = Printers();
    list.SetPrinterIndex(list.IndexOf("vl3-trays"));
    auto& printer = static_cast<TvlmPrinter&>(list.Printer());
    ASSERT_TRUE(PrintPreparedPages(report.Pages(), "alternating"));
    ASSERT_EQ(printer.JobIds().size(), 140u);
    WaitFor("vl3-trays", printer.JobIds());
    std::map<int, std::string> options = DriverOptions("vl3-trays");
    for (size_t k = 0; k < 140; ++k)
        EXPECT_EQ(Option(options[printer.JobIds()[k]], "PageSize"), k % 2 == 0 ? "A4" : "A3") << k;
    // The jobs ran in page order.
    EXPECT_TRUE(std::is_sorted(printer.JobIds().begin(), printer.JobIds().end()));
}

TEST_F(CupsServer, ARefusedPartCancelsTheWholeDocument) {
    // The quota queue takes one kilobyte per user: the first part of a two-paper document
    // goes in (held), the second is refused, and the first is cancelled unprinted.
    TestReport report({A4(), A5(), A4()});
    TvlmPrinters& list = Printers();
    list.SetPrinterIndex(list.IndexOf("vl3-quota"));
    std::vector<int> before = Jobs("vl3-quota");
    try {
        PrintPreparedPages(report.Pages(), "quota");
        FAIL() << "the quota let the whole document through";
    } catch (const plat::Error& e) {
        std::string text = plat::AnsiToUtf8(e.what());
        EXPECT_EQ(
            text.rfind(
                "文件分成 3 個列印工作送出，第 2 "
                "個未被接受；已送出的工作都已取消，沒有列印任何頁面：印表機「vl3-quota」不接受這個列印工作：",
                0),
            0u)
            << text;
    }
    std::vector<int> after = Jobs("vl3-quota");
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(plat::QueryJobState("vl3-quota", after.back()), plat::JobState::Cancelled);
    EXPECT_FALSE(fs::exists(kServerDir + "/out/vl3-quota.log"));
}

TEST_F(CupsServer, PrinterNamesOutsideBig5StayWhole) {
    TestReport report({A4()});
    std::string file = dir / "cafe.vl3";
    report.Pages().SaveToFile(file);
    std::vector<int> before = Jobs("vl3-café");
    auto [out, rc] = Vl3("print " + Quote(file) + " --printer vl3-café");
    ASSERT_EQ(rc, 0) << out;
    std::vector<int> after = Jobs("vl3-café");
    ASSERT_EQ(after.size(), before.size() + 1);
    WaitFor("vl3-café", {after.back()});
}

TEST_F(CupsServer, RawTextAsksAboutAStoppedPrinterFirst) {
    TvlmPrinters& list = Printers();
    TvlmSystemTextPrinting raw;
    DecliningPrintingUi& ui = InstallDecliningPrintingUi(printingUi);
    list.SetPrinterIndex(list.IndexOf("vl3-stopped"));
    EXPECT_FALSE(raw.ReadyToPrint());
    ASSERT_EQ(ui.seen.size(), 1u);
    EXPECT_NE(plat::AnsiToUtf8(ui.seen[0]).find("已停止"), std::string::npos);
    list.SetPrinterIndex(list.IndexOf("vl3-refusing"));
    EXPECT_THROW(raw.ReadyToPrint(), plat::Error);
    list.SetPrinterIndex(list.IndexOf("vl3-laser"));
    EXPECT_TRUE(raw.ReadyToPrint());
    printingUi.Restore();
}
