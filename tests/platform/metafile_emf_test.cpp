// EMF playback: the frame and reference device, transforms, objects, text, bitmaps, paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metafile_test_support.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "platform/metafile.h"

using namespace plat;
using namespace mftest;

namespace {

// The window maps 1000 units onto a 100 pixel viewport, and the frame's 100 reference pixels
// stretch over 200, so one logical unit ends as 0.2 destination pixels: 500 becomes 100 and 1000
// becomes 200.
TEST(Metafile, EmfFrameMapsOntoTheDestination) {
    Emf e;
    e.Ints(17, {8}).Ints(9, {1000, 1000}).Ints(11, {100, 100});
    e.Ints(43, {0, 0, 500, 500});
    e.Rec(86, Bounds() + std::string("\x03\0\0\0", 4) + Points16({{0, 0}, {1000, 0}, {500, 1000}}));
    // 25 mm square at 4 pixels per millimetre: 100 reference pixels.
    auto mf = Metafile::Parse(e.Build(0, 0, 2500, 2500));
    // The reported size is in 96 dpi pixels, not reference pixels: 25 / 25.4 * 96 = 94.49, which
    // gives 94.
    EXPECT_EQ(mf->Width(), 94);
    EXPECT_EQ(mf->Height(), 94);
    MockCanvas c;
    mf->Play(c, Rect{0, 0, 200, 200});
    ASSERT_EQ(c.Of("Rectangle").size(), 1u);
    EXPECT_EQ(c.Of("Rectangle")[0].r, (Rect{0, 0, 100, 100}));
    ASSERT_EQ(c.Of("Polygon").size(), 1u);
    EXPECT_EQ(c.Of("Polygon")[0].pts, (std::vector<Point>{{0, 0}, {200, 0}, {100, 200}}));
}

TEST(Metafile, EmfWithoutFrameUsesItsBounds) {
    std::string bytes = Emf().Ints(43, {0, 0, 50, 50}).Build(0, 0, 0, 0);
    std::string bounds;
    for (int v : {0, 0, 199, 99}) U32(bounds, v);
    // The bounds follow the header's 4-byte type and 4-byte size, hence offset 8. The replacement
    // is also 16 bytes long, so the later fields keep their places.
    bytes.replace(8, 16, bounds);
    auto mf = Metafile::Parse(bytes);
    // 200 x 100 reference pixels at 101.6 dpi.
    EXPECT_EQ(mf->Width(), 189);
    EXPECT_EQ(mf->Height(), 94);
    MockCanvas c;
    mf->Play(c, Rect{0, 0, 400, 200});
    ASSERT_EQ(c.Of("Rectangle").size(), 1u);
    EXPECT_EQ(c.Of("Rectangle")[0].r, (Rect{0, 0, 100, 100}));
}

// The frame's 100 reference pixels fill a 100 pixel destination, so the expected rectangles read
// directly as reference pixels. In the lometric case y starts at 100 and 125 units go up by 50,
// which makes 50 the top edge.
TEST(Metafile, EmfTransformsAndModes) {
    struct Case {
        const char* name;
        Emf records;
        Rect expected;
    };
    // Packs the matrix as m11, m12, m21, m22, dx, dy. The mode is appended only when it is not
    // zero, because record 35 takes a bare matrix while record 36 also says how to combine it.
    auto xf = [](std::vector<float> m, int mode = 0) {
        std::string p;
        for (float f : m) F32(p, f);
        if (mode) U32(p, mode);
        return p;
    };
    const std::vector<float> translate = {1, 0, 0, 1, 5, 5}, twice = {2, 0, 0, 2, 0, 0};
    std::vector<Case> cases;
    cases.push_back({"world scale", Emf().Rec(35, xf({2, 0, 0, 2, 10, 20})).Ints(43, {0, 0, 10, 10}),
                     Rect{10, 20, 30, 40}});
    // Mode 4 replaces the matrix. A quarter turn has zeros on its diagonal, so using the diagonal
    // alone would collapse the rectangle; it has to come out unchanged instead.
    cases.push_back({"rotation dropped", Emf().Rec(36, xf({0, 1, -1, 0, 0, 0}, 4)).Ints(43, {0, 0, 10, 10}),
                     Rect{0, 0, 10, 10}});
    // The new matrix acts before the old one: 10 doubles to 20, then moves to 25.
    cases.push_back({"left multiply",
                     Emf().Rec(35, xf(translate)).Rec(36, xf(twice, 2)).Ints(43, {0, 0, 10, 10}),
                     Rect{5, 5, 25, 25}});
    // The old matrix acts first here: 10 moves to 15, then doubles to 30.
    cases.push_back({"right multiply",
                     Emf().Rec(35, xf(translate)).Rec(36, xf(twice, 3)).Ints(43, {0, 0, 10, 10}),
                     Rect{10, 10, 30, 30}});
    // Mode 1 resets to identity and disregards the matrix that comes with it, so no doubling
    // remains.
    cases.push_back({"identity", Emf().Rec(35, xf(twice)).Rec(36, xf(twice, 1)).Ints(43, {0, 0, 10, 10}),
                     Rect{0, 0, 10, 10}});
    cases.push_back({"viewport origin", Emf().Ints(12, {5, 6}).Ints(9, {1, 1}).Ints(43, {0, 0, 10, 10}),
                     Rect{5, 6, 15, 16}});  // the window extent counts only when scalable
    // Low metric at 101.6 dpi: 0.4 pixels per unit, y upwards from the viewport origin.
    cases.push_back({"lometric", Emf().Ints(17, {2}).Ints(12, {0, 100}).Ints(43, {0, 0, 250, 125}),
                     Rect{0, 50, 100, 100}});
    for (Case& k : cases) {
        auto c = Play(k.records.Build(0, 0, 2500, 2500), Rect{0, 0, 100, 100});
        auto r = c.Of("Rectangle");
        ASSERT_FALSE(r.empty()) << k.name;
        EXPECT_EQ(r[0].r, k.expected) << k.name;
    }
}

// Each rectangle samples the pen and brush in force at that point. The last three must look like
// the fourth, because a selection that fails leaves the current objects in place.
TEST(Metafile, EmfObjectsAndStockObjects) {
    Emf e;
    e.Ints(17, {8}).Ints(9, {1000, 1000}).Ints(11, {100, 100});                      // 0.2 pixels per unit
    // A geometric width is in logical units: 10 * 0.2 = 2 pixels.
    e.Ints(95, {1, 0, 0, 0, 0, 0x10000 | 0x2000, 10, 0, 0xFF, 0, 0}).Ints(37, {1});  // geometric
    e.Ints(39, {2, 0, 0x00FF00, 0}).Ints(37, {2}).Ints(43, {0, 0, 100, 100});
    // A cosmetic width does not scale: the 99 is dropped, the pen reports 0 and keeps its dots.
    e.Ints(95, {3, 0, 0, 0, 0, 2, 99, 0, 0xFF, 0, 0}).Ints(37, {3}).Ints(43, {0, 0, 100, 100});  // cosmetic
    // The 5 units shrink to a 1 pixel line, yet the pen still turns solid.
    e.Ints(38, {4, 1, 5, 0, 0xFF}).Ints(37, {4}).Ints(43, {0, 0, 100, 100});  // old style wide dash
    // Handles with the top bit set name stock objects, here the null pen and the null brush, which
    // need no create record.
    e.Ints(37, {int64_t(0x80000008)}).Ints(37, {int64_t(0x80000005)}).Ints(43, {0, 0, 100, 100});
    e.Ints(40, {4}).Ints(37, {4}).Ints(43, {0, 0, 100, 100});                   // deleted: no change
    e.Ints(38, {20, 0, 5, 0, 0xFF}).Ints(37, {20}).Ints(43, {0, 0, 100, 100});  // beyond the table
    e.Ints(37, {int64_t(0x80000064)}).Ints(43, {0, 0, 100, 100});               // no such stock object
    auto c = Play(e.Build(0, 0, 2500, 2500, 16), Rect{0, 0, 200, 200});
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].pen.width, 2);
    EXPECT_EQ(r[0].pen.style, PenStyle::Solid);
    EXPECT_EQ(r[0].pen.color, 0xFF);
    EXPECT_EQ(r[0].brush.color, 0x00FF00);
    EXPECT_EQ(r[1].pen.width, 0);
    EXPECT_EQ(r[1].pen.style, PenStyle::Dot);
    EXPECT_EQ(r[2].pen.style, PenStyle::Solid);
    EXPECT_EQ(r[2].pen.width, 1);
    EXPECT_EQ(r[3].pen.style, PenStyle::Clear);
    EXPECT_EQ(r[3].brush.style, BrushStyle::Clear);
    for (int i = 4; i < 7; ++i) {
        EXPECT_EQ(r[i].pen.style, PenStyle::Clear) << i;
        EXPECT_EQ(r[i].brush.style, BrushStyle::Clear) << i;
    }
}

