// The text layout engine: wrapping at 600 dpi, metrics, and drawing checked on the recorded
// glyph runs (their text, position, advances and font) rather than on glyph pixels. Expected
// lengths are measured here on a canvas of our own, not taken from the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

#include "export/services.h"
#include "objects/draw_text.h"
#include "objects/drawing_problems.h"
#include "objects/persistent.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/recording_canvas.h"
#include "platform/ui_services.h"
#include "support/test_support.h"

using plat::DrawingRecord;

namespace {

struct Layout {
    std::string font = "Arial";
    int size = 10;
    int style = 0;
    bool wordWrap = true, tags = false, wordBreak = false, rtl = false;
    int rotation = 0;
    double paragraphGap = 0, charSpacing = 0, lineSpacing = 2;
    double scale = 1;
    plat::Rect bounds{0, 0, 100, 50};
};

plat::Rect Scaled(const plat::Rect& r, double s) {
    return {plat::Round32(r.left * s), plat::Round32(r.top * s), plat::Round32(r.right * s),
            plat::Round32(r.bottom * s)};
}

void Prepare(TvlmDrawText& e, const Layout& l, const std::vector<std::string>& lines) {
    TFont f;
    f.SetName(l.font);
    f.SetSize(l.size);
    f.SetStyle(l.style);
    e.SetFont(f);
    e.SetOptions(l.wordWrap, l.tags, l.rotation, l.wordBreak, l.rtl);
    e.SetGaps(l.paragraphGap, l.charSpacing, l.lineSpacing);
    e.SetArea(l.scale, l.scale, l.bounds, Scaled(l.bounds, l.scale));
    TStringList text;
    for (const std::string& s : lines) text.Add(s);
    e.SetText(text);
}

// Width of a text at 600 dpi (em = size * 600 / 72 pixels), measured independently.
int64_t Width600(std::u32string_view text, const std::string& font = "Arial", int size = 10,
                 bool bold = false) {
    plat::Bitmap bmp(1, 1);
    auto c = plat::CreateBitmapCanvas(bmp, 600, 600);
    c->font.name = font;
    c->font.height = -plat::Round32(size * 600.0 / 72);
    c->font.bold = bold;
    int64_t w = 0;
    for (int32_t a : c->CharAdvances(text)) w += a;
    return w;
}

// Device length of a line drawn at a scale: the 600-dpi width scaled to 96 dpi and zoomed.
int64_t Ideal(std::u32string_view text, double scale) {
    return plat::Round(static_cast<double>(Width600(text)) / 6.25 * scale);
}

std::vector<std::u32string> Texts(const TvlmDrawText& e) {
    std::vector<std::u32string> out;
    for (const TvlmWrappedLine& l : e.WrappedLines()) out.push_back(l.Text);
    return out;
}

int64_t Sum(const DrawingRecord& r) {
    return std::accumulate(r.advances.begin(), r.advances.end(), int64_t{0});
}

// The recorded runs grouped by the wrapped line they belong to (runs follow the lines in
// order, and a line's runs together hold its characters).
std::vector<std::vector<const DrawingRecord*>> RunsPerLine(const plat::RecordingCanvas& c,
                                                           const TvlmDrawText& e) {
    std::vector<std::vector<const DrawingRecord*>> out;
    auto runs = c.TextRuns();
    size_t r = 0;
    for (const TvlmWrappedLine& l : e.WrappedLines()) {
        out.emplace_back();
        size_t chars = 0;
        while (chars < l.Text.size() && r < runs.size()) {
            chars += runs[r]->text.size();
            out.back().push_back(runs[r++]);
        }
    }
    EXPECT_EQ(r, runs.size()) << "runs left over after the last line";
    return out;
}

int64_t LineLength(const std::vector<const DrawingRecord*>& runs) {
    int64_t w = 0;
    for (const DrawingRecord* r : runs) w += Sum(*r);
    return w;
}

std::u32string LineText(const std::vector<const DrawingRecord*>& runs) {
    std::u32string t;
    for (const DrawingRecord* r : runs) t += r->text;
    return t;
}

const std::string kParagraph =
    "The quick brown fox jumps over the lazy dog while the cat sleeps on a warm mat";

}  // namespace

