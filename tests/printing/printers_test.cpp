// The printer list, the virtual printer and a system printer's papers, bins and sheets.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "print_test_support.h"
#include "printing/printer.h"
#include "support/test_support.h"

using namespace printtest;

namespace {
using testsupport::A;
}  // namespace

TEST(Printers, WithoutPrintersTheVirtualPrinterStandsIn) {
    TvlmPrinters list({}, -1);
    EXPECT_FALSE(list.HasPhysicalPrinters());
    ASSERT_EQ(list.Printers(), std::vector<std::string>{A("虛擬")});
    EXPECT_EQ(list.PrinterIndex(), 0);

    TvlmCustomPrinter& p = list.Printer();
    EXPECT_TRUE(p.Initialized);
    EXPECT_EQ(p.DPIX, 600);
    EXPECT_EQ(p.DefPaper, 9);
    ASSERT_EQ(p.Papers.size(), 67u);
    EXPECT_EQ(p.Papers[0].Name, A("自定"));
    EXPECT_EQ(p.Papers[0].Number, 256);
    EXPECT_EQ(p.Papers[9].Name, "A4");
    EXPECT_EQ(p.Bins.front().Name, A("預設"));
    EXPECT_EQ(p.PaperNumber("no such paper"), 256);
    EXPECT_EQ(p.BinNumber("no such bin"), 7);
    EXPECT_EQ(p.PaperIndex(48), -1);

    p.SetViewParams(9, 0, 0, 1);
    EXPECT_EQ(p.PaperWidth, 297);
    EXPECT_EQ(p.PaperHeight, 210);
    EXPECT_EQ(p.LeftMargin, 5);
    EXPECT_EQ(p.BottomMargin, 5);
    p.SetViewParams(48, 100, 120, 0);  // not in the table: the given size, custom paper
    EXPECT_EQ(p.Paper, 256);
    EXPECT_EQ(p.PaperWidth, 100);
    EXPECT_EQ(p.PaperHeight, 120);

    // The virtual printer accepts documents and prints nothing.
    p.BeginDoc();
    p.EndDoc();
    EXPECT_FALSE(p.Printing);
}

TEST(Printers, DefaultIndexAndNamesIgnoringCase) {
    std::vector<std::unique_ptr<TvlmCustomPrinter>> list;
    list.push_back(std::make_unique<CapturingPrinter>("first"));
    list.push_back(std::make_unique<CapturingPrinter>("Office-Laser"));
    TvlmPrinters withDefault(std::move(list), 1);
    EXPECT_TRUE(withDefault.HasPhysicalPrinters());
    EXPECT_EQ(withDefault.PrinterIndex(), 1);
    EXPECT_EQ(withDefault.IndexOf("office-LASER"), 1);
    EXPECT_EQ(withDefault.IndexOf("office"), -1);
    EXPECT_TRUE(withDefault.At(1).Initialized);
    EXPECT_FALSE(withDefault.At(0).Initialized);  // read when it becomes current
    EXPECT_THROW(withDefault.SetPrinterIndex(2), plat::ListIndexError);

    // A default the list does not hold leaves the first printer current.
    std::vector<std::unique_ptr<TvlmCustomPrinter>> other;
    other.push_back(std::make_unique<CapturingPrinter>("only"));
    TvlmPrinters noDefault(std::move(other), -1);
    EXPECT_EQ(noDefault.PrinterIndex(), 0);
}

TEST(SystemPrinter, PapersAndBinsCarryWindowsNumbers) {
    CapturingPrinter p;
    p.Init();
    ASSERT_TRUE(p.Initialized);
    EXPECT_EQ(p.DPIX, 300);
    std::vector<std::pair<std::string, int32_t>> papers, bins;
    for (auto& i : p.Papers) papers.emplace_back(i.Name, i.Number);
    for (auto& i : p.Bins) bins.emplace_back(i.Name, i.Number);
    // Known sizes map to the table's first number; a paper the table lacks numbers from 257.
    EXPECT_EQ(papers, (std::vector<std::pair<std::string, int32_t>>{
                          {A("自定"), 256}, {"A4", 9}, {"Letter", 1}, {"A5", 11}, {"Square", 257}}));
    EXPECT_EQ(bins, (std::vector<std::pair<std::string, int32_t>>{
                        {A("預設"), 7}, {"Upper tray", 1}, {"Tray 3", 257}}));
    EXPECT_EQ(p.DefPaper, 9);
    EXPECT_EQ(p.PaperWidth, 210);
    EXPECT_EQ(p.LeftMargin, 4);
    EXPECT_EQ(p.BottomMargin, 7);

    // Landscape turns the sheet and its border a quarter: the top edge becomes the left.
    p.SetViewParams(9, 0, 0, 1);
    EXPECT_EQ(p.PaperWidth, 297);
    EXPECT_EQ(p.PaperHeight, 210);
    EXPECT_EQ(p.LeftMargin, 5);    // portrait top
    EXPECT_EQ(p.TopMargin, 6);     // portrait right
    EXPECT_EQ(p.RightMargin, 7);   // portrait bottom
    EXPECT_EQ(p.BottomMargin, 4);  // portrait left

    // A custom size keeps the border of A4.
    p.SetViewParams(256, 100, 150, 0);
    EXPECT_EQ(p.Paper, 256);
    EXPECT_EQ(p.PaperWidth, 100);
    EXPECT_EQ(p.PaperHeight, 150);
    EXPECT_EQ(p.LeftMargin, 4);
    EXPECT_EQ(p.TopMargin, 5);

    // A table paper the printer does not list: the table's size.
    p.SetViewParams(8, 0, 0, 0);
    EXPECT_EQ(p.PaperWidth, 297);
    EXPECT_EQ(p.PaperHeight, 420);
}

TEST(SystemPrinter, UnreadableSettingsRefuseToPrint) {
    CapturingPrinter p;
    p.unreadable = true;
    p.Init();
    EXPECT_FALSE(p.Initialized);
    EXPECT_NE(p.InitError.find("Service Unavailable"), std::string::npos);
    try {
        p.BeginDoc();
        FAIL() << "an unusable printer began a document";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  plat::Utf8ToAnsi("無法讀取印表機「laser」的設定：Service Unavailable"));
    }
    EXPECT_FALSE(p.Printing);
    EXPECT_THROW(p.BeginRAWDoc(), plat::Error);
}

TEST(SystemPrinter, StateForTheDialog) {
    using State = plat::PrinterStatus::State;
    struct Case {
        plat::PrinterStatus status;
        bool serverDown;
        const char* expected;
    };
    const Case cases[] = {
        {{State::Idle, true, {}, ""}, false, "閒置"},
        {{State::Processing, true, {}, ""}, false, "列印中"},
        {{State::Stopped, true, {"paused"}, "Paper jam"}, false, "已停止（Paper jam）"},
        {{State::Stopped, false, {"paused", "media-empty"}, ""},
         false,
         "已停止，不接受工作（paused, media-empty）"},
        {{}, true, "無法取得狀態"},
    };
    for (const Case& c : cases) {
        CapturingPrinter p;
        p.status = c.status;
        p.serverDown = c.serverDown;
        EXPECT_EQ(p.StateText(), c.expected);
    }
}
