/*
 * Builds small metafiles record by record, plays them and checks the drawing calls that come out.
 * The builders chain records and wrap them as placeable or plain files; playback turns them into
 * calls on a MockCanvas, which keeps the pen, brush, font and clip in force at each call for the
 * assertions to pick out by operation name. Object slots are numbered from zero in the order of
 * creation, so the order of the builder calls matters. The last test draws into a real bitmap
 * instead and reads its pixels.
 */
#include "platform/metafile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metafile_test_support.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#include "platform/errors.h"

using namespace plat;
using namespace mftest;

namespace {

// The box is 1000 x 500 units at 1000 units per inch. Played into 200 x 100 pixels at (10, 20),
// one unit is 0.2 pixels: x 100 becomes 10 + 20 = 30, and the pen width 10 becomes 2.
TEST(Metafile, PlaceableWmfScalesIntoTheDestination) {
    Wmf w;
    w.Pen(0, 10, 0x0000FF).Select(0).Brush(0, 0x00FF00).Select(1);
    w.Rectangle(100, 100, 500, 300).MoveTo(0, 0).LineTo(1000, 500);
    std::string bytes = w.Placeable(0, 0, 1000, 500, 1000);
    auto mf = Metafile::Parse(bytes);
    EXPECT_EQ(mf->Width(), 96);  // one inch at 96 dpi
    EXPECT_EQ(mf->Height(), 48);

    MockCanvas c;
    // These values differ from what the records select, so the checks at the end can tell whether
    // playback put the caller's objects back.
    c.pen.color = 0x123456;
    c.font.name = "Caller";
    mf->Play(c, Rect{10, 20, 210, 120});
    auto rects = c.Of("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].r, (Rect{30, 40, 110, 80}));
    EXPECT_EQ(rects[0].pen.color, 0x0000FF);
    EXPECT_EQ(rects[0].pen.width, 2);
    EXPECT_EQ(rects[0].pen.style, PenStyle::Solid);
    EXPECT_EQ(rects[0].brush.color, 0x00FF00);
    EXPECT_EQ(rects[0].brush.style, BrushStyle::Solid);
    ASSERT_EQ(c.Of("LineTo").size(), 1u);
    EXPECT_EQ(c.Of("MoveTo")[0].pts[0], (Point{10, 20}));
    EXPECT_EQ(c.Of("LineTo")[0].pts[0], (Point{210, 120}));
    // The caller's objects and state levels are as they were.
    EXPECT_EQ(c.pen.color, 0x123456);
    EXPECT_EQ(c.font.name, "Caller");
    EXPECT_TRUE(c.saved.empty());
}

// The 200 unit window covers the 100 pixel frame, so a unit is half a pixel counted from the
// origin -50: 0 lands at 25 and 50 at 50. Moving the origin by 10 to -40 shifts that to 20 and 45.
TEST(Metafile, WmfWindowMapsOntoTheFrame) {
    Wmf w;
    w.Rec(0x0103, {8}).WindowOrg(-50, -50).WindowExt(200, 200);
    w.Rec(0x020D, {7, 7});  // a viewport origin does not move the picture
    w.Rectangle(-50, -50, 150, 150).Rectangle(0, 0, 50, 50);
    // While saved, the window shrinks to 100 units and the scale becomes 1, so 0..50 lands at
    // 50..100. The 0xFFFF is -1, which restores the most recent save.
    w.Rec(0x001E, {}).WindowExt(100, 100).Rectangle(0, 0, 50, 50).Rec(0x0127, {0xFFFF});
    w.Rectangle(0, 0, 50, 50);
    w.Rec(0x020F, {10, 10}).Rectangle(0, 0, 50, 50);  // OffsetWindowOrg
    auto c = Play(w.Placeable(0, 0, 100, 100, 96), Rect{0, 0, 100, 100});
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].r, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(r[1].r, (Rect{25, 25, 50, 50}));
    EXPECT_EQ(r[2].r, (Rect{50, 50, 100, 100}));
    EXPECT_EQ(r[3].r, (Rect{25, 25, 50, 50}));  // RestoreDC brought the window back
    EXPECT_EQ(r[4].r, (Rect{20, 20, 45, 45}));
}

TEST(Metafile, WmfMappingModes) {
    struct Case {
        const char* name;
        Wmf records;
        Rect expected;
    };
    std::vector<Case> cases;
    // Isotropic: the smaller scale for both axes.
    cases.push_back({"isotropic", Wmf().Rec(0x0103, {7}).WindowExt(200, 100).Rectangle(0, 0, 200, 100),
                     Rect{0, 0, 100, 50}});
    // A negative extent flips the axis.
    cases.push_back({"flipped", Wmf().WindowOrg(0, 100).WindowExt(100, -100).Rectangle(0, 0, 50, 20),
                     Rect{0, 80, 50, 100}});
    // Low metric: tenths of a millimetre at the file's 254 units per inch, y upwards.
    cases.push_back({"lometric", Wmf().Rec(0x0103, {2}).Rectangle(0, 0, 50, -20), Rect{0, 0, 50, 20}});
    for (const Case& k : cases) {
        auto c = Play(k.records.Placeable(0, 0, 100, 100, 254), Rect{0, 0, 100, 100});
        ASSERT_EQ(c.Of("Rectangle").size(), 1u) << k.name;
        EXPECT_EQ(c.Of("Rectangle")[0].r, k.expected) << k.name;
    }
}

// Without a placeable header there is no box or resolution, so the window extent is taken as the
// size in pixels. With no window either, the extent of the drawing serves: 10..110 by 20..70 gives
// 100 x 50, and (10, 20) becomes the top left corner.
TEST(Metafile, PlainWmfTakesItsSizeFromTheWindowOrTheDrawing) {
    Wmf windowed;
    windowed.WindowOrg(100, 200).WindowExt(400, 300).Rectangle(100, 200, 500, 500);
    auto mf = Metafile::Parse(windowed.Plain());
    EXPECT_EQ(mf->Width(), 400);
    EXPECT_EQ(mf->Height(), 300);
    MockCanvas c;
    mf->Play(c, Rect{0, 0, 200, 150});
    ASSERT_EQ(c.Of("Rectangle").size(), 1u);
    EXPECT_EQ(c.Of("Rectangle")[0].r, (Rect{0, 0, 200, 150}));

    Wmf bare;
    bare.MoveTo(10, 20).LineTo(110, 70);
    // The same pointer is reused, so the first metafile is released here; its canvas was already
    // checked.
    mf = Metafile::Parse(bare.Plain());
    EXPECT_EQ(mf->Width(), 100);
    EXPECT_EQ(mf->Height(), 50);
    MockCanvas d;
    mf->Play(d, Rect{0, 0, 200, 100});
    EXPECT_EQ(d.Of("MoveTo")[0].pts[0], (Point{0, 0}));
    EXPECT_EQ(d.Of("LineTo")[0].pts[0], (Point{200, 100}));
}

TEST(Metafile, WmfObjectsTakeTheLowestFreeSlot) {
    Wmf w;
    w.Pen(0, 1, 0x000001).Pen(0, 1, 0x000002);  // slots 0, 1
    w.Rec(0x01F0, {0});                         // free slot 0
    w.Brush(0, 0x0000AA);                       // takes slot 0
    w.Select(0).Select(1).Rectangle(0, 0, 10, 10);
    // Slot 1 is freed while its pen is still selected. The next pen takes that slot, and selecting
    // it must bring the new colour, not the old one.
    w.Rec(0x01F0, {1}).Pen(0, 1, 0x000003).Select(1).Rectangle(0, 0, 10, 10);
    auto c = Play(w.Placeable(0, 0, 100, 100, 96), Rect{0, 0, 100, 100});
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].brush.color, 0x0000AA);
    EXPECT_EQ(r[0].pen.color, 0x000002);
    EXPECT_EQ(r[1].pen.color, 0x000003);
}

