// The sample report made by vl3-sample, read back the way the viewer reads it: pages,
// sizes, page objects rebuilt from source objects plus differences, outline, anchors, and
// a load-and-save round trip that must give the page elements back unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "objects/bands.h"
#include "objects/dmp_objects.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

#ifndef VL3_SAMPLE_TOOL
#error "the storage tests run the sample-report generator (VL3_SAMPLE_TOOL)"
#endif

namespace {

namespace fs = std::filesystem;

using testsupport::A;

// Runs from the first opening tag through the end of the first closing tag. The added 3 covers the
// "</" and ">" around the name in the closing tag. The opening tag must carry no attributes to be
// found, and a missing tag on either side gives an empty string.
std::string Section(const std::string& xml, const std::string& name) {
    size_t from = xml.find("<" + name + ">");
    size_t to = xml.find("</" + name + ">");
    if (from == std::string::npos || to == std::string::npos) return {};
    return xml.substr(from, to + name.size() + 3 - from);
}

// Turns `<page0 ld="0">` into `<page0>`: the captured tag start is kept, the attribute dropped.
// The digits stay, so the page elements can still be told apart by number.
std::string WithoutUnloadMarkers(const std::string& xml) {
    static const std::regex marker("(<page[0-9]+) ld=\"0\">");
    return std::regex_replace(xml, marker, "$1>");
}

// The XML of a saved report, inflated when it was compressed.
std::string Xml(const std::string& bytes) {
    // Searching backwards from position 0 can match only at the start, so this tests for the two
    // gzip signature bytes. Plain XML is returned as it came.
    if (bytes.rfind("\x1F\x8B", 0) != 0) return bytes;
    TvlmGZipCompressor reader;
    plat::ViewStream in(bytes);
    reader.Decompress(in);
    plat::MemoryStream xml;
    // The inflated text is reached through the compressor's own Stream member, so it is copied out
    // while `reader` still exists.
    xml.CopyFrom(*reader.Stream);
    return xml.Data();
}

// Lines "a" and "b" give "a|b", so one string comparison checks both the text and the line breaks.
// A null pointer or another kind of object gives a marker text, so the caller's comparison fails
// with a readable message.
std::string Text(TvlmComponent* c) {
    auto* m = dynamic_cast<TvlmCustomMemoView*>(c);
    if (!m) return "<not a memo>";
    std::string s;
    for (size_t i = 0; i < m->Memo.Lines.size(); ++i) s += (i ? "|" : "") + m->Memo.Lines[i];
    return s;
}

// ASSERT macros need a void function, so a missing memo is recorded with EXPECT and null is still
// returned. Text() accepts that null; code that reads members of the result needs its own check.
TvlmCustomMemoView* Memo(TvlmComponent* parent, const char* name) {
    auto* m = dynamic_cast<TvlmCustomMemoView*>(parent->FindObject(name));
    EXPECT_NE(m, nullptr) << name;
    return m;
}

// Looks at the direct children of `page` only and compares the exact class name, so objects nested
// in bands and derived classes are not matched. The order on the page is kept. It also serves for
// loose memos that lie directly on the page.
std::vector<TvlmComponent*> Bands(TvlmComponent* page, const char* className) {
    std::vector<TvlmComponent*> out;
    for (int i = 0; i < page->ObjectCount(); ++i)
        if (page->Objects(i)->ClassName() == className) out.push_back(page->Objects(i));
    return out;
}

// The outline as "text page:top" entries, children in brackets.
std::string OutlineText(TvlmOutline& outline) {
    std::string out;
    for (int i = 0; i < outline.Count(); ++i) {
        std::string text;
        int page = -1, top = -1;
        outline.GetItem(i, text, page, top);
        out += (i ? ", " : "") + text + " " + std::to_string(page) + ":" + std::to_string(top);
        // The outline has one current level, and Count() and GetItem() refer to it. LevelDown(i)
        // makes the children of item i current for the recursive call; LevelUp must follow before
        // the next turn, because the loop condition reads Count() again.
        outline.LevelDown(i);
        if (outline.Count()) out += " [" + OutlineText(outline) + "]";
        outline.LevelUp();
    }
    return out;
}

// The generator runs twice for the whole suite, once compressed and once with --plain, and the
// tests only read the two files. GoogleTest builds a new fixture object for each test, so
// `report_` starts empty every time while the static paths are shared.
class SampleReportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("vl3-sample-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        packed_ = (dir_ / "packed.vl3").string();
        plain_ = (dir_ / "plain.vl3").string();
        std::string tool = VL3_SAMPLE_TOOL;
        // Both runs must exit with status 0; the second is skipped when the first fails. The
        // result is only stored here, and SetUp turns it into a failure of each test. The quotes
        // keep paths with blanks in one argument.
        ok_ = std::system(("'" + tool + "' '" + packed_ + "' --pages 5").c_str()) == 0 &&
              std::system(("'" + tool + "' '" + plain_ + "' --pages 5 --plain").c_str()) == 0;
    }
    static void TearDownTestSuite() {
        // With an error code passed in, a failed removal does not throw out of the tear-down.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test tries to load files
    // that were not made.
    void SetUp() override { ASSERT_TRUE(ok_) << "vl3-sample failed"; }

    // Loads the compressed file the way the viewer does (with a gzip compressor alive).
    void LoadPacked() {
        TvlmGZipCompressor gzip;
        report_.EngineOptions.SilentMode = true;
        // A fatal assertion in a helper leaves only the helper; the calling test continues with
        // its own checks, starting with the page count or a null test on the page.
        ASSERT_TRUE(report_.PreviewPages().LoadFromFile(packed_, true));
        ASSERT_TRUE(report_.Errors().empty()) << report_.ErrorsText();
    }

    static fs::path dir_;
    static std::string packed_, plain_;
    static bool ok_;
    TvlmReport report_;
};

fs::path SampleReportTest::dir_;
std::string SampleReportTest::packed_, SampleReportTest::plain_;
bool SampleReportTest::ok_ = false;

TEST_F(SampleReportTest, PagesAndTheirSizes) {
    LoadPacked();
    TvlmPreviewPages& pages = report_.PreviewPages();
    ASSERT_EQ(pages.Count(), 5);
    using Size = std::pair<int, int>;
    // A4 is 297 x 210 mm, which at 96 dots per inch is 1122.5 x 793.7, rounded to 1123 x 794. The
    // data pages have the same two numbers swapped.
    EXPECT_EQ(pages.PageSize(0), Size(1123, 794));  // landscape A4 cover
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(pages.PageSize(i), Size(794, 1123)) << i;
    // The height divides evenly into its cells, 1122 / 66 = 17, while the width does not: 797 / 83
    // is about 9.6.
    EXPECT_EQ(pages.PageSize(4), Size(797, 1122));  // A4 rounded to 83 x 66 character cells

    for (int i = 0; i < pages.Count(); ++i) {
        TvlmReportPage* page = pages.GetPage(i);
        ASSERT_NE(page, nullptr) << i;
        int bands = 0, memos = 0;
        for (TvlmComponent* c : page->AllObjects()) {
            // The two flags add as 0 or 1, so the loop counts bands and text objects over the
            // page's whole object list.
            bands += c->IsBand();
            memos += c->IsTextObject();
        }
        EXPECT_GT(bands, 0) << i;
        EXPECT_GT(memos, 0) << i;
    }
    // GetPage returns the base page type, so the cast shows which class was really built:
    // dot-matrix for the last page, an ordinary page for a data page.
    EXPECT_NE(dynamic_cast<TvlmDMPPage*>(pages.GetPage(4)), nullptr);
    EXPECT_EQ(dynamic_cast<TvlmDMPPage*>(pages.GetPage(1)), nullptr);
    EXPECT_TRUE(report_.Errors().empty()) << report_.ErrorsText();
}

TEST_F(SampleReportTest, DataPageRowsCarryTheirDifferences) {
    LoadPacked();
    TvlmReportPage* page = report_.PreviewPages().GetPage(1);
    ASSERT_NE(page, nullptr);
    std::vector<TvlmComponent*> rows = Bands(page, "TvlmMasterData");
    // Nineteen item rows plus the subtotal, which uses the same band class and comes last.
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_DOUBLE_EQ(rows[0]->Top(), 100);

    // `row` counts from 0 and the item number from 1, so row 3 holds item 4. The fields listed are
    // those that differ between rows.
    struct Case {
        int row;
        const char* itemNo;
        const char* itemName;  // UTF-8; lines joined by '|'
        const char* amount;
        double nameLeft, nameWidth, height;
        const char* nameUrl;
        const char* nameFont;
        int32_t amountColor, amountFrame;
    };
    // Each row shows a different departure from the source object: a second line and greater
    // height, a link, a negative amount in red, a shifted name, characters that XML must escape,
    // another font. Amounts follow 1.00 + 79.19 x item number, so item 4 gives 317.76; item 6 has
    // the sign reversed. The shifted name keeps its right edge: 90 + 420 = 110 + 400.
    const Case cases[] = {
        {0, "1", "A-000001 印表機 Printer", "80.19", 90, 420, 24, "", "新細明體", clBlack, 0},
        {3, "4", "A-000004 滑鼠 Mouse|備註: line two of item 4", "317.76", 90, 420, 44, "", "新細明體",
         clBlack, 0},
        {4, "5", "A-000005 硬碟 Hard disk", "396.95", 90, 420, 24, "http://example.com/items/5", "新細明體",
         clBlack, 0},
        {5, "6", "A-000006 記憶體 Memory", "-476.14", 90, 420, 24, "", "新細明體", clRed, 15},
        {6, "7", "A-000007 主機板 Mainboard", "555.33", 110, 400, 24, "", "新細明體", clBlack, 0},
        {8, "9", "A-000009 網路卡 Network card & \"Gadgets\" <special>", "713.71", 90, 420, 24, "",
         "新細明體", clBlack, 15},
        {10, "11", "A-000011 印表機 Printer", "872.09", 90, 420, 24, "", "標楷體", clBlack, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        TvlmComponent* row = rows[static_cast<size_t>(c.row)];
        EXPECT_DOUBLE_EQ(row->Height(), c.height);
        TvlmCustomMemoView* itemNo = Memo(row, "ItemNo");
        TvlmCustomMemoView* name = Memo(row, "ItemName");
        TvlmCustomMemoView* amount = Memo(row, "Amount");
        // Memo() returns null after a non-fatal failure, so the test stops here before the members
        // are read.
        ASSERT_TRUE(itemNo && name && amount);
        EXPECT_EQ(Text(itemNo), c.itemNo);
        EXPECT_EQ(Text(name), A(c.itemName));
        EXPECT_EQ(Text(amount), c.amount);
        EXPECT_DOUBLE_EQ(name->Left(), c.nameLeft);
        EXPECT_DOUBLE_EQ(name->Width(), c.nameWidth);
        // The name memo is as high as its row, also in the row of 44 with two lines.
        EXPECT_DOUBLE_EQ(name->Height(), c.height);
        EXPECT_EQ(name->URL, c.nameUrl);
        EXPECT_EQ(name->Font().Name(), A(c.nameFont));
        EXPECT_EQ(amount->Font().Color(), c.amountColor);
        EXPECT_EQ(amount->Frame.Typ, c.amountFrame);
        // Unchanged properties come from the source object.
        EXPECT_EQ(amount->HAlign, haRight);
        EXPECT_EQ(name->VAlign, vaCenter);
        EXPECT_EQ(itemNo->URL, c.row == 0 ? "@3" : "");
    }

    // The last row is the page's subtotal: bold, centred, on a rounded box.
    TvlmComponent* subtotal = rows.back();
    EXPECT_EQ(Text(Memo(subtotal, "ItemName")), A("小計 Subtotal"));
    EXPECT_EQ(Memo(subtotal, "ItemName")->HAlign, haCenter);
    EXPECT_EQ(Memo(subtotal, "ItemName")->Font().Style(), fsBold);
    // Frame.Typ is a set of bits compared as a whole, so the top line must be there and no other.
    EXPECT_EQ(Memo(subtotal, "Amount")->Frame.Typ, Bit(ftTop));
    auto* box = dynamic_cast<TvlmShapeView*>(subtotal->FindObject("RowBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Shape, skRoundRectangle);
    // Zebra boxes are hidden on odd rows, and hidden objects are not stored at all.
    EXPECT_EQ(rows[1]->FindObject("RowBox"), nullptr);
    EXPECT_NE(rows[2]->FindObject("RowBox"), nullptr);
}

TEST_F(SampleReportTest, HeaderFooterPicturesAndObjectsWithoutSource) {
    LoadPacked();
    TvlmPreviewPages& pages = report_.PreviewPages();
    // The first source page is the one the data pages are compared with: the logo must equal its
    // picture, the chart must not.
    TvlmReportPage* source = pages.SourcePages().at(0).get();
    auto* sourceLogo = dynamic_cast<TvlmPictureView*>(source->FindObject("Logo"));
    auto* sourceChart = dynamic_cast<TvlmPictureView*>(source->FindObject("Chart"));
    ASSERT_TRUE(sourceLogo && sourceChart);

    std::vector<std::string> charts;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("page index " + std::to_string(i));
        TvlmReportPage* page = pages.GetPage(i);
        ASSERT_NE(page, nullptr);
        // at(0) throws when the band is missing, which GoogleTest reports as a failure, where [0]
        // would be undefined behaviour.
        TvlmComponent* header = Bands(page, "TvlmPageHeader").at(0);
        // Page indexes count from 0 and the printed number from 1, so index 1 prints 2 of 5.
        EXPECT_EQ(Text(Memo(header, "PageNo")), A("頁 ") + std::to_string(i + 1) + " / 5");
        EXPECT_EQ(Text(Memo(header, "Title")), A("<b>Velmar3</b> 中文報表 <b>Sample</b>"));
        EXPECT_TRUE(Memo(header, "Title")->AllowHTMLTags);

        auto* logo = dynamic_cast<TvlmPictureView*>(header->FindObject("Logo"));
        ASSERT_NE(logo, nullptr);
        EXPECT_TRUE(logo->Picture == sourceLogo->Picture);  // never replaced: taken from the source
        EXPECT_EQ(logo->Picture.Size(), std::make_pair(32, 16));

        TvlmComponent* footer = Bands(page, "TvlmPageFooter").at(0);
        EXPECT_DOUBLE_EQ(footer->Top(), 980);
        EXPECT_EQ(Memo(footer, "SideNote")->Rotation(), i == 3 ? 270 : 90);
        // The "total" anchor lies on the page with index 3, so the footers of the two data pages
        // before it link there and its own footer has no link.
        EXPECT_EQ(Memo(footer, "Total")->URL, i == 3 ? "" : "#total");
        EXPECT_EQ(Text(Memo(footer, "FooterNote")),
                  A("Velmar3 範例報表 sample report|第二行：僅供測試 second line"));
        auto* chart = dynamic_cast<TvlmPictureView*>(footer->FindObject("Chart"));
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->Picture.GraphicClass(), "TBitmap");
        EXPECT_EQ(chart->Picture.Size(), std::make_pair(16, 16));
        EXPECT_FALSE(chart->Picture == sourceChart->Picture);
        charts.push_back(chart->Picture.GraphicData());
    }
    EXPECT_NE(charts[0], charts[1]);
    EXPECT_NE(charts[1], charts[2]);

    // The draft stamp of the first data page has no source object: unnamed, stored whole.
    TvlmReportPage* first = pages.GetPage(1);
    // Only memos lying directly on the page are found, so the many memos inside bands do not
    // disturb the count of one.
    std::vector<TvlmComponent*> stamps = Bands(first, "TvlmMemoView");
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0]->Name(), "");
    EXPECT_EQ(Text(stamps[0]), A("草稿 DRAFT"));
    EXPECT_EQ(static_cast<TvlmCustomMemoView*>(stamps[0])->Rotation(), 30);
    EXPECT_EQ(stamps[0]->Font().Name(), A("標楷體"));
    EXPECT_TRUE(Bands(pages.GetPage(2), "TvlmMemoView").empty());
}

