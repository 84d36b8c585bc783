// Find over page recordings: whole runs are found, a search goes on after the last hit,
// and case is ignored unless asked for.
#include "preview/page_finder.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/stream.h"
#include "preview/page_text_filter.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

std::string Memo(int top, const std::string& text) {
    return "<TvlmMemoView Left=\"0\" Top=\"" + std::to_string(top) +
           "\" Width=\"300\" Height=\"20\" GroupIndex=\"0\" Memo.Text=\"" + text + "\"/>";
}

class Finder : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::SetCodePage(950);
        std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
        xml += "<TvlmReportPage Name=\"P1\">" + Memo(0, "nothing here") + Memo(40, "xABCx one") +
               Memo(80, "second abc") + "</TvlmReportPage>";
        xml +=
            "<TvlmReportPage Name=\"P2\">" + Memo(0, plat::Utf8ToAnsi("中文報表 ABC")) + "</TvlmReportPage>";
        xml += "</previewpages></preparedreport>";
        plat::MemoryStream s(xml);
        report_.PreviewPages().LoadFromStream(s, false);
    }
    TvlmReport report_;
};

}  // namespace

TEST_F(Finder, FindsEachRunInTurnAcrossPages) {
    TvlmPageFinder f(report_.PreviewPages());
    f.FindText = U"abc";
    std::vector<std::pair<int, int>> hits;  // page, top of the run
    while (f.FindNext()) hits.emplace_back(f.FindPage, f.FoundBounds.top);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].first, 0);
    EXPECT_EQ(hits[1].first, 0);
    EXPECT_EQ(hits[2].first, 1);
    EXPECT_LT(hits[0].second, hits[1].second);
    EXPECT_FALSE(f.Found);
    EXPECT_EQ(f.FindPage, 2);  // past the last page until the next find
}

TEST_F(Finder, WholeRunIsTheFoundBoundsAndCaseCanMatter) {
    TvlmPageFinder f(report_.PreviewPages());
    f.FindText = U"ABC";
    f.CaseSensitive = true;
    ASSERT_TRUE(f.FindNext());
    EXPECT_EQ(f.FindPage, 0);
    // "xABCx one" is drawn from the left gap: the whole run, not just the match.
    EXPECT_EQ(f.FoundBounds.left, 2);
    EXPECT_GT(f.FoundBounds.right - f.FoundBounds.left, 40);
    ASSERT_TRUE(f.FindNext());
    EXPECT_EQ(f.FindPage, 1);  // "second abc" does not match with case
    EXPECT_FALSE(f.FindNext());

    TvlmPageFinder chinese(report_.PreviewPages());
    chinese.FindText = U"報表";
    ASSERT_TRUE(chinese.FindNext());
    EXPECT_EQ(chinese.FindPage, 1);
}

namespace {

// Every text run each page draws into a recording, searched the slow way: the results
// find must give whatever pages it skips without drawing them.
std::vector<std::pair<int, plat::Rect>> FoundByDrawing(TvlmPreviewPages& pages, const std::u32string& text,
                                                       bool caseSensitive) {
    const std::u32string needle = caseSensitive ? text : plat::UnicodeUpperCase(text);
    std::vector<std::pair<int, plat::Rect>> hits;
    for (int i = 0; i < pages.Count(); ++i) {
        plat::RecordingCanvas c;
        pages.DrawPage(i, c, 1, 1, 0, 0);
        for (const plat::DrawingRecord* r : c.TextRuns()) {
            const std::u32string hay = caseSensitive ? r->text : plat::UnicodeUpperCase(r->text);
            if (hay.find(needle) != std::u32string::npos) hits.emplace_back(i, r->bounds);
        }
    }
    return hits;
}

std::vector<std::pair<int, plat::Rect>> FoundByFinder(TvlmPreviewPages& pages, const std::u32string& text,
                                                      bool caseSensitive) {
    TvlmPageFinder f(pages);
    f.FindText = text;
    f.CaseSensitive = caseSensitive;
    std::vector<std::pair<int, plat::Rect>> hits;
    while (f.FindNext()) hits.emplace_back(f.FindPage, f.FoundBounds);
    return hits;
}

}  // namespace

