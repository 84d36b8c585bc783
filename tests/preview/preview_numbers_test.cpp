// Texts of the zoom box, the page box and the page settings dialog; links that may leave
// the program.
#include "preview/preview_numbers.h"

#include <gtest/gtest.h>

#include "preview/link_policy.h"

TEST(PreviewNumbers, ZoomTextIsReadWithOrWithoutPercentAndEitherSeparator) {
    struct Case {
        const char* text;
        // An empty optional marks text the parser must refuse; "1e999" is in that group because it
        // is too large for a double.
        std::optional<double> zoom;
    } cases[] = {{"150", 1.5},       {"150%", 1.5},       {" 87,5 % ", 0.875},   {"87.5", 0.875},
                 {"", std::nullopt}, {"%", std::nullopt}, {"abc", std::nullopt}, {"1e999", std::nullopt}};
    for (const Case& c : cases) {
        std::optional<double> z = ParseZoomText(c.text);
        // Stops the test on a mismatch, so that *c.zoom below is read only when it holds a value.
        ASSERT_EQ(z.has_value(), c.zoom.has_value()) << c.text;
        if (z) {
            EXPECT_DOUBLE_EQ(*z, *c.zoom) << c.text;
        }
    }
    EXPECT_EQ(ZoomPercentText(0.87), "87%");
    EXPECT_EQ(ZoomPercentText(1.5), "150%");
    // 0.125 is exact in binary, so 12.5 is a true tie; rounding halves up would give 13%.
    EXPECT_EQ(ZoomPercentText(0.125), "12%");  // halves go to even
}

TEST(PreviewNumbers, PageNumbersAndDimensions) {
    EXPECT_EQ(ParsePageNumber(" 12 "), 12);
    EXPECT_EQ(ParsePageNumber("x"), std::nullopt);
    EXPECT_EQ(ParsePageNumber(""), std::nullopt);
    EXPECT_EQ(ParseDimension("2,5"), 2.5);
    // A space inside the number is dropped too, not just those around it.
    EXPECT_EQ(ParseDimension("2. 5"), 2.5);
    EXPECT_EQ(ParseDimension("cm"), std::nullopt);
    EXPECT_EQ(DimensionText(21), "21");
    // Whole values show no decimals, others exactly two, hence the added zero.
    EXPECT_EQ(DimensionText(29.7), "29.70");
}

// The scheme matches in any case, but "http:" needs its slashes, "mailto:" needs an address, and a
// line break inside the link refuses it.
TEST(LinkPolicy, OnlyWebAndMailLinksMayLeave) {
    struct Case {
        const char* url;
        bool safe;
    } cases[] = {
        {"http://example.com/a", true},
        {"HTTPS://example.com", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"http:evil", false},
        {"https://ex\nample.com", false},
        {"smb://server/share", false},
        {"mailto:", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeExternalUrl(c.url), c.safe) << c.url;
}
