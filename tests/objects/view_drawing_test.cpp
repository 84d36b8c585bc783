// The drawing steps of views, checked on the recorded drawing calls (device coordinates
// and the pen and brush each call used).
#include <gtest/gtest.h>

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/recording_canvas.h"

using plat::DrawingRecord;
using Kind = DrawingRecord::Kind;

namespace {

// Sets bounds and style on a view, draws it on a canvas that records the calls instead of
// painting, and compares the records with expected values. Draw takes the two scales first, then
// the two offsets. Lines turns the records into segments and OfKind picks out the records of one
// kind. DevLeft, DevRight and the other device fields are read after Draw or PrepareDraw, because
// drawing works them out from the bounds. A canvas keeps what it recorded, so a drawing whose
// calls are checked gets a new canvas. The tests share no state.
struct Line {
    int x1, y1, x2, y2;
    bool operator==(const Line&) const = default;
};

// Pairs every MoveTo with the LineTo after it.
std::vector<Line> Lines(const plat::RecordingCanvas& c) {
    std::vector<Line> out;
    const auto& r = c.Records();
    // Writing i + 1 < size instead of i < size - 1 matters for an empty canvas, where the unsigned
    // size - 1 would wrap to a huge number. Only a LineTo directly after its MoveTo counts; a
    // second LineTo in a row is not reported.
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i].kind == Kind::MoveTo && r[i + 1].kind == Kind::LineTo)
            out.push_back({r[i].points[0].x, r[i].points[0].y, r[i + 1].points[0].x, r[i + 1].points[0].y});
    return out;
}

// The result points into the canvas's own records, so use it while the canvas lives and before
// anything more is drawn on it.
std::vector<const DrawingRecord*> OfKind(const plat::RecordingCanvas& c, Kind k) {
    std::vector<const DrawingRecord*> out;
    for (const auto& r : c.Records())
        if (r.kind == k) out.push_back(&r);
    return out;
}

std::unique_ptr<TvlmShapeView> ViewAt(double l, double t, double w, double h) {
    auto v = std::make_unique<TvlmShapeView>();
    // The last two arguments are a width and a height, not a right and bottom edge. Tests that
    // need another shape set it on the returned view before drawing.
    v->SetBounds(l, t, w, h);
    return v;
}

}  // namespace

TEST(ViewDrawing, DeviceRectangleRoundsHalvesToEvenAndFillIsExclusive) {
    TvlmView v;
    v.SetBounds(10, 20, 100, 50);
    v.Color = 0x00FF00;
    plat::RecordingCanvas c;
    v.Draw(c, 1, 1, 0, 0);
    EXPECT_EQ(v.DevLeft, 10);
    EXPECT_EQ(v.DevRight, 110);
    auto fills = OfKind(c, Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->points[0], (plat::Point{10, 20}));
    // The right edge is 10 + 100 = 110 and the bottom 20 + 50 = 70. Both are excluded, so the last
    // painted pixel is (109, 69).
    EXPECT_EQ(fills[0]->points[1], (plat::Point{110, 70}));

    // Both edges lie exactly between two pixels. Rounding to the even neighbour takes 2.5 down to
    // 2 and 3.5 up to 4; rounding halves up would give 3 and 4, so DevLeft is the value that tells
    // the two apart.
    v.SetBounds(2.5, 3.5, 10, 10);
    v.PrepareDraw(&c, 1, 1, 0, 0);
    EXPECT_EQ(v.DevLeft, 2);
    EXPECT_EQ(v.DevTop, 4);
}

TEST(ViewDrawing, ShadowShrinksTheObjectAndDrawsTwoBands) {
    TvlmView v;
    v.SetBounds(0, 0, 100, 50);
    v.Frame.DropShadow = true;
    plat::RecordingCanvas c;
    v.Draw(c, 1, 1, 0, 0);
    // The shadow takes its 4 pixels out of the object's own bounds: 100 - 4 = 96 and 50 - 4 = 46.
    // The test sets no shadow width, so these numbers rest on the default one.
    EXPECT_EQ(v.DevRight, 96);
    EXPECT_EQ(v.DevBottom, 46);
    // Right shadow: columns 96..99 (offsets -2..1 around 98) from 4 down to 46 (excluded);
    // bottom shadow: rows 46..49 from 4 to 100 (excluded).
    std::vector<Line> expected{{96, 4, 96, 46},  {97, 4, 97, 46},  {98, 4, 98, 46},  {99, 4, 99, 46},
                               {4, 46, 100, 46}, {4, 47, 100, 47}, {4, 48, 100, 48}, {4, 49, 100, 49}};
    EXPECT_EQ(Lines(c), expected);
}