// One unit is 2 pixels, so the wide pen's 4 becomes 8. Five Rectangle records give six calls,
// because a hatched brush in opaque mode first paints the box in the background colour without an
// outline, and then the hatch over it.
TEST(Metafile, PensAndBrushes) {
    Wmf w;
    w.Rec(0x0102, {1});                                                      // transparent background
    w.Pen(1, 4, 0xFF).Select(0).Rectangle(0, 0, 10, 10);                     // wide dashed: solid
    w.Pen(2, 1, 0xFF).Select(1).Rectangle(0, 0, 10, 10);                     // thin dotted
    w.Pen(5, 1, 0).Select(2).Brush(1, 0).Select(3).Rectangle(0, 0, 10, 10);  // null pen, null brush
    w.Brush(2, 0x00FF00, 3).Select(4).Rectangle(0, 0, 10, 10);               // hatched, transparent mode
    // A colour takes two words, low word first: 0x3333 and 0x33 make 0x333333.
    w.Rec(0x0102, {2}).Rec(0x0201, {0x3333, 0x33}).Rectangle(0, 0, 10, 10);  // opaque: background first
    // The null pen from slot 2 is still selected, but the line reaches the canvas all the same,
    // carrying the Xor mode.
    w.Rec(0x0104, {7}).MoveTo(0, 0).LineTo(10, 10);                          // R2_XORPEN
    auto c = Play(w.Placeable(0, 0, 100, 100, 96), Rect{0, 0, 200, 200});
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].pen.style, PenStyle::Solid);
    EXPECT_EQ(r[0].pen.width, 8);
    EXPECT_EQ(r[1].pen.style, PenStyle::Dot);
    EXPECT_EQ(r[2].pen.style, PenStyle::Clear);
    EXPECT_EQ(r[2].brush.style, BrushStyle::Clear);
    EXPECT_EQ(r[3].brush.style, BrushStyle::BDiagonal);
    EXPECT_EQ(r[3].brush.color, 0x00FF00);
    EXPECT_EQ(r[4].brush.style, BrushStyle::Solid);
    EXPECT_EQ(r[4].brush.color, 0x333333);
    EXPECT_EQ(r[4].pen.style, PenStyle::Clear);
    EXPECT_EQ(r[5].brush.style, BrushStyle::BDiagonal);
    EXPECT_EQ(c.Of("LineTo")[0].pen.mode, PenMode::Xor);
}

