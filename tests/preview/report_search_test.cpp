// A search over a report: the hits of the matcher on every run each page draws (whatever
// pages the cheap tests skip), boxes of the matched characters, number queries and columns.
#include "preview/report_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "platform/codepage.h"
#include "platform/recording_canvas.h"
#include "preview/page_text_filter.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

std::string Memo(int left, int top, int width, const std::string& utf8, const std::string& extra = "") {
    return "<TvlmMemoView Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
           "\" Width=\"" + std::to_string(width) + "\" Height=\"20\" GroupIndex=\"0\" " + extra +
           " Memo.Text=\"" + plat::Utf8ToAnsi(utf8) + "\"/>";
}

std::string Page(const std::string& objects) {
    return "<TvlmReportPage Name=\"P\">" + objects + "</TvlmReportPage>";
}

struct Hit {
    int page, record;
    size_t start, end;
    bool operator==(const Hit&) const = default;
};

std::vector<Hit> ByDrawingEveryPage(TvlmPreviewPages& pages, const TvlmSearchQuery& q) {
    TvlmTextMatcher m(q.Text, q.Options);
    std::vector<Hit> hits;
    for (int i = 0; i < pages.Count(); ++i) {
        plat::RecordingCanvas c;
        pages.DrawPage(i, c, 1, 1, 0, 0);
        const auto& records = c.Records();
        for (size_t n = 0; n < records.size(); ++n) {
            if (records[n].kind != plat::DrawingRecord::Kind::Text) continue;
            for (const TvlmTextMatch& t : m.FindAll(records[n].text))
                hits.push_back({i, static_cast<int>(n), t.start, t.end});
        }
    }
    return hits;
}

std::vector<Hit> BySearch(TvlmPreviewPages& pages, const TvlmSearchQuery& q) {
    TvlmReportSearch search(pages, q);
    std::vector<Hit> hits;
    for (int i = 0; i < pages.Count(); ++i)
        for (const TvlmSearchHit& h : search.SearchPage(i))
            hits.push_back({h.Page, h.Record, h.MatchStart, h.MatchEnd});
    return hits;
}

class ReportSearch : public ::testing::Test {
  protected:
    void SetUp() override { plat::SetCodePage(950); }
};

}  // namespace

// The pages a search rules out from their stored bytes or their objects must be pages the
// drawing finds nothing on, whatever the folding: a wide form, a grouped number, a variant
// or a trail byte that looks like the needle.
TEST_F(ReportSearch, SameHitsAsDrawingEveryPage) {
    auto report = testsupport::ReportFromXml(testsupport::ReportXml(
        Page(Memo(0, 0, 300, "ＡＢＣ 全形")) + Page(Memo(0, 0, 300, "合計 166,604.92")) +
        Page(Memo(0, 0, 300, "一丁 許功")) +  // A4 40 A4 42, B3 5C A5 5C: trail bytes @ B and backslash
        Page(Memo(0, 0, 300, "外接硬碟")) + Page(Memo(0, 0, 300, "abc plain 166604.92")) +
        Page(Memo(0, 0, 300, "小計&#13;&#10;１２３"))));
    TvlmPreviewPages& pages = report->PreviewPages();
    ASSERT_EQ(pages.Count(), 6);
    struct Case {
        std::u32string text;
        TvlmMatchOptions options;
        size_t hits;
    } cases[] = {
        {U"abc", {}, 2},       {U"ABC", {.FoldWidth = false}, 1},
        {U"ＡＢＣ", {}, 2},    {U"abc", {.CaseSensitive = true}, 1},
        {U"166604.92", {}, 2}, {U"604.9", {}, 2},
        {U"@", {}, 0},         {U"B", {.CaseSensitive = true}, 1},
        {U"\\", {}, 0},        {U"硬盘", {.Variants = true}, 1},
        {U"硬盘", {}, 0},      {U"123", {}, 1},
        {U"小計", {}, 1},
    };
    for (const Case& c : cases) {
        TvlmSearchQuery q;
        q.Text = c.text;
        q.Options = c.options;
        const auto expected = ByDrawingEveryPage(pages, q);
        EXPECT_EQ(expected.size(), c.hits) << plat::UnicodeToUtf8(c.text);
        EXPECT_EQ(BySearch(pages, q), expected) << plat::UnicodeToUtf8(c.text);
    }
}

// Stored bytes rule a page out only by whole characters: 一 (A4 40) holds no "@" and 功
// (A5 5C) no backslash, while the full-width and grouped forms of a needle keep a page in.
TEST_F(ReportSearch, StoredBytesAreReadByWholeCharacters) {
    auto report = testsupport::ReportFromXml(testsupport::ReportXml(Page(Memo(0, 0, 300, "一功")) +
                                                                    Page(Memo(0, 0, 300, "ＡＢＣ")) +
                                                                    Page(Memo(0, 0, 300, "1,234,567"))));
    TvlmPreviewPages& pages = report->PreviewPages();
    struct Case {
        std::u32string needle;
        TvlmMatchOptions options;
        bool ruledOut[3];
    } cases[] = {
        {U"@", {}, {true, true, true}},        {U"\\", {}, {true, true, true}},
        {U"abc", {}, {true, false, true}},     {U"abc", {.FoldWidth = false}, {true, true, true}},
        {U"1234567", {}, {true, true, false}}, {U"4,567", {}, {true, true, false}},
    };
    for (const Case& c : cases) {
        TvlmTextMatcher m(c.needle, c.options);
        TvlmPageTextFilter filter(m, pages.Count());
        filter.PrepareStoredTextTest(pages);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(filter.RuledOutByStoredText(pages, i), c.ruledOut[i])
                << plat::UnicodeToUtf8(c.needle) << " " << i;
    }
}