TEST(ViewDrawing, FrameSidesDashesAndTheBottomCorner) {
    TvlmView v;
    v.SetBounds(0, 0, 100, 50);
    // The sides are bits of one number, as Bit(ftTop) below shows; 15 sets the four lowest bits
    // and so asks for the four sides.
    v.Frame.Typ = 15;
    plat::RecordingCanvas c;
    v.Draw(c, 1, 1, 0, 0);
    // Left, right, top, bottom; the one-pixel bottom line reaches one pixel further.
    EXPECT_EQ(Lines(c),
              (std::vector<Line>{{0, 0, 0, 50}, {100, 0, 100, 50}, {0, 0, 100, 0}, {0, 50, 101, 50}}));

    v.Frame.Width = 2;
    v.Frame.Style = fsDash;
    v.Frame.Typ = Bit(ftTop);
    plat::RecordingCanvas d;
    v.Draw(d, 1, 1, 0, 0);
    // A dashed frame of width 2 is drawn as two one-pixel lines side by side, at rows -1 and 0
    // around the edge, instead of one line with a two-pixel pen.
    EXPECT_EQ(Lines(d), (std::vector<Line>{{0, -1, 100, -1}, {0, 0, 100, 0}}));
    EXPECT_EQ(d.Records().back().pen.style, plat::PenStyle::Dash);
    EXPECT_EQ(d.Records().back().pen.width, 1);

    // Nothing is framed without sides, colour or width.
    for (auto change : {+[](TvlmView& x) { x.Frame.Typ = 0; }, +[](TvlmView& x) { x.Frame.Color = clNone; },
                        +[](TvlmView& x) { x.Frame.Width = 0; }}) {
        // Each round starts from a view that would draw four lines, so an empty result can only
        // come from the one setting that was changed.
        TvlmView w;
        w.SetBounds(0, 0, 10, 10);
        w.Frame.Typ = 15;
        // The unary plus turns each lambda into a plain function pointer. Without it the three
        // lambdas have three different types and the braced list has no element type to deduce.
        change(w);
        plat::RecordingCanvas e;
        w.Draw(e, 1, 1, 0, 0);
        EXPECT_TRUE(Lines(e).empty());
    }
}

TEST(ViewDrawing, FrameThicknessFollowsTheHorizontalScale) {
    TvlmView v;
    v.SetBounds(0, 0, 100, 50);
    v.Frame.Typ = Bit(ftLeft);
    v.Frame.Width = 2;
    plat::RecordingCanvas c;
    // The scales differ on purpose: 2 x 3 = 6 follows the horizontal one, while the vertical one
    // would leave the width at 2.
    v.Draw(c, 3, 1, 0, 0);
    EXPECT_EQ(v.DevFrameWidth, 6);
    EXPECT_EQ(c.Records().back().pen.width, 6);
}

TEST(ViewDrawing, DoubleFrameLinesMeetAtTheCorners) {
    TvlmView v;
    v.SetBounds(10, 10, 100, 50);
    v.Frame.Typ = Bit(ftLeft) | Bit(ftTop);
    v.Frame.Style = fsDouble;
    v.Color = 0xFFFFFF;
    plat::RecordingCanvas c;
    v.Draw(c, 1, 1, 0, 0);
    // Left side (top neighbour present, bottom not): outer line extended up by w, gap line,
    // inner line shortened at the top.
    std::vector<Line> lines = Lines(c);
    // Stops the test here if the count is wrong, since the lines below are read by index up to 5.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], (Line{9, 9, 9, 60}));
    EXPECT_EQ(lines[1], (Line{10, 10, 10, 60}));
    EXPECT_EQ(lines[2], (Line{11, 11, 11, 60}));
    EXPECT_EQ(lines[3], (Line{9, 9, 110, 9}));
    // The top side's inner line starts at x = 11, exactly where the left side's inner line starts
    // at y = 11, and the outer lines meet at (9, 9) in the same way.
    EXPECT_EQ(lines[5], (Line{11, 11, 110, 11}));
}

