// The print job over the documents a system printer would send: which pages, in which
// order, how many copies, and what each job asks of the printer.
#include <gtest/gtest.h>

#include "platform/codepage.h"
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
        printingUi.Restore();
    }
    PrintingUiSwap printingUi;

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
        printingUi.Use(std::move(ui));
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
    printingUi.Use(std::make_unique<Cancel>());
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
    printingUi.Use(std::make_unique<Reverse>());
    report.report.PrintOptions.ShowDialog = true;
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    EXPECT_EQ(JobPages(), (Texts{{"Page 2"}, {"Page 1"}}));
    EXPECT_EQ(printer->jobs[0].settings.mediaSource, "tray-3");
    EXPECT_EQ(printer->jobs[1].settings.mediaSource, "top");
}

TEST_F(PrintJob, EveryPageKeepsItsPaperHoweverOftenItChanges) {
    // 140 pages alternating A4 portrait and A5 landscape: 140 one-page jobs, each on its own
    // paper, all held until the last is in and then released in page order.
    std::vector<PageSpec> specs;
    for (int i = 0; i < 140; ++i) specs.push_back(i % 2 == 0 ? A4() : PageSpec{11, 1, 210, 148});
    TestReport report(specs);
    ASSERT_TRUE(PrintPreparedPages(report.Pages()));
    ASSERT_EQ(printer->jobs.size(), 140u);
    for (size_t i = 0; i < 140; ++i) {
        EXPECT_EQ(printer->jobs[i].settings.media, i % 2 == 0 ? "iso_a4_210x297mm" : "iso_a5_148x210mm") << i;
        EXPECT_TRUE(printer->jobs[i].settings.hold);
        EXPECT_EQ(printer->released[i], static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(printer->cancelled.empty());
    Texts pages = JobPages();
    EXPECT_EQ(pages[139], std::vector<std::string>{"Page 140"});

    // Collated copies of a report whose first page has its own tray: two jobs per copy, each
    // page from its tray. A document of one job is not held.
    printer->jobs.clear();
    printer->released.clear();
    PageSpec first = A4();
    first.bin = 1;
    first.binOtherPages = 257;
    TestReport trays({first, first});
    trays.report.PrintOptions.Copies = 30;
    EXPECT_TRUE(PrintPreparedPages(trays.Pages()));
    ASSERT_EQ(printer->jobs.size(), 60u);
    EXPECT_EQ(printer->jobs[58].settings.mediaSource, "top");
    EXPECT_EQ(printer->jobs[59].settings.mediaSource, "tray-3");
    EXPECT_EQ(printer->released.size(), 60u);
    printer->jobs.clear();
    TestReport one({A4(), A4()});
    EXPECT_TRUE(PrintPreparedPages(one.Pages()));
    ASSERT_EQ(printer->jobs.size(), 1u);
    EXPECT_FALSE(printer->jobs[0].settings.hold);
}

TEST_F(PrintJob, DocumentOfSeveralJobsPrintsWholeOrNotAtAll) {
    // The third of four parts is refused (a quota, say): the two sent are cancelled, none
    // was released, and the message says so in Chinese before the server's reason.
    TestReport report({A4(), A5(), A4(), A5()});
    printer->refuseFromJob = 3;
    try {
        PrintPreparedPages(report.Pages());
        FAIL() << "a refused part was reported as printed";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  plat::Utf8ToAnsi("文件分成 4 個列印工作送出，第 3 "
                                   "個未被接受；已送出的工作都已取消，沒有列印任何頁面：印表機「laser」"
                                   "不接受這個列印工作：Quota limit reached."));
    }
    EXPECT_EQ(printer->cancelled, (std::vector<int>{1, 2}));
    EXPECT_TRUE(printer->released.empty());
    EXPECT_FALSE(printer->Printing);
}

TEST_F(PrintJob, ServerAndPrinterStateAreCheckedBeforeAnyPageIsDrawn) {
    TestReport report({A4(), A4()});
    TvlmPreviewPages& pages = report.Pages();
    int drawn = 0;
    pages.PageProgressEvent = [&drawn](int) { ++drawn; };
    struct Answer : TvlmPrintingUi {
        std::vector<std::string> seen;
        bool go = false;
        bool ConfirmPrinting(const std::vector<std::string>& w) override {
            seen.insert(seen.end(), w.begin(), w.end());
            return go;
        }
    };
    auto answer = std::make_unique<Answer>();
    Answer& ui = *answer;
    printingUi.Use(std::move(answer));

    auto errorOf = [&]() -> std::string {
        try {
            PrintPreparedPages(pages);
        } catch (const plat::Error& e) {
            return e.what();
        }
        return "";
    };
    printer->serverDown = true;
    EXPECT_EQ(errorOf(), plat::Utf8ToAnsi("無法連線到列印伺服器：No such file or directory"));
    printer->serverDown = false;
    printer->status.accepting = false;
    printer->status.message = "Rejecting Jobs";
    EXPECT_EQ(errorOf(), plat::Utf8ToAnsi("印表機「laser」目前不接受列印工作：Rejecting Jobs"));
    printer->status = {};
    // More copies of each page than the printer makes in one job.
    printer->MaxCopies = 999;
    report.report.PrintOptions.Copies = 1000;
    report.report.PrintOptions.Collate = false;
    EXPECT_EQ(errorOf(), plat::Utf8ToAnsi("印表機「laser」每份工作最多只能印 999 份"));
    report.report.PrintOptions.Copies = 1;
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(printer->jobs.empty());

    // A stopped printer is the user's call, asked before drawing.
    printer->status.state = plat::PrinterStatus::State::Stopped;
    printer->status.message = "Paper jam";
    EXPECT_FALSE(PrintPreparedPages(pages));
    ASSERT_EQ(ui.seen.size(), 1u);
    EXPECT_EQ(ui.seen[0],
              plat::Utf8ToAnsi("印表機「laser」已停止，文件會留在佇列中，直到印表機恢復（Paper jam）"));
    EXPECT_EQ(drawn, 0);
    ui.go = true;
    EXPECT_TRUE(PrintPreparedPages(pages));
    EXPECT_EQ(printer->jobs.size(), 1u);
}

TEST_F(PrintJob, PapersAreMatchedBySizeAndMissingOnesAreWarnedOf) {
    DecliningPrintingUi& ui = InstallDecliningPrintingUi(printingUi);
    // A custom size that is A4 is the printer's A4; 150 x 200 mm goes as a size of its own,
    // and a printer that takes no custom sizes makes the user decide before anything is sent.
    TestReport report({{256, 0, 210, 297}, {256, 1, 200, 150}});
    EXPECT_FALSE(PrintPreparedPages(report.Pages()));
    EXPECT_TRUE(printer->jobs.empty());
    ASSERT_EQ(ui.seen.size(), 1u);
    EXPECT_EQ(ui.seen[0],
              plat::Utf8ToAnsi("印表機「laser」沒有 150 x 200 mm 的紙張，這些頁面可能印在其他紙張上"));

    printer->caps.customMinWidth = printer->caps.customMinHeight = 50;
    printer->caps.customMaxWidth = printer->caps.customMaxHeight = 400;
    printer->Initialized = false;
    printer->Init();
    ui.seen.clear();
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    EXPECT_TRUE(ui.seen.empty());
    ASSERT_EQ(printer->jobs.size(), 2u);
    EXPECT_EQ(printer->jobs[0].settings.media, "iso_a4_210x297mm");
    EXPECT_EQ(printer->jobs[1].settings.media, "");
    EXPECT_EQ(printer->jobs[1].settings.customWidth, 150);
    EXPECT_EQ(printer->jobs[1].settings.customHeight, 200);
}

TEST_F(PrintJob, DialogChoicesAndCollatedDuplexCopies) {
    PageSpec duplex = A4();
    duplex.duplex = 1;
    TestReport report({duplex, duplex, duplex});
    report.report.PrintOptions.Copies = 2;
    // Each collated copy of a two-sided document starts on the front of a sheet: three
    // pages get a blank back before the second copy.
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    ASSERT_EQ(printer->jobs.size(), 1u);
    EXPECT_EQ(JobPages()[0],
              (std::vector<std::string>{"Page 1", "Page 2", "Page 3", "", "Page 1", "Page 2", "Page 3"}));
    EXPECT_EQ(printer->jobs[0].settings.sides, "two-sided-long-edge");

    struct Cases {
        TvlmJobChoices choices;
        std::string sides;
        int32_t numberUp;
        std::string color;
    };
    const Cases cases[] = {
        {{TvlmJobChoices::OneSided, 1, false, TvlmJobChoices::DefaultColor}, "one-sided", 1, ""},
        {{TvlmJobChoices::ShortEdge, 2, false, TvlmJobChoices::Monochrome},
         "two-sided-short-edge",
         2,
         "monochrome"},
        {{TvlmJobChoices::PrinterDefault, 4, true, TvlmJobChoices::Color}, "", 4, "color"},
    };
    printer->caps.colorModes = {"color", "monochrome"};
    printer->Initialized = false;
    printer->Init();
    EXPECT_TRUE(printer->ColorChoice);
    report.report.PrintOptions.Copies = 1;
    for (const Cases& c : cases) {
        printer->jobs.clear();
        printer->Choices = c.choices;
        EXPECT_TRUE(PrintPreparedPages(report.Pages()));
        ASSERT_EQ(printer->jobs.size(), 1u);
        const plat::JobSettings& s = printer->jobs[0].settings;
        EXPECT_EQ(s.sides, c.sides);
        EXPECT_EQ(s.numberUp, c.numberUp);
        EXPECT_EQ(s.fitToPage, c.choices.Fit);
        EXPECT_EQ(s.colorMode, c.color);
    }
}

TEST_F(PrintJob, FileGetsEveryCopyAndNeedsNoPrinter) {
    TestReport report({A4(), A5()});
    report.report.PrintOptions.Copies = 3;
    report.report.PrintOptions.Collate = false;
    printer->FileName = dir / "copies.pdf";
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    EXPECT_EQ(ReadPdf(printer->FileName).texts,
              (std::vector<std::string>{"Page 1", "Page 1", "Page 1", "Page 2", "Page 2", "Page 2"}));

    // No printer installed: the virtual printer still writes the file, each sheet on the
    // page's own paper.
    SetPrinters(std::make_unique<TvlmPrinters>(std::vector<std::unique_ptr<TvlmCustomPrinter>>{}, -1));
    ASSERT_FALSE(Printers().HasPhysicalPrinters());
    Printers().Printer().FileName = dir / "virtual.pdf";
    report.report.PrintOptions.Copies = 1;
    EXPECT_TRUE(PrintPreparedPages(report.Pages()));
    PdfPages pdf = ReadPdf(dir / "virtual.pdf");
    EXPECT_EQ(pdf.texts, (std::vector<std::string>{"Page 1", "Page 2"}));
    ASSERT_EQ(pdf.Count(), 2u);
    EXPECT_NEAR(pdf.sizes[1].first, 148, 0.5);
    EXPECT_NEAR(pdf.sizes[1].second, 210, 0.5);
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
        EXPECT_EQ(std::string(e.what()),
                  plat::Utf8ToAnsi("印表機「laser」不接受這個列印工作：Quota limit reached."));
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