TEST(Metafile, EmfUnicodeTextWithAdvances) {
    Emf e;
    std::string font;
    for (int v : {1, -40, 0, 0, 0, 400}) U32(font, static_cast<uint32_t>(v));
    font += std::string("\0\1\0\x88", 4);
    U32(font, 0);
    for (char16_t ch : std::u16string(u"Tahoma")) U16(font, ch);
    // The record holds a 4-byte object index and a 92-byte LOGFONTW; the zeros fill the rest of
    // the face name.
    font.resize(4 + 92, '\0');
    e.Rec(82, font).Ints(37, {1}).Ints(18, {1});
    std::string t = Bounds();
    U32(t, 1);
    F32(t, 1);
    F32(t, 1);
    // The 76 and 84 are offsets from the start of the record: 8 bytes of type and size, 16 of
    // bounds and 52 of fields put the string at 76, and its 6 bytes plus 2 of padding put the
    // advances at 84.
    for (int v : {20, 40, 3, 76, 0, 0, 0, 0, 0, 84}) U32(t, static_cast<uint32_t>(v));
    for (char16_t ch : std::u16string(u"A\U0001F600")) U16(t, ch);
    U16(t, 0);
    // There is one advance per UTF-16 unit, so the surrogate pair owns two. They merge into one
    // for the single code point: (6 + 6) * 2 = 24 pixels.
    for (int v : {10, 6, 6}) U32(t, v);
    e.Rec(84, t);
    auto c = Play(e.Build(0, 0, 2500, 2500), Rect{0, 0, 200, 200});  // 2 pixels per unit
    auto out = c.Of("TextOut");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, U"A\U0001F600");
    EXPECT_EQ(out[0].advances, (std::vector<int32_t>{20, 24}));
    EXPECT_EQ(out[0].pts[0], (Point{40, 80}));
    EXPECT_EQ(out[0].font.height, -80);
    EXPECT_EQ(out[0].font.name, "Tahoma");
    EXPECT_TRUE(out[0].font.underline);
    EXPECT_EQ(out[0].font.charset, 0x88);
}