TEST(ViewDrawing, HatchLiesOverTheFillInTheFrameColour) {
    TvlmView v;
    v.SetBounds(0, 0, 20, 10);
    v.BrushStyle = bsDiagCross;
    v.Frame.Color = 0x0000FF;
    plat::RecordingCanvas c;
    v.Draw(c, 1, 1, 0, 0);
    auto rects = OfKind(c, Kind::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // Rectangle leaves out its right and bottom edge, so the call passes 21 and 11 to cover a view
    // of 20 x 10 up to and including its edges.
    EXPECT_EQ(rects[0]->points[1], (plat::Point{21, 11}));
    EXPECT_EQ(rects[0]->brush.style, plat::BrushStyle::DiagCross);
    EXPECT_EQ(rects[0]->brush.color, 0x0000FF);
    EXPECT_EQ(rects[0]->pen.color, 0xFFFFFF);  // no fill: white outline
    EXPECT_TRUE(OfKind(c, Kind::FillRect).empty());
}

TEST(ViewDrawing, LinesTakeTheirShapeFromTheirProportions) {
    TvlmLineView h;
    h.SetBounds(0, 0, 100, 3);
    plat::RecordingCanvas c;
    h.Draw(c, 1, 1, 0, 0);
    // The view itself is changed: a height of 3 against a width of 100 counts as a horizontal
    // line, the height becomes 0 and only the top side stays framed.
    EXPECT_EQ(h.Height(), 0);
    EXPECT_EQ(h.Frame.Typ, Bit(ftTop));
    EXPECT_EQ(Lines(c), (std::vector<Line>{{0, 0, 100, 0}}));

    TvlmLineView v;
    v.SetBounds(0, 0, 3, 100);
    plat::RecordingCanvas d;
    v.Draw(d, 1, 1, 0, 0);
    EXPECT_EQ(v.Width(), 0);
    EXPECT_EQ(v.Frame.Typ, Bit(ftLeft));

    TvlmLineView diag;
    diag.Diagonal = true;
    // The negative height makes the line rise: it starts at y = 100 and ends at 100 - 100 = 0.
    diag.SetBounds(0, 100, 50, -100);  // bottom-left to top-right
    // A diagonal has no double form. One solid line is expected in spite of the style.
    diag.Frame.Style = fsDouble;
    plat::RecordingCanvas e;
    diag.Draw(e, 1, 1, 0, 0);
    EXPECT_EQ(Lines(e), (std::vector<Line>{{0, 100, 50, 0}}));
    EXPECT_EQ(e.Records().back().pen.style, plat::PenStyle::Solid);
}

TEST(ViewDrawing, ShapesOutlinesAndFills) {
    auto round = ViewAt(0, 0, 40, 100);
    round->Shape = skRoundRectangle;
    plat::RecordingCanvas c;
    round->Draw(c, 1, 1, 0, 0);
    auto rr = OfKind(c, Kind::RoundRect);
    ASSERT_EQ(rr.size(), 1u);
    EXPECT_EQ(rr[0]->points[1], (plat::Point{41, 101}));
    // The third point is the corner size. It is 10 both ways although the view is 40 x 100, so the
    // corners stay round instead of stretching with the shape.
    EXPECT_EQ(rr[0]->points[2], (plat::Point{10, 10}));
    EXPECT_EQ(rr[0]->brush.style, plat::BrushStyle::Clear);

    auto dbl = ViewAt(0, 0, 10, 10);
    dbl->Frame.Style = fsDouble;
    dbl->Color = 0xFF;
    plat::RecordingCanvas d;
    dbl->Draw(d, 1, 1, 0, 0);
    auto r = OfKind(d, Kind::Rectangle);
    ASSERT_EQ(r.size(), 1u);
    // A double frame leaves a shape without an outline: the pen is clear and only the fill shows.
    EXPECT_EQ(r[0]->pen.style, plat::PenStyle::Clear);
    EXPECT_EQ(r[0]->brush.color, 0xFF);

    auto tri = ViewAt(0, 0, 11, 10);
    tri->Shape = skTriangle;
    tri->BrushStyle = bsCross;
    tri->Color = 0xFF;
    plat::RecordingCanvas e;
    tri->Draw(e, 1, 1, 0, 0);
    auto polys = OfKind(e, Kind::Polygon);
    ASSERT_EQ(polys.size(), 2u);  // the fill, then the hatch
    // The outline is closed by repeating its first point. The tip lies at half the width cut to a
    // whole pixel, 11 / 2 = 5; rounding 5.5 to even would give 6.
    EXPECT_EQ(polys[0]->points, (std::vector<plat::Point>{{11, 10}, {0, 10}, {5, 0}, {11, 10}}));
    EXPECT_EQ(polys[1]->brush.style, plat::BrushStyle::Cross);
}

TEST(ViewDrawing, PicturePlacementKeepsProportionsAndCentres) {
    // A 100 x 50 bitmap in a 200 x 200 object.
    std::string bmp(54 + 100 * 50 * 3, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        // Writes the lowest byte first, as the number fields of a BMP header are stored.
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 100);
    put32(22, 50);
    // Planes and bits per pixel are two-byte fields whose high byte is already zero. At 24 bits a
    // row takes 300 bytes, a multiple of four, so the size above needs no row padding.
    bmp[26] = 1, bmp[28] = 24;
    struct Case {
        bool stretched, keep, center;
        plat::Rect expected;
    } cases[] = {
        {true, true, false, {0, 0, 200, 100}}, {true, true, true, {0, 50, 200, 150}},
        {true, false, true, {0, 0, 200, 200}}, {false, true, true, {50, 75, 150, 125}},
        {false, true, false, {0, 0, 100, 50}},
    };
    // Keeping proportions uses the smaller of 200 / 100 and 200 / 50, so the picture becomes 200 x
    // 100. Centring splits the rest: (200 - 100) / 2 = 50 above it. Unstretched, the offsets are
    // (200 - 100) / 2 = 50 and (200 - 50) / 2 = 75.
    for (const Case& k : cases) {
        TvlmPictureView p;
        p.SetBounds(0, 0, 200, 200);
        p.Picture.SetFromFile("TBitmap", bmp);
        p.Stretched = k.stretched;
        p.KeepAspectRatio = k.keep;
        p.Center = k.center;
        plat::RecordingCanvas c;
        p.Draw(c, 1, 1, 0, 0);
        auto s = OfKind(c, Kind::StretchDraw);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->points[0], (plat::Point{k.expected.left, k.expected.top}));
        EXPECT_EQ(s[0]->points[1], (plat::Point{k.expected.right, k.expected.bottom}));
        // The white background is always painted first.
        EXPECT_EQ(OfKind(c, Kind::FillRect).size(), 1u);
    }
}

