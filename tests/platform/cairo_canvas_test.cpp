/*
 * Draws lines, shapes, hatches and scaled pictures into a small white bitmap and compares the
 * result with expected pixels, with no tolerance for blended colours. A fixture test sets the
 * canvas's public pen and brush, calls drawing methods and then reads the bitmap: Where picks out
 * one exact colour, NotWhite whatever was touched. Pen, brush, position and clip belong to the
 * canvas and the pixels to the bitmap, so refilling the bitmap between cases clears the picture
 * but none of the drawing state. The last two tests work without the fixture: one draws on an
 * empty bitmap, the other records vector output and replays it onto pixels.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <set>
#include <utility>

#include "platform/bitmap.h"
#include "platform/cairo_canvas.h"

using namespace plat;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Stored colours (0x00BBGGRR) and what they resolve to.
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF;
// The same colours with red in the high byte, as bitmap pixels hold them once alpha is masked off:
// stored kRed 0x0000FF is read back as 0xFF0000.
constexpr Rgb kRedRgb = 0xFF0000, kBlueRgb = 0x0000FF, kGreenRgb = 0x00FF00, kYellowRgb = 0xFFFF00,
              kWhiteRgb = 0xFFFFFF;

// googletest builds a new fixture for each test, so changes to pen, brush or clip cannot leak from
// one test into the next. Within one test they stay until changed back.
class CanvasTest : public ::testing::Test {
  protected:
    // The member initialisers below have run by now, so the canvas already exists. Red outline and
    // blue fill differ from each other and from the white ground, which lets a test tell the three
    // apart.
    CanvasTest() {
        canvas->pen = Pen{kRed, 1, PenStyle::Solid, PenMode::Copy};
        canvas->brush = Brush{kBlue, BrushStyle::Solid};
    }

    // Drops the alpha byte so that a pixel compares equal to the 24-bit Rgb constants. A test that
    // cares about alpha has to read bmp.Pixel itself.
    Rgb At(int x, int y) const { return bmp.Pixel(x, y) & 0xFFFFFF; }

    // Matches the colour exactly: an antialiased pink pixel would be missing here yet still turn
    // up in NotWhite, so tests that use both also catch soft edges.
    Pixels Where(Rgb colour) const {
        Pixels found;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (At(x, y) == colour) found.insert({x, y});
        return found;
    }
    Pixels NotWhite() const {
        Pixels found;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (At(x, y) != kWhiteRgb) found.insert({x, y});
        return found;
    }
    // Smallest half-open rectangle around the pixels: the single pixel (3,4) gives (3,4)-(4,5),
    // comparable with the exclusive right and bottom that the drawing calls take.
    static Rect Bounds(const Pixels& p) {
        // Inverted extremes, so the first pixel replaces all four sides. An empty set returns them
        // unchanged, which equals no box a test expects.
        Rect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (auto [x, y] : p) {
            r.left = std::min(r.left, x), r.top = std::min(r.top, y);
            r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
        }
        return r;
    }
    // Right and bottom are exclusive: Block(12, 15, 19, 16) is the seven pixels 12 to 18 of row
    // 15.
    static Pixels Block(int l, int t, int r, int b) {
        Pixels p;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) p.insert({x, y});
        return p;
    }

    // The bitmap must be declared before the canvas that draws into it: members are built in this
    // order and destroyed in reverse, so the canvas goes first.
    Bitmap bmp{128, 128, 0xFFFFFFFF};
    std::unique_ptr<Canvas> canvas = CreateBitmapCanvas(bmp);
};

std::string Str(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

}  // namespace

namespace plat {
// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of Rect.
// Without it a failed comparison of rectangles would print raw bytes.
static void PrintTo(const Rect& r, std::ostream* os) {
    *os << Str(r);
}
}  // namespace plat

// The low three bytes swap ends, so 0x123456 becomes 0x563412. With 0xFF or 0x80 on top, the low
// byte is an index into the system colours instead, and an unknown index gives black. 0x20000000
// needs a rule of its own: its low bytes alone would give black, not white.
TEST(ColorToRgbTest, SwapsRgbAndResolvesSystemAndSpecialColours) {
    struct Case {
        TColor in;
        Rgb out;
    } cases[] = {
        {0x000000, 0x000000},
        {0x0000FF, 0xFF0000},
        {0x123456, 0x563412},
        {0x02123456, 0x563412},                       // palette flags in the high byte are ignored
        {static_cast<TColor>(0xFF00000F), 0xC0C0C0},  // button face
        {static_cast<TColor>(0xFF000005), 0xFFFFFF},  // window
        {static_cast<TColor>(0xFF000008), 0x000000},  // window text
        {static_cast<TColor>(0xFF00000D), 0x000080},  // highlight
        {static_cast<TColor>(0xFF00000E), 0xFFFFFF},  // highlight text
        {static_cast<TColor>(0xFF000011), 0x808080},  // grey text
        {static_cast<TColor>(0x8000000F), 0xC0C0C0},  // the older system-colour base
        {static_cast<TColor>(0xFF0000C8), 0x000000},  // no such system colour
        {0x1FFFFFFF, 0xFFFFFF},                       // clNone
        {0x20000000, 0xFFFFFF},                       // clDefault
    };
    for (const Case& c : cases) EXPECT_EQ(ColorToRgb(c.in), c.out) << std::hex << c.in;
}

// The pixel left out belongs to the end of the stroke, not to one side: drawn from 19 to 12 a line
// paints 13 to 19, drawn from 12 to 19 it paints 12 to 18. A line from a point to itself therefore
// paints nothing.
TEST_F(CanvasTest, ThinLinesLeaveTheirEndPointUnpainted) {
    struct Case {
        Point a, b;
        Pixels expected;
    } cases[] = {
        {{12, 15}, {19, 15}, Block(12, 15, 19, 16)},
        {{19, 15}, {12, 15}, Block(13, 15, 20, 16)},
        {{15, 12}, {15, 17}, Block(15, 12, 16, 17)},
        {{10, 10}, {15, 15}, {{10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}},
        {{15, 15}, {10, 10}, {{15, 15}, {14, 14}, {13, 13}, {12, 12}, {11, 11}}},
        // One pixel per step along the major axis; halfway offsets stay on the start's side.
        {{10, 10}, {14, 12}, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
        {{10, 10}, {12, 15}, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}}},
        {{10, 10}, {10, 10}, {}},
    };
    // The cases overlap, so the bitmap is wiped before each one, and MoveTo makes a case
    // independent of where the last line ended.
    for (const Case& c : cases) {
        bmp.Fill(0xFFFFFFFF);
        canvas->MoveTo(c.a.x, c.a.y);
        canvas->LineTo(c.b.x, c.b.y);
        EXPECT_EQ(Where(kRedRgb), c.expected) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
        // Equal counts mean that nothing was painted in a colour other than pure red.
        EXPECT_EQ(NotWhite().size(), c.expected.size());
    }
}

TEST_F(CanvasTest, LineToChainsAndPolylinesPaintEachJointOnce) {
    canvas->pen.mode = PenMode::Xor;  // a pixel painted twice would come back white
    // White xored onto white gives black, so one pass leaves 0x000000 and a second pass restores
    // 0xFFFFFF.
    canvas->pen.color = 0xFFFFFF;
    canvas->MoveTo(10, 10);
    canvas->LineTo(20, 10);
    // Starts at (20,10), which the first line left unpainted as its end point. The joint is thus
    // painted once, and (20,20) stays open for a further segment.
    canvas->LineTo(20, 20);
    Pixels expected = Block(10, 10, 20, 11);
    for (int y = 10; y < 20; ++y) expected.insert({20, y});
    EXPECT_EQ(Where(0x000000), expected);

    // Xor depends on what lies underneath, so the polyline needs a fresh white ground to give the
    // same black pixels.
    bmp.Fill(0xFFFFFFFF);
    canvas->Polyline({{10, 10}, {20, 10}, {20, 20}});
    EXPECT_EQ(Where(0x000000), expected);
}

// A pen of width w at row 20 starts at 20 - w / 2 in whole numbers and covers w rows. Width 4
// gives 18 to 21, so an even pen has its extra row on the upper or left side. Width 0 draws like
// width 1.
TEST_F(CanvasTest, WidePensAreCentredOnTheLine) {
    struct Case {
        int width;
        std::vector<int> rows;  // rows the pen covers at the line's middle, line at y = 20
    } cases[] = {{0, {20}},
                 {1, {20}},
                 {2, {19, 20}},
                 {3, {19, 20, 21}},
                 {4, {18, 19, 20, 21}},
                 {5, {18, 19, 20, 21, 22}}};
    for (const Case& c : cases) {
        bmp.Fill(0xFFFFFFFF);
        canvas->pen.width = c.width;
        canvas->MoveTo(10, 20);
        canvas->LineTo(60, 20);
        std::vector<int> rows;
        // Column 35 is the middle of the line, well away from its ends, so only the thickness of
        // the pen is measured. The window of rows is wider than the widest pen and would show an
        // excess.
        for (int y = 10; y < 30; ++y)
            if (At(35, y) == kRedRgb) rows.push_back(y);
        EXPECT_EQ(rows, c.rows) << "width " << c.width;
        // Vertical lines the same way across.
        bmp.Fill(0xFFFFFFFF);
        canvas->MoveTo(20, 10);
        canvas->LineTo(20, 60);
        std::vector<int> columns;
        for (int x = 10; x < 30; ++x)
            if (At(x, 35) == kRedRgb) columns.push_back(x);
        EXPECT_EQ(columns, c.rows) << "width " << c.width;
    }
}

// Unlike a thin pen, a wide one paints its end point and goes beyond it: with width 3 the cap
// reaches one pixel further, to 31 on the right and 9 on the left.
TEST_F(CanvasTest, WidePensHaveRoundEndsCoveringTheEndPoint) {
    canvas->pen.width = 3;
    canvas->MoveTo(10, 20);
    canvas->LineTo(30, 20);
    EXPECT_EQ(At(30, 20), kRedRgb);
    EXPECT_EQ(At(31, 20), kRedRgb);
    EXPECT_EQ(At(32, 20), kWhiteRgb);
    EXPECT_EQ(At(9, 20), kRedRgb);
    EXPECT_EQ(At(8, 20), kWhiteRgb);
}

// The pattern lists alternate painted and empty lengths, in pixels. They add up to 24, or 6 for
// Dot, so the 120 pixels of the line hold whole periods of every style.
TEST_F(CanvasTest, StyledPensRepeatTheirPixelPatterns) {
    struct Case {
        PenStyle style;
        std::vector<int> pattern;
    } cases[] = {{PenStyle::Dash, {18, 6}},
                 {PenStyle::Dot, {3, 3}},
                 {PenStyle::DashDot, {9, 6, 3, 6}},
                 {PenStyle::DashDotDot, {9, 3, 3, 3, 3, 3}}};
    for (const Case& c : cases) {
        bmp.Fill(0xFFFFFFFF);
        canvas->pen.style = c.style;
        // With the fixture's solid blue brush the gaps would be painted blue. A clear brush leaves
        // them white.
        canvas->brush.style = BrushStyle::Clear;
        canvas->MoveTo(0, 5);
        canvas->LineTo(120, 5);
        int period = 0;
        for (int n : c.pattern) period += n;
        for (int x = 0; x < 120; ++x) {
            // Walks through the pattern to the segment holding x; even segments are ink and odd
            // ones gaps. For DashDot at x = 16, taking off 9 and then 6 leaves 1 in segment 2, the
            // short dash, so red is expected.
            int pos = x % period, segment = 0;
            while (pos >= c.pattern[segment]) pos -= c.pattern[segment++];
            const Rgb expected = segment % 2 == 0 ? kRedRgb : kWhiteRgb;
            ASSERT_EQ(At(x, 5), expected) << "style " << static_cast<int>(c.style) << " x " << x;
        }
    }
}

// The first line uses up 10 pixels of the 18-pixel dash. The second goes on from there, so the
// dash ends after x = 17 and the gap runs from 18 to 23.
TEST_F(CanvasTest, StylePatternRunsOnAcrossLineToAndRestartsAtMoveTo) {
    canvas->pen.style = PenStyle::Dash;
    canvas->brush.style = BrushStyle::Clear;
    canvas->MoveTo(0, 5);
    canvas->LineTo(10, 5);
    canvas->LineTo(40, 5);
    for (int x = 10; x < 18; ++x) EXPECT_EQ(At(x, 5), kRedRgb) << x;
    for (int x = 18; x < 24; ++x) EXPECT_EQ(At(x, 5), kWhiteRgb) << x;
    canvas->MoveTo(0, 7);
    canvas->LineTo(10, 7);
    // Moves to the point where the pen already is. Even that starts the pattern afresh, so the new
    // dash runs from 10 to 27 and the gap begins at 28.
    canvas->MoveTo(10, 7);
    canvas->LineTo(40, 7);
    for (int x = 10; x < 28; ++x) EXPECT_EQ(At(x, 7), kRedRgb) << x;
    EXPECT_EQ(At(28, 7), kWhiteRgb);
}

// One dash period is 24 pixels, with ink at 0 to 17 and the gap at 18 to 23, so the points read
// here are the first and last pixels on either side of each change.
TEST_F(CanvasTest, DashGapsTakeASolidBrushColourAndStayTransparentOtherwise) {
    bmp.Fill(0xFF00FFFF);  // cyan background
    canvas->pen.style = PenStyle::Dash;
    canvas->brush = Brush{kGreen, BrushStyle::Solid};
    canvas->MoveTo(0, 5);
    canvas->LineTo(48, 5);
    EXPECT_EQ(At(17, 5), kRedRgb);
    EXPECT_EQ(At(18, 5), kGreenRgb);
    EXPECT_EQ(At(23, 5), kGreenRgb);
    EXPECT_EQ(At(24, 5), kRedRgb);
    // A hatch brush counts as no background for the gaps: neither its lines nor its colour may
    // appear there, and the cyan ground has to remain.
    for (BrushStyle style : {BrushStyle::Clear, BrushStyle::Cross}) {
        canvas->brush.style = style;
        canvas->MoveTo(0, 7);
        canvas->LineTo(48, 7);
        EXPECT_EQ(At(18, 7), 0x00FFFFu);
        EXPECT_EQ(At(24, 7), kRedRgb);
    }
}

// The dot pattern applies to thin pens only. At width 2 the pixels that would fall into gaps must
// be red as well.
TEST_F(CanvasTest, WideStyledPenDrawsSolidAndClearPenDrawsNothing) {
    canvas->pen = Pen{kRed, 2, PenStyle::Dot, PenMode::Copy};
    canvas->MoveTo(0, 5);
    canvas->LineTo(40, 5);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(At(x, 5), kRedRgb) << x;

    bmp.Fill(0xFFFFFFFF);
    canvas->pen = Pen{kRed, 1, PenStyle::Clear, PenMode::Copy};
    canvas->MoveTo(0, 5);
    canvas->LineTo(40, 5);
    canvas->Rectangle(10, 10, 20, 20);  // the brush still fills
    canvas->pen.style = PenStyle::Solid;
    // Starts at (40,5), where the invisible line ended, which also shows that Rectangle leaves the
    // position alone. Rows 5 to 29 make the 25 red pixels counted below.
    canvas->LineTo(40, 30);  // the clear pen's LineTo still moved the position
    EXPECT_EQ(At(40, 5), kRedRgb);
    EXPECT_EQ(Where(kRedRgb).size(), 25u);
    EXPECT_EQ(Where(kBlueRgb), Block(10, 10, 19, 19));
}

TEST_F(CanvasTest, FillRectCoversExactlyItsRectangle) {
    canvas->FillRect({10, 12, 20, 17});
    EXPECT_EQ(NotWhite(), Block(10, 12, 20, 17));
    bmp.Fill(0xFFFFFFFF);
    // FillRect does not swap inverted corners, whereas Rectangle does. A zero width paints nothing
    // either.
    canvas->FillRect({20, 12, 10, 17});  // inverted: nothing
    canvas->FillRect({10, 12, 10, 17});
    EXPECT_TRUE(NotWhite().empty());
}

// Right and bottom are exclusive, so for 10,10,20,16 the outline runs along columns 10 and 19 and
// rows 10 and 15, and the fill takes what is left inside.
TEST_F(CanvasTest, RectangleOutlinesInsideItsExclusiveEdges) {
    canvas->Rectangle(10, 10, 20, 16);
    Pixels outline;
    for (int x = 10; x < 20; ++x) outline.insert({x, 10}), outline.insert({x, 15});
    for (int y = 10; y < 16; ++y) outline.insert({10, y}), outline.insert({19, y});
    EXPECT_EQ(Where(kRedRgb), outline);
    EXPECT_EQ(Where(kBlueRgb), Block(11, 11, 19, 15));

    // Corners given the other way round make the same rectangle.
    bmp.Fill(0xFFFFFFFF);
    canvas->Rectangle(20, 16, 10, 10);
    EXPECT_EQ(Where(kRedRgb), outline);
}

// The fill stops short of column 19 and row 15, where the right and bottom outline would run,
// although the clear pen paints nothing there. On the left and top it does take the outline's
// place.
TEST_F(CanvasTest, RectangleWithClearPenFillsOnePixelLess) {
    canvas->pen.style = PenStyle::Clear;
    canvas->Rectangle(10, 10, 20, 16);
    EXPECT_EQ(NotWhite(), Block(10, 10, 19, 15));
}

// The pen is centred on the thin outline, that is on columns 20 and 59 and rows 20 and 49. Width 2
// covers 58 and 59 on the right and so ends at 60; width 3 covers 58 to 60 and ends at 61.
TEST_F(CanvasTest, RectangleWideOutlineStraddlesTheBorder) {
    struct Case {
        int width;
        Rect covered;  // bounds of everything painted for Rectangle(20, 20, 60, 50)
        std::vector<int> leftColumns;
    } cases[] = {{2, {19, 19, 60, 50}, {19, 20}},
                 {3, {19, 19, 61, 51}, {19, 20, 21}},
                 {4, {18, 18, 61, 51}, {18, 19, 20, 21}}};
    for (const Case& c : cases) {
        bmp.Fill(0xFFFFFFFF);
        canvas->pen.width = c.width;
        canvas->Rectangle(20, 20, 60, 50);
        EXPECT_EQ(Bounds(NotWhite()), c.covered) << "width " << c.width;
        std::vector<int> columns;
        for (int x = 10; x < 30; ++x)
            if (At(x, 35) == kRedRgb) columns.push_back(x);
        EXPECT_EQ(columns, c.leftColumns) << "width " << c.width;
        EXPECT_EQ(At(40, 35), kBlueRgb);
    }
}

// The boxes include tiny ones, down to a single pixel, where a curve has no room and rounding
// could easily leave a side untouched or spill over.
TEST_F(CanvasTest, EllipseStaysInsideItsBoxTouchingEverySide) {
    const Rect boxes[] = {{10, 10, 30, 22}, {10, 10, 17, 17}, {10, 10, 50, 13},
                          {10, 10, 12, 13}, {10, 10, 11, 11}, {10, 10, 90, 70}};
    for (const Rect& box : boxes) {
        bmp.Fill(0xFFFFFFFF);
        canvas->Ellipse(box.left, box.top, box.right, box.bottom);
        const Pixels painted = NotWhite();
        EXPECT_EQ(Bounds(painted), box);
        // The outline is a thin curve, symmetric about the box's centre lines.
        const Pixels outline = Where(kRedRgb);
        // Mirrors each outline pixel within the half-open box: for columns 10 to 29, x = 10 pairs
        // with 10 + 30 - 1 - 10 = 29.
        for (auto [x, y] : outline) {
            EXPECT_TRUE(outline.count({box.left + box.right - 1 - x, y})) << Str(box) << " " << x << "," << y;
            EXPECT_TRUE(outline.count({x, box.top + box.bottom - 1 - y})) << Str(box) << " " << x << "," << y;
            // A full 2x2 square of outline pixels would mean the curve is thicker than one pixel.
            // Boxes less than 5 wide or high are left out, as opposite sides of the curve can
            // touch there.
            if (box.Width() >= 5 && box.Height() >= 5) {
                EXPECT_FALSE(outline.count({x + 1, y}) && outline.count({x, y + 1}) &&
                             outline.count({x + 1, y + 1}))
                    << Str(box) << " thick at " << x << "," << y;
            }
        }
        if (box.Width() > 4 && box.Height() > 4) {
            EXPECT_EQ(At(box.left, box.top), kWhiteRgb) << Str(box);
            EXPECT_EQ(At(box.right - 1, box.bottom - 1), kWhiteRgb) << Str(box);
            EXPECT_EQ(At((box.left + box.right) / 2, (box.top + box.bottom) / 2), kBlueRgb) << Str(box);
        }
    }
}

// As with Rectangle, a clear pen costs the last column and row. A pen of width 3 reaches one pixel
// beyond the box on all four sides.
TEST_F(CanvasTest, EllipseBoxWithClearAndWidePens) {
    canvas->pen.style = PenStyle::Clear;
    canvas->Ellipse(10, 10, 30, 22);
    EXPECT_EQ(Bounds(NotWhite()), (Rect{10, 10, 29, 21}));
    bmp.Fill(0xFFFFFFFF);
    canvas->pen = Pen{kRed, 3, PenStyle::Solid, PenMode::Copy};
    canvas->Ellipse(10, 10, 30, 22);
    EXPECT_EQ(Bounds(NotWhite()), (Rect{9, 9, 31, 23}));
    EXPECT_EQ(At(20, 16), kBlueRgb);
}

// The last two arguments are the full width and height of the corner ellipse, so 10 means a radius
// of 5, and the straight left side starts at 10 + 5 = 15.
TEST_F(CanvasTest, RoundRectLeavesItsCornersOut) {
    canvas->RoundRect(10, 10, 50, 110, 10, 10);
    EXPECT_EQ(Bounds(NotWhite()), (Rect{10, 10, 50, 110}));
    for (Point corner : {Point{10, 10}, Point{49, 10}, Point{10, 109}, Point{49, 109}})
        EXPECT_EQ(At(corner.x, corner.y), kWhiteRgb) << corner.x << "," << corner.y;
    EXPECT_EQ(At(11, 12), kRedRgb);  // the arc cuts across the corner
    EXPECT_EQ(At(12, 11), kRedRgb);
    EXPECT_EQ(At(10, 60), kRedRgb);
    EXPECT_EQ(At(49, 60), kRedRgb);
    EXPECT_EQ(At(30, 10), kRedRgb);
    EXPECT_EQ(At(30, 109), kRedRgb);
    EXPECT_EQ(At(30, 60), kBlueRgb);
    // Straight sides run between the arcs: the left edge is painted from y = 15 to 104.
    for (int y = 15; y < 105; ++y) EXPECT_EQ(At(10, y), kRedRgb) << y;

    bmp.Fill(0xFFFFFFFF);
    canvas->RoundRect(10, 10, 50, 110, 0, 0);  // no corners: a rectangle
    EXPECT_EQ(At(10, 10), kRedRgb);
}

// Polygon takes its vertices as points, not as exclusive edges. The fill alone covers 10 to 19,
// while the outline passes through column and row 20, so the painted square grows to 21 and the
// blue shrinks to 11 to 19.
TEST_F(CanvasTest, PolygonFillsItsLeftAndTopEdgesAndThePenAddsTheOthers) {
    canvas->pen.style = PenStyle::Clear;
    canvas->Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    EXPECT_EQ(NotWhite(), Block(10, 10, 20, 20));

    bmp.Fill(0xFFFFFFFF);
    canvas->pen.style = PenStyle::Solid;
    canvas->Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    EXPECT_EQ(NotWhite(), Block(10, 10, 21, 21));
    EXPECT_EQ(Where(kBlueRgb), Block(11, 11, 20, 20));

    // A triangle: every vertex painted, the fill inside the outline.
    bmp.Fill(0xFFFFFFFF);
    canvas->Polygon({{60, 50}, {20, 50}, {40, 10}});
    for (Point v : {Point{60, 50}, Point{20, 50}, Point{40, 10}}) EXPECT_EQ(At(v.x, v.y), kRedRgb);
    EXPECT_EQ(Bounds(NotWhite()), (Rect{20, 10, 61, 51}));
    EXPECT_EQ(At(40, 40), kBlueRgb);
}

// Even-odd filling: the centre is inside two windings and counts as outside, while the tips are
// enclosed once and are filled. A non-zero winding rule would fill the centre too.
TEST_F(CanvasTest, PolygonFillAlternates) {
    canvas->pen.style = PenStyle::Clear;
    // A five-pointed star drawn in one stroke: its centre is enclosed twice, so stays empty.
    canvas->Polygon({{64, 10}, {88, 100}, {20, 44}, {108, 44}, {40, 100}});
    EXPECT_EQ(At(64, 62), kWhiteRgb);
    EXPECT_EQ(At(64, 30), kBlueRgb);
    EXPECT_EQ(At(30, 47), kBlueRgb);
}

namespace {

// The predicate takes surface coordinates and tells whether a pixel lies on a hatch line.
struct HatchCase {
    BrushStyle style;
    std::function<bool(int, int)> line;
};

// All patterns repeat every 8 pixels, and the two crossed styles are the union of two single ones.
// For example (3,4) lies on a BDiagonal line, since 3 + 4 = 7, and so does (11,4), one period on.
const HatchCase kHatches[] = {
    {BrushStyle::Horizontal, [](int, int y) { return y % 8 == 3; }},
    {BrushStyle::Vertical, [](int x, int) { return x % 8 == 4; }},
    {BrushStyle::FDiagonal, [](int x, int y) { return x % 8 == y % 8; }},
    {BrushStyle::BDiagonal, [](int x, int y) { return (x + y) % 8 == 7; }},
    {BrushStyle::Cross, [](int x, int y) { return x % 8 == 4 || y % 8 == 3; }},
    {BrushStyle::DiagCross, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
};

}  // namespace

TEST_F(CanvasTest, HatchesAreAlignedToTheOriginWithTheFillShowingInTheGaps) {
    for (const HatchCase& c : kHatches) {
        bmp.Fill(0xFFFFFFFF);
        canvas->brush = Brush{kYellow, BrushStyle::Solid};
        // The corner (5,3) is deliberately no multiple of 8. A vertical hatch anchored to the
        // rectangle would put its first line at 5 + 4 = 9, whereas one anchored to the surface
        // puts it at 12.
        canvas->FillRect({5, 3, 45, 43});
        canvas->brush = Brush{kBlue, c.style};
        canvas->FillRect({5, 3, 45, 43});
        // The scan reaches past the rectangle on every side, so a hatch that spills over is caught
        // as well.
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const bool inside = x >= 5 && x < 45 && y >= 3 && y < 43;
                const Rgb expected = !inside ? kWhiteRgb : c.line(x, y) ? kBlueRgb : kYellowRgb;
                ASSERT_EQ(At(x, y), expected)
                    << "style " << static_cast<int>(c.style) << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(CanvasTest, HatchedShapeKeepsWhatWasUnderIt) {
    // The hatch pass of a shape: outline pen, hatch brush, over pixels drawn before.
    bmp.Fill(0xFF00FFFF);
    canvas->brush = Brush{kBlue, BrushStyle::Horizontal};
    canvas->Rectangle(10, 10, 40, 40);
    EXPECT_EQ(At(20, 19), kBlueRgb);   // y % 8 == 3
    EXPECT_EQ(At(20, 20), 0x00FFFFu);  // gap: the old pixel
    EXPECT_EQ(At(10, 20), kRedRgb);
}

// The stored pen colour 0x123456 becomes 0x563412 before it is xored, so yellow 0xFFFF00 turns
// into 0xA9CB12. Since xor undoes itself, drawing the same figures again must bring back the
// pixels, even where two figures cross.
TEST_F(CanvasTest, XorTwiceRestoresThePixels) {
    canvas->brush = Brush{kYellow, BrushStyle::Solid};
    canvas->FillRect({0, 0, 64, 64});
    const Bitmap before = bmp;
    canvas->pen = Pen{0x123456, 1, PenStyle::Solid, PenMode::Xor};
    canvas->brush.style = BrushStyle::Clear;
    auto draw = [&] {
        canvas->MoveTo(5, 5);
        canvas->LineTo(60, 5);
        canvas->MoveTo(5, 10);
        canvas->LineTo(50, 40);
        canvas->Rectangle(10, 20, 30, 30);  // its corners are painted once, not twice
        // The width has to return to 1 at the end of the lambda, or the second call would draw its
        // first lines wide and not undo the first call.
        canvas->pen.width = 3;
        canvas->MoveTo(5, 50);
        canvas->LineTo(60, 50);
        canvas->pen.width = 1;
    };
    draw();
    EXPECT_EQ(At(20, 5), kYellowRgb ^ 0x563412u);
    EXPECT_EQ(At(10, 20), kYellowRgb ^ 0x563412u);
    EXPECT_EQ(At(20, 51), kYellowRgb ^ 0x563412u);
    EXPECT_EQ(At(20, 6), kYellowRgb);
    draw();
    EXPECT_EQ(bmp.Pixels(), before.Pixels());
}

TEST_F(CanvasTest, XorHonoursTheClip) {
    canvas->pen = Pen{0xFFFFFF, 1, PenStyle::Solid, PenMode::Xor};
    canvas->IntersectClipRect({10, 0, 20, 64});
    canvas->MoveTo(0, 5);
    canvas->LineTo(64, 5);
    EXPECT_EQ(Where(0x000000), Block(10, 5, 20, 6));
}

// Scaling picks whole source pixels and blends none. Two columns stretched to four come out as
// red, red, blue, blue, and the pixels just outside the target stay white.
TEST_F(CanvasTest, StretchDrawRepeatsAndDropsWholePixels) {
    Bitmap redBlue(2, 1);
    redBlue.SetPixel(0, 0, 0xFFFF0000);
    redBlue.SetPixel(1, 0, 0xFF0000FF);
    canvas->StretchDraw({10, 10, 14, 11}, redBlue);
    EXPECT_EQ(At(10, 10), kRedRgb);
    EXPECT_EQ(At(11, 10), kRedRgb);
    EXPECT_EQ(At(12, 10), kBlueRgb);
    EXPECT_EQ(At(13, 10), kBlueRgb);
    EXPECT_EQ(At(14, 10), kWhiteRgb);
    EXPECT_EQ(At(9, 10), kWhiteRgb);
    EXPECT_EQ(At(10, 11), kWhiteRgb);

    canvas->StretchDraw({10, 20, 13, 21}, redBlue);  // 2 -> 3: the first column twice
    EXPECT_EQ(At(11, 20), kRedRgb);
    EXPECT_EQ(At(12, 20), kBlueRgb);

    Bitmap four(4, 3);
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) four.SetPixel(x, y, colours[x]);
    // Marks the last source row, so that the doubled rows can be told apart: target rows 34 and 35
    // must both come from it, and row 33 from the one before.
    four.SetPixel(0, 2, 0xFF808080);
    canvas->StretchDraw({30, 30, 32, 36}, four);  // columns 0 and 2 kept, rows doubled
    EXPECT_EQ(At(30, 30), kRedRgb);
    EXPECT_EQ(At(31, 30), kBlueRgb);
    EXPECT_EQ(At(30, 33), kRedRgb);
    EXPECT_EQ(At(30, 34), 0x808080u);
    EXPECT_EQ(At(30, 35), 0x808080u);
    EXPECT_EQ(At(30, 36), kWhiteRgb);
    EXPECT_EQ(At(32, 30), kWhiteRgb);
}

// The source pixel is fully transparent black, yet it is written as opaque black. Alpha matters
// here, so the pixel is read without At. An empty target and an empty source draw nothing.
TEST_F(CanvasTest, StretchDrawIsOpaque) {
    Bitmap clear(1, 1, 0x00000000);
    canvas->StretchDraw({5, 5, 8, 8}, clear);
    EXPECT_EQ(bmp.Pixel(6, 6), 0xFF000000u);
    canvas->StretchDraw({20, 20, 20, 30}, clear);  // empty destination
    canvas->StretchDraw({20, 20, 30, 30}, Bitmap());
    EXPECT_EQ(NotWhite(), Block(5, 5, 8, 8));
}

// A new clip can only narrow the current one: 10 to 40 and 30 to 60 leave 30 to 40. RestoreState
// brings back the clip that held at SaveState.
TEST_F(CanvasTest, ClipRectanglesIntersectAndRestore) {
    canvas->IntersectClipRect({10, 10, 40, 40});
    canvas->SaveState();
    canvas->IntersectClipRect({30, 30, 60, 60});
    canvas->FillRect({0, 0, 128, 128});
    EXPECT_EQ(NotWhite(), Block(30, 30, 40, 40));
    canvas->RestoreState();
    canvas->RestoreState();  // one more than saved: ignored, the first clip stays
    bmp.Fill(0xFFFFFFFF);
    canvas->FillRect({0, 0, 128, 128});
    EXPECT_EQ(NotWhite(), Block(10, 10, 40, 40));

    bmp.Fill(0xFFFFFFFF);
    canvas->IntersectClipRect({20, 20, 20, 30});  // empty: nothing more is drawn
    canvas->FillRect({0, 0, 128, 128});
    // The point lies inside the first clip, so only the empty one can keep it from being painted.
    canvas->SetPixel(25, 25, kRed);
    EXPECT_TRUE(NotWhite().empty());
}

TEST_F(CanvasTest, SetPixelAndFarAwayCoordinates) {
    canvas->SetPixel(3, 4, kGreen);
    EXPECT_EQ(Where(kGreenRgb), (Pixels{{3, 4}}));
    // End points far outside the surface cost no more than visible ones.
    canvas->MoveTo(-2000000000, 7);
    // The span of 4,000,000,000 does not fit a signed 32-bit integer, so differences of
    // coordinates have to be taken in a wider type.
    canvas->LineTo(2000000000, 7);
    canvas->MoveTo(-2000000000, -2000000000);
    canvas->LineTo(2000000000, 2000000000);
    // Both lines cross the whole surface with 128 pixels each, and they share (7,7), hence 255 in
    // all.
    EXPECT_EQ(Where(kRedRgb).size(), 128u + 127u);
    canvas->FillRect({-2000000000, 100, 2000000000, 101});
    EXPECT_EQ(Where(kBlueRgb), Block(0, 100, 128, 101));
    // An ellipse around the whole surface: its outline is far away, its fill everywhere.
    canvas->Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(Where(kBlueRgb).size(), static_cast<size_t>(bmp.Width()) * static_cast<size_t>(bmp.Height()));
}

// A bitmap without pixels must still give a usable canvas: it reports the resolution it was given,
// and drawing neither fails nor makes the bitmap grow.
TEST(BitmapCanvasTest, EmptyBitmapDrawsNothing) {
    Bitmap empty;
    std::unique_ptr<Canvas> canvas = CreateBitmapCanvas(empty, 300, 200);
    EXPECT_EQ(canvas->PixelsPerInchX(), 300);
    EXPECT_EQ(canvas->PixelsPerInchY(), 200);
    canvas->Rectangle(0, 0, 10, 10);
    canvas->MoveTo(0, 0);
    canvas->LineTo(5, 5);
    canvas->StretchDraw({0, 0, 5, 5}, Bitmap(2, 2));
    EXPECT_TRUE(empty.Empty());
    EXPECT_TRUE(empty.Pixels().empty());
}

// Surfaces without pixels (PDF and the like) draw the same calls as paths; replayed onto
// pixels, the results land where the pixel rules put them.
TEST(VectorCanvasTest, DrawsPathsOnSurfacesWithoutPixels) {
    cairo_rectangle_t extents{0, 0, 64, 64};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* cr = cairo_create(recording);
    {
        // The inner block ends the canvas before cairo_destroy, because closing the state left
        // open by SaveState still needs the context.
        CairoCanvas canvas(cr, 600, 600, true, true);
        EXPECT_TRUE(canvas.IsPrinter());
        canvas.pen = Pen{kRed, 1, PenStyle::Solid, PenMode::Xor};  // no pixels to xor: copies
        canvas.brush = Brush{kBlue, BrushStyle::Solid};
        canvas.Rectangle(2, 2, 12, 12);
        canvas.pen.style = PenStyle::Dash;
        canvas.MoveTo(20, 2);
        canvas.LineTo(60, 30);
        canvas.Ellipse(20, 40, 40, 60);
        canvas.Polygon({{44, 40}, {60, 40}, {52, 60}});
        Bitmap two(2, 1);
        two.SetPixel(0, 0, 0xFF00FF00);
        // The two pixels are spread over ten units: columns 2 to 6 become green and 7 to 11 take
        // the second pixel, which keeps the white of a new bitmap.
        canvas.StretchDraw({2, 20, 12, 30}, two);
        canvas.SaveState();  // left open: the canvas closes it
    }
    cairo_destroy(cr);
    Bitmap out(64, 64);
    std::unique_ptr<Canvas> target = CreateBitmapCanvas(out);
    cairo_t* replay = static_cast<CairoCanvas*>(target.get())->Context();
    // Painting the recording replays its drawing commands onto the bitmap, so the recording
    // surface has to live until the paint is done.
    cairo_set_source_surface(replay, recording, 0, 0);
    cairo_paint(replay);
    // Cairo may hold back drawing, so it must be flushed before the bitmap's memory is read
    // directly.
    cairo_surface_flush(cairo_get_target(replay));
    cairo_surface_destroy(recording);
    EXPECT_EQ(out.Pixel(2, 7) & 0xFFFFFF, kRedRgb);
    EXPECT_EQ(out.Pixel(6, 6) & 0xFFFFFF, kBlueRgb);
    EXPECT_EQ(out.Pixel(12, 7) & 0xFFFFFF, kWhiteRgb);
    EXPECT_EQ(out.Pixel(4, 25) & 0xFFFFFF, kGreenRgb);
    EXPECT_EQ(out.Pixel(10, 25) & 0xFFFFFF, kWhiteRgb);
    EXPECT_EQ(out.Pixel(30, 50) & 0xFFFFFF, kBlueRgb);
    EXPECT_EQ(out.Pixel(52, 45) & 0xFFFFFF, kBlueRgb);
}