TEST(DrawTextMetrics, TenPointLineHeightAndBlockHeight) {
    TvlmDrawText e;
    Prepare(e, {}, {"one", "two", "three"});
    EXPECT_EQ(e.ScreenDPI(), 96);
    EXPECT_EQ(e.FontSize(), 10);
    // Round(10 * 600 / 72) = 83 pixels at 600 dpi; 83 / 6.25 + 2 report units per line.
    EXPECT_EQ(e.MeasureCanvas().font.height, -83);
    EXPECT_NEAR(e.LineHeight(), 15.28, 1e-9);
    ASSERT_EQ(e.WrappedLines().size(), 3u);
    EXPECT_NEAR(e.CalcHeight(), 45.84, 1e-9);
}

TEST(DrawTextMetrics, UnusedHeight) {
    // 9 pt: 75 pixels at 600 dpi, 12 report units, 14 with the spacing: whole numbers.
    struct Case {
        int size;
        int bottom;  // top 0; the height counted is bottom + 1
        double unused;
    };
    const Case cases[] = {
        {9, 27, 0.0001},       // exactly two lines
        {9, 28, 1},            // two lines and one unit
        {9, 12, 0},            // not even one line
        {10, 30, 31 - 30.56},  // two 15.28 lines
    };
    for (const Case& c : cases) {
        TvlmDrawText e;
        Layout l;
        l.size = c.size;
        l.bounds = {0, 0, 100, c.bottom};
        Prepare(e, l, {"x"});
        EXPECT_NEAR(e.UnusedHeight(), c.unused, 1e-9) << c.size << " pt, bottom " << c.bottom;
    }
}

TEST(DrawTextMetrics, EmptyTextHasNoLinesAndDrawsNothing) {
    TvlmDrawText e;
    Prepare(e, {}, {"left over from before"});
    Prepare(e, {}, {});
    EXPECT_TRUE(e.WrappedLines().empty());
    EXPECT_TRUE(e.Tags().Lines.empty());
    EXPECT_EQ(e.CalcHeight(), 0);
    EXPECT_EQ(e.CalcWidth(), 0);
    EXPECT_EQ(e.OverflowText(), "");
    plat::RecordingCanvas c;
    e.DrawText(c, haLeft, vaTop);
    EXPECT_TRUE(c.Records().empty());
}

TEST(DrawTextMetrics, CalcWidthIsTheWidestLineWithSpacingAndIndent) {
    TvlmDrawText e;
    Layout l;
    l.charSpacing = 1;
    l.paragraphGap = 8;
    l.bounds = {0, 0, 10000, 10000};
    Prepare(e, l, {"abc", "a much longer line"});
    // Widest line: its 600-dpi width, 6 pixels per character of spacing, the indent of a
    // first line, back in report units.
    const std::u32string longer = U"a much longer line";
    const double expected = static_cast<double>(Width600(longer) + plat::Round(longer.size() * 1.0 * 6.25) +
                                                plat::Round(8 * 6.25)) /
                            6.25;
    EXPECT_DOUBLE_EQ(e.CalcWidth(), expected);
}

TEST(DrawTextWrap, LinesAndFlags) {
    TvlmDrawText e;
    Layout l;
    // Wide enough for "aaa bbb" but not for "aaa bbb ccc".
    const double fits = static_cast<double>(Width600(U"aaa bbb")) / 6.25 + 1;
    ASSERT_LT(fits, Width600(U"aaa bbb c") / 6.25);
    l.bounds = {0, 0, static_cast<int32_t>(fits), 50};
    Prepare(e, l, {"aaa bbb ccc", "", "x"});
    // The blank at the break is dropped; an empty source line is one blank.
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"aaa bbb", U"ccc", U" ", U"x"}));
    std::vector<int32_t> flags;
    for (const auto& w : e.WrappedLines()) flags.push_back(w.Flags);
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 2, 3, 3}));
    EXPECT_EQ(e.Tags().Lines.size(), e.WrappedLines().size());
    EXPECT_EQ(e.WrappedLinesAnsi(), (std::vector<std::string>{"aaa bbb", "ccc", " ", "x"}));
}

