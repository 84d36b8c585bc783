// The print job over the documents a system printer would send: which pages, in which
// order, how many copies, and what each job asks of the printer.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "print_test_support.h"
#include "printing/print_job.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"

using namespace printtest;

namespace {

class PrintJob : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<std::unique_ptr<TvlmCustomPrinter>> list;
        auto p = std::make_unique<CapturingPrinter>();
        printer = p.get();
        list.push_back(std::move(p));
        SetPrinters(std::make_unique<TvlmPrinters>(std::move(list), 0));
    }
    void TearDown() override {
        SetPrinters(nullptr);
        InstallPrintingUi(nullptr);
    }

    // The page texts of every job, job by job.
    std::vector<std::vector<std::string>> JobPages() {
        std::vector<std::vector<std::string>> out;
        for (size_t i = 0; i < printer->jobs.size(); ++i) {
            std::string path = dir / ("job" + std::to_string(i) + ".pdf");
            plat::WriteWholeFile(path, printer->jobs[i].pdf);
            out.push_back(ReadPdf(path).texts);
        }
        return out;
    }

    TempDir dir;
    CapturingPrinter* printer = nullptr;
};

using Texts = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(PrintJob, SelectionOrderParityAndCopies) {
    struct Case {
        const char* name;
        std::string pages;
        int32_t parity;
        int32_t copies;
        bool collate;
        bool reverse;
        Texts expected;
        int32_t jobCopies;
    };
    const Case cases[] = {
        {"all", "", ppAll, 1, true, false, {{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}}, 1},
        {"range", "1, 3-", ppAll, 1, true, false, {{"Page 1", "Page 3", "Page 4", "Page 5"}}, 1},
        {"reverse", "2-3", ppAll, 1, true, true, {{"Page 3", "Page 2"}}, 1},
        {"even", "", ppEven, 1, true, false, {{"Page 2", "Page 4"}}, 1},
        {"odd reversed", "", ppOdd, 1, true, true, {{"Page 5", "Page 3", "Page 1"}}, 1},
        {"collated",
         "1-2",
         ppAll,
         3,
         true,
         false,
         {{"Page 1", "Page 2", "Page 1", "Page 2", "Page 1", "Page 2"}},
         1},
        {"uncollated", "1-2", ppAll, 3, false, false, {{"Page 1", "Page 2"}}, 3},
        {"copies 0", "4", ppAll, 0, true, false, {{"Page 4"}}, 1},
        {"duplicates once", "2,2", ppAll, 1, true, false, {{"Page 2"}}, 1},
    };
    TestReport report({A4(), A4(), A4(), A4(), A4()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->jobs.clear();
        TvlmPrintDialogOptions d;
        d.Copies = c.copies;
        d.Collate = c.collate;
        d.Choice =
            c.pages.empty() ? TvlmPrintDialogOptions::Pages::All : TvlmPrintDialogOptions::Pages::Numbers;
        d.PageNumbers = c.pages;
        d.PrintPages = c.parity;
        d.Reverse = c.reverse;
        struct Answer : TvlmPrintingUi {
            TvlmPrintDialogOptions d;
            bool RunPrintDialog(TvlmPrintDialogOptions& o) override {
                o = d;
                return true;
            }
        };
        auto ui = std::make_unique<Answer>();
        ui->d = d;
        InstallPrintingUi(std::move(ui));
        report.report.PrintOptions.ShowDialog = true;
        EXPECT_TRUE(PrintPreparedPages(report.Pages(), "sample"));
        EXPECT_EQ(JobPages(), c.expected);
        ASSERT_EQ(printer->jobs.size(), 1u);
        EXPECT_EQ(printer->jobs[0].settings.copies, c.jobCopies);
        EXPECT_EQ(printer->jobs[0].settings.uncollated, c.jobCopies > 1);
        EXPECT_EQ(printer->jobs[0].title, "sample");
        EXPECT_FALSE(printer->Printing);
    }
}

TEST_F(PrintJob, OptionsWithoutDialogNothingSelectedAndBadRanges) {
    TestReport report({A4(), A4(), A4()});
    TvlmPrintOptions& o = report.report.PrintOptions;
    o.PageNumbers = "3";
    o.PrintPages = ppEven;  // page 3 is odd: nothing left
    EXPECT_FALSE(PrintPreparedPages(report.Pages()));
    EXPECT_TRUE(printer->jobs.empty());

    o.PrintPages = ppAll;
    o.PageNumbers = "7-5";
    EXPECT_FALSE(PrintPreparedPages(report.Pages()));
    EXPECT_TRUE(printer->jobs.empty());

    o.PageNumbers = "1,,2";
    EXPECT_THROW(PrintPreparedPages(report.Pages()), plat::ConversionError);
    EXPECT_TRUE(printer->jobs.empty());

    // A cancelled dialog prints nothing.
    struct Cancel : TvlmPrintingUi {
        bool RunPrintDialog(TvlmPrintDialogOptions&) override { return false; }
    };
    InstallPrintingUi(std::make_unique<Cancel>());
    o.PageNumbers.clear();
    o.ShowDialog = true;
    EXPECT_FALSE(PrintPreparedPages(report.Pages()));
    EXPECT_TRUE(printer->jobs.empty());

    // The report's name titles the job.
    o.ShowDialog = false;
    report.report.ReportOptions.Name = "Invoices";
    EXPECT_TRUE(PrintPreparedPages(report.Pages(), "file"));
    ASSERT_EQ(printer->jobs.size(), 1u);
    EXPECT_EQ(printer->jobs[0].title, "Invoices");
}

TEST_F(PrintJob, EachSheetGetsItsPaperSourceAndSides) {
    PageSpec first = A4();
    first.bin = 1;              // the first page from the upper tray
    first.binOtherPages = 257;  // the rest from tray 3
    PageSpec other = first;
    PageSpec duplex = first;
    duplex.duplex = 1;
    PageSpec custom{256, 0, 100, 150, 7, 257, 0};
    TestReport report({first, other, A4Landscape(), A5(), duplex, custom});
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));

    // Runs of pages that ask the same of the printer go out together, in page order.
    Texts expected = {{"Page 1"}, {"Page 2"}, {"Page 3"}, {"Page 4"}, {"Page 5"}, {"Page 6"}};
    EXPECT_EQ(JobPages(), expected);
    ASSERT_EQ(printer->jobs.size(), 6u);
    auto& j = printer->jobs;
    EXPECT_EQ(j[0].settings.mediaSource, "top");
    EXPECT_EQ(j[1].settings.mediaSource, "tray-3");
    EXPECT_EQ(j[2].settings.mediaSource, "");  // page 3 asks for automatic selection
    EXPECT_EQ(j[1].settings.media, "iso_a4_210x297mm");
    EXPECT_EQ(j[2].settings.media, "iso_a4_210x297mm");  // landscape on A4 paper
    EXPECT_EQ(j[3].settings.media, "iso_a5_148x210mm");
    EXPECT_EQ(j[1].settings.sides, "one-sided");
    EXPECT_EQ(j[4].settings.sides, "two-sided-long-edge");
    EXPECT_EQ(j[5].settings.media, "");
    EXPECT_EQ(j[5].settings.customWidth, 100);
    EXPECT_EQ(j[5].settings.customHeight, 150);

    // Each sheet in the document has its page's own size and orientation.
    std::vector<std::pair<int, int>> sizes;
    for (size_t i = 0; i < j.size(); ++i) {
        std::string path = dir / ("s" + std::to_string(i) + ".pdf");
        plat::WriteWholeFile(path, j[i].pdf);
        for (auto [w, h] : ReadPdf(path).sizes)
            sizes.emplace_back(static_cast<int>(w + 0.5), static_cast<int>(h + 0.5));
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{
                         {210, 297}, {210, 297}, {297, 210}, {148, 210}, {210, 297}, {100, 150}}));

    // Printed backwards, the report's first page still comes from its own tray.
    printer->jobs.clear();
    report.report.PrintOptions.PageNumbers = "1-2";
    struct Reverse : TvlmPrintingUi {
        bool RunPrintDialog(TvlmPrintDialogOptions& o) override {
            o.Choice = TvlmPrintDialogOptions::Pages::Numbers;
            o.Reverse = true;
            return true;
        }
    };
    InstallPrintingUi(std::make_unique<Reverse>());
    report.report.PrintOptions.ShowDialog = true;
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    EXPECT_EQ(JobPages(), (Texts{{"Page 2"}, {"Page 1"}}));
    EXPECT_EQ(printer->jobs[0].settings.mediaSource, "tray-3");
    EXPECT_EQ(printer->jobs[1].settings.mediaSource, "top");
}

