// The matcher behind find: widths, Latin case, Traditional and Simplified variants and
// number grouping, each as a table of needle, text and the ranges that must match.
#include "preview/text_matcher.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "preview/number_query.h"

namespace {

struct Case {
    std::u32string needle, text;
    std::vector<TvlmTextMatch> expected;
};

void Check(const std::vector<Case>& cases, TvlmMatchOptions options) {
    for (const Case& c : cases) {
        TvlmTextMatcher m(c.needle, options);
        EXPECT_EQ(m.FindAll(c.text), c.expected)
            << plat::UnicodeToUtf8(c.needle) << " in " << plat::UnicodeToUtf8(c.text);
    }
}

}  // namespace

TEST(TextMatcher, FullAndHalfWidthFormsMatchEachOther) {
    Check(
        {
            {U"123", U"金額１２３元", {{2, 5}}},
            {U"１２３", U"金額123元", {{2, 5}}},
            {U"ABC", U"ＡＢＣ", {{0, 3}}},
            {U"abc", U"ｘＡｂＣ", {{1, 4}}},  // and Latin case, as before
            {U"a,b", U"Ａ，Ｂ", {{0, 3}}},    // full-width punctuation
            {U"(1)", U"（１）", {{0, 3}}},
            {U"a b", U"Ａ\u3000Ｂ", {{0, 3}}},  // the ideographic blank
            {U"NT$", U"ＮＴ＄１００", {{0, 3}}},
            {U"\u300c", U"\uff62x", {{0, 1}}},  // half-width corner bracket
            {U"小計", U"小計 小計", {{0, 2}, {3, 5}}},
            {U"zz", U"ＡＢＣ", {}},
        },
        {});
    // Off, full-width forms are other characters.
    Check({{U"ABC", U"ＡＢＣ", {}}, {U"ABC", U"xabc", {{1, 4}}}}, {.FoldWidth = false});
    // Case-sensitive, widths still fold but letters keep their case.
    Check({{U"Ab", U"ＡＢ Ａｂ", {{3, 5}}}}, {.CaseSensitive = true});
}

TEST(TextMatcher, NumbersMatchWhateverTheirGrouping) {
    Check(
        {
            {U"166604.92", U"合計 166,604.92 元", {{3, 13}}},
            {U"166604.92", U"166 604.92", {{0, 10}}},
            {U"166,604.92", U"166604.92", {{0, 9}}},
            {U"166604.92", U"１６６，６０４．９２", {{0, 10}}},
            {U"1000000", U"1,000,000", {{0, 9}}},
            {U"6604", U"166,604", {{2, 7}}},      // part of a grouped number
            {U"166,6", U"166,604.92", {{0, 5}}},  // while the user is still typing
            {U"12,34", U"12,34", {{0, 5}}},       // what is not grouping still matches as typed
            {U"1234", U"12,34", {}},              // ... and is not read as grouping
            {U"1, 2", U"1, 2, 3", {{0, 4}}},
            {U"2000", U"1,2000", {{2, 6}}},
        },
        {});
}

TEST(TextMatcher, TraditionalAndSimplifiedVariantsMatchWhenAsked) {
    Check(
        {
            {U"硬盘", U"外接硬碟", {{2, 4}}},
            {U"硬碟", U"硬盘容量", {{0, 2}}},
            {U"发票", U"統一發票號碼", {{2, 4}}},
            {U"軟體", U"软件", {{0, 2}}},
            {U"内存", U"記憶體不足", {{0, 3}}},  // a phrase of another length matches as a whole
            {U"ABC", U"ａｂｃ 硬碟", {{0, 3}}},
            {U"123", U"發票１２３", {{2, 5}}},
        },
        {.Variants = true});
    Check({{U"硬盘", U"外接硬碟", {}}, {U"硬碟", U"外接硬碟", {{2, 4}}}}, {});
}

TEST(NumberQuery, ReadsComparisonsAndRanges) {
    struct Row {
        const char* query;
        bool valid;
        double in, out;  // a value the query accepts and one it does not
    } rows[] = {
        {">10000", true, 10000.5, 10000},
        {">=10,000", true, 10000, 9999.99},
        {"<=0", true, 0, 0.01},
        {"< -5", true, -6, -5},
        {"=500", true, 500, 500.01},
        {"1000..5000", true, 5000, 5000.01},
        {"5000..1000", true, 1000, 999},
        {"＞１０００", true, 1001, 1000},
        {"≥ 3", true, 3, 2.9},
        {"-10..-1", true, -1, 0},
        {"10000", false, 0, 0},
        {">", false, 0, 0},
        {"1000..", false, 0, 0},
        {">abc", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Row& r : rows) {
        auto q = TvlmNumberQuery::Parse(r.query);
        ASSERT_EQ(q.has_value(), r.valid) << r.query;
        if (!q) continue;
        EXPECT_TRUE(q->Accepts(r.in)) << r.query;
        EXPECT_FALSE(q->Accepts(r.out)) << r.query;
    }
}

TEST(NumberQuery, ObjectTextReadsAsTheWorkbookReadsIt) {
    plat::SetCodePage(950);
    const auto q = TvlmNumberQuery::Parse(">10000");
    ASSERT_TRUE(q);
    for (const char* yes : {"10,000.01", " 166,604.92 ", "12345", "NT$20,000", "２０，０００"})
        EXPECT_TRUE(q->AcceptsText(plat::Utf8ToAnsi(yes))) << yes;
    for (const char* no : {"10000", "9,999", "(20000)", "20000元", "A-000020000", "1,0000", "1.5e5",
                           "2027/01/02", "12:30", ""})
        EXPECT_FALSE(q->AcceptsText(plat::Utf8ToAnsi(no))) << no;
}
