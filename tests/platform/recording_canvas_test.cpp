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
