// The export matrix: grid lines, placements, fragments, styles and the options every
// table export sets.
#include "export/export_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "platform/errors.h"

namespace {

// Puts memos, shapes and lines into an export matrix and checks the grid that comes out. AddObject
// records a placement, a shared style and the grid lines at the object's edges; AddPage, called
// after a page's objects, moves the offset for the next page. Prepare then merges the lines, fills
// the cells and cuts overlapped objects into fragments, so X, Y, CellAt and ObjectAt are read
// after it. Placements and styles can be read before it through ObjectByIndex and StyleCount.
std::unique_ptr<TvlmMemoView> MemoAt(double l, double t, double w, double h, const std::string& text = "x") {
    auto m = std::make_unique<TvlmMemoView>();
    m->SetBounds(l, t, w, h);
    m->Memo.SetText(text);
    return m;
}

struct Matrix : TvlmIEMatrix {
    Matrix() { ShowProgress = false; }
    // The memo is destroyed when Add returns, so whatever the tests read later must be held by the
    // matrix itself.
    void Add(std::unique_ptr<TvlmMemoView> m) { AddObject(*m); }
};

TEST(ExportMatrix, SideBySideMemosShareTheirEdge) {
    Matrix m;
    m.Add(MemoAt(10, 10, 50, 20));
    m.Add(MemoAt(60, 10, 40, 20));
    m.Prepare();
    // The counts are of grid lines, not of the cells between them: lines at 10, 60 and 100 bound
    // two columns. Hence column 2 has no cell, and CellAt gives -1 there just as it does outside
    // the grid.
    ASSERT_EQ(m.ColCount(), 3);
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.X(0), 10);
    EXPECT_EQ(m.X(1), 60);
    EXPECT_EQ(m.X(2), 100);
    EXPECT_EQ(m.CellAt(0, 0), 0);
    EXPECT_EQ(m.CellAt(1, 0), 1);
    EXPECT_EQ(m.CellAt(2, 0), -1);
    EXPECT_EQ(m.CellAt(5, 5), -1);
    EXPECT_EQ(m.ObjectAt(1, 0)->Text(), "x");
}

TEST(ExportMatrix, CloseLinesMergeOntoTheLargerOne) {
    // (tolerance, expected X lines)
    struct Case {
        double tolerance;
        std::vector<double> lines;
    } cases[] = {{0.5, {10, 50.3}}, {0, {10, 50, 50.3}}, {0.2, {10, 50, 50.3}}};
    for (const Case& c : cases) {
        Matrix m;
        m.Tolerance = c.tolerance;
        // The right edges lie at 50 and 50.3, 0.3 apart. A tolerance of 0.5 joins them at 50.3;
        // 0.2 and 0 keep both.
        m.Add(MemoAt(10, 0, 40, 10));
        m.Add(MemoAt(10, 20, 40.3, 10));
        m.Prepare();
        std::vector<double> got;
        for (int i = 0; i < m.ColCount(); ++i) got.push_back(m.X(i));
        EXPECT_EQ(got, c.lines) << "tolerance " << c.tolerance;
    }
}

TEST(ExportMatrix, DuplicateLinesAreCheckedAgainstTheLastHundredOnly) {
    Matrix m;
    m.Add(MemoAt(0, 0, 5, 5));  // X 0 and 5
    // Sixty lefts from 100 and sixty rights from 1100 are 120 different lines, enough to push 0
    // and 5 out of the last hundred that are searched for duplicates.
    for (int i = 0; i < 60; ++i) m.Add(MemoAt(100 + i, 0, 1000, 5));
    const size_t before = m.XLines().size();
    m.Add(MemoAt(5, 0, 1154, 5));  // 5 again, far back; the right edge 1159 is recent
    EXPECT_EQ(m.XLines().size(), before + 1);
    EXPECT_EQ(m.XLines().back(), 5);
    // Equal coordinates survive the merge only when the tolerance is 0.
    m.Tolerance = 0.5;
    m.Prepare();
    for (int i = 0; i + 1 < m.ColCount(); ++i) EXPECT_LT(m.X(i), m.X(i + 1));
}