// The box is the matched characters', on justified lines (whose blanks are widened) and on
// text turned by a quarter.
TEST_F(ReportSearch, BoxesAreTheMatchedCharacters) {
    const std::string words = "a b c d e f g h i j k l m n o p q r s t";
    auto report = testsupport::ReportFromXml(testsupport::ReportXml(Page(
        "<TvlmMemoView Left=\"0\" Top=\"0\" Width=\"100\" Height=\"200\" GroupIndex=\"0\" HAlign=\"haBlock\" "
        "Memo.Text=\"" +
        words +
        "\"/><TvlmMemoView Left=\"0\" Top=\"300\" Width=\"100\" Height=\"200\" GroupIndex=\"0\" "
        "Memo.Text=\"" +
        words +
        "\"/><TvlmMemoView Left=\"200\" Top=\"200\" Width=\"30\" Height=\"300\" GroupIndex=\"0\" "
        "Rotation=\"90\" Memo.Text=\"rotated words\"/>")));
    TvlmPreviewPages& pages = report->PreviewPages();
    // Every letter of the first line of each memo, left to right.
    auto firstLine = [&](bool justified) {
        std::vector<TvlmSearchHit> line;
        for (char c = 'a'; c <= 't'; ++c) {
            TvlmSearchQuery q;
            q.Text = std::u32string(1, static_cast<char32_t>(c));
            TvlmReportSearch search(pages, q);
            for (const TvlmSearchHit& h : search.SearchPage(0))
                if ((h.RunBox.top < 250) == justified && h.Line.size() > 1) line.push_back(h);
        }
        int32_t top = INT32_MAX;
        for (const TvlmSearchHit& h : line) top = std::min(top, h.RunBox.top);
        std::erase_if(line, [top](const TvlmSearchHit& h) { return h.RunBox.top != top; });
        std::sort(line.begin(), line.end(),
                  [](const TvlmSearchHit& a, const TvlmSearchHit& b) { return a.Box.left < b.Box.left; });
        return line;
    };
    const auto justified = firstLine(true), plain = firstLine(false);
    ASSERT_GT(justified.size(), 3u);
    ASSERT_EQ(justified.size(), plain.size());
    for (size_t i = 0; i < justified.size(); ++i) {
        EXPECT_GE(justified[i].Box.left, plain[i].Box.left) << i;
        EXPECT_NEAR(justified[i].Box.Width(), plain[i].Box.Width(), 1) << i;  // fitted advances
        if (i > 0) {
            EXPECT_GT(justified[i].Box.left, justified[i - 1].Box.right) << i;
        }
    }
    // The widened blanks bring the line's last letter to the memo's right side.
    EXPECT_GT(justified.back().Box.left, plain.back().Box.left);
    EXPECT_EQ(justified.back().Box.right, justified.back().RunBox.right);

    TvlmSearchQuery q;
    q.Text = U"words";
    TvlmReportSearch turned(pages, q);
    const auto hits = turned.SearchPage(0);
    ASSERT_EQ(hits.size(), 1u);
    const TvlmSearchHit& r = hits[0];
    EXPECT_GT(r.Box.Height(), r.Box.Width());
    EXPECT_LT(r.Box.Height(), r.RunBox.Height());
    EXPECT_EQ(r.Box.top, r.RunBox.top);  // the run reads upwards: its end is on top
    EXPECT_EQ(r.Corners[0].x, r.Corners[1].x);
}

TEST_F(ReportSearch, NumberQueriesFindObjectsInTheirColumn) {
    auto report = testsupport::ReportFromXml(testsupport::ReportXml(
        Page(Memo(0, 0, 100, "金額") + Memo(200, 0, 100, "12,000") + Memo(0, 20, 100, "50000") +
             Memo(200, 20, 100, "9,999.99") + Memo(200, 40, 100, "(20,000)") +
             Memo(200, 60, 100, "共 30000 元")) +
        Page(Memo(200, 0, 100, "１２，５００") +
             Memo(200, 20, 100, "&#60;b&#62;15000&#60;/b&#62;", "AllowHTMLTags=\"True\""))));
    TvlmPreviewPages& pages = report->PreviewPages();
    TvlmSearchQuery q;
    q.Number = TvlmNumberQuery::Parse(">10000");
    TvlmReportSearch all(pages, q);
    EXPECT_EQ(all.SearchPage(0).size(), 2u);  // 12,000 and 50000
    EXPECT_EQ(all.SearchPage(1).size(), 2u);
    // Only objects overlapping the column of the amount (200 .. 300 plus the margin).
    const auto first = all.SearchPage(0);
    q.Column = {{first[0].Box.left, first[0].Box.right}};
    TvlmReportSearch column(pages, q);
    const auto inColumn = column.SearchPage(0);
    ASSERT_EQ(inColumn.size(), 1u);
    EXPECT_EQ(inColumn[0].Line, U"12,000");
    q.Number = TvlmNumberQuery::Parse("<=0");
    EXPECT_EQ(TvlmReportSearch(pages, q).SearchPage(0).size(), 1u);  // (20,000)
}