TEST(DrawTextWrap, NeverWrapped) {
    // WordWrap off, and a single character, stay on one line however narrow the area.
    TvlmDrawText e;
    Layout l;
    l.bounds = {0, 0, 5, 50};
    l.wordWrap = false;
    Prepare(e, l, {kParagraph});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{plat::AnsiToUnicode(kParagraph)}));
    l.wordWrap = true;
    l.bounds = {0, 0, 1, 50};
    Prepare(e, l, {"W"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"W"}));
}

TEST(DrawTextWrap, TooWideWordIsCutAtTheLastCharacterThatFits) {
    const std::u32string word = U"abcdefghijklmnopqrstuvwxyz";
    const int32_t width = 40;  // 250 pixels at 600 dpi
    size_t fit = 0;
    while (fit < word.size() && Width600(word.substr(0, fit + 1)) <= 250) ++fit;
    ASSERT_GT(fit, 1u);
    ASSERT_LT(fit, word.size());

    TvlmDrawText e;
    Layout l;
    l.bounds = {0, 0, width, 50};
    Prepare(e, l, {"abcdefghijklmnopqrstuvwxyz"});
    auto lines = Texts(e);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], word.substr(0, fit));
    std::u32string joined;
    for (const auto& s : lines) joined += s;
    EXPECT_EQ(joined, word);
    for (size_t i = 0; i < e.Tags().Lines.size(); ++i) EXPECT_EQ(e.Tags().Lines[i].size(), lines[i].size());
}

TEST(DrawTextWrap, ASingleTooWideCharacterStandsAlone) {
    TvlmDrawText e;
    Layout l;
    l.bounds = {0, 0, 1, 50};
    Prepare(e, l, {"MMM"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"M", U"M", U"M"}));
}

TEST(DrawTextWrap, ParagraphGapNarrowsOnlyTheFirstLine) {
    const int64_t aaa = Width600(U"aaa aaa");
    const int32_t width = static_cast<int32_t>(aaa / 6.25) + 2;
    TvlmDrawText e;
    Layout l;
    l.bounds = {0, 0, width, 50};
    Prepare(e, l, {"aaa aaa aaa aaa"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"aaa aaa", U"aaa aaa"}));
    l.paragraphGap = width / 2.0;
    Prepare(e, l, {"aaa aaa aaa aaa"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"aaa", U"aaa aaa", U"aaa"}));
}

TEST(DrawTextWrap, ChineseWrapsAtTheCharacterThatNoLongerFits) {
    ASSERT_EQ(plat::CodePage(), 950);
    const std::string font = plat::Utf8ToAnsi("新細明體");
    const std::string utf8 = "這是一個沒有空白的中文句子需要換行才能顯示完整";
    const std::u32string text = plat::Utf8ToUnicode(utf8);
    const int32_t width = 60;  // 375 pixels at 600 dpi
    size_t fit = 0;
    while (fit < text.size() && Width600(text.substr(0, fit + 1), font) <= 375) ++fit;
    ASSERT_GT(fit, 1u);

    TvlmDrawText e;
    Layout l;
    l.font = font;
    l.bounds = {0, 0, width, 200};
    Prepare(e, l, {plat::Utf8ToAnsi(utf8)});
    auto lines = Texts(e);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], text.substr(0, fit));
    std::u32string joined;
    for (const auto& s : lines) {
        EXPECT_LE(Width600(s, font), 375);
        joined += s;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(plat::Utf8ToAnsi(utf8).substr(0, 2 * fit), e.WrappedLinesAnsi()[0]);
}

TEST(DrawTextWrap, LinesLongerThanFourThousandCharacters) {
    std::string longLine;
    while (longLine.size() < 12000) longLine += "word ";
    std::string noBlanks(9000, 'x');
    TvlmDrawText e;
    Layout l;
    l.bounds = {0, 0, 300, 50};
    Prepare(e, l, {longLine, noBlanks});
    EXPECT_GT(e.WrappedLines().size(), 20u);
    size_t chars = 0;
    for (const auto& w : e.WrappedLines()) chars += w.Text.size();
    EXPECT_GE(chars, noBlanks.size());

    l.wordWrap = false;
    Prepare(e, l, {noBlanks});
    plat::RecordingCanvas c;
    e.DrawText(c, haLeft, vaTop);
    auto runs = c.TextRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->text.size(), noBlanks.size());
    EXPECT_EQ(Sum(*runs[0]), Ideal(plat::AnsiToUnicode(noBlanks), 1));
}