TEST(ExportMatrix, CoveringMemoCutsTheLargerOneIntoFragments) {
    Matrix m;
    auto big = MemoAt(0, 0, 100, 100, "big text");
    big->Frame.Typ = 15;
    m.Add(std::move(big));
    m.Add(MemoAt(50, 50, 50, 50, "small"));
    m.Prepare();
    // Lines at 0, 50 and 100 each way make four cells; the small memo takes the lower right one.
    ASSERT_EQ(m.ColCount(), 3);
    ASSERT_EQ(m.RowCount(), 3);
    // Top row: one fragment over both columns with the text; bottom-left: an empty one.
    TvlmIEMObject* top = m.ObjectAt(0, 0);
    TvlmIEMObject* bottomLeft = m.ObjectAt(0, 1);
    ASSERT_TRUE(top && bottomLeft);
    EXPECT_EQ(m.ObjectAt(1, 0), top);
    EXPECT_EQ(top->Text(), "big text");
    EXPECT_EQ(bottomLeft->Text(), "");
    EXPECT_TRUE(bottomLeft->HasText);
    EXPECT_EQ(m.ObjectAt(1, 1)->Text(), "small");
    // Only sides on the parent's outline keep their frame lines.
    EXPECT_EQ(top->Style->FrameTyp, 1 | 2 | 4);
    EXPECT_EQ(bottomLeft->Style->FrameTyp, 1 | 8);
    EXPECT_EQ(top->Origin, bottomLeft->Origin);
    EXPECT_NE(top->Origin, nullptr);
    // The text has moved to the first fragment, so it is written once; the shared origin is left
    // without any.
    EXPECT_EQ(top->Origin->Text(), "");
    const TvlmIEMObjectList& p = m.PlacementOf(m.CellAt(0, 0));
    EXPECT_EQ(p.ColSpan, 2);
    EXPECT_EQ(p.RowSpan, 1);
}

TEST(ExportMatrix, TransparentMemoTakesTheColourBelow) {
    struct Case {
        int32_t fontColor;
        int32_t expected;
    } cases[] = {{clBlack, 0x00FF00}, {0x00FF00, clNone}};
    // The upper memo has no colour of its own and takes the green below it. With a green font the
    // text would vanish on that, so the colour stays clNone.
    for (const Case& c : cases) {
        Matrix m;
        auto under = MemoAt(0, 0, 100, 100);
        under->Color = 0x00FF00;
        auto over = MemoAt(0, 0, 50, 50);
        TFont f = over->Font();
        f.SetColor(c.fontColor);
        over->SetParentFont(false);
        over->SetFont(f);
        m.Add(std::move(under));
        m.Add(std::move(over));
        m.Prepare();
        EXPECT_EQ(m.ObjectAt(0, 0)->Style->Color, c.expected) << "font colour " << c.fontColor;
    }
}

