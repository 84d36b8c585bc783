// Style tags of memo text: the parser and its per-character records, splitting of the records
// at line breaks, syllable hyphenation and the colour names.
#include "objects/html_tags.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDefColor = 0x123456;  // not a named colour, so colour tags always show

std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One token per record: style letters (or "-"), ":size" when not the default, "r" when
// Reduced, "v" when lowered, "#colour" when not the default, "!" when not SameAsPrevious.
std::string Marks(const TvlmHTMLTags& line) {
    std::string out;
    for (const TvlmHTMLTag& t : line) {
        if (!out.empty()) out += ' ';
        std::string tok;
        if (t.FontStyle & 1) tok += 'b';
        if (t.FontStyle & 2) tok += 'i';
        if (t.FontStyle & 4) tok += 'u';
        if (t.FontStyle & 8) tok += 's';
        if (tok.empty()) tok = "-";
        if (t.FontSize != 10) tok += ":" + std::to_string(t.FontSize);
        if (t.Reduced) tok += 'r';
        if (t.Lowered) tok += 'v';
        if (t.FontColor != kDefColor) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(t.FontColor));
            tok += buf;
        }
        if (!t.SameAsPrevious) tok += '!';
        out += tok;
    }
    return out;
}

TvlmHTMLTagsList Parser(bool allowTags) {
    TvlmHTMLTagsList tags;
    tags.AllowTags = allowTags;
    tags.Init(kDefColor, 10, 0);
    return tags;
}

struct ParseCase {
    std::u32string In;
    bool Allow;
    std::u32string Out;
    std::string Marks;
};

// clang-format off
const ParseCase kParseCases[] = {
    // Short style tags, in either case; closing tags clear whatever was opened.
    {U"a<b>bc</b>d", true, U"abcd", "- b! b -!"},
    {U"a<b>bc</b>d", false, U"a<b>bc</b>d", "- - - - - - - - - - -"},
    {U"<B>x</B>y", true, U"xy", "b! -!"},
    {U"<i>a<U>b<strike>c</STRIKE></u></i>d", true, U"abcd", "i! iu! ius! -!"},
    {U"<b><b>x</b>y", true, U"xy", "b! -!"},
    {U"<b></b>x", true, U"x", "-"},
    {U"<b>>", true, U">", "b!"},
    // Unknown forms: three and four characters stay, five characters vanish.
    {U"<x>a", true, U"<x>a", "- - - -"},
    {U"<s>a", true, U"<s>a", "- - - -"},
    {U"</x>a", true, U"</x>a", "- - - - -"},
    {U"</>a", true, U"</>a", "- - - -"},
    {U"<abc>a", true, U"a", "-"},
    {U"x</ab>y", true, U"xy", "- -"},
    // A closing short tag followed by ">" is taken as a five-character tag and so does not close.
    {U"<b>a</b>>c", true, U"ac", "b! b"},
    // Longer unknown tags and bare "<" stay.
    {U"<span>x", true, U"<span>x", "- - - - - - -"},
    {U"<strikeout>", true, U"<strikeout>", "- - - - - - - - - - -"},
    {U"</span>", true, U"</span>", "- - - - - - -"},
    {U"a<b", true, U"a<b", "- - -"},
    {U"x<", true, U"x<", "- -"},
    {U"<", true, U"<", "-"},
    {U"&amp;", true, U"&amp;", "- - - - -"},
    // Sub- and superscript: 10 pt becomes 7 pt; the vertical offset alone is no change of run.
    {U"H<sub>2</sub>O", true, U"H2O", "- -:7rv! -!"},
    {U"x<SUP>2</SUP>", true, U"x2", "- -:7r!"},
    {U"<sub>a<sup>b", true, U"ab", "-:7rv! -:7r"},
    {U"<sub>a</sup>b", true, U"ab", "-:7rv! -!"},
    // Font colour.
    {U"<font color=\"#FF0000\">r</font>k", true, U"rk", "-#0000FF! -!"},
    {U"<FONT COLOR=\"#00ff00\">g", true, U"g", "-#00FF00!"},
    {U"<font color=\"#abc\">g", true, U"g", "-#BC0A00!"},
    {U"<font color=red>r", true, U"r", "-#0000FF!"},
    {U"<font color=Red>r", true, U"r", "-#0000FF!"},
    {U"<font color=  blue>b", true, U"b", "-#FF0000!"},
    {U"<font color=none>n", true, U"n", "-#1FFFFFFF!"},
    {U"<font color=btnface>n", true, U"n", "-#FF00000F!"},
    {U"<font color=red>a</font><font color=red>b", true, U"ab", "-#0000FF! -#0000FF"},
    {U"x<font color=blue", true, U"x", "-"},
    {U"<font color=>x", true, U"<font color=>x", "- - - - - - - - - - - - - -"},
    {U"<font color=  >", true, U"<font color=  >", "- - - - - - - - - - - - - - -"},
    {U"<font color", true, U"<font color", "- - - - - - - - - - -"},
    {U"<font color=reddish>", true, U"<font color=reddish>", "- - - - - - - - - - - - - - - - - - - -"},
    {U"<font color=\"red\">", true, U"<font color=\"red\">", "- - - - - - - - - - - - - - - - - -"},
    {U"<font color=\"#\">", true, U"<font color=\"#\">", "- - - - - - - - - - - - - - - -"},
    {U"<font color=\"#GG0000\">", true, U"<font color=\"#GG0000\">",
     "- - - - - - - - - - - - - - - - - - - - - -"},
    {U"<font color=\"#FF0000\" >", true, U"<font color=\"#FF0000\" >",
     "- - - - - - - - - - - - - - - - - - - - - - -"},
    {U"<fontcolor=red>", true, U"<fontcolor=red>", "- - - - - - - - - - - - - - -"},
};
// clang-format on