TEST_F(PrintJob, JobsPerDocumentAreBounded) {
    // Collated copies of a report whose first page has its own tray make two jobs per copy;
    // a silly number of copies must not make thousands of jobs.
    PageSpec first = A4();
    first.bin = 1;
    first.binOtherPages = 257;
    TestReport report({first, first});
    report.report.PrintOptions.Copies = 100;
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    ASSERT_EQ(printer->jobs.size(), 64u);
    EXPECT_EQ(printer->jobs[62].settings.mediaSource, "top");
    std::string path = dir / "last.pdf";
    plat::WriteWholeFile(path, printer->jobs.back().pdf);
    EXPECT_EQ(ReadPdf(path).Count(), 200u - 63u);
}

TEST_F(PrintJob, PagesAreMeasuredFromTheSheetEdge) {
    // The printer's border differs from the report's margin; the text still lands 10 mm
    // (plus the memo's inner gap) from the sheet's left edge.
    TestReport report({A4()});
    ASSERT_TRUE(PrintPreparedPages(report.Pages()));
    std::string path = dir / "edge.pdf";
    plat::WriteWholeFile(path, printer->jobs.at(0).pdf);
    std::string bbox = RunCommand("pdftotext -bbox " + Quote(path) + " - 2>/dev/null");
    double xMin = 0, yMin = 0;
    size_t at = bbox.find("<word xMin=\"");
    ASSERT_NE(at, std::string::npos) << bbox;
    std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin);
    double mm = xMin * 25.4 / 72;
    EXPECT_GT(mm, 10.0);
    EXPECT_LT(mm, 12.0);
    EXPECT_GT(yMin * 25.4 / 72, 10.0);
}