TEST_F(SampleReportTest, CoverAndDotMatrixPage) {
    LoadPacked();
    TvlmPreviewPages& pages = report_.PreviewPages();
    TvlmReportPage* cover = pages.GetPage(0);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->Orientation(), poLandscape);
    TvlmComponent* title = Bands(cover, "TvlmReportTitle").at(0);
    // The memo lines hold the markup as written; the tags are not stripped on loading.
    EXPECT_EQ(Text(Memo(title, "CoverTitle")), A("<b>中文報表</b> Velmar3 (5 頁)"));
    EXPECT_EQ(Text(Memo(title, "Subtitle")), A("範例資料 Sample data|第二行 Line two|第三行 Line three"));
    auto* photo = dynamic_cast<TvlmPictureView*>(title->FindObject("Photo"));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Picture.GraphicClass(), "TJPEGImage");
    EXPECT_EQ(photo->Picture.Size(), std::make_pair(64, 48));
    std::vector<TvlmComponent*> toc = Bands(cover, "TvlmMasterData");
    ASSERT_EQ(toc.size(), 2u);
    EXPECT_EQ(Memo(toc[0], "TocEntry")->URL, "#section1");
    // The number after "@" counts pages from 1 and agrees with the anchors: section1 is on page 2
    // and total on page 4.
    EXPECT_EQ(Memo(toc[0], "TocPage")->URL, "@2");
    EXPECT_EQ(Text(Memo(toc[1], "TocEntry")), A("合計 Total"));
    EXPECT_EQ(Memo(toc[1], "TocEntry")->URL, "#total");
    EXPECT_EQ(Memo(toc[1], "TocPage")->URL, "@4");
    EXPECT_DOUBLE_EQ(toc[1]->Top(), 344);

    TvlmReportPage* dmp = pages.GetPage(4);
    ASSERT_NE(dynamic_cast<TvlmDMPPage*>(dmp), nullptr);
    std::vector<TvlmComponent*> rows = Bands(dmp, "TvlmMasterData");
    ASSERT_EQ(rows.size(), 1u);
    auto* section = dynamic_cast<TvlmDMPMemoView*>(rows[0]->FindObject("DMPSection"));
    auto* amount = dynamic_cast<TvlmDMPMemoView*>(rows[0]->FindObject("DMPAmount"));
    ASSERT_TRUE(section && amount);
    EXPECT_EQ(Text(section), A("第 1 節 Section 1"));
    // Pages counted from 1: the data pages with indexes 1 to 3.
    EXPECT_EQ(Text(Memo(rows[0], "DMPPages")), "2-4");
    EXPECT_EQ(amount->FontStyle(), Bit(fsxCondensed));
    auto* title2 = dynamic_cast<TvlmDMPMemoView*>(dmp->FindObject("DMPTitle"));
    ASSERT_NE(title2, nullptr);
    EXPECT_EQ(title2->FontStyle(), Bit(fsxBold) | Bit(fsxWide));
}

