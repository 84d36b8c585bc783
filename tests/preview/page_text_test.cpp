// Selecting and copying page text: characters across objects in reading order, words and
// objects, turned text, the fixed-column layout, and a rectangle copied as typed cells.
#include "preview/page_text.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/stream.h"
#include "preview/table_selection.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// The text goes into the attribute unescaped, so it must not hold quotes, ampersands or angle
// brackets. The name is built from left and top, so memos at different places on a page get
// different names.
std::string Memo(int left, int top, int width, const std::string& utf8, const std::string& extra = "") {
    return "<TvlmMemoView Name=\"M" + std::to_string(left) + "_" + std::to_string(top) + "\" Left=\"" +
           std::to_string(left) + "\" Top=\"" + std::to_string(top) + "\" Width=\"" + std::to_string(width) +
           "\" Height=\"20\" " + extra + " Memo.Text=\"" + plat::Utf8ToAnsi(utf8) + "\"/>";
}

class PageText : public ::testing::Test {
  protected:
    // Each string holds the objects of one page, and an empty string still gives a page. The pages
    // go into report_, so a test calls this before it asks for Text.
    void Load(const std::vector<std::string>& pages) {
        plat::SetCodePage(950);
        std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
        for (const std::string& p : pages)
            xml += "<TvlmReportPage Name=\"P\" LeftMargin=\"10\" TopMargin=\"10\">" + p + "</TvlmReportPage>";
        xml += "</previewpages></preparedreport>";
        plat::MemoryStream s(xml);
        report_.PreviewPages().LoadFromStream(s, false);
    }
    TvlmPageText Text(int page = 0) { return TvlmPageText::OfPage(report_.PreviewPages(), page); }
    // The middle of a character's box stands in for the mouse position, well away from the edges
    // shared with its neighbours.
    static plat::Point Centre(const TvlmPageChar& c) {
        return {(c.Box.left + c.Box.right) / 2, (c.Box.top + c.Box.bottom) / 2};
    }
    TvlmReport report_;
};

}  // namespace

TEST_F(PageText, ReadingOrderAcrossObjectsNotDrawingOrder) {
    // Drawn bottom first and right before left; read top to bottom, left to right.
    Load({Memo(0, 60, 300, "第二行 below") + Memo(200, 0, 100, "123") + Memo(0, 0, 100, "數量")});
    const TvlmPageText t = Text();
    EXPECT_EQ(t.Text(), "數量 123\n第二行 below");
    EXPECT_EQ(t.LineCount(), 2);

    // A drag from inside the first object to inside the last selects across all three.
    const auto& chars = t.Chars();
    // -1 marks a character that was not met; the assertions below stop the test before it could be
    // used as an index.
    int32_t from = -1, to = -1;
    for (int32_t i = 0; i < t.Count(); ++i) {
        if (chars[static_cast<size_t>(i)].Char == U'量') from = i;
        if (chars[static_cast<size_t>(i)].Char == U'行') to = i;
    }
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    // The points are given backwards, the later character first, and the range must still run in
    // reading order with both end characters in it.
    const TvlmTextRange r =
        t.RangeBetween(Centre(chars[static_cast<size_t>(to)]), Centre(chars[static_cast<size_t>(from)]));
    EXPECT_EQ(t.Text(r), "量 123\n第二行");
    // The pieces are 量, 123 and 第二行: the first line gives two boxes because its text comes from
    // two objects.
    EXPECT_EQ(t.Boxes(r).size(), 3u);  // one box per piece of a line
    EXPECT_TRUE(t.Text(TvlmTextRange{}).empty());
}

TEST_F(PageText, WordIsANumberWithItsSeparatorsAndObjectIsAllItsLines) {
    Load({Memo(0, 0, 300, "合計 1,234.50 元") + Memo(0, 40, 300, "甲\r\n乙", "Height=\"40\"")});
    const TvlmPageText t = Text();
    int32_t two = -1, jia = -1;
    for (int32_t i = 0; i < t.Count(); ++i) {
        if (t.Chars()[static_cast<size_t>(i)].Char == U'2') two = i;
        if (t.Chars()[static_cast<size_t>(i)].Char == U'甲') jia = i;
    }
    ASSERT_GE(two, 0);
    // The comma and the point stay inside the word, while the blanks on either side end it.
    EXPECT_EQ(t.Text(t.WordAt(two)), "1,234.50");
    EXPECT_EQ(t.Text(t.ObjectAt(two)), "合計 1,234.50 元");
    // The stored CR LF comes back as a single newline, and the object's range runs across it.
    EXPECT_EQ(t.Text(t.ObjectAt(jia)), "甲\n乙");
    EXPECT_EQ(t.Text(t.All()), "合計 1,234.50 元\n甲\n乙");
}

