// Find over page recordings: whole runs are found, a search goes on after the last hit,
// and case is ignored unless asked for.
#include "preview/page_finder.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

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
