// Memo views: text area, metrics, the total-pages placeholder, highlight, underlines and
// the dot-matrix memo's forced font and half-cell frame.
#include <gtest/gtest.h>

#include "objects/dmp_objects.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/recording_canvas.h"

using Kind = plat::DrawingRecord::Kind;

namespace {

// Keeps the recording order, which the tests index into. The result holds pointers, not copies, so
// use it only while the canvas lives.
std::vector<const plat::DrawingRecord*> OfKind(const plat::RecordingCanvas& c, Kind k) {
    std::vector<const plat::DrawingRecord*> out;
    for (const auto& r : c.Records())
        if (r.kind == k) out.push_back(&r);
    return out;
}

// Runs are joined with no separator, so text from separate lines would run together.
std::u32string AllText(const plat::RecordingCanvas& c) {
    std::u32string t;
    for (const auto* r : c.TextRuns()) t += r->text;
    return t;
}

}  // namespace

TEST(MemoView, TextRectInsideFrameAndGaps) {
    TvlmMemoView m;
    m.SetBounds(0, 0, 100, 20);
    m.Frame.Typ = Bit(ftLeft) | Bit(ftTop);
    m.PrepareDraw(nullptr, 1, 1, 0, 0);
    // Only left and top are framed. The unframed sides show the gap alone, 1 at the right and 0 at
    // the bottom; a frame line adds 1, giving 2 and 1.
    EXPECT_EQ(m.TextRect, (plat::Rect{2, 1, 99, 20}));
}

TEST(MemoView, HeightOfWrappedAndEmptyText) {
    TvlmMemoView m;
    m.SetBounds(0, 0, 60, 20);
    EXPECT_DOUBLE_EQ(m.CalcHeight(), 2);  // the vertical allowance alone
    m.Memo.SetText("one\r\ntwo\r\nthree");
    // Three lines of a 10 pt font: Round(45.84 + 2).
    EXPECT_DOUBLE_EQ(m.CalcHeight(), 48);
    EXPECT_GT(m.CalcWidth(), 20);
}

TEST(MemoView, TotalPagesPlaceholderIsReplacedOncePerDrawing) {
    TvlmMemoView m;
    m.SetBounds(0, 0, 300, 20);
    m.Memo.SetText("page x of [totalpages#] and [TotalPages#]");
    m.TotalPages = 12;
    plat::RecordingCanvas c;
    // Draw writes the replaced text back into Memo, one placeholder a call and in any letter case,
    // so the second one waits for the next Draw.
    m.Draw(c, 1, 1, 0, 0);
    EXPECT_EQ(m.Memo.Lines[0], "page x of 12 and [TotalPages#]");
    plat::RecordingCanvas d;
    m.Draw(d, 1, 1, 0, 0);
    EXPECT_EQ(m.Memo.Lines[0], "page x of 12 and 12");

    TvlmMemoView off;
    // With expressions off the placeholder stays, even though TotalPages is set.
    off.AllowExpressions = false;
    off.Memo.SetText("[TOTALPAGES#]");
    off.TotalPages = 3;
    plat::RecordingCanvas e;
    off.Draw(e, 1, 1, 0, 0);
    EXPECT_EQ(off.Memo.Lines[0], "[TOTALPAGES#]");
}

TEST(MemoView, ActiveHighlightWithoutColourDrawsNoFillAndKeepsTheColour) {
    TvlmMemoView m;
    m.SetBounds(0, 0, 100, 20);
    m.Color = 0x00FF00;
    // Only Active is set, so the highlight keeps its default colour. The memo's own green must
    // then not be painted, nor be overwritten by the drawing.
    m.Highlight.Active = true;
    m.Memo.SetText("x");
    plat::RecordingCanvas c;
    m.Draw(c, 1, 1, 0, 0);
    EXPECT_TRUE(OfKind(c, Kind::FillRect).empty());
    EXPECT_EQ(m.Color, 0x00FF00);
    ASSERT_FALSE(c.TextRuns().empty());
    EXPECT_EQ(c.TextRuns()[0]->font.color, clRed);  // the highlight font
}