TEST_F(PageText, TurnedTextKeepsItsCharacterOrderAndBoxes) {
    Load({Memo(0, 0, 30, "ABC", "Height=\"200\" Rotation=\"90\"")});
    const TvlmPageText t = Text();
    ASSERT_EQ(t.Text(), "ABC");
    const auto& c = t.Chars();
    // Turned a quarter to the left, the text runs upwards: each character above the one before.
    EXPECT_GT(c[0].Box.top, c[1].Box.top);
    EXPECT_GT(c[1].Box.top, c[2].Box.top);
    EXPECT_GT(c[1].Box.Height(), 0);
    // Hit testing must lead from each turned box back to the index it came from.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(t.CharAt(Centre(c[static_cast<size_t>(i)])), i);
}

TEST_F(PageText, LayoutKeepsColumnsWithBlanks) {
    Load({Memo(0, 0, 100, "Item") + Memo(300, 0, 100, "12") + Memo(0, 30, 100, "Longer") +
          Memo(300, 30, 100, "345")});
    const std::string layout = Text().LayoutText();
    const size_t nl = layout.find('\n');
    ASSERT_NE(nl, std::string::npos);
    const std::string first = layout.substr(0, nl), second = layout.substr(nl + 1);
    // Both numbers start at left 300, so they must share a column although "Item" and "Longer"
    // differ in length.
    EXPECT_EQ(first.find("12"), second.find("345"));
    EXPECT_GT(first.find("12"), 10u);
    EXPECT_EQ(first.back(), '2');
}

TEST_F(PageText, EmptyPageHasNoText) {
    Load({""});
    const TvlmPageText t = Text();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.CharAt({10, 10}), -1);
    EXPECT_TRUE(t.RangeBetween({0, 0}, {5, 5}).Empty());
    // Index 0 is already past the end here, and gives an empty range.
    EXPECT_TRUE(t.WordAt(0).Empty());
    EXPECT_EQ(t.LayoutText(), "");
}

TEST_F(PageText, RectangleOfThreeByThreeGivesTypedCells) {
    std::string page;
    const char* texts[3][3] = {
        {"品名", "數量", "金額"}, {"螺絲", "1,200", "NT$3,456.50"}, {"螺帽", "(15)", "12%"}};
    // Cells touch without gaps: column c starts at 80 * c and row r at 100 + 20 * r, so the grid
    // covers 240 by 60.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) page += Memo(c * 80, 100 + r * 20, 80, texts[r][c]);
    page += Memo(0, 400, 80, "頁尾");  // outside the rectangle
    Load({page});
    // Margins put the objects 10 mm in from the paper's corner.
    const int m = 38;
    // Five units wider than the grid on every side: it ends at m + 165, far above the footer at m
    // + 400.
    const plat::Rect area{m - 5, m + 95, m + 245, m + 165};
    const TvlmTableSelection t = TvlmTableSelection::OfPages(report_.PreviewPages(), {0}, &area);
    ASSERT_EQ(t.RowCount(), 3);
    ASSERT_EQ(t.ColumnCount(), 3);
    EXPECT_EQ(t.Rows()[0][1].Text, "數量");
    EXPECT_FALSE(t.Rows()[0][1].Value.IsNumber);
    EXPECT_TRUE(t.Rows()[1][1].Value.IsNumber);
    EXPECT_DOUBLE_EQ(t.Rows()[1][1].Value.Number, 1200);
    EXPECT_DOUBLE_EQ(t.Rows()[1][2].Value.Number, 3456.5);
    // Brackets around a number make it negative, and 12% is read as the fraction 0.12.
    EXPECT_DOUBLE_EQ(t.Rows()[2][1].Value.Number, -15);
    EXPECT_DOUBLE_EQ(t.Rows()[2][2].Value.Number, 0.12);
    // Numbers are written as plain values, without currency sign or thousands separators, and the
    // last row ends with a newline too.
    EXPECT_EQ(t.Tsv(), "品名\t數量\t金額\n螺絲\t1200\t3456.5\n螺帽\t-15\t0.12\n");
    const std::string html = t.Html();
    // The HTML carries both forms: the plain value in an attribute and the text as printed in the
    // cell.
    EXPECT_NE(html.find("sdval=\"3456.5\""), std::string::npos);
    EXPECT_NE(html.find(">NT$3,456.50</td>"), std::string::npos);
    EXPECT_EQ(html.find("頁尾"), std::string::npos);

    // Without a rectangle the whole page, footer included; the empty band between is left out.
    const TvlmTableSelection all = TvlmTableSelection::OfPages(report_.PreviewPages(), {0}, nullptr);
    EXPECT_EQ(all.RowCount(), 4);
}
