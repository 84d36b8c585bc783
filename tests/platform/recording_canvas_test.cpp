// The text runs a page recording keeps for find: their bounds, cut to the clip.
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(RecordingCanvas, TextBoundsAreCutToTheClipAndNeverInverted) {
    const std::vector<int32_t> advances(4, 10);  // a run 40 pixels wide
    const Rect clip{100, 100, 200, 150};
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t flags;
        bool empty;
        Rect expected;  // left, right and top; bottom depends on the face when not cut
    } cases[] = {
        {"inside", 120, 110, kTextClipped, false, {120, 110, 160, 0}},
        {"across the right edge", 180, 110, kTextClipped, false, {180, 110, 200, 0}},
        {"wholly right of the clip", 300, 110, kTextClipped, true, {300, 110, 300, 0}},
        {"wholly below the clip", 120, 400, kTextClipped, true, {120, 400, 160, 0}},
        {"wholly left and above", 0, 0, kTextClipped, true, {100, 100, 100, 0}},
        {"outside but not clipped", 300, 110, 0, false, {300, 110, 340, 0}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        canvas.font.height = -20;
        canvas.TextOut(c.x, c.y, U"abcd", &advances, &clip, c.flags);
        ASSERT_EQ(canvas.TextRuns().size(), 1u) << c.what;
        const Rect& b = canvas.TextRuns()[0]->bounds;
        EXPECT_LE(b.left, b.right) << c.what;
        EXPECT_LE(b.top, b.bottom) << c.what;
        EXPECT_EQ(b.Empty(), c.empty) << c.what;
        EXPECT_EQ(b.left, c.expected.left) << c.what;
        EXPECT_EQ(b.right, c.expected.right) << c.what;
        if (!c.empty) {
            EXPECT_EQ(b.top, c.expected.top) << c.what;
        }
        EXPECT_EQ(canvas.TextRuns()[0]->text, U"abcd") << c.what;  // still there for find
    }
}

// Part of a run boxed from its characters' advances: along the baseline, turned with the
// escapement, and in visual order for right-to-left reading.
TEST(RecordingCanvas, PartBoxesFollowTheCharactersAsDrawn) {
    const std::vector<int32_t> advances{10, 20, 30, 40};
    RecordingCanvas canvas;
    canvas.font.height = -20;
    canvas.TextOut(100, 200, U"abcd", &advances, nullptr, 0);
    canvas.font.escapement = 900;  // upwards
    canvas.TextOut(100, 200, U"abcd", &advances, nullptr, 0);
    canvas.font.escapement = 0;
    canvas.TextOut(100, 200, U"\u05d0\u05d1\u05d2\u05d3", &advances, nullptr, kTextRtlReading);
    const auto runs = canvas.TextRuns();
    ASSERT_EQ(runs.size(), 3u);
    const int32_t h = runs[0]->cellHeight;
    ASSERT_GT(h, 10);

    TextPartBox flat = RunPartBox(*runs[0], 1, 3);
    EXPECT_EQ(flat.bounds, (Rect{110, 200, 160, 200 + h}));
    EXPECT_EQ(flat.corners[0], (Point{110, 200}));
    EXPECT_EQ(flat.corners[2], (Point{160, 200 + h}));

    TextPartBox turned = RunPartBox(*runs[1], 1, 3);
    EXPECT_EQ(turned.bounds, (Rect{100, 140, 100 + h, 190}));
    EXPECT_EQ(turned.corners[0], (Point{100, 190}));  // the strip starts where the text does
    EXPECT_EQ(turned.corners[1], (Point{100, 140}));

    // The first character of a right-to-left run is drawn rightmost.
    TextPartBox rtl = RunPartBox(*runs[2], 0, 1);
    EXPECT_EQ(rtl.bounds.left, 100 + 40 + 30 + 20);
    EXPECT_EQ(rtl.bounds.right, 200);
    EXPECT_EQ(RunPartBox(*runs[0], 3, 99).bounds.right, 200);  // clamped to the run
}