TEST(ViewDrawing, BrokenOrEmptyPictureDrawsBackgroundAndFrameOnly) {
    TvlmPictureView p;
    p.SetBounds(0, 0, 20, 20);
    p.Frame.Typ = 15;
    // The data starts like a bitmap but cannot be decoded. Neither loading nor drawing may throw;
    // the picture is simply left out.
    p.Picture.SetFromFile("TBitmap", "BM-not-really");
    plat::RecordingCanvas c;
    p.Draw(c, 1, 1, 0, 0);
    EXPECT_TRUE(OfKind(c, Kind::StretchDraw).empty());
    EXPECT_EQ(OfKind(c, Kind::FillRect).size(), 1u);
    EXPECT_EQ(Lines(c).size(), 4u);
}

TEST(ViewDrawing, PageBackgroundCoversThePrintableArea) {
    TvlmReportPage page;
    // Margins are in millimetres: 10 mm is 37.7953 pixels, which gives the 38 expected below.
    page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 10;
    plat::RecordingCanvas none;
    page.DrawPageBackground(none, 1, 1, 0, 0);
    EXPECT_TRUE(none.Records().empty());

    page.BackgroundView().Color = 0xEEEEEE;
    plat::RecordingCanvas c;
    page.DrawPageBackground(c, 1, 1, 0, 0);
    auto fills = OfKind(c, Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->points[0], (plat::Point{38, 38}));
    EXPECT_NEAR(page.BackgroundView().Width(), 717.1107, 1e-9);
    // The edge is rounded from the sum, 754.906, and not cut down to 754.
    EXPECT_EQ(fills[0]->points[1].x, 755);  // Round(37.7953 + 717.1107)
}