class MetafileText : public ::testing::Test {
  protected:
    // Text bytes are decoded through the current code page, so it is set before each test; the
    // double-byte case depends on 950.
    void SetUp() override { SetCodePage(950); }
    // Font -20 logical, played at half size: -10 pixels, ascent 8 in the mock.
    static Wmf WithFont(int escapement = 0) {
        // The font takes slot 0, which makes later objects in a test start at 1. Background mode 1
        // is transparent, so no fill joins the text unless a test asks for it, and the text colour
        // is red, 0x0000FF.
        Wmf w;
        w.FontRec(-20, escapement, 700, true, "Arial").Select(0).Rec(0x0102, {1});
        w.Rec(0x0209, {0x00FF, 0});
        return w;
    }
    static MockCanvas Run(const Wmf& w) {
        return Play(w.Placeable(0, 0, 200, 200, 96), Rect{0, 0, 100, 100});
    }
};

// Alignment 24 puts the given point on the baseline, while the canvas takes the top of the text
// cell: y 200 halves to 100, and less the ascent of 8 that is 92.
TEST_F(MetafileText, FontAndBaselinePosition) {
    Wmf w = WithFont();
    w.Rec(0x012E, {24}).TextOut(100, 200, "Hi");
    auto t = Run(w).Of("TextOut");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, U"Hi");
    EXPECT_EQ(t[0].pts[0], (Point{50, 92}));
    EXPECT_FALSE(t[0].hasAdvances);
    EXPECT_EQ(t[0].font.height, -10);
    EXPECT_TRUE(t[0].font.bold);
    EXPECT_TRUE(t[0].font.italic);
    EXPECT_EQ(t[0].font.name, "Arial");
    EXPECT_EQ(t[0].font.color, 0x0000FF);
}