// Pages whose objects' text rules the needle out are not drawn; what the layout adds or
// takes away (tags, the total-pages placeholder, a hyphen of a broken word, the blank of an
// empty line, a subreport's caption) must not lose a hit.
TEST(FinderSkipsPages, SameHitsAsDrawingEveryPage) {
    plat::SetCodePage(1251);  // Cyrillic words hyphenate
    const std::string narrow =
        "<TvlmMemoView Left=\"0\" Top=\"100\" Width=\"40\" Height=\"200\" GroupIndex=\"0\" "
        "WordBreak=\"True\" "
        "Memo.Text=\"" +
        plat::Utf8ToAnsi("представительство") + "\"/>";
    std::string xml = "<TvlmReportPage Name=\"P1\">" + Memo(0, "of [TOTALPAGES#] pages") +
                      Memo(30, "plain words") + "</TvlmReportPage>";
    xml +=
        "<TvlmReportPage Name=\"P2\"><TvlmMemoView Left=\"0\" Top=\"0\" Width=\"300\" Height=\"40\" "
        "GroupIndex=\"0\" AllowHTMLTags=\"True\" Memo.Text=\"&lt;b&gt;bo&lt;/b&gt;ld and "
        "&lt;i&gt;tag&lt;/i&gt;\"/>" +
        narrow + "</TvlmReportPage>";
    xml += "<TvlmReportPage Name=\"P3\">" + Memo(0, "first&#13;&#10;&#13;&#10;third") +
           "<TvlmSubreport Name=\"SubCaption\" Left=\"0\" Top=\"60\" Width=\"100\" Height=\"20\"/>" +
           "</TvlmReportPage>";
    xml += "<TvlmReportPage Name=\"P4\">" + Memo(0, "nothing") + "</TvlmReportPage>";
    auto owner = testsupport::ReportFromXml(testsupport::ReportXml(xml));
    TvlmReport& report = *owner;
    ASSERT_EQ(report.PreviewPages().Count(), 4);

    struct Case {
        std::u32string text;
        bool caseSensitive;
        size_t atLeast;  // hits the drawing itself must give, so that the case tests something
    } cases[] = {
        {U"of 4", false, 1}, {U"[TOTALPAGES#]", false, 0}, {U"BOLD", false, 0},
        {U"bo", false, 1},   {U"<b>", false, 0},           {U"-", false, 1},
        {U" ", false, 1},    {U"subcap", false, 1},        {U"Words", true, 0},
        {U"words", true, 1}, {U"zzz", false, 0},           {U"th", false, 1},
        {U"ПРЕД", false, 1},
    };
    TvlmPreviewPages& pages = report.PreviewPages();
    for (const Case& c : cases) {
        const auto expected = FoundByDrawing(pages, c.text, c.caseSensitive);
        EXPECT_GE(expected.size(), c.atLeast) << plat::UnicodeToUtf8(c.text);
        const auto found = FoundByFinder(pages, c.text, c.caseSensitive);
        ASSERT_EQ(found.size(), expected.size()) << plat::UnicodeToUtf8(c.text);
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].first, expected[i].first) << plat::UnicodeToUtf8(c.text);
            EXPECT_EQ(found[i].second, expected[i].second) << plat::UnicodeToUtf8(c.text);
        }
    }
    plat::SetCodePage(950);
}