TEST_F(PrintJob, CancelRefusalAndPrintToFile) {
    TestReport report({A4(), A4Landscape(), A4()});
    TvlmPreviewPages& pages = report.Pages();

    // Cancel asked while page 2 prints: the next page drops the document, nothing is sent.
    pages.PageProgressEvent = [&pages](int n) {
        if (n == 2) pages.StopRequested = true;
    };
    EXPECT_FALSE(PrintPreparedPages(pages));
    EXPECT_TRUE(printer->jobs.empty());
    EXPECT_FALSE(printer->Printing);
    pages.PageProgressEvent = nullptr;

    // A job the printing system refuses is an error, not a silent loss.
    printer->refuse = true;
    try {
        PrintPreparedPages(pages);
        FAIL() << "a refused job was reported as printed";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("did not accept"), std::string::npos);
    }
    EXPECT_FALSE(printer->Printing);

    // Print to file: the PDF goes there, no job; the file keeps every sheet's own shape.
    printer->FileName = dir / "out put.pdf";
    EXPECT_TRUE(PrintPreparedPages(pages));
    EXPECT_TRUE(printer->jobs.empty());
    PdfPages pdf = ReadPdf(printer->FileName);
    EXPECT_EQ(pdf.texts, (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
    ASSERT_EQ(pdf.Count(), 3u);
    EXPECT_GT(pdf.sizes[1].first, pdf.sizes[1].second);
    EXPECT_LT(pdf.sizes[2].first, pdf.sizes[2].second);

    // A file that cannot be written leaves nothing half-done behind.
    printer->FileName = dir / "no such folder/out.pdf";
    EXPECT_THROW(PrintPreparedPages(pages), plat::Error);
    EXPECT_FALSE(printer->Printing);
}

TEST_F(PrintJob, SettingsDialogChoicesFillWhatThePagesLeaveOpen) {
    printer->caps.resolutions = {{300, 300}, {600, 600}, {1200, 600}};
    printer->Initialized = false;  // read the capabilities again
    printer->Init();
    PageSpec automatic = A4();  // source 7: the printer's choice
    PageSpec ownTray = A4();
    ownTray.bin = ownTray.binOtherPages = 1;
    PageSpec duplexShort = A4();
    duplexShort.duplex = 2;
    TestReport report({automatic, ownTray, duplexShort});

    // Untouched, the printer keeps its own resolution and sources.
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    ASSERT_EQ(printer->jobs.size(), 3u);
    EXPECT_EQ(printer->jobs[0].settings.dpiX, 0);
    EXPECT_EQ(printer->jobs[0].settings.mediaSource, "");
    EXPECT_EQ(printer->Resolutions.size(), 3u);
    EXPECT_TRUE(printer->DuplexSupported);

    printer->jobs.clear();
    printer->ChosenBin = 257;  // tray 3
    printer->ChosenDuplex = 2;
    printer->DPIX = 1200;
    printer->DPIY = 600;
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    ASSERT_EQ(printer->jobs.size(), 3u);
    const auto& j = printer->jobs;
    EXPECT_EQ(j[0].settings.mediaSource, "tray-3");  // left to the printer: the choice
    EXPECT_EQ(j[1].settings.mediaSource, "top");     // the page's own tray wins
    EXPECT_EQ(j[0].settings.sides, "two-sided-long-edge");
    EXPECT_EQ(j[2].settings.sides, "two-sided-short-edge");  // the page's own duplex wins
    EXPECT_EQ(j[0].settings.dpiX, 1200);
    EXPECT_EQ(j[0].settings.dpiY, 600);
}