TEST(HTMLTagsParse, RemovesTagsAndRecordsTheStyleOfEveryKeptCharacter) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(Utf8(c.In) + (c.Allow ? " (tags)" : " (no tags)"));
        TvlmHTMLTagsList tags = Parser(c.Allow);
        std::u32string text = c.In;
        tags.ParseLine(text);
        EXPECT_EQ(Utf8(text), Utf8(c.Out));
        ASSERT_EQ(tags.Lines.size(), text.empty() ? 0u : 1u);
        if (text.empty()) continue;
        EXPECT_EQ(Marks(tags.Lines[0]), c.Marks);
        // Every character keeps the position it had in the source, tags counted.
        ASSERT_EQ(tags.Lines[0].size(), text.size());
        for (size_t k = 0; k < text.size(); ++k) {
            int32_t pos = tags.Lines[0][k].SourcePos;
            ASSERT_TRUE(pos >= 1 && pos <= static_cast<int32_t>(c.In.size())) << pos;
            EXPECT_EQ(c.In[static_cast<size_t>(pos - 1)], text[k]) << "character " << k;
            if (k > 0) {
                EXPECT_LT(tags.Lines[0][k - 1].SourcePos, pos);
            }
        }
        EXPECT_EQ(tags.Position, 1 + static_cast<int32_t>(c.In.size()));
    }
}

// The engine's way of feeding source lines: a list per line, two positions for each CR LF.
TvlmHTMLTagsList ParseLines(std::vector<std::u32string> lines, std::vector<std::u32string>* out = nullptr) {
    TvlmHTMLTagsList tags = Parser(true);
    for (std::u32string& s : lines) {
        tags.NewLine();
        tags.ParseLine(s);
        tags.Position += 2;
    }
    if (out) *out = lines;
    return tags;
}

TEST(HTMLTagsParse, StateCarriesOverToLaterLines) {
    TvlmHTMLTagsList tags = ParseLines({U"<b>ab", U"cd", U"e</b>f"});
    ASSERT_EQ(tags.Lines.size(), 3u);
    EXPECT_EQ(Marks(tags.Lines[0]), "b! b");
    EXPECT_EQ(Marks(tags.Lines[1]), "b b");
    EXPECT_EQ(Marks(tags.Lines[2]), "b -!");
}

TEST(HTMLTagsParse, FirstCharacterOfALineComparesWithTheLastRecordBeforeIt) {
    // The closing tag ends the first line, so "c" differs from "b" though nothing follows it.
    TvlmHTMLTagsList tags = ParseLines({U"a<b>b</b>", U"c"});
    EXPECT_EQ(Marks(tags.Lines[1]), "-!");
    // A line of tags only has no record: the comparison reaches back past it.
    tags = ParseLines({U"<i>a", U"</i>", U"b"});
    ASSERT_EQ(tags.Lines.size(), 3u);
    EXPECT_TRUE(tags.Lines[1].empty());
    EXPECT_EQ(Marks(tags.Lines[2]), "-!");
}