TEST(ExportMatrix, RectanglesAndLinesBecomeFramedCells) {
    Matrix m;
    m.Tolerance = 0.5;
    TvlmShapeView outline;
    outline.SetBounds(0, 0, 100, 50);
    outline.Frame.Width = 2;
    m.AddObject(outline);
    m.Prepare();
    // Four one-sided line cells, each one pixel thin (the corners where they overlap are
    // fragments after them).
    ASSERT_GE(m.PlacementCount(), 4);
    std::vector<int> sides;
    for (int i = 0; i < 4; ++i) {
        const TvlmIEMObject* o = m.ObjectByIndex(i);
        sides.push_back(o->Style->FrameTyp);
        EXPECT_TRUE(o->HasText);
        EXPECT_EQ(o->Style->FrameWidth, 2.0f);
    }
    // Horizontal edges are thin cells that draw only their top side (4), vertical ones only their
    // left side (1), so each edge is drawn by one side of one cell.
    EXPECT_EQ(sides, (std::vector<int>{4, 1, 4, 1}));
    EXPECT_EQ(m.ObjectByIndex(0)->Height, 1);
    EXPECT_EQ(m.ObjectByIndex(1)->Width, 1);

    Matrix filled;
    TvlmShapeView box;
    box.SetBounds(10, 10, 100, 50);
    box.Color = 0x0000FF;
    filled.AddObject(box);
    filled.Prepare();
    // With a fill colour the rectangle stays one cell, and its outline becomes that cell's full
    // frame, 15 = 1 + 2 + 4 + 8.
    ASSERT_EQ(filled.PlacementCount(), 1);
    const TvlmIEMObject* cell = filled.ObjectByIndex(0);
    EXPECT_EQ(cell->Style->FrameTyp, 15);
    EXPECT_EQ(cell->Style->Color, 0x0000FF);
    EXPECT_EQ(cell->Text(), "");

    // A horizontal line is as thick as the tolerance when that is 1 or more.
    for (double tolerance : {0.5, 10.0}) {
        Matrix lines;
        lines.Tolerance = tolerance;
        TvlmLineView line;
        line.SetBounds(0, 20, 80, 0);
        lines.AddObject(line);
        EXPECT_EQ(lines.ObjectByIndex(0)->Height, tolerance >= 1 ? tolerance : 1);
        EXPECT_EQ(lines.ObjectByIndex(0)->Style->FrameTyp, 4);
    }
}

TEST(ExportMatrix, PagesStackAndTheBackgroundSpansTheGrid) {
    Matrix m;
    m.FillBackground = true;
    m.Add(MemoAt(20, 30, 100, 20, "page one"));
    m.AddPage(0, 794, 1123, 10, 10, 10, 10);
    m.Add(MemoAt(20, 30, 100, 20, "page two"));
    m.AddPage(1, 1123, 794, 5, 6, 7, 8);
    // Pages stack by their content, not by paper height. The first ends at 30 + 20 = 50, so the
    // second memo lands at 50 + 30 = 80 and ends at 100.
    EXPECT_EQ(m.PageOffset, 100);
    m.Prepare();
    ASSERT_EQ(m.PageCount(), 2);
    EXPECT_EQ(m.PageAt(0).Offset, 50);
    EXPECT_EQ(m.PageAt(1).Offset, 100);
    EXPECT_EQ(m.PageAt(1).Orientation, 1);
    EXPECT_EQ(m.PageAt(1).BottomMargin, 8);
    // An index beyond the last page gives an empty page record instead of failing.
    EXPECT_EQ(m.PageAt(5).PageWidth, 0);
    // The second page's memo lies below the first page's bottom.
    const TvlmIEMObject* second = m.ObjectByIndex(2);
    EXPECT_EQ(second->Top, 80);
    // The white background is placement 0 and covers what no object does.
    const TvlmIEMObject* bg = m.ObjectByIndex(0);
    EXPECT_EQ(bg->Style->Color, clWhite);
    EXPECT_EQ(m.X(0), 0);
    EXPECT_EQ(m.Y(0), 0);
    // The memos cut the background into fragments, which point back to it through Origin; an uncut
    // object has no origin and is compared itself.
    EXPECT_EQ(m.ObjectAt(0, 0)->Origin ? m.ObjectAt(0, 0)->Origin : m.ObjectAt(0, 0), bg);
    // RowCount counts lines, so the last row of cells is RowCount - 2. Its first column lies left
    // of the memo, where only the background reaches.
    EXPECT_EQ(m.ObjectAt(0, m.RowCount() - 2)->Origin, bg);
}