TEST(DrawTextDraw, SameLinesAndLengthsAtEveryZoom) {
    std::vector<std::u32string> reference;
    for (double zoom : {1.0, 1.5, 2.0}) {
        TvlmDrawText e;
        Layout l;
        l.bounds = {10, 20, 130, 220};
        l.scale = zoom;
        Prepare(e, l, {kParagraph, "second paragraph"});
        auto lines = Texts(e);
        ASSERT_GT(lines.size(), 3u);
        if (reference.empty()) reference = lines;
        EXPECT_EQ(lines, reference) << "zoom " << zoom;

        plat::RecordingCanvas c;
        e.DrawText(c, haLeft, vaTop);
        auto perLine = RunsPerLine(c, e);
        ASSERT_EQ(perLine.size(), lines.size());
        const plat::Rect clip = Scaled(l.bounds, zoom);
        for (size_t j = 0; j < lines.size(); ++j) {
            ASSERT_EQ(perLine[j].size(), 1u);
            const DrawingRecord& run = *perLine[j][0];
            EXPECT_EQ(run.text, lines[j]);
            // Every line is exactly as long as its 600-dpi width scaled to the device.
            EXPECT_EQ(Sum(run), Ideal(lines[j], zoom)) << "zoom " << zoom << " line " << j;
            EXPECT_EQ(run.points[0].x, clip.left);
            EXPECT_EQ(run.flags, plat::kTextClipped);
            EXPECT_EQ(run.font.height, -plat::Round32(10 * zoom * 96 / 72));
        }
        EXPECT_EQ(perLine[0][0]->points[0].y, clip.top);
    }
}

TEST(DrawTextDraw, JustifiedLinesEndOnePastTheWidth) {
    for (double zoom : {1.0, 1.5}) {
        TvlmDrawText e;
        Layout l;
        l.bounds = {0, 0, 120, 200};
        l.scale = zoom;
        Prepare(e, l, {kParagraph, "Pneumonoultramicroscopicsilicovolcanoconiosis long"});
        plat::RecordingCanvas c;
        e.DrawText(c, haBlock, vaTop);
        auto perLine = RunsPerLine(c, e);
        const int64_t w = Scaled(l.bounds, zoom).Width();
        const auto& lines = e.WrappedLines();
        bool sawUnbroken = false;
        for (size_t j = 0; j < lines.size(); ++j) {
            const bool hasBlank = lines[j].Text.find(U' ') != std::u32string::npos;
            if ((lines[j].Flags & 2) || !hasBlank) {
                // Last lines, and lines without blanks, are drawn left-aligned.
                EXPECT_EQ(LineLength(perLine[j]), Ideal(lines[j].Text, zoom)) << j;
                sawUnbroken |= !hasBlank && !(lines[j].Flags & 2);
            } else {
                EXPECT_EQ(LineLength(perLine[j]), w + 1) << "zoom " << zoom << " line " << j;
            }
            EXPECT_EQ(perLine[j][0]->points[0].x, 0);
            EXPECT_EQ(LineText(perLine[j]), lines[j].Text);
        }
        EXPECT_TRUE(sawUnbroken);
    }
}

TEST(DrawTextDraw, RightAndCentreAlignment) {
    TvlmDrawText e;
    Layout l;
    l.bounds = {10, 0, 130, 100};
    Prepare(e, l, {kParagraph});
    plat::RecordingCanvas right;
    e.DrawText(right, haRight, vaTop);
    for (const DrawingRecord* r : right.TextRuns())
        EXPECT_EQ(r->points[0].x + Sum(*r), 131) << plat::UnicodeToUtf8(r->text);

    Prepare(e, l, {"centre"});
    plat::RecordingCanvas centre;
    e.DrawText(centre, haCenter, vaTop);
    const int64_t ideal = Ideal(U"centre", 1);
    ASSERT_EQ(centre.TextRuns().size(), 1u);
    EXPECT_EQ(centre.TextRuns()[0]->points[0].x, 10 + plat::Round((120 - ideal) / 2.0));
}