// The reference point is (50, 50) in pixels. Right: the advances sum to 50 units or 25 pixels, so
// x is 25. Centre: the mock measures "AB" as 14 pixels, half of which takes x to 43. Bottom: the
// 10 pixel height takes y to 40.
TEST_F(MetafileText, AlignmentAndAdvances) {
    Wmf w = WithFont();
    w.Rec(0x012E, {2}).ExtTextOut(100, 100, "AB", {20, 30});  // right, top, with advances
    w.Rec(0x012E, {6}).TextOut(100, 100, "AB");               // centre, measured by the canvas
    w.Rec(0x012E, {8}).TextOut(100, 100, "AB");               // bottom
    auto t = Run(w).Of("TextOut");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].pts[0], (Point{25, 50}));
    EXPECT_EQ(t[0].advances, (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(t[1].pts[0], (Point{43, 50}));
    EXPECT_EQ(t[2].pts[0], (Point{50, 40}));
}

// Escapement is in tenths of a degree, so 900 is a quarter turn counter-clockwise. The ascent of
// 8, which would give (50, 42) for level text, turns with it and is taken from x instead.
TEST_F(MetafileText, EscapementRotatesTheAlignmentOffset) {
    Wmf w = WithFont(900);
    w.Rec(0x012E, {24}).TextOut(100, 100, "A");
    auto t = Run(w).Of("TextOut");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].font.escapement, 900);
    // Text running upwards: the baseline lies to the right of the cell's top-left.
    EXPECT_EQ(t[0].pts[0], (Point{42, 50}));
}

// Alignment 1 makes text start at the current position and ignore the point in its record. The
// first run starts at (20, 40), or (10, 20) in pixels; its measured 14 pixels carry the second to
// x = 24.
TEST_F(MetafileText, UpdateCurrentPositionAdvancesAlongTheRun) {
    Wmf w = WithFont();
    w.Rec(0x012E, {1}).MoveTo(20, 40).TextOut(0, 0, "AB").TextOut(0, 0, "C");
    auto t = Run(w).Of("TextOut");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].pts[0], (Point{10, 20}));
    EXPECT_EQ(t[1].pts[0], (Point{24, 20}));
}

// The background mode is transparent, so the fill comes from the opaque flag alone and covers the
// given rectangle. Advances come one per byte: the two for the double-byte character join to 20
// units, 10 pixels, and the A keeps 5. The string is split because a hex escape would otherwise
// swallow the A as a further digit.
TEST_F(MetafileText, OpaqueClippedRunAndDoubleByteAdvances) {
    Wmf w = WithFont();
    w.Rec(0x0201, {0x0000, 0xFF});  // background blue
    // ETO_OPAQUE | ETO_CLIPPED with its rectangle; 中 is two bytes in code page 950.
    w.ExtTextOut(0, 0,
                 "\xa4\xa4"
                 "A",
                 {10, 10, 10}, 6, {0, 0, 40, 20});
    auto c = Run(w);
    auto fills = c.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].r, (Rect{0, 0, 20, 10}));
    EXPECT_EQ(fills[0].brush.color, 0xFF0000);
    auto t = c.Of("TextOut");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, U"\u4e2dA");
    EXPECT_EQ(t[0].advances, (std::vector<int32_t>{10, 5}));
    EXPECT_TRUE(t[0].textClipped);
    EXPECT_EQ(t[0].textClip, (Rect{0, 0, 20, 10}));
    EXPECT_EQ(t[0].flags & kTextClipped, kTextClipped);
}