TEST(Metafile, EmfBitmapsAndPatternBlits) {
    std::string dib = Dib24(2, 2, kQuad);
    std::string bmi = dib.substr(0, 40), bits = dib.substr(40);
    Emf e;
    // STRETCHDIBITS into (10, 10, 30x20) from the whole bitmap.
    std::string s = Bounds();
    // The header follows 24 bytes of prefix and 14 fields of 4 bytes, at 80; the pixels follow its
    // 40 bytes, at 120. The destination size comes last, after the raster operation.
    for (int v : {10, 10, 0, 0, 2, 2, 80, 40, 120, int(bits.size()), 0, 0xCC0020, 30, 20}) U32(s, v);
    e.Rec(81, s + bmi + bits);
    // BITBLT of the bitmap's top-right pixel to (0, 0, 1x1).
    std::string b = Bounds();
    for (int v : {0, 0, 1, 1, 0xCC0020, 1, 0}) U32(b, v);
    b += std::string(24, '\0');
    // The source fields of this record end at 100, so the header starts there and the pixels at
    // 140.
    for (int v : {0, 0, 100, 40, 140, int(bits.size())}) U32(b, v);
    e.Rec(76, b + bmi + bits);
    // BITBLT without a bitmap: a pattern fill with the current brush.
    e.Ints(39, {1, 0, 0x0000AA, 0}).Ints(37, {1});
    std::string p = Bounds();
    for (int v : {5, 5, 10, 10, 0xF00021, 0, 0}) U32(p, v);
    p += std::string(24, '\0') + std::string(24, '\0');
    e.Rec(76, p);
    auto c = Play(e.Build(0, 0, 2500, 2500), Rect{0, 0, 100, 100});
    auto d = c.Of("StretchDraw");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].r, (Rect{10, 10, 40, 30}));
    EXPECT_EQ(d[0].bitmap.Pixel(0, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(d[1].r, (Rect{0, 0, 1, 1}));
    EXPECT_EQ(d[1].bitmap.Pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    auto f = c.Of("FillRect");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].r, (Rect{5, 5, 15, 15}));
    EXPECT_EQ(f[0].brush.color, 0x0000AA);
}