TEST(DrawTextDraw, VerticalAlignmentOfTheBlock) {
    // Two 10 pt lines at 96 dpi: device lines of 13 pixels plus 2 of spacing, but the block
    // is Round(2 * 15.28) = 31 high, so the one pitch gets the extra pixel.
    struct Case {
        TvlmVAlign align;
        int y0, y1;
    };
    for (const Case& c : {Case{vaTop, 0, 16}, Case{vaCenter, 14, 30}, Case{vaBottom, 29, 45}}) {
        TvlmDrawText e;
        Layout l;
        l.bounds = {0, 0, 100, 60};
        Prepare(e, l, {"aaa", "bbb"});
        plat::RecordingCanvas rc;
        e.DrawText(rc, haLeft, c.align);
        auto runs = rc.TextRuns();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0]->points[0].y, c.y0) << c.align;  // centre: Round(29 / 2) = 14
        EXPECT_EQ(runs[1]->points[0].y, c.y1) << c.align;
    }
}

TEST(DrawTextDraw, RotatedNinetyDegreesRunsUpward) {
    Layout l;
    l.rotation = 90;
    l.bounds = {0, 0, 50, 100};
    {
        // Lines wrap on the height, start at the bottom and stack from left to right.
        TvlmDrawText e;
        Prepare(e, l, {"aaa", "bbb"});
        plat::RecordingCanvas c;
        e.DrawText(c, haLeft, vaTop);
        auto runs = c.TextRuns();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0]->points[0], (plat::Point{0, 100}));
        EXPECT_EQ(runs[1]->points[0], (plat::Point{16, 100}));
        for (auto* r : runs) EXPECT_EQ(r->font.escapement, 900);
        // The run goes up from its start point.
        EXPECT_LT(runs[0]->bounds.top, 100 - 10);
        EXPECT_EQ(c.font.escapement, 0);
    }
    {
        // At the bottom alignment the block moves to the right edge; right alignment moves
        // each line up by what it lacks.
        TvlmDrawText e;
        Prepare(e, l, {"aaa", "bbb"});
        plat::RecordingCanvas c;
        e.DrawText(c, haRight, vaBottom);
        auto runs = c.TextRuns();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0]->points[0].x, 50 - 31);
        EXPECT_EQ(runs[1]->points[0].x, 50 - 31 + 16);
        EXPECT_EQ(runs[0]->points[0].y, 100 - (100 - Ideal(U"aaa", 1) + 1));
    }
    TvlmDrawText e;
    l.rotation = -90;
    Prepare(e, l, {"x"});
    EXPECT_EQ(e.Rotation(), 270);
}

TEST(DrawTextDraw, PrinterUsesItsOwnResolution) {
    class PrinterCanvas : public plat::RecordingCanvas {
      public:
        PrinterCanvas() : RecordingCanvas(600, 600) {}
        bool IsPrinter() const override { return true; }
    };
    TvlmDrawText e;
    Layout l;
    l.scale = 6.25;
    Prepare(e, l, {"first line", "second line"});
    PrinterCanvas c;
    e.DrawText(c, haLeft, vaTop);
    auto runs = c.TextRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->font.height, -83);
    // At the measuring resolution every line is exactly its measured width.
    EXPECT_EQ(Sum(*runs[0]), Width600(U"first line"));
    // Pitch Round(2 * 6.25) + 83 = 95, block Round(2 * 12.5 + 2 * 83) = 191: one more.
    EXPECT_EQ(runs[1]->points[0].y - runs[0]->points[0].y, 96);
}

TEST(DrawTextDraw, RightToLeftReading) {
    TvlmDrawText e;
    Layout l;
    l.rtl = true;
    l.bounds = {0, 0, 120, 200};
    Prepare(e, l, {kParagraph});
    EXPECT_EQ(e.TextOutOptions(), 132);
    plat::RecordingCanvas c;
    e.DrawText(c, haBlock, vaTop);
    auto perLine = RunsPerLine(c, e);
    ASSERT_GT(perLine.size(), 1u);
    for (const auto& runs : perLine) EXPECT_EQ(runs[0]->flags, 132u);
    // The last line of a justified paragraph is right-aligned when reading right to left.
    EXPECT_EQ(perLine.back()[0]->points[0].x + LineLength(perLine.back()), 121);
}