TEST(HTMLTagsParse, ListsStayInStepWithSourceLinesWhenTheFirstHoldsOnlyTags) {
    TvlmHTMLTagsList tags = ParseLines({U"<b>", U"x"});
    ASSERT_EQ(tags.Lines.size(), 2u);
    EXPECT_TRUE(tags.Lines[0].empty());
    EXPECT_EQ(Marks(tags.Lines[1]), "b!");
    EXPECT_EQ(tags.Lines[1][0].SourcePos, 1 + 3 + 2);
}

TEST(HTMLTagsParse, SourcePositionsCountTagsAndLineEnds) {
    std::vector<std::u32string> text;
    TvlmHTMLTagsList tags = ParseLines({U"abc", U"<b>x<font color=red>y", U"z"}, &text);
    ASSERT_EQ(tags.Lines.size(), 3u);
    EXPECT_EQ(text[1], U"xy");
    EXPECT_EQ(tags.Lines[1][0].SourcePos, 1 + 3 + 2 + 3);
    EXPECT_EQ(tags.Lines[1][1].SourcePos, 1 + 3 + 2 + 3 + 1 + 16);
    EXPECT_EQ(tags.Lines[2][0].SourcePos, 1 + 3 + 2 + 21 + 2);
}

TEST(HTMLTagsParse, WithoutTagsEveryRecordIsTheDefaultAndSameAsPrevious) {
    TvlmHTMLTagsList tags = Parser(false);
    tags.Init(0x00FF00, 12, 3);
    std::u32string s = U"<b>x";
    tags.ParseLine(s);
    ASSERT_EQ(tags.Lines.size(), 1u);
    for (const TvlmHTMLTag& t : tags.Lines[0]) {
        EXPECT_EQ(t.FontStyle, 3);
        EXPECT_EQ(t.FontSize, 12);
        EXPECT_EQ(t.FontColor, 0x00FF00);
        EXPECT_TRUE(t.SameAsPrevious);
        EXPECT_FALSE(t.Reduced);
    }
}

TEST(HTMLTagsParse, DefaultsComeFromInit) {
    TvlmHTMLTagsList tags = Parser(true);
    tags.Init(0x0000FF, 12, 2);
    std::u32string s = U"a<b>b</i>c<font color=blue>d</font><sub>e</sub>f";
    tags.ParseLine(s);
    ASSERT_EQ(s, U"abcdef");
    const TvlmHTMLTags& r = tags.Lines[0];
    EXPECT_EQ(r[0].FontStyle, 2);
    EXPECT_TRUE(r[0].SameAsPrevious);
    EXPECT_EQ(r[1].FontStyle, 3);
    EXPECT_EQ(r[2].FontStyle, 1);
    EXPECT_EQ(r[3].FontColor, 0xFF0000);
    EXPECT_EQ(r[4].FontColor, 0x0000FF);
    EXPECT_EQ(r[4].FontSize, 8);  // Round(12 / 1.5)
    EXPECT_TRUE(r[4].Reduced);
    EXPECT_EQ(r[5].FontSize, 12);
    EXPECT_FALSE(r[5].Reduced);

    // A new layout starts from scratch.
    tags.Init(0, 10, 0);
    EXPECT_TRUE(tags.Lines.empty());
    EXPECT_EQ(tags.Position, 1);
    EXPECT_EQ(tags.CurStyle, 0);
    EXPECT_EQ(tags.CurSize, 10);
    EXPECT_EQ(tags.CurColor, 0);
    s = U"x";
    tags.ParseLine(s);
    EXPECT_EQ(tags.Lines[0][0].SourcePos, 1);
    EXPECT_EQ(tags.Lines[0][0].FontStyle, 0);
}

TEST(HTMLTagsParse, NewLineAddsAListPerCall) {
    TvlmHTMLTagsList tags = Parser(true);
    std::u32string s = U"a";
    tags.ParseLine(s);  // no list yet: the record opens one
    ASSERT_EQ(tags.Lines.size(), 1u);
    tags.NewLine();
    tags.NewLine();
    EXPECT_EQ(tags.Lines.size(), 3u);
}

std::vector<int32_t> Positions(const TvlmHTMLTags& line) {
    std::vector<int32_t> out;
    for (const TvlmHTMLTag& t : line) out.push_back(t.SourcePos);
    return out;
}

