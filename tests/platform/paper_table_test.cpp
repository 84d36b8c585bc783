#include "platform/paper_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Size {
    int number;
    double width, height;
};

TEST(PaperTable, LooksUpSizesInMillimetres) {
    // Rows from the start, the middle and both ends of the table, including sizes with a
    // tenth of a millimetre and the landscape rows that must not be turned upright.
    const Size cases[] = {
        {1, 215.9, 279.4},  {9, 210, 297},      {4, 431.8, 279.4},  {35, 176, 125},    {39, 377.8, 279.4},
        {46, 381, 279.4},   {47, 220, 220},     {50, 235.5, 304.8}, {19, 98.4, 225.4}, {26, 863.6, 1117.6},
        {52, 296.9, 457.2}, {53, 235.4, 322.3}, {68, 322, 445},
    };
    for (const Size& c : cases) {
        double w = 0, h = 0;
        ASSERT_TRUE(PaperLookup(c.number, w, h)) << c.number;
        EXPECT_DOUBLE_EQ(w, c.width) << c.number;
        EXPECT_DOUBLE_EQ(h, c.height) << c.number;
    }
}

TEST(PaperTable, OnlyTheFourLandscapeRowsAreWiderThanHigh) {
    std::set<int> wide;
    for (const TPaperInfo& row : PaperTable())
        if (row.Width > row.Height) wide.insert(row.Number);
    EXPECT_EQ(wide, (std::set<int>{4, 35, 39, 46}));
}

TEST(PaperTable, UnknownNumbersAreNotFoundAndLeaveTheOutputs) {
    for (int number : {256, 48, 49, 0, -1, 69, 1000}) {
        double w = -7, h = -8;
        EXPECT_FALSE(PaperLookup(number, w, h)) << number;
        EXPECT_EQ(w, -7) << number;
        EXPECT_EQ(h, -8) << number;
    }
}

TEST(PaperTable, HasSixtySixUniqueRowsInNumberOrderWithEmptyNames) {
    const auto& table = PaperTable();
    ASSERT_EQ(table.size(), 66u);
    EXPECT_EQ(table.front().Number, 1);
    EXPECT_EQ(table.back().Number, 68);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].Number, table[i].Number) << i;
    for (const TPaperInfo& row : table) EXPECT_TRUE(row.Name.empty()) << row.Number;
}

TEST(PaperTable, EveryNumberButTheTwoGapsHasASizeInMillimetres) {
    // 1 to 68 without 48 and 49: a lookup that counted rows instead of matching numbers, or
    // forgot to turn tenths into millimetres, falls out of these bounds or misses a number.
    for (int number = 1; number <= 68; ++number) {
        double w = 0, h = 0;
        const bool found = PaperLookup(number, w, h);
        EXPECT_EQ(found, number != 48 && number != 49) << number;
        if (!found) continue;
        EXPECT_GE(w, 90) << number;
        EXPECT_GE(h, 90) << number;
        EXPECT_LE(w, 900) << number;
        EXPECT_LE(h, 1200) << number;
    }
}

}  // namespace