TEST(ExportMatrix, TallGapsAreSubdivided) {
    Matrix m;
    // The gap of 350 gets lines at every 100, and the last row keeps the remaining 50. The memo is
    // not cut by them: it stays one placement over four rows.
    m.MaxRowHeight = 100;
    m.Add(MemoAt(0, 0, 10, 350));
    m.Prepare();
    std::vector<double> rows;
    for (int i = 0; i < m.RowCount(); ++i) rows.push_back(m.Y(i));
    EXPECT_EQ(rows, (std::vector<double>{0, 100, 200, 300, 350}));
    EXPECT_EQ(m.PlacementOf(0).RowSpan, 4);
}

TEST(ExportMatrix, MergeFramesDropsSidesTheNeighbourDraws) {
    Matrix m;
    m.MergeFrames = true;
    auto upper = MemoAt(0, 0, 50, 20);
    upper->Frame.Typ = 15;
    auto lower = MemoAt(0, 20, 50, 20);
    lower->Frame.Typ = 15;
    auto right = MemoAt(50, 0, 50, 20);
    right->Frame.Typ = 15;
    right->Frame.Color = 0x0000FF;  // a different colour keeps its own side
    m.Add(std::move(upper));
    m.Add(std::move(lower));
    m.Add(std::move(right));
    m.Prepare();
    EXPECT_EQ(m.ObjectByIndex(0)->Style->FrameTyp, 15);
    // The upper memo already draws the line at 20 as its bottom, so the lower one gives up its top
    // (4). At 50 the frame colours differ, and both memos keep their side.
    EXPECT_EQ(m.ObjectByIndex(1)->Style->FrameTyp, 1 | 2 | 8);
    EXPECT_EQ(m.ObjectByIndex(2)->Style->FrameTyp, 15);
}

TEST(ExportMatrix, EqualFormattingSharesOneStyle) {
    Matrix m;
    auto a = MemoAt(0, 0, 10, 10);
    auto b = MemoAt(20, 0, 10, 10);
    TFont f = b->Font();
    f.SetCharset(136);  // the character set is not compared
    b->SetParentFont(false);
    b->SetFont(f);
    auto c = MemoAt(40, 0, 10, 10);
    c->HAlign = haRight;
    m.Add(std::move(a));
    m.Add(std::move(b));
    m.Add(std::move(c));
    // Styles are matched while objects are added, before any Prepare. The memos differing only in
    // character set share style 0; the right-aligned one needs style 1.
    EXPECT_EQ(m.StyleCount(), 2);
    EXPECT_EQ(m.ObjectByIndex(0)->StyleIndex, m.ObjectByIndex(1)->StyleIndex);
    EXPECT_EQ(m.ObjectByIndex(2)->StyleIndex, 1);
}

TEST(ExportMatrix, StyleTagsAreStrippedOnRequest) {
    for (bool strip : {false, true}) {
        Matrix m;
        // StripTags has to be set before the memo is added, because AddObject already settles the
        // text. StyleTags then tells whether tags are still in it.
        m.StripTags = strip;
        auto memo = MemoAt(0, 0, 100, 20, "<b>bold</b> and <i>it</i>");
        memo->AllowHTMLTags = true;
        m.Add(std::move(memo));
        EXPECT_EQ(m.ObjectByIndex(0)->Text(), strip ? "bold and it" : "<b>bold</b> and <i>it</i>");
        EXPECT_EQ(m.ObjectByIndex(0)->StyleTags, !strip);
    }
}