// Nothing sets a background colour, so the default white applies. The box is the measured 14 x 10
// pixels, and it has to be filled before the text or it would cover it.
TEST_F(MetafileText, OpaqueModeFillsTheTextBox) {
    Wmf w = WithFont();
    w.Rec(0x0102, {2}).TextOut(0, 0, "AB");
    auto c = Run(w);
    ASSERT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[0].op, "FillRect");
    EXPECT_EQ(c.calls[0].r, (Rect{0, 0, 14, 10}));
    EXPECT_EQ(c.calls[0].brush.color, 0xFFFFFF);
    EXPECT_EQ(c.calls[1].op, "TextOut");
}

TEST(Metafile, WmfBitmapsReachStretchDraw) {
    std::string dib = Dib24(2, 2, kQuad);
    Wmf w;
    w.StretchDib(10, 10, 40, 20, 0, 0, 2, 2, dib);
    w.StretchDib(0, 0, 10, 10, 0, 0, 1, 1, dib);     // DIB origin: the bottom-left pixel
    w.DibStretchBlt(0, 0, 10, 10, 0, 0, 1, 1, dib);  // memory-DC origin: the top-left pixel
    // The box runs left from x = 50 to 10, which doubles to 20..100 once its edges are in order.
    // The top right green pixel therefore has to show up at the top left.
    w.StretchDib(50, 0, -40, 20, 0, 0, 2, 2, dib);   // negative width mirrors
    auto c = Play(w.Placeable(0, 0, 100, 100, 96), Rect{0, 0, 200, 200});
    auto s = c.Of("StretchDraw");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].r, (Rect{20, 20, 100, 60}));
    ASSERT_EQ(s[0].bitmap.Width(), 2);
    EXPECT_EQ(s[0].bitmap.Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(s[0].bitmap.Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(s[1].bitmap.Width(), 1);
    EXPECT_EQ(s[1].bitmap.Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    ASSERT_EQ(s[2].bitmap.Width(), 1);
    EXPECT_EQ(s[2].bitmap.Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(s[3].r, (Rect{20, 0, 100, 40}));
    EXPECT_EQ(s[3].bitmap.Pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
}

// A 2 x 2 source over 20 x 20 pixels makes each source pixel a 10 x 10 block. The white one at the
// bottom right is left out, since AND with white changes nothing, and three fills remain, row by
// row from the top.
TEST(Metafile, MaskRasterOperationsDrawOnlyWhatChangesTheDestination) {
    std::string dib = Dib24(2, 2, kQuad);
    Wmf w;
    w.StretchDib(0, 0, 20, 20, 0, 0, 2, 2, dib, 0x8800C6);  // SRCAND: white leaves it alone
    auto c = Play(w.Placeable(0, 0, 100, 100, 96), Rect{0, 0, 100, 100});
    EXPECT_TRUE(c.Of("StretchDraw").empty());
    auto f = c.Of("FillRect");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].r, (Rect{0, 0, 10, 10}));
    EXPECT_EQ(f[0].brush.color, 0x0000FF);  // red as a TColor
    EXPECT_EQ(f[2].r, (Rect{0, 10, 10, 20}));
}

// The second clip is intersected with the first, not put in its place: 10..90 with 50..100 across
// and 0..100 down leaves (50, 10, 90, 90). Restoring brings back the outer clip, not an unclipped
// state.
TEST(Metafile, ClippingNestsWithSaveAndRestore) {
    Wmf w;
    w.Rect4(0x0416, 10, 10, 90, 90).Rec(0x001E, {}).Rect4(0x0416, 50, 0, 100, 100);
    w.Rectangle(0, 0, 100, 100).Rec(0x0127, {0xFFFF}).Rectangle(0, 0, 100, 100);
    auto c = Play(w.Placeable(0, 0, 100, 100, 96), Rect{0, 0, 100, 100});
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].hasClip);
    EXPECT_EQ(r[0].clip, (Rect{50, 10, 90, 90}));
    EXPECT_TRUE(r[1].hasClip);
    EXPECT_EQ(r[1].clip, (Rect{10, 10, 90, 90}));
}