TEST(DrawTextDistribute, SpreadsUnitsEvenly) {
    struct Case {
        int64_t count;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0}}, {1, {0, 1, 0, 0, 0}}, {2, {1, 0, 1, 0, 0}},
        {3, {1, 0, 1, 1, 0}}, {5, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int64_t> v(5, 0);
        Distribute(v, 1, 5, 1, c.count);
        EXPECT_EQ(v, c.expected) << c.count;
    }
    std::vector<int64_t> v(7, 10);
    Distribute(v, 3, 5, -1, 1);
    EXPECT_EQ(v, (std::vector<int64_t>{10, 10, 9, 10, 10, 10, 10}));
    // More units than positions never write outside them.
    std::vector<int64_t> one(1, 0);
    Distribute(one, 1, 1, 1, 3);
    EXPECT_EQ(one[0], 1);
}

TEST(DrawTextLock, GuardReentryAndOtherThreads) {
    TvlmDrawText e;
    {
        TvlmDrawTextLock guard(e);
        EXPECT_TRUE(e.Busy());
        // The holder asking again could only wait for itself.
        EXPECT_THROW(e.Lock(), plat::Error);
    }
    EXPECT_FALSE(e.Busy());

    // The main thread waiting for the engine may be inside a paint: it must not run other
    // events, a repaint among them, while it waits.
    struct CountingUi : plat::UiServiceProvider {
        std::atomic<int>& calls;
        explicit CountingUi(std::atomic<int>& c) : calls(c) {}
        void ProcessPendingEvents() override { ++calls; }
    };
    std::atomic<int> pumped{0};
    ScopedService<plat::UiServiceProvider> counting(std::make_unique<CountingUi>(pumped));

    e.Lock();
    std::atomic<bool> started{false}, got{false};
    std::thread other([&] {
        started = true;
        TvlmDrawTextLock guard(e);
        got = true;
    });
    // However far the other thread has come, it cannot hold the engine while this one does.
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(got.load());
    e.Unlock();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_FALSE(e.Busy());
    EXPECT_EQ(pumped.load(), 0);
    EXPECT_EQ(&GlobalTextEngine(), &GlobalTextEngine());
}

TEST(DrawTextTags, StyleRunsWithBoldThenRegular) {
    TvlmDrawText e;
    Layout l;
    l.tags = true;
    Prepare(e, l, {"<b>bold</b> plain"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"bold plain"}));
    plat::RecordingCanvas c;
    e.DrawText(c, haLeft, vaTop);
    auto runs = c.TextRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->text, U"bold");
    EXPECT_TRUE(runs[0]->font.bold);
    EXPECT_EQ(runs[1]->text, U" plain");
    EXPECT_FALSE(runs[1]->font.bold);
    EXPECT_EQ(runs[1]->points[0].x, runs[0]->points[0].x + Sum(*runs[0]));
    // The ideal length counts the bold part bold.
    const int64_t e600 = Width600(U"bold", "Arial", 10, true) + Width600(U" plain");
    EXPECT_EQ(Sum(*runs[0]) + Sum(*runs[1]), plat::Round(e600 / 6.25));

    // Drawing again draws the same: the records are not used up.
    plat::RecordingCanvas again;
    e.DrawText(again, haLeft, vaTop);
    ASSERT_EQ(again.TextRuns().size(), 2u);
    EXPECT_TRUE(again.TextRuns()[0]->font.bold);

    // Without tags the tags are text.
    l.tags = false;
    l.bounds = {0, 0, 300, 50};
    Prepare(e, l, {"<b>bold</b> plain"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"<b>bold</b> plain"}));
}

TEST(DrawTextTags, SubscriptThenSuperscriptKeepTheSubscriptOffset) {
    TvlmDrawText e;
    Layout l;
    l.tags = true;
    Prepare(e, l, {"H<sub>2</sub><sup>x</sup>O"});
    plat::RecordingCanvas c;
    e.DrawText(c, haLeft, vaTop);
    auto runs = c.TextRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1]->text, U"2x");
    // 7 pt at 96 dpi, moved down by its own size in points.
    EXPECT_EQ(runs[1]->font.height, -9);
    EXPECT_EQ(runs[1]->points[0].y, runs[0]->points[0].y + 7);
    EXPECT_EQ(runs[2]->points[0].y, runs[0]->points[0].y);
    EXPECT_EQ(runs[2]->font.height, runs[0]->font.height);
}