TEST(Metafile, EmfPathsArcsAndClipRegions) {
    Emf e;
    e.Rec(59, "").Ints(27, {0, 0}).Ints(54, {50, 0}).Ints(54, {50, 50}).Rec(61, "").Rec(60, "");
    e.Rec(62, Bounds());                           // FILLPATH
    // The box is followed by the start point (100, 50) and the end point (50, 0). The outline must
    // begin at the centre, go to the start and finish at the end, staying in the top right
    // quarter.
    e.Ints(47, {0, 0, 100, 100, 100, 50, 50, 0});  // a quarter pie, counter-clockwise
    e.Ints(30, {10, 10, 90, 90}).Ints(43, {0, 0, 10, 10});
    e.Ints(75, {0, 5}).Ints(43, {0, 0, 10, 10});  // RGN_COPY without a region: no clip
    auto c = Play(e.Build(0, 0, 2500, 2500), Rect{0, 0, 100, 100});
    auto polys = c.Of("Polygon");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0].pts, (std::vector<Point>{{0, 0}, {50, 0}, {50, 50}}));
    // Filling a path must not stroke its outline, hence the clear pen.
    EXPECT_EQ(polys[0].pen.style, PenStyle::Clear);
    EXPECT_EQ(polys[1].pts.front(), (Point{50, 50}));
    EXPECT_EQ(polys[1].pts[1], (Point{100, 50}));
    EXPECT_EQ(polys[1].pts.back(), (Point{50, 0}));
    for (const Point& p : polys[1].pts) EXPECT_TRUE(p.x >= 50 && p.y <= 50) << p.x << "," << p.y;
    auto r = c.Of("Rectangle");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].hasClip);
    EXPECT_EQ(r[0].clip, (Rect{10, 10, 90, 90}));
    EXPECT_FALSE(r[1].hasClip);
}

}  // namespace

// A report picture of the metafile kind draws through LoadGraphic: its records land in the
// destination, inside a saved drawing state that it gives back, also when a record throws.
TEST(Metafile, ThroughLoadGraphicIntoItsRectangle) {
    Emf e;
    e.Ints(17, {8}).Ints(9, {1000, 1000}).Ints(11, {100, 100});
    e.Ints(43, {0, 0, 500, 500});
    auto graphic = LoadGraphic("TMetafile", e.Build(0, 0, 2500, 2500));
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->Width(), 94);
    MockCanvas c;
    graphic->Draw(c, Rect{10, 10, 210, 210});
    ASSERT_EQ(c.Of("Rectangle").size(), 1u);
    EXPECT_EQ(c.Of("Rectangle")[0].r, (Rect{10, 10, 110, 110}));
    // An empty stack and a zero count together show that saves and restores were paired.
    EXPECT_TRUE(c.saved.empty());
    EXPECT_EQ(c.unbalanced, 0);
    EXPECT_THROW(LoadGraphic("TMetafile", "not a metafile"), FormatError);
    EXPECT_THROW(LoadGraphic("TGIFImage", "GIF89a"), FormatError);
}