TEST(MemoView, UnderlinesOnlyWithoutRotation) {
    TvlmMemoView m;
    m.SetBounds(0, 0, 100, 50);
    m.Underlines = true;
    m.Memo.SetText("a");
    plat::RecordingCanvas c;
    m.Draw(c, 1, 1, 0, 0);
    // LineHeight 15.28: lines at 15, 31 (30.56) and 46 (45.84), from the object's top.
    std::vector<int> ys;
    // The memo has no frame set, so each MoveTo starts an underline. A fourth at 61.12 would fall
    // below the height of 50.
    for (const auto* r : OfKind(c, Kind::MoveTo)) ys.push_back(r->points[0].y);
    EXPECT_EQ(ys, (std::vector<int>{15, 31, 46}));

    m.SetRotation(90);
    // A fresh canvas keeps the three earlier underlines out of the check.
    plat::RecordingCanvas d;
    m.Draw(d, 1, 1, 0, 0);
    EXPECT_TRUE(OfKind(d, Kind::MoveTo).empty());
}

TEST(MemoView, AutoWidthKeepsTheRightEdgeWhenRightAligned) {
    TvlmMemoView m;
    m.SetBounds(100, 0, 300, 20);
    m.AutoWidth = true;
    m.HAlign = haRight;
    m.Memo.SetText("abc");
    plat::RecordingCanvas c;
    // Drawing itself resizes the memo: the width shrinks to the text and Left grows to match, so
    // the right edge stays at 100 + 300 = 400.
    m.Draw(c, 1, 1, 0, 0);
    EXPECT_LT(m.Width(), 100);
    EXPECT_NEAR(m.Left() + m.Width(), 400, 1e-9);
}

TEST(MemoView, WrappedTextForExports) {
    TvlmMemoView m;
    // At 40 wide the text can't fit on one line, so asking for wrapping must add CR LF breaks.
    // Tags are dropped either way.
    m.SetBounds(0, 0, 40, 20);
    m.AllowHTMLTags = true;
    m.Memo.SetText("<b>alpha</b> beta gamma");
    EXPECT_EQ(m.WrappedText(false), "alpha beta gamma");
    std::string wrapped = m.WrappedText(true);
    EXPECT_NE(wrapped.find("\r\n"), std::string::npos) << wrapped;
    EXPECT_EQ(wrapped.find('<'), std::string::npos);
}

TEST(DotMatrixMemo, ForcedFontAndHalfCellFrame) {
    TvlmDMPPage page;
    // The page takes ownership, so m is valid only while page exists.
    auto* m = static_cast<TvlmDMPMemoView*>(page.AddChild(std::make_unique<TvlmDMPMemoView>()));
    m->SetBounds(96, 34, 96, 17);
    // 15 sets all four side bits, hence the four MoveTo records below.
    m->Frame.Typ = 15;
    m->SetFontStyle(Bit(fsxBold) | Bit(fsx15cpi));
    m->Memo.SetText("X");
    plat::RecordingCanvas c;
    m->Draw(c, 1, 1, 0, 0);
    auto moves = OfKind(c, Kind::MoveTo);
    ASSERT_EQ(moves.size(), 4u);
    // The frame lies half a cell outside the bounds. Vertically that is 8.5 for a 17 high row: 34
    // - 8.5 = 25.5 gives 26, and 51 + 8.5 = 59.5 gives 60.
    EXPECT_EQ(moves[0]->points[0], (plat::Point{91, 26}));   // left side from the top-left corner
    EXPECT_EQ(moves[1]->points[0], (plat::Point{197, 26}));  // right side
    EXPECT_EQ(moves[3]->points[0], (plat::Point{91, 60}));   // bottom side
    ASSERT_FALSE(c.TextRuns().empty());
    EXPECT_EQ(c.TextRuns()[0]->font.name, "Courier New");
    EXPECT_TRUE(c.TextRuns()[0]->font.bold);
    EXPECT_EQ(AllText(c), U"X");
    // Text and fill keep the unexpanded rectangle.
    EXPECT_EQ(m->DevLeft, 96);
}