TEST(HTMLTagsSplit, MovesTheTailOfTheLastListToANewOne) {
    TvlmHTMLTagsList tags = ParseLines({U"ab", U"cdefgh"});
    tags.SplitLine(4, false);
    ASSERT_EQ(tags.Lines.size(), 3u);
    EXPECT_EQ(Positions(tags.Lines[0]), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Positions(tags.Lines[1]), (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(Positions(tags.Lines[2]), (std::vector<int32_t>{9, 10}));
}

TEST(HTMLTagsSplit, HyphenRepeatsTheLastKeptRecord) {
    TvlmHTMLTagsList tags = ParseLines({U"ab<b>c</b>def"});
    tags.SplitLine(3, true);
    ASSERT_EQ(tags.Lines.size(), 2u);
    EXPECT_EQ(Positions(tags.Lines[0]), (std::vector<int32_t>{1, 2, 6, 6}));
    EXPECT_EQ(tags.Lines[0][3].FontStyle, 1);
    EXPECT_EQ(Positions(tags.Lines[1]), (std::vector<int32_t>{11, 12, 13}));
}

TEST(HTMLTagsSplit, NothingHappensWhenTheCountCoversTheList) {
    for (int count : {3, 4, 100}) {
        TvlmHTMLTagsList tags = ParseLines({U"abc"});
        tags.SplitLine(count, true);
        ASSERT_EQ(tags.Lines.size(), 1u);
        EXPECT_EQ(tags.Lines[0].size(), 3u);
    }
    TvlmHTMLTagsList empty = Parser(true);
    empty.SplitLine(0, true);
    EXPECT_TRUE(empty.Lines.empty());
}

TEST(HTMLTagsSplit, ZeroOrNegativeCountMovesEverythingWithoutAHyphenRecord) {
    for (int count : {0, -5}) {
        TvlmHTMLTagsList tags = ParseLines({U"abc"});
        tags.SplitLine(count, true);
        ASSERT_EQ(tags.Lines.size(), 2u);
        EXPECT_TRUE(tags.Lines[0].empty());
        EXPECT_EQ(tags.Lines[1].size(), 3u);
    }
}

struct HyphenCase {
    std::u32string Word;
    std::vector<int> Positions;
};

TEST(Hyphenate, BreaksCyrillicWordsBetweenSyllables) {
    const HyphenCase cases[] = {
        {U"КОЛОКОЛ", {2, 4}},       // КО-ЛО-КОЛ; "Л" alone cannot end the word
        {U"ПРОГРАММА", {3, 4, 7}},  // a doubled consonant between vowels is split itself
        {U"АННА", {2}},
        {U"ВОЙНА", {3}},       // no break before Й
        {U"ПОДЪЕЗД", {2}},     // nor before Ъ; the tail "ЗД" has no vowel
        {U"МАЛЬЧИК", {2, 4}},  // nor before Ь, but after it
        {U"ЁЛКА", {2}},        // Ё is a vowel
        {U"КОТ", {}},          // three letters or fewer
        {U"СТРАНА", {4}},      // СТРА-НА: "СТ" has no vowel
        {U"ВСТРЕЧА", {5}},     // С-Т-Р before the first vowel: heads without vowel drop
        {U"HYPHENATION", {}},  // other alphabets never hyphenate
        {U"колокол", {}},      // the word must come upper-cased
        {U"", {}},
    };
    for (const HyphenCase& c : cases) {
        SCOPED_TRACE(Utf8(c.Word));
        EXPECT_EQ(Hyphenate(c.Word), c.Positions);
    }
}

TEST(Hyphenate, BothPartsAlwaysHaveTwoLettersAndAVowel) {
    const std::u32string vowels = U"АЕЁИОУЫЭЮЯ";
    for (const std::u32string w : {U"ПРОГРАММИРОВАНИЕ", U"ЭЛЕКТРИЧЕСТВО", U"ОБЪЯВЛЕНИЕ", U"ИЮЛЬ", U"ЯИЧКО"}) {
        SCOPED_TRACE(Utf8(w));
        for (int p : Hyphenate(w)) {
            const std::u32string head = w.substr(0, static_cast<size_t>(p)),
                                 tail = w.substr(static_cast<size_t>(p));
            EXPECT_GE(head.size(), 2u);
            EXPECT_GE(tail.size(), 2u);
            EXPECT_NE(head.find_first_of(vowels), std::u32string::npos) << p;
            EXPECT_NE(tail.find_first_of(vowels), std::u32string::npos) << p;
        }
    }
    EXPECT_FALSE(Hyphenate(U"ПРОГРАММИРОВАНИЕ").empty());
}

TEST(BreakWord, TakesTheLongestSyllablePrefixThatLeavesRoomForTheHyphen) {
    const std::u32string s = U"ПРОГРАММА";  // breaks after 3, 4 and 7
    EXPECT_EQ(BreakWord(s, 1, 10), U"ПРОГРАМ");
    EXPECT_EQ(BreakWord(s, 1, 9), U"ПРОГРАМ");
    EXPECT_EQ(BreakWord(s, 1, 8), U"ПРОГ");
    EXPECT_EQ(BreakWord(s, 1, 5), U"ПРО");
    EXPECT_EQ(BreakWord(s, 1, 4), U"");
    // Lower case is hyphenated alike and comes back as it was.
    EXPECT_EQ(BreakWord(U"Программа", 1, 9), U"Програм");
    EXPECT_EQ(BreakWord(U"колокол", 1, 8), U"коло");
    EXPECT_EQ(BreakWord(U"ёлка", 1, 4), U"ёл");
}

TEST(BreakWord, WorksOnTheWordStartingAtFrom) {
    const std::u32string s = U"КУПИ КОЛОКОЛ, ДА";  // КОЛОКОЛ is 6..12
    EXPECT_EQ(BreakWord(s, 6, 11), U"КОЛО");
    EXPECT_EQ(BreakWord(s, 6, 10), U"КО");
    EXPECT_EQ(BreakWord(s, 6, 9), U"КО");
    EXPECT_EQ(BreakWord(s, 6, 8), U"");
}

TEST(BreakWord, WordEndsAtTheFirstEndCharacterFromUpto) {
    // "КОЛОК" alone cannot break after "КОЛО" (the tail "К" has no vowel); were the word
    // to run on past the end character it could.
    for (char32_t end : std::u32string(U" .,-;")) {
        std::u32string s = U"КОЛОК";
        s += end;
        s += U"ОЛ";
        SCOPED_TRACE(Utf8(s));
        EXPECT_EQ(BreakWord(s, 1, 6), U"КО");
    }
    EXPECT_EQ(BreakWord(U"КОЛОК!ОЛ", 1, 6), U"КОЛО");
}

TEST(BreakWord, GivesNothingForLatinOrOutOfRangeArguments) {
    EXPECT_EQ(BreakWord(U"HYPHENATION", 1, 8), U"");
    EXPECT_EQ(BreakWord(U"колокол", 0, 5), U"");
    EXPECT_EQ(BreakWord(U"колокол", 8, 12), U"");
    EXPECT_EQ(BreakWord(U"колокол", 3, 3), U"");
    EXPECT_EQ(BreakWord(U"колокол", 3, 1), U"");
    EXPECT_EQ(BreakWord(U"", 1, 2), U"");
}

// Names from each part of the table, in any case: the fixed colours (values are BGR, so
// red and blue are where a mix-up would show), the two special values and the system
// colours, whose indexes skip 25.
TEST(ColorByName, KnowsFixedSpecialAndSystemColours) {
    struct Named {
        const char* name;
        uint32_t value;
    } cases[] = {
        {"clBlack", 0x000000},      {"clRed", 0x0000FF},         {"clBlue", 0xFF0000},
        {"clskyblue", 0xF0CAA6},    {"CLMEDGRAY", 0xA4A0A0},     {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},  {"clScrollBar", 0xFF000000}, {"clInfoBk", 0xFF000018},
        {"clHotLight", 0xFF00001A}, {"clMenuBar", 0xFF00001E},
    };
    for (const Named& n : cases) {
        int32_t color = 7;
        EXPECT_TRUE(ColorByName(n.name, color)) << n.name;
        EXPECT_EQ(static_cast<uint32_t>(color), n.value) << n.name;
    }
    // Every colour a name gives is a distinct one: no two names share a value.
    std::set<int32_t> seen;
    const char* const some[] = {"clAqua", "clFuchsia", "clLime",  "clYellow", "clWhite",  "clTeal",
                                "clNavy", "clPurple",  "clOlive", "clGreen",  "clMaroon", "clGray"};
    for (const char* name : some) {
        int32_t color = 0;
        ASSERT_TRUE(ColorByName(name, color)) << name;
        EXPECT_TRUE(seen.insert(color).second) << name;
    }
}

TEST(ColorByName, RejectsOtherNamesAndLeavesTheColourAlone) {
    for (const char* name :
         {"", "cl", "red", "clOrange", "clRed ", "clRedd", "clSystemColor", "clScrollBar0"}) {
        int32_t color = 7;
        EXPECT_FALSE(ColorByName(name, color)) << name;
        EXPECT_EQ(color, 7) << name;
    }
}

}  // namespace
