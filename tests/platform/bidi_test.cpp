#include "platform/bidi.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(RightToLeftVisualOrder, OrdersRunsNotLetters) {
    struct Case {
        std::u32string text;
        std::vector<size_t> order;
    } cases[] = {
        {U"", {}},
        {U"abc", {0, 1, 2}},
        // A neutral at the end of the paragraph takes its right-to-left direction.
        {U"The fox.", {7, 0, 1, 2, 3, 4, 5, 6}},
        // Hebrew letters read from the right; numbers inside keep their digit order.
        {U"\u05D0\u05D1\u05D2", {2, 1, 0}},
        {U"\u05D0\u05D1 12", {3, 4, 2, 1, 0}},
        // Two Latin words between Hebrew ones stay one left-to-right run.
        {U"\u05D0 ab cd \u05D1", {8, 7, 2, 3, 4, 5, 6, 1, 0}},
        // Chinese is left-to-right: only the final full stop moves.
        {U"\u5831\u8868\u3002", {2, 0, 1}},
    };
    for (const Case& c : cases) {
        const VisualRun run = RightToLeftVisualOrder(c.text);
        EXPECT_EQ(run.order, c.order) << c.text.size();
        EXPECT_EQ(run.glyphs, c.text);
    }
}

// What a reader sees from the left: the drawn glyphs in visual order.
std::u32string Seen(std::u32string_view text) {
    const VisualRun run = RightToLeftVisualOrder(text);
    std::u32string seen;
    for (size_t i : run.order) seen += run.glyphs.at(i);
    return seen;
}

TEST(RightToLeftVisualOrder, BracketsStillOpenTowardsTheirContent) {
    // Brackets in right-to-left context are drawn mirrored, so that each still faces the
    // text it encloses after the reordering.
    EXPECT_EQ(Seen(U"\u05D0(\u05D1)"), U"(\u05D1)\u05D0");
    EXPECT_EQ(Seen(U"(ab)"), U"(ab)");
    EXPECT_EQ(Seen(U"The (quick) fox"), U"The (quick) fox");
}
