// Printing against a real CUPS server: the private one the test run starts (see
// scripts/cups-test-server.sh) with a PostScript queue vl3-laser (the default), a PDF queue
// vl3-pdf whose output keeps the text, and vl3-refusing, which accepts no jobs. Printing
// through the filters is slow, so these tests send only a handful of short documents; the
// print job's algorithm is covered without a server in tests/printing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "print_test_support.h"
#include "printing/print_job.h"
#include "printing/printer.h"

using namespace printtest;

namespace {

const std::string kServerDir = VL3_CUPS_TEST_DIR;

// Connects each test to the private server by its socket, both for calls made in this process and
// for the vl3 child processes. Tests share the server's queues and output files, so they compare
// job lists before and after instead of expecting empty queues.
class CupsServer : public ::testing::Test {
  protected:
    // Skipping or a failed assertion here keeps the test body from running, but TearDown still
    // runs.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "not root: no private CUPS server to print on";
        ASSERT_TRUE(fs::exists(kServerDir + "/cups.sock"))
            << "the private CUPS server is not running; see " << kServerDir << "/logs";
        // The last argument overwrites a value inherited from the environment, so calls in this
        // process go to the private socket. It has to be set before the first use of Printers() in
        // the test body.
        setenv("CUPS_SERVER", (kServerDir + "/cups.sock").c_str(), 1);
        SetPrinters(nullptr);
    }
    void TearDown() override { SetPrinters(nullptr); }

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
    EXPECT_EQ(list.Printers(), (std::vector<std::string>{"vl3-laser", "vl3-pdf", "vl3-refusing"}));
    EXPECT_EQ(list.PrinterIndex(), 0);
    TvlmCustomPrinter& laser = list.Printer();
    ASSERT_TRUE(laser.Initialized) << laser.InitError;
    EXPECT_GT(laser.DPIX, 0);
    EXPECT_GE(laser.PaperIndex(9), 1);
    EXPECT_GE(laser.PaperIndex(1), 1);
    // Paper 9 is A4, as the listing below also shows; after this call the sizes are in
    // millimetres, 210 by 297. The tolerance allows for rounding in the queue's own paper
    // description.
    laser.SetViewParams(9, 0, 0, 0);
    EXPECT_NEAR(laser.PaperWidth, 210, 0.5);
    EXPECT_NEAR(laser.PaperHeight, 297, 0.5);

    auto [out, rc] = Vl3("printers --papers");
    EXPECT_EQ(rc, 0) << out;
    // The star marks the default printer and the others are indented by two spaces. The search for
    // vl3-pdf includes both line breaks, so nothing may follow the name on its line.
    EXPECT_EQ(out.substr(0, out.find('\n')), "* vl3-laser");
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
    EXPECT_NE(refused.find("not accepting jobs"), std::string::npos) << refused;
    // One line break means one message: the refusal must not be reported twice or followed by
    // further output.
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;

    auto [unknown, rc2] = Vl3("print " + Quote(file) + " --printer no-such-printer");
    EXPECT_EQ(rc2, 1);
    // Comparing the whole output also proves that nothing else was printed.
    EXPECT_EQ(unknown, "vl3: There is no printer \"no-such-printer\"\n");

    // Print to file writes the document there and sends nothing.
    std::vector<int> before = Jobs("vl3-laser");
    std::string pdfPath = dir / "to file.pdf";
    auto [toFile, rc3] = Vl3("print " + Quote(file) + " --to-file " + Quote(pdfPath));
    EXPECT_EQ(rc3, 0) << toFile;
    EXPECT_EQ(ReadPdf(pdfPath).texts, std::vector<std::string>{"Page 1"});
    // No printer was named, so a job sent by mistake would appear on the default queue, vl3-laser.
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