TEST(ExportMatrix, PicturesAreRenderedWithTheirTopLeftAtOneOne) {
    Matrix m;
    TvlmShapeView ellipse;
    ellipse.Shape = skEllipse;
    ellipse.Color = 0x0000FF;
    ellipse.SetBounds(30, 40, 20, 10);
    m.AddObject(ellipse);
    auto rotated = MemoAt(0, 0, 30, 30);
    rotated->SetRotation(90);
    m.RotatedAsPicture = true;
    m.Add(std::move(rotated));
    const TvlmIEMObject* pic = m.ObjectByIndex(0);
    EXPECT_FALSE(pic->HasText);
    EXPECT_EQ(pic->Width, 21);
    EXPECT_EQ(pic->Height, 11);
    ASSERT_TRUE(pic->Picture);
    const plat::Bitmap bitmap = pic->Picture->Bitmap();
    EXPECT_EQ(bitmap.Width(), 22);
    EXPECT_EQ(bitmap.Height(), 12);
    EXPECT_EQ(bitmap.Pixel(11, 6) & 0xFFFFFF, 0xFF0000u);  // red in the middle
    EXPECT_EQ(bitmap.Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);   // the fresh bitmap is white
    EXPECT_FALSE(m.ObjectByIndex(1)->HasText);

    // Pictures a writer never shows are not drawn at all.
    Matrix bare;
    bare.RenderPictures = false;
    bare.AddObject(ellipse);
    EXPECT_FALSE(bare.ObjectByIndex(0)->Picture);
}