TEST_F(SampleReportTest, OutlineAndAnchors) {
    LoadPacked();
    TvlmPreviewPages& pages = report_.PreviewPages();
    // OutlineText starts from whatever level is current, so the outline is first put back to its
    // root.
    pages.Outline().LevelRoot();
    // Outline pages count from 0, unlike anchor pages: the total is at 3:980 here, while
    // GetAnchorPage gives 4 for the same place.
    EXPECT_EQ(OutlineText(pages.Outline()),
              A("中文報表 封面 0:0, 第 1 節 Section 1 1:100 [頁 2 1:100 [小計 Subtotal 1:636], 頁 3 2:100, "
                "頁 4 3:100], 合計 Total 3:980, 點陣清單 DMP listing 4:0"));

    struct Anchor {
        const char* name;  // UTF-8
        int page;          // 1-based
    };
    // "TOTAL" finds the anchor that is looked up as "total" below, so case does not matter. An
    // unknown name gives page 1 and no error.
    for (const Anchor& a : {Anchor{"cover", 1}, Anchor{"section1", 2}, Anchor{"TOTAL", 4}, Anchor{"合計", 4},
                            Anchor{"no such anchor", 1}})
        EXPECT_EQ(pages.GetAnchorPage(A(a.name)), a.page) << a.name;
    TvlmXMLItem* total = pages.FindAnchor("total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->Prop("top"), "980");
}

TEST_F(SampleReportTest, PagesThirdOnCarryUnloadMarkersUntilSavedAgain) {
    std::string original = plat::ReadWholeFile(plain_);
    ASSERT_EQ(original.rfind("<?xml", 0), 0u);
    // The regex iterator below keeps pointing into this string, so it has to be a named variable
    // that outlives the loop.
    std::string pagesSection = Section(original, "previewpages");
    std::vector<std::string> pageTags;
    static const std::regex pageTag("<page[0-9]+( ld=\"0\")?>");
    for (std::sregex_iterator it(pagesSection.begin(), pagesSection.end(), pageTag), end; it != end; ++it)
        pageTags.push_back(it->str());
    // The number in the tag is not the page's position: the three data pages all have 0. The
    // marker begins with the third page, and the first two never have it.
    EXPECT_EQ(pageTags, (std::vector<std::string>{"<page1>", "<page0>", "<page0 ld=\"0\">",
                                                  "<page0 ld=\"0\">", "<page2 ld=\"0\">"}));

    TvlmReport report;
    ASSERT_TRUE(report.PreviewPages().LoadFromFile(plain_, true));
    ASSERT_EQ(report.PreviewPages().Count(), 5);
    plat::MemoryStream saved;
    report.PreviewPages().SaveToStream(saved);

    // Saving drops the markers, so they are also taken out of the original before the two are
    // compared.
    std::string expected = WithoutUnloadMarkers(original);
    std::string back = Xml(saved.Data());
    // The pages are compared first, so a difference in them is reported apart from one elsewhere
    // in the document.
    EXPECT_EQ(Section(back, "previewpages"), Section(expected, "previewpages"));
    EXPECT_EQ(back, expected);
}

TEST_F(SampleReportTest, CompressedFileHoldsTheSameDocument) {
    std::string expected = WithoutUnloadMarkers(plat::ReadWholeFile(plain_));
    // This compressor stays alive through both the load and the save; the saved bytes are then
    // expected to start with the gzip signature.
    TvlmGZipCompressor gzip;
    TvlmReport report;
    report.EngineOptions.SilentMode = true;
    ASSERT_TRUE(report.PreviewPages().LoadFromFile(packed_, true));
    ASSERT_EQ(report.PreviewPages().Count(), 5);
    plat::MemoryStream saved;
    report.PreviewPages().SaveToStream(saved);
    ASSERT_GE(saved.Data().size(), 2u);
    EXPECT_EQ(saved.Data().substr(0, 2), "\x1F\x8B");

    // The inflated text is compared, not the compressed bytes. The packed file, loaded and saved
    // again, must equal the plain file made with the same page count.
    EXPECT_EQ(Xml(saved.Data()), expected);
}

}  // namespace