TEST(DrawTextTags, OverflowReopensTheStyleOfItsFirstCharacter) {
    TvlmDrawText e;
    Layout l;
    l.tags = true;
    l.size = 9;                      // 14-unit lines
    l.bounds = {0, 0, 100, 29 - 1};  // two lines
    Prepare(e, l, {"one", "<font color=\"#FF0000\"><i>two", "three", "four"});
    ASSERT_EQ(e.WrappedLines().size(), 4u);
    EXPECT_EQ(e.OverflowText(), "<font color=\"#FF0000\"><i>three\r\nfour\r\n");
    EXPECT_EQ(e.FittingText(), "one\r\n<font color=\"#FF0000\"><i>two\r\n");
    EXPECT_EQ(e.WrappedLines().size(), 2u);
    EXPECT_EQ(e.OverflowText(), "");

    // Without tags nothing is reopened; a line cut inside a paragraph overflows from its
    // first character.
    l.tags = false;
    l.bounds = {0, 0, 40, 13};
    Prepare(e, l, {"aaa bbb ccc ddd"});
    ASSERT_GT(e.WrappedLines().size(), 1u);
    const std::string rest = e.OverflowText();
    EXPECT_EQ(e.FittingText() + rest, "aaa bbb ccc ddd\r\n");
    EXPECT_EQ(rest.find('<'), std::string::npos);
    EXPECT_EQ(e.WrappedLines().size(), 1u);
}

TEST(DrawTextTags, LineOfTagsOnly) {
    TvlmDrawText e;
    Layout l;
    l.tags = true;
    l.size = 9;
    l.bounds = {0, 0, 100, 13};  // one line
    Prepare(e, l, {"<b>", "bold"});
    EXPECT_EQ(Texts(e), (std::vector<std::u32string>{U"", U"bold"}));
    EXPECT_EQ(e.Tags().Lines.size(), 2u);
    plat::RecordingCanvas c;
    e.DrawText(c, haLeft, vaTop);
    ASSERT_EQ(c.TextRuns().size(), 1u);
    EXPECT_TRUE(c.TextRuns()[0]->font.bold);
    EXPECT_EQ(e.OverflowText(), "<font color=\"#000000\"><b>bold\r\n");
    EXPECT_EQ(e.RemoveTags("<b>x</b> <i>y"), "x y");
    l.tags = false;
    Prepare(e, l, {"x"});
    EXPECT_EQ(e.RemoveTags("<b>x</b>"), "<b>x</b>");
}

TEST(DrawTextWrap, WordBreakHyphenatesCyrillicAndCutsLatin) {
    testsupport::CodePageGuard guard(1251);
    const std::u32string word = plat::Utf8ToUnicode("ПЕРЕКЛЮЧАТЕЛЬНОСТЬ");
    const std::vector<int> breaks = Hyphenate(word);
    ASSERT_FALSE(breaks.empty());

    TvlmDrawText e;
    Layout l;
    l.wordBreak = true;
    l.bounds = {0, 0, 60, 200};
    Prepare(e, l, {plat::Utf8ToAnsi("ПЕРЕКЛЮЧАТЕЛЬНОСТЬ")});
    auto lines = Texts(e);
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[0].back(), U'-');
    const std::u32string part = lines[0].substr(0, lines[0].size() - 1);
    EXPECT_NE(std::find(breaks.begin(), breaks.end(), static_cast<int>(part.size())), breaks.end());
    EXPECT_LE(Width600(part), 375);
    std::u32string joined;
    for (const auto& s : lines) joined += s.back() == U'-' ? s.substr(0, s.size() - 1) : s;
    EXPECT_EQ(joined, word);
    // The hyphen has its own record, so records and characters stay in step.
    EXPECT_EQ(e.Tags().Lines[0].size(), lines[0].size());

    // A Latin word has no syllable breaks: it is cut as without WordBreak.
    Prepare(e, l, {"abcdefghijklmnopqrstuvwxyz"});
    auto latin = Texts(e);
    l.wordBreak = false;
    Prepare(e, l, {"abcdefghijklmnopqrstuvwxyz"});
    EXPECT_EQ(latin, Texts(e));
    EXPECT_NE(latin[0].back(), U'-');
}