TEST(ExportMatrix, EqualRenderingsShareOnePicture) {
    // The same ellipse on two pages and a red one: the equal renderings are one picture, so
    // a writer encodes it once; a different rendering is its own, and so is a cleared run's.
    Matrix m;
    TvlmShapeView ellipse;
    ellipse.Shape = skEllipse;
    ellipse.Color = 0x00FF00;
    ellipse.SetBounds(30, 40, 20, 10);
    m.AddObject(ellipse);
    m.AddPage(0, 100, 100, 0, 0, 0, 0);
    m.AddObject(ellipse);
    ellipse.Color = 0x0000FF;
    m.AddObject(ellipse);
    const TvlmIEMObject *a = m.ObjectByIndex(0), *b = m.ObjectByIndex(1), *red = m.ObjectByIndex(2);
    ASSERT_TRUE(a->Picture && b->Picture && red->Picture);
    EXPECT_EQ(a->Picture, b->Picture);
    EXPECT_NE(a->Picture, red->Picture);
    EXPECT_EQ(red->Picture->Bitmap().Pixel(11, 6) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(a->Picture->Bitmap().Pixel(11, 6) & 0xFFFFFF, 0x00FF00u);
    const auto kept = a->Picture;
    m.Clear();
    ellipse.Color = 0x00FF00;
    m.AddObject(ellipse);
    EXPECT_NE(m.ObjectByIndex(0)->Picture, kept);
    EXPECT_EQ(m.ObjectByIndex(0)->Picture->Packed(), kept->Packed());
}

TEST(ExportMatrix, TransparentCellsShowTheFrameOfTheBoxUnderThem) {
    // A filled, framed row box under three memos: the transparent ones take the box's sides
    // along their shared edges, so the row's outline runs on; the filled one keeps its own.
    Matrix m;
    TvlmShapeView box;
    box.Color = 0xF0F0F0;
    box.Frame.Color = 0x0000FF;
    box.SetBounds(0, 0, 150, 20);
    m.AddObject(box);
    m.Add(MemoAt(0, 0, 40, 20));
    m.Add(MemoAt(60, 0, 40, 20));
    auto filled = MemoAt(110, 0, 40, 20);
    filled->Color = 0x00FFFF;
    m.Add(std::move(filled));
    m.Prepare();
    ASSERT_EQ(m.ColCount(), 6);  // 0 40 60 100 110 150
    struct Case {
        int col;
        uint8_t sides;
    } cases[] = {{0, 1 | 4 | 8}, {1, 4 | 8}, {2, 4 | 8}, {3, 4 | 8}, {4, 0}};
    for (const Case& c : cases) {
        const TvlmIEMObject* o = m.ObjectAt(c.col, 0);
        ASSERT_TRUE(o && o->Style) << c.col;
        EXPECT_EQ(o->Style->FrameTyp, c.sides) << "column " << c.col;
        if (c.sides) {
            EXPECT_EQ(o->Style->FrameColor, 0x0000FF) << c.col;
        }
    }
}

TEST(ExportMatrix, EachPieceOfAPictureShowsItsOwnSlice) {
    // A 100 x 20 picture, left half red and right half blue, with a memo over its middle
    // third: the visible pieces show their own part, sized to their cells.
    Matrix m;
    m.Tolerance = 0.5;
    TvlmShapeView left, right;
    left.Shape = right.Shape = skEllipse;  // any picture; drawn over below
    left.SetBounds(0, 0, 99, 19);
    m.AddObject(left);
    plat::Bitmap painted(101, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 101; ++x) painted.SetPixel(x, y, x < 50 ? 0xFFFF0000 : 0xFF0000FF);
    m.ObjectByIndex(0)->Picture = std::make_unique<TvlmIEMPicture>(painted);
    m.Add(MemoAt(40, 0, 20, 20));
    m.Prepare();
    ASSERT_EQ(m.ColCount(), 4);  // 0, 40, 60, 100
    const TvlmIEMObject* first = m.ObjectAt(0, 0);
    const TvlmIEMObject* last = m.ObjectAt(2, 0);
    ASSERT_NE(first, last);
    for (const TvlmIEMObject* piece : {first, last}) {
        EXPECT_FALSE(piece->HasText);
        ASSERT_TRUE(piece->Picture);
        EXPECT_EQ(piece->Picture->Width(), std::lround(piece->Width));
        EXPECT_EQ(piece->Picture->Height(), 20);
    }
    EXPECT_EQ(first->Picture->Bitmap().Pixel(39, 5), 0xFFFF0000u);
    EXPECT_EQ(last->Picture->Bitmap().Pixel(0, 5), 0xFF0000FFu);
    EXPECT_EQ(last->Picture->Width(), 40);
    EXPECT_FALSE(m.ObjectByIndex(0)->Picture);  // the whole picture went into its pieces
}

TEST(ExportMatrix, DamagedCoordinatesNeitherCrashNorExplode) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Matrix m;
    // This brings the subdividing of tall gaps into play: cutting 1e300 into rows of 535.79
    // without a bound would never end.
    m.MaxRowHeight = 535.79;
    m.Add(MemoAt(nan, inf, -inf, nan));
    m.Add(MemoAt(1e300, -1e300, 1e300, 1e300));
    m.Add(MemoAt(10, 10, -30, -30));
    EXPECT_NO_THROW(m.Prepare());
    EXPECT_GT(m.RowCount(), 0);

    // A grid that no report needs is refused with a message, not allocated.
    Matrix wide;
    // Along the diagonal no two memos share an edge: 18,000 lines each way before merging, which
    // would make over 300 million cells.
    for (int i = 0; i < 9000; ++i) wide.Add(MemoAt(i * 3, i * 3, 1, 1));
    EXPECT_THROW(wide.Prepare(), plat::Error);
}

TEST(ExportMatrix, ClearKeepsOptionsAndExtremes) {
    Matrix m;
    m.Tolerance = 0.5;
    m.Add(MemoAt(0, 0, 10, 10));
    m.AddPage(0, 1, 1, 0, 0, 0, 0);
    m.Prepare();
    m.Clear();
    EXPECT_EQ(m.PlacementCount(), 0);
    EXPECT_EQ(m.StyleCount(), 0);
    EXPECT_EQ(m.PageCount(), 0);
    EXPECT_EQ(m.PageOffset, 0);
    // The extremes and options outlive Clear, while placements, styles, pages and the page offset
    // start afresh.
    EXPECT_EQ(m.MaxRight, 10);
    EXPECT_EQ(m.Tolerance, 0.5);
    // An index without a placement gives null, so callers can test the result.
    EXPECT_EQ(m.ObjectByIndex(0), nullptr);
}

}  // namespace