// Broken files: parsing refuses what is not a metafile; playback stops at the first record
// that does not fit and skips records whose counts or indexes are out of range.
TEST(Metafile, HostileInput) {
    EXPECT_THROW(Metafile::Parse(""), FormatError);
    EXPECT_THROW(Metafile::Parse("BM not a metafile at all........................"), FormatError);
    EXPECT_THROW(Metafile::Parse(std::string("\xd7\xcd\xc6\x9a", 4)), FormatError);
    // Zero units per inch would leave the size without a divisor, so the file is refused at
    // parsing.
    EXPECT_THROW(Metafile::Parse(Wmf().Placeable(0, 0, 10, 10, 0)), FormatError);
    std::string emf = Emf().Build(0, 0, 100, 100);
    EXPECT_THROW(Metafile::Parse(emf.substr(0, 60)), FormatError);

    auto drawn = [](const std::string& bytes) {
        auto c = Play(bytes, Rect{0, 0, 100, 100});
        return c.Of("Rectangle").size();
    };
    // Record sizes count 16-bit words. A size of zero gives no way to reach the next record, so
    // playback ends and the rectangle after it is not drawn. A size beyond the data also ends it,
    // but what was drawn before stays.
    std::string zeroSize = std::string("\0\0\0\0\x1b\x04", 6);
    std::string tooLong = std::string("\xff\xff\0\0\x1b\x04", 6) + std::string(8, '\0');
    // Polyline claiming 65535 points, PolyPolygon whose counts exceed the data.
    std::string hugePoly = std::string("\x05\0\0\0\x25\x03\xff\xff", 8) + std::string(2, '\0');
    // In both polygon records the record size matches the bytes present, 5 and 7 words, and only
    // the counts inside are wrong. Playback can therefore step over them and still draw the
    // rectangle that follows.
    std::string badPolyPoly = std::string("\x07\0\0\0\x38\x05\x01\0\xff\xff", 10) + std::string(4, '\0');
    EXPECT_EQ(drawn(Wmf().Bytes(zeroSize).Rectangle(0, 0, 5, 5).Placeable(0, 0, 10, 10, 96)), 0u);
    EXPECT_EQ(drawn(Wmf().Rectangle(0, 0, 5, 5).Bytes(tooLong).Placeable(0, 0, 10, 10, 96)), 1u);
    EXPECT_EQ(
        drawn(Wmf().Bytes(hugePoly).Bytes(badPolyPoly).Rectangle(0, 0, 5, 5).Placeable(0, 0, 10, 10, 96)),
        1u);
    Wmf objects;
    // Indexes outside the object table and restores with nothing saved must have no effect: 0x8000
    // is -32768 as a signed word, and level 5 was never reached.
    objects.Select(65535).Rec(0x01F0, {65535}).Rec(0x0127, {0x8000}).Rec(0x0127, {5});
    for (int i = 0; i < 3000; ++i) objects.Rec(0x001E, {});
    // A positive number names an absolute level, so this unwinds the whole pile of saves at once.
    objects.Rec(0x0127, {1}).Rectangle(0, 0, 5, 5);
    EXPECT_EQ(drawn(objects.Placeable(0, 0, 10, 10, 96)), 1u);
    // Truncated parameters of every kind of record are skipped.
    Wmf truncated;
    // One parameter word is too few for these functions, yet the records are well formed as a
    // chain, so the rectangle behind them must still appear.
    for (uint16_t fn : {0x0201, 0x0a32, 0x0521, 0x02FA, 0x02FB, 0x02FC, 0x0F43, 0x0B41, 0x0940, 0x0817,
                        0x061C, 0x0538, 0x0324, 0x0142, 0x0D33, 0x041F, 0x061D})
        truncated.Rec(fn, {1});
    EXPECT_EQ(drawn(truncated.Rectangle(0, 0, 5, 5).Placeable(0, 0, 10, 10, 96)), 1u);

    std::string emfZero = std::string("\x2b\0\0\0\0\0\0\0", 8);
    std::string emfLong = std::string("\x2b\0\0\0\xff\xff\0\0", 8);
    EXPECT_EQ(drawn(Emf().Bytes(emfZero).Ints(43, {0, 0, 5, 5}).Build(0, 0, 2500, 2500)), 0u);
    EXPECT_EQ(drawn(Emf().Ints(43, {0, 0, 5, 5}).Bytes(emfLong).Build(0, 0, 2500, 2500)), 1u);
    Emf counts;
    counts.Rec(86, Bounds() + std::string("\xff\xff\xff\xff", 4));            // POLYGON16, no points
    counts.Rec(91, Bounds() + std::string("\xff\xff\xff\x0f\x03\0\0\0", 8));  // POLYPOLYGON16
    // The total announces one point, but the only polygon claims nine.
    counts.Rec(91, Bounds() + std::string("\x01\0\0\0\x01\0\0\0\x09\0\0\0", 12) + Points16({{1, 1}}));
    // The character count and the advance offset are close to the 32-bit limit, so a bounds check
    // that multiplies or adds in 32 bits could wrap and let them pass.
    counts.Ints(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7fffffff, 76, 0, 0, 0, 0, 0, 0x7ffffff0});
    counts.Ints(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 0x7fffffff, 80, 0x7fffffff, 0, 0xCC0020, 5, 5});
    counts.Ints(75, {0x7fffffff, 1});
    // 0x7f800000 is infinity and 0x7fc00000 is NaN as float bits. The matrix has to be ignored as
    // a whole: the next rectangle is expected at its plain coordinates.
    counts.Ints(36, {0x7f800000, 0, 0, 0x7fc00000, 0, 0, 4});  // infinite and NaN transform
    counts.Ints(43, {0, 0, 5, 5});
    auto c = Play(counts.Build(0, 0, 2500, 2500), Rect{0, 0, 100, 100});
    ASSERT_EQ(c.Of("Rectangle").size(), 1u);
    EXPECT_EQ(c.Of("Rectangle")[0].r, (Rect{0, 0, 5, 5}));
    EXPECT_TRUE(c.Of("Polygon").empty());
}

// At one pixel per unit the rectangle fills 10..60. Pixel 5 lies outside the destination, and 70
// inside it but past the rectangle, so both stay white. Brush colours keep red in the low byte
// while pixels are ARGB, so 0x0000FF reads back as 0xFFFF0000.
TEST(Metafile, PlaysIntoABitmapCanvas) {
    Wmf w;
    w.Pen(5, 0, 0).Select(0).Brush(0, 0x0000FF).Select(1).Rectangle(0, 0, 50, 50);
    auto mf = Metafile::Parse(w.Placeable(0, 0, 100, 100, 96));
    Bitmap bmp(100, 100, 0xFFFFFFFF);
    {
        // The inner scope ends the canvas before the pixels are read, and before the bitmap it
        // draws into goes away.
        auto canvas = CreateBitmapCanvas(bmp);
        mf->Play(*canvas, Rect{10, 10, 110, 110});
    }
    EXPECT_EQ(bmp.Pixel(30, 30), 0xFFFF0000u);
    EXPECT_EQ(bmp.Pixel(12, 12), 0xFFFF0000u);
    EXPECT_EQ(bmp.Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.Pixel(70, 70), 0xFFFFFFFFu);
}

}  // namespace