TEST(DrawTextRobustness, HostileSettingsNeitherCrashNorHang) {
    struct Case {
        const char* name;
        Layout layout;
    };
    auto with = [](auto change) {
        Layout l;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"inverted bounds", with([](Layout& l) {
             l.bounds = {100, 100, 0, 0};
         })},
        {"zero scale", with([](Layout& l) { l.scale = 0; })},
        {"huge spacing", with([](Layout& l) { l.charSpacing = 1e12, l.lineSpacing = -1e12; })},
        {"negative line height", with([](Layout& l) { l.lineSpacing = -50; })},
        {"huge gap", with([](Layout& l) { l.paragraphGap = 1e9; })},
        {"odd angle", with([](Layout& l) { l.rotation = 1; })},
        {"steep angle", with([](Layout& l) { l.rotation = 269; })},
        {"tiny font", with([](Layout& l) { l.size = 0; })},
        {"huge font", with([](Layout& l) { l.size = 100000; })},
    };
    const std::u32string plainSource = plat::AnsiToUnicode(std::string(kParagraph) + " xy12345");
    for (const Case& c : cases) {
        for (TvlmHAlign h : {haLeft, haRight, haCenter, haBlock}) {
            TvlmDrawText e;
            Layout l = c.layout;
            l.tags = true;
            l.wordBreak = true;
            Prepare(e, l, {kParagraph, "", "<b>", "<sub>x</sub> y", "1 2 3 4 5"});
            plat::RecordingCanvas rc;
            e.DrawText(rc, h, vaCenter);
            // Whatever the values, every run drawn is text of the memo with an advance per
            // character, and the metrics stay numbers.
            for (const plat::DrawingRecord* run : rc.TextRuns()) {
                EXPECT_FALSE(run->text.empty()) << c.name;
                EXPECT_EQ(run->advances.size(), run->text.size()) << c.name;
                for (char32_t ch : run->text)
                    EXPECT_TRUE(ch == U'-' || plainSource.find(ch) != std::u32string::npos) << c.name;
            }
            const double width = e.CalcWidth();
            EXPECT_TRUE(std::isfinite(width) && width >= 0) << c.name << " " << width;
            EXPECT_TRUE(std::isfinite(e.UnusedHeight())) << c.name;
            (void)e.OverflowText();
            (void)e.OverflowText();
        }
    }
}

// A text the file inflates to hundreds of megabytes is laid out only as far as any page
// could show, in many short lines as in one long one, and the cut is reported.
TEST(DrawText, AHugeTextIsLaidOutOnlyUpToItsBound) {
    const size_t bound = TvlmDrawText::kMaxLaidOutChars;
    const std::vector<std::string> shapes[] = {
        std::vector<std::string>(bound / 4, "abc"),  // many lines, each with its CR LF
        {std::string(bound + 1000, 'x')},            // one line without a break
    };
    for (const std::vector<std::string>& lines : shapes) {
        std::vector<std::string> problems;
        TvlmDrawingProblems::Scope scope([&](const std::string& m) { problems.push_back(m); });
        TvlmDrawText e;
        Layout l;
        l.wordWrap = false;
        Prepare(e, l, lines);
        EXPECT_LE(e.PlainText().size(), bound + 2);
        EXPECT_GE(e.PlainText().size(), bound - 4);
        EXPECT_EQ(problems.size(), 1u);
    }
    // Text below the bound is laid out whole and reports nothing.
    std::vector<std::string> problems;
    TvlmDrawingProblems::Scope scope([&](const std::string& m) { problems.push_back(m); });
    TvlmDrawText e;
    Prepare(e, Layout{}, std::vector<std::string>(1000, "word word"));
    EXPECT_EQ(e.PlainText().size(), 11000u);
    EXPECT_TRUE(problems.empty());
}