// Pages stored as differences from source objects (the file's usual shape): text a page
// inherits is found as well as text it stores, and rules nothing out wrongly.
TEST(FinderSkipsPages, SameHitsOnPagesThatInheritFromSourceObjects) {
    auto report = testsupport::ReportFromXml(
        testsupport::ReadFileBytes(std::string(VL3_TEST_DATA) + "/small_report.xml"));
    TvlmPreviewPages& pages = report->PreviewPages();
    ASSERT_EQ(pages.Count(), 3);
    for (const std::u32string text :
         {U"hello", U"Second", U"line", U"x", U"y", U"landscape", U"loose", U"zzz", U"e"}) {
        for (bool caseSensitive : {false, true}) {
            const auto expected = FoundByDrawing(pages, text, caseSensitive);
            const auto found = FoundByFinder(pages, text, caseSensitive);
            EXPECT_EQ(found, expected) << plat::UnicodeToUtf8(text) << " case " << caseSensitive;
        }
    }
    EXPECT_FALSE(FoundByDrawing(pages, U"hello", false).empty());
    EXPECT_FALSE(FoundByDrawing(pages, U"landscape", false).empty());
}

// Every page of a long listing holds the total-pages placeholder: its stored text, with the
// placeholder read as the page count, still rules the page out. Only memos with expressions
// replace it, and each drawing of a built page replaces one more, so a memo's text counts
// as stored and as replaced, and a memo with two placeholders is never ruled out.
TEST(FinderSkipsPages, PagesWithTheTotalPagesPlaceholderAreRuledOutByTheirStoredText) {
    const std::string page =
        "<page0><b1 t=\"0\"><m1 x=\"of [TOTALPAGES#] pages\"/>"
        "<m2 x=\"raw [totalpages#] here\"/></b1></page0>";
    const std::string twice = "<page0><b1 t=\"0\"><m1 x=\"[TOTALPAGES#] and [TOTALPAGES#]\"/></b1></page0>";
    const std::string sources =
        "<TvlmReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
        "<TvlmMasterData Name=\"MasterData1\" Height=\"60\" Left=\"0\" Top=\"0\" Width=\"718\">"
        "<TvlmMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"19\" Memo.Text=\"\"/>"
        "<TvlmMemoView Name=\"Memo2\" Left=\"0\" Top=\"30\" Width=\"400\" Height=\"19\" "
        "AllowExpressions=\"False\" Memo.Text=\"\"/>"
        "</TvlmMasterData></TvlmReportPage>";
    auto report = testsupport::ReportFromXml(
        "<?xml version=\"1.0\"?><preparedreport><previewpages>" + page + page + page + twice +
        "</previewpages><sourcepages>" + sources +
        "</sourcepages><dictionary><b1 name=\"Page0.MasterData1\"/><m1 name=\"Page0.Memo1\"/>"
        "<m2 name=\"Page0.Memo2\"/></dictionary></preparedreport>");
    TvlmPreviewPages& pages = report->PreviewPages();
    ASSERT_EQ(pages.Count(), 4);
    struct Case {
        std::u32string text;
        bool ruledOut;  // page 2, on its stored text alone
        size_t hits;    // as drawing every page finds them
    } cases[] = {
        {U"zzz", true, 0},
        {U"of 5", true, 0},
        {U"pages-", true, 0},  // no memo breaks words, so none adds a hyphen
        {U"of 4 pages", false, 3},
        {U"raw [TOTALPAGES#]", false, 3},  // no expressions: nothing is replaced
        // Either reading of a memo counts: the test cannot tell which memo has expressions.
        {U"raw 4", false, 0},
        {U"of [TOTALPAGES#]", false, 0},
        {U"4", false, 4},
    };
    for (const Case& c : cases) {
        const std::string what = plat::UnicodeToUtf8(c.text);
        TvlmPageTextFilter filter(plat::UnicodeUpperCase(c.text), false, pages.Count());
        filter.PrepareStoredTextTest(pages);
        EXPECT_EQ(filter.RuledOutByStoredText(pages, 1), c.ruledOut) << what;
        EXPECT_FALSE(filter.RuledOutByStoredText(pages, 3)) << what;
        const auto expected = FoundByDrawing(pages, c.text, false);
        EXPECT_EQ(expected.size(), c.hits) << what;
        EXPECT_EQ(FoundByFinder(pages, c.text, false), expected) << what;
    }
}
