// Page list layout: rows, centring, the two-column layout and the page at a scroll offset.
#include "preview/page_list.h"

#include <gtest/gtest.h>

TEST(PageList, OneColumnStacksPagesAndCentresThem) {
    TvlmPageList list;
    list.Add(794, 1123);
    list.Add(400, 600);
    EXPECT_EQ(list.Item(0).Top, 10);
    EXPECT_EQ(list.Item(1).Top, 10 + 1123 + 10);
    EXPECT_EQ(list.MaxRowWidth(), 804);
    // Narrow page in a wide window: centred; wide page in a narrow one: 10 from the left.
    EXPECT_EQ(list.PageBounds(1, 1000, 1.0), (TvlmPageRect{300, 1143, 700, 1743}));
    EXPECT_EQ(list.PageBounds(0, 500, 1.0).left, 10);
    // At zoom 0.5 every coordinate scales, halves rounding to even.
    EXPECT_EQ(list.PageBounds(0, 1000, 0.5), (TvlmPageRect{302, 5, 699, 567}));
    // Outside the list: the default A4 sheet.
    EXPECT_EQ(list.PageBounds(7, 1000, 1.0), (TvlmPageRect{103, 10, 897, 1133}));
    EXPECT_EQ(list.HorzRange(1.0), 814);
    EXPECT_EQ(list.VertRange(1000, 1.0), 1753);
}

TEST(PageList, TwoColumnsPairPagesAndAnOddLastPageIsItsOwnRow) {
    TvlmPageList list;
    list.SetColumns(2);
    list.Add(300, 400);
    list.Add(300, 500);
    list.Add(200, 100);
    EXPECT_EQ(list.Item(1).Column, 1);
    EXPECT_EQ(list.Item(1).Top, 10);
    // The next row starts below the taller page of the first one.
    EXPECT_EQ(list.Item(2).Column, 0);
    EXPECT_EQ(list.Item(2).Top, 10 + 500 + 10);
    EXPECT_EQ(list.MaxRowWidth(), 620);
    // Row of 300 + (300 + 10) = 610 centred in 1000: starts at 195.
    EXPECT_EQ(list.PageBounds(0, 1000, 1.0).left, 195);
    EXPECT_EQ(list.PageBounds(1, 1000, 1.0).left, 195 + 310);
    // The lone page is centred by its own width.
    EXPECT_EQ(list.PageBounds(2, 1000, 1.0).left, 400);
    list.SetColumns(1);
    EXPECT_EQ(list.Count(), 0);
}

TEST(PageList, PageAtOffsetLooseAndExact) {
    TvlmPageList list;
    for (int i = 0; i < 3; ++i) list.Add(100, 1000);  // tops 10, 1020, 2030
    struct Case {
        int64_t y;
        bool loose;
        int page;
    } cases[] = {
        {0, false, -1}, {9, false, -1}, {10, false, 0},   {1019, false, 0}, {1020, false, 1},
        {820, true, 1}, {819, true, 0}, {5000, false, 2}, {0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.PageAt(c.y, 1.0, c.loose), c.page) << "y=" << c.y << " loose=" << c.loose;
    EXPECT_EQ(TvlmPageList().PageAt(100, 1.0, true), -1);
}

TEST(PageList, HostileSizesStayBounded) {
    TvlmPageList list;
    list.Add(-5, 1 << 30);
    EXPECT_EQ(list.Item(0).Width, 0);
    EXPECT_EQ(list.Item(0).Height, 65535);
    for (int i = 0; i < 100000; ++i) list.Add(65535, 65535);
    // Far beyond 32 bits at a large zoom, and still ordered.
    TvlmPageRect last = list.PageBounds(list.Count() - 1, 800, 20.0);
    EXPECT_GT(last.top, int64_t{1} << 32);
    EXPECT_GT(last.bottom, last.top);
}
