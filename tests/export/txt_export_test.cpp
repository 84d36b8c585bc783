// The text export: the character grid, frames and their junctions, wrapping and alignment,
// the line rules, page breaks, the file written only when complete, printer init strings,
// templates and the saved settings.
#include "export/txt_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "export/services.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

struct MemoSpec {
    double left, top, width, height;
    std::string text;
    int32_t frame = 0;
    int32_t hAlign = haLeft;
    int32_t vAlign = vaTop;
};

std::unique_ptr<TvlmMemoView> MakeMemo(const MemoSpec& s) {
    auto m = std::make_unique<TvlmMemoView>();
    m->SetBounds(s.left, s.top, s.width, s.height);
    if (!s.text.empty()) m->Memo.SetText(s.text);
    m->Frame.Typ = s.frame;
    m->HAlign = s.hAlign;
    m->VAlign = s.vAlign;
    return m;
}

// One page of memos through the filter's page calls; the page's text lines.
std::vector<std::string> Lay(TvlmTXTExport& f, const std::vector<MemoSpec>& memos) {
    TvlmReportPage page;
    f.BeginPage(page, 0);
    for (const MemoSpec& s : memos) {
        auto m = MakeMemo(s);
        f.PutObject(*m);
    }
    return f.LayOutPage(0);
}

// Trailing empty lines are the grid's margin; tests compare what is drawn.
std::vector<std::string> Drawn(std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string Sp(size_t n) {
    return std::string(n, ' ');
}
std::string Rep(char c, size_t n) {
    return std::string(n, c);
}

// A memo at 70/140 pixels covers columns 10 to 30 at scale 1.
const std::string kFox = "The quick brown fox jumps over the lazy dog";

}  // namespace

TEST(TxtExportLayout, MemoCellsFrameAndWrapping) {
    TvlmTXTExport f(true);
    auto lines = Drawn(Lay(f, {{70, 20, 140, 30, kFox, 15}}));
    // Wrapped at 19 characters; the blank after a full line is dropped; text beyond the
    // rectangle's h - 1 lines is lost.
    std::vector<std::string> expected = {
        "",
        "",
        Sp(10) + "+" + Rep('-', 19) + "+",
        Sp(10) + "|The quick brown fox|",
        Sp(10) + "|jumps over the lazy|",
        Sp(10) + "+" + Rep('-', 19) + "+",
    };
    EXPECT_EQ(lines, expected);
    // Scale 2 doubles every cell coordinate.
    f.ScaleWidth = 2;
    f.ScaleHeight = 2;
    lines = Drawn(Lay(f, {{70, 20, 140, 30, "x", 15}}));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4], Sp(20) + "+" + Rep('-', 39) + "+");
    EXPECT_EQ(lines[5], Sp(20) + "|x" + Sp(38) + "|");
}

TEST(TxtExportLayout, WrapBreaksAfterBlanksTabsAndDashesOrCutsHard) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;  // the text area of a 10-wide, 5-line memo
    } cases[] = {
        {"alpha beta gamma", {"alpha beta", "gamma"}},  // blank right after a full line dropped
        {"alphabeta-gamma", {"alphabeta-", "gamma"}},   // the dash stays with its line
        {"al-pha beta gam",
         {"al-pha", "beta gam"}},                  // the last break character wins (trailing blank trimmed)
        {"ab-cdefghijkl", {"ab-", "cdefghijkl"}},  // a dash is a break, not only a blank
        {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},  // no break: a hard cut
        {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},      // explicit lines; one trailing break goes
        {"a\x01"
         "b",
         {"ab"}},                                              // code 1 is removed
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6", {"1", "2", "3", "4"}},  // at most h - 1 lines
    };
    for (const Case& c : cases) {
        TvlmTXTExport f(true);
        auto lines = Lay(f, {{0, 0, 77, 50, c.text}});  // x 0, w 11, h 5
        std::vector<std::string> rows;
        for (size_t r = 1; r <= c.rows.size(); ++r)
            rows.push_back(lines[r].substr(std::min<size_t>(1, lines[r].size())));
        EXPECT_EQ(rows, c.rows) << c.text;
        EXPECT_EQ(lines[c.rows.size() + 1], "") << c.text;
    }
}

TEST(TxtExportLayout, HorizontalAndVerticalAlignment) {
    struct Case {
        int32_t h, v;
        int row;  // of the single line, for a rectangle at y 0 with h 5
        std::string line;
    } cases[] = {
        {haLeft, vaTop, 1, "|ab" + Sp(7) + "|"},
        {haBlock, vaTop, 1, "|ab" + Sp(7) + "|"},
        {haRight, vaBottom, 4, "|" + Sp(7) + "ab|"},
        // (w - 1) div 2 - length div 2 = 9 div 2 - 1 = 3 blanks before.
        {haCenter, vaCenter, 2, "|" + Sp(3) + "ab" + Sp(4) + "|"},
    };
    for (const Case& c : cases) {
        TvlmTXTExport f(true);
        auto lines = Lay(f, {{0, 0, 70, 50, "ab", 15, c.h, c.v}});  // w 10, h 5
        ASSERT_GT(lines.size(), 5u);
        for (int r = 1; r < 5; ++r)
            EXPECT_EQ(lines[static_cast<size_t>(r)], r == c.row ? c.line : "|" + Sp(9) + "|")
                << "align " << c.h << "/" << c.v << " row " << r;
    }
}

TEST(TxtExportLayout, NeighbouringFramesShareTheirLine) {
    const std::vector<MemoSpec> adjacent = {{70, 0, 140, 20, "A", 15}, {210, 0, 140, 20, "B", 15}};
    TvlmTXTExport plain(true);
    EXPECT_EQ(Drawn(Lay(plain, adjacent)), (std::vector<std::string>{
                                               Sp(10) + "+" + Rep('-', 19) + "+" + Rep('-', 19) + "+",
                                               Sp(10) + "|A" + Sp(18) + "|B" + Sp(18) + "|",
                                               Sp(10) + "+" + Rep('-', 19) + "+" + Rep('-', 19) + "+",
                                           }));
    TvlmTXTExport graph(true);
    graph.Pseudogrpahic = true;
    const std::string V = "\xB3";
    EXPECT_EQ(Drawn(Lay(graph, adjacent)),
              (std::vector<std::string>{
                  Sp(10) + "\xDA" + Rep('\xC4', 19) + "\xC2" + Rep('\xC4', 19) + "\xBF",
                  Sp(10) + V + "A" + Sp(18) + V + "B" + Sp(18) + V,
                  Sp(10) + "\xC0" + Rep('\xC4', 19) + "\xC1" + Rep('\xC4', 19) + "\xD9",
              }));
    // Rounded to cells, the second frame starts one column right of the first one's
    // corner: it moves onto that corner.
    TvlmTXTExport offByOne(true);
    EXPECT_EQ(Drawn(Lay(offByOne, {{70, 0, 133, 20, "A", 15}, {210, 0, 140, 20, "B", 15}})),
              (std::vector<std::string>{
                  Sp(10) + "+" + Rep('-', 18) + "+" + Rep('-', 20) + "+",
                  Sp(10) + "|A" + Sp(17) + "|B" + Sp(19) + "|",
                  Sp(10) + "+" + Rep('-', 18) + "+" + Rep('-', 20) + "+",
              }));
    // A frame under another one, not aligned with it, is not pulled sideways by its line.
    TvlmTXTExport stacked(true);
    auto lines = Drawn(Lay(stacked, {{0, 0, 140, 20, "", 15}, {35, 20, 35, 20, "", 15}}));
    EXPECT_EQ(lines[2], "+----+----+---------+");
    EXPECT_EQ(lines[3], "     |    |");
}

TEST(TxtExportLayout, TableOfFramesGetsTeesAndACross) {
    const std::vector<MemoSpec> table = {
        {0, 0, 70, 20, "", 15}, {70, 0, 70, 20, "", 15}, {0, 20, 70, 20, "", 15}, {70, 20, 70, 20, "", 15}};
    TvlmTXTExport graph(true);
    graph.Pseudogrpahic = true;
    const std::string V = "\xB3", H9 = Rep('\xC4', 9), S9 = Sp(9);
    EXPECT_EQ(Drawn(Lay(graph, table)), (std::vector<std::string>{
                                            "\xDA" + H9 + "\xC2" + H9 + "\xBF",
                                            V + S9 + V + S9 + V,
                                            "\xC3" + H9 + "\xC5" + H9 + "\xB4",
                                            V + S9 + V + S9 + V,
                                            "\xC0" + H9 + "\xC1" + H9 + "\xD9",
                                        }));
    TvlmTXTExport plain(true);
    auto lines = Drawn(Lay(plain, table));
    EXPECT_EQ(lines[2], "+---------+---------+");
    // A custom set draws with its own characters; positions it lacks come from the plain set.
    TvlmTXTExport custom(true);
    custom.CustomFrameSet = "!=";
    EXPECT_EQ(custom.ActiveFrameSet(), "!=+++++++++");
    EXPECT_EQ(Drawn(Lay(custom, {{0, 0, 35, 20, "", 15}})),
              (std::vector<std::string>{"+====+", "!    !", "+====+"}));
}

TEST(TxtExportLayout, WhatIsKeptAndWhatIsIgnored) {
    TvlmTXTExport f(true);
    // No text and no frame: ignored. A framed empty memo: only its frame.
    auto lines = Drawn(Lay(f, {{0, 0, 70, 30, ""}, {0, 40, 35, 20, "", 15}}));
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", "", "", "+----+", "|    |", "+----+"}));
    // Borders off: frames are not drawn, the text stays where it was.
    f.Borders = false;
    EXPECT_EQ(Drawn(Lay(f, {{0, 0, 70, 30, "x", 15}})), (std::vector<std::string>{"", " x"}));
    // A memo far outside the page is cut by the grid, not written past it.
    f.Borders = true;
    EXPECT_NO_THROW(Lay(f, {{-700, -500, 2000, 1000, kFox, 15}}));
}

TEST(TxtExportLayout, LeadingBlanksAndEmptyLines) {
    std::vector<MemoSpec> memos = {{14, 0, 70, 20, "first"}, {70, 20, 70, 20, "second"}};
    TvlmTXTExport keep(true);
    EXPECT_EQ(Drawn(Lay(keep, memos)),
              (std::vector<std::string>{"", Sp(3) + "first", "", Sp(11) + "second"}));
    TvlmTXTExport strip(true);
    strip.LeadSpaces = false;
    EXPECT_EQ(Drawn(Lay(strip, memos)), (std::vector<std::string>{"", "first", "", Sp(8) + "second"}));
}

TEST(TxtExportLayout, DoubleByteTextIsNeverCutInsideACharacter) {
    plat::SetCodePage(950);
    TvlmTXTExport f(true);
    // 中文字: three two-byte characters in a text area of 5 columns.
    auto lines = Lay(f, {{0, 0, 42, 40, "\xa4\xa4\xa4\xe5\xa6\x72"}});
    EXPECT_EQ(lines[1], " \xa4\xa4\xa4\xe5");
    EXPECT_EQ(lines[2], " \xa6\x72");
}

TEST(TxtExportCodePage, OemCodePageGoesWithTheAnsiOne) {
    struct Case {
        int ansi, oem;
        std::string in, out;
    } cases[] = {
        {950, 950, "\xa4\xa4 ok", "\xa4\xa4 ok"},
        {1252, 437, "caf\xe9", "caf\x82"},
        {1251, 866, "\xe0", "\xa0"},
        {1250, 852, "\xe8", "\x9f"},  // č
    };
    for (const Case& c : cases) {
        plat::SetCodePage(c.ansi);
        EXPECT_EQ(plat::OemCodePage(), c.oem);
        EXPECT_EQ(plat::AnsiToOem(c.in), c.out) << c.ansi;
        EXPECT_EQ(plat::OemToUnicode(c.out), plat::AnsiToUnicode(c.in)) << c.ansi;
    }
    // The export converts its text with it; without conversion a no-break space is a blank.
    plat::SetCodePage(1252);
    TvlmTXTExport f(true);
    EXPECT_EQ(Lay(f, {{0, 0, 70, 20, "caf\xe9\xa0!"}})[1], " caf\xe9 !");
    f.OEMCodepage = true;
    EXPECT_EQ(Lay(f, {{0, 0, 70, 20, "caf\xe9"}})[1], " caf\x82");
    plat::SetCodePage(950);
}

TEST(TxtExportLayout, HugePageIsAnErrorNotAnAllocation) {
    TvlmTXTExport f(true);
    EXPECT_THROW(Lay(f, {{0, 0, 1e12, 20, "x"}}), plat::Error);
    // Positions from a damaged file, far off the page, are cut away without overflowing.
    EXPECT_NO_THROW(Lay(f, {{-1e300, -1e300, 1e300, 1e300, "x", 15}, {1e-300, 0, 0, -1e300, "y", 15}}));
    f.ScaleWidth = 1e300;
    EXPECT_THROW(Lay(f, {{0, 0, 70, 20, "x"}}), plat::Error);
}

// ---- the file ----

namespace {

// Pages of memos through the whole protocol, as the export loop drives it.
void ExportPages(TvlmTXTExport& f, const std::vector<std::vector<MemoSpec>>& pages) {
    ASSERT_TRUE(f.BeginExport());
    for (size_t i = 0; i < pages.size(); ++i) {
        TvlmReportPage page;
        f.BeginPage(page, static_cast<int>(i));
        for (const MemoSpec& s : pages[i]) f.PutObject(*MakeMemo(s));
        f.EndPage(page, static_cast<int>(i));
    }
    f.EndExport();
}

}  // namespace

TEST(TxtExportFile, InitStringLineEndsAndFormFeeds) {
    TempDir dir;
    std::vector<std::vector<MemoSpec>> pages = {{{0, 0, 70, 20, "one"}}, {{0, 0, 70, 20, "two"}}};
    TvlmTXTExport f(true);
    f.Filename = dir / "out.prn";
    f.InitString = "\x1b@";
    ExportPages(f, pages);
    // Grid rows: 2 + 2 margin rows; empty rows kept as bare line ends.
    EXPECT_EQ(plat::ReadWholeFile(f.Filename), "\x1b@\r\n one\r\n\r\n\r\n\x0c\r\n two\r\n\r\n\r\n\x0c");
    EXPECT_EQ(f.LinesWritten(), 4);
    EXPECT_EQ(f.LongestLine(), 4);

    f.PageBreaks = false;
    f.EmptyLines = false;
    f.InitString.clear();
    ExportPages(f, pages);
    EXPECT_EQ(plat::ReadWholeFile(f.Filename), " one\r\n two\r\n\x0c");
    EXPECT_EQ(dir.FileCount(), 1);

    // The preview's rendering has neither init string nor closing form feed.
    f.PreviewMode = true;
    f.InitString = "INIT";
    ExportPages(f, pages);
    EXPECT_EQ(plat::ReadWholeFile(f.Filename), " one\r\n two\r\n");
}

TEST(TxtExportFile, RunThatFailsLeavesTheOldFileAndNoTemporaryOne) {
    TempDir dir;
    const std::string target = dir / "out.prn";
    plat::WriteWholeFile(target, "previous");
    // A page too large for the grid fails the run in the middle of the export loop.
    std::string xml =
        "<?xml version=\"1.0\"?><preparedreport><previewpages>"
        "<TvlmReportPage Name=\"P1\"><TvlmMemoView Name=\"M\" Width=\"70\" Height=\"20\" Memo.Text=\"ok\"/>"
        "</TvlmReportPage>"
        "<TvlmReportPage Name=\"P2\"><TvlmMemoView Name=\"M\" Width=\"1000000000\" Height=\"20\" "
        "Memo.Text=\"huge\"/></TvlmReportPage></previewpages></preparedreport>";
    TvlmReport report;
    plat::MemoryStream s(xml);
    report.PreviewPages().LoadFromStream(s, false);
    TvlmTXTExport f(true);
    f.ShowDialog = false;
    f.Filename = target;
    EXPECT_THROW(RunExport(report.PreviewPages(), &f), plat::Error);
    EXPECT_EQ(plat::ReadWholeFile(target), "previous");
    EXPECT_EQ(dir.FileCount(), 1);

    // The first page alone is fine and replaces the file.
    f.PageRange = "1";
    ASSERT_TRUE(RunExport(report.PreviewPages(), &f));
    EXPECT_NE(plat::ReadWholeFile(target).find("ok"), std::string::npos);
    EXPECT_EQ(dir.FileCount(), 1);

    // The preview renders one page into a temporary file it removes afterwards.
    TvlmTXTPreview preview = f.RenderPreview(report.PreviewPages(), "1");
    EXPECT_NE(preview.Text.find(" ok\r\n"), std::string::npos);
    EXPECT_EQ(preview.LongestLine, 3);
}

TEST(TxtExportPreview, ScreenTextShowsFramesAsBoxDrawingBesideDoubleByteText) {
    plat::SetCodePage(950);
    // A framed memo holding 中文 next to a framed empty one: the box-drawing bytes of the
    // file would pair up with the Chinese bytes if the screen read them as one text.
    std::string xml =
        "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage Name=\"P1\">"
        "<TvlmMemoView Name=\"A\" Width=\"49\" Height=\"20\" Frame.Typ=\"15\" "
        "Memo.Text=\"\xa4\xa4\xa4\xe5\"/>"
        "<TvlmMemoView Name=\"B\" Left=\"49\" Width=\"28\" Height=\"20\" Frame.Typ=\"15\"/>"
        "</TvlmReportPage></previewpages></preparedreport>";
    TvlmReport report;
    plat::MemoryStream s(xml);
    report.PreviewPages().LoadFromStream(s, false);
    struct Case {
        const char* name;
        bool oem, graph;
        std::string text, display;
    };
    const Case cases[] = {
        {"plain", false, false, "+------+---+\r\n|\xa4\xa4\xa4\xe5  |   |\r\n+------+---+\r\n",
         "+------+---+\n|中文  |   |\n+------+---+\n"},
        {"pseudographic", true, true,
         "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xbf\r\n\xb3\xa4\xa4\xa4\xe5  \xb3   \xb3\r\n"
         "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xd9\r\n",
         "┌──────┬───┐\n│中文  │   │\n└──────┴───┘\n"},
    };
    for (const Case& c : cases) {
        TvlmTXTExport f(true);
        f.OEMCodepage = c.oem;
        f.Pseudogrpahic = c.graph;
        f.EmptyLines = false;  // the page's own height would add a hundred empty rows
        f.PageBreaks = false;
        TvlmTXTPreview preview = f.RenderPreview(report.PreviewPages(), "1");
        EXPECT_EQ(preview.Text, c.text) << c.name;
        EXPECT_EQ(preview.Display, c.display) << c.name;
        EXPECT_EQ(preview.Lines, 3) << c.name;
        EXPECT_EQ(preview.LongestLine, 12) << c.name;
    }
}

// ---- printers ----

TEST(TxtPrinters, BuiltInTypesAndInitStrings) {
    TvlmPrinterTypes types = TvlmPrinterTypes::BuiltIn();
    ASSERT_EQ(types.Count(), 4u);
    EXPECT_EQ(types[0].Name, "NONE");
    EXPECT_EQ(types[1].Name, "EPSON ESC/P2 Matrix/Stylus)");
    EXPECT_EQ(types[1].Commands.size(), 12u);
    EXPECT_EQ(types[2].Commands.size(), 6u);
    EXPECT_EQ(types[3].Commands.size(), 8u);
    // EPSON with only "Bold" ticked: the unticked sequences of the others, in order.
    types[1].Commands[5].Checked = true;
    ASSERT_EQ(types[1].Commands[5].Name, "Bold");
    EXPECT_EQ(types.BuildInitString(1, "old"), std::string("\x12\x1bG\x1b"
                                                           "5\x1bW\x00\x1bP",
                                                           10));
    // Everything ticked on the HP type.
    for (auto& c : types[2].Commands) c.Checked = true;
    EXPECT_EQ(types.BuildInitString(2, ""),
              "\x1b"
              "E\x1b&l1O\x1b(s1S\x1b(s3B\x1b(s1Q\x1b(s12H\x1b&l8D");
    // No such type (or no types at all): the string stays.
    EXPECT_EQ(types.BuildInitString(9, "old"), "old");
    EXPECT_EQ(TvlmPrinterTypes().BuildInitString(0, "old"), "old");
    // The list holds at most 16 types.
    TvlmPrinterTypes many;
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(many.Add({"T", {}}));
    EXPECT_FALSE(many.Add({"T", {}}));

    TvlmTXTExport f(true);
    f.SelectedPrinterType = 1;
    f.PrinterTypes[1].Commands[0].Checked = true;  // Reset
    f.BuildInitString();
    EXPECT_EQ(f.InitString, std::string("\x1b@\x12\x1bH\x1b"
                                        "5\x1bW\x00\x1bP",
                                        12));
}

TEST(TxtPrinters, TemplatesSaveAndLoad) {
    TempDir dir;
    TvlmPrinterTypes types = TvlmPrinterTypes::BuiltIn();
    types[2].Commands[1].Checked = true;
    types[2].Commands[5].Checked = true;
    const std::string path = dir / "hp.vpi";
    types.SaveTemplate(path, 2);
    EXPECT_EQ(plat::ReadWholeFile(path), "2\r\nFalse\r\nTrue\r\nFalse\r\nFalse\r\nFalse\r\nTrue\r\n");

    TvlmPrinterTypes loaded = TvlmPrinterTypes::BuiltIn();
    int32_t selected = 0;
    loaded.LoadTemplate(path, selected);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(loaded.BuildInitString(2, ""), types.BuildInitString(2, ""));

    // A short template leaves the remaining flags; "True" anywhere in a line ticks it.
    plat::WriteWholeFile(path, "1\r\nxTruex\r\nFalse");
    loaded[1].Commands[2].Checked = true;
    loaded.LoadTemplate(path, selected);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(loaded[1].Commands[0].Checked);
    EXPECT_FALSE(loaded[1].Commands[1].Checked);
    EXPECT_TRUE(loaded[1].Commands[2].Checked);

    // Templates naming no existing type are refused and change nothing.
    for (const char* bad : {"7\r\nTrue\r\n", "x\r\n", "", "-1\r\n"}) {
        plat::WriteWholeFile(path, bad);
        selected = 1;
        EXPECT_THROW(loaded.LoadTemplate(path, selected), plat::Error) << bad;
        EXPECT_EQ(selected, 1);
    }
    EXPECT_THROW(loaded.LoadTemplate(dir / "none.vpi", selected), plat::FileError);
    EXPECT_THROW(types.SaveTemplate(dir / "no/such/dir.vpi", 2), plat::FileError);
}

namespace {

class FakePrinting : public TvlmTextPrinting {
  public:
    int answer = 1;
    int dialogs = 0;
    std::vector<std::string> documents;
    std::vector<size_t> chunkSizes;
    bool HasPrinters() override { return true; }
    int RunPrnInitDialog(TvlmTXTExport& f) override {
        ++dialogs;
        if (answer == 1) f.Copies = 3;
        return answer;
    }
    void BeginRawDocument(const std::string&) override { documents.emplace_back(); }
    void WriteRaw(const std::string& bytes) override {
        documents.back() += bytes;
        chunkSizes.push_back(bytes.size());
    }
};

}  // namespace

TEST(TxtPrinters, PrintAfterSendsTheFileRawWithTheInitStringAndConsumesIt) {
    TempDir dir;
    auto* printer = new FakePrinting;
    std::optional<ScopedService<TvlmTextPrinting>> fake;
    fake.emplace(std::unique_ptr<TvlmTextPrinting>(printer));
    TvlmTXTExport f(true);
    f.Filename = dir / "out.prn";
    f.PrintAfter = true;
    f.SelectedPrinterType = 1;
    std::string longText(1500, 'x');
    ExportPages(f, {{{0, 0, 70000, 20, longText}}});
    ASSERT_EQ(printer->documents.size(), 3u);  // copies from the dialog
    EXPECT_EQ(printer->documents[0].substr(0, 3), "\x12\x1bH");
    EXPECT_NE(printer->documents[0].find(longText), std::string::npos);
    EXPECT_EQ(printer->documents[1], printer->documents[0]);
    EXPECT_EQ(printer->chunkSizes.front(), 1024u);
    EXPECT_FALSE(plat::FileExists(f.Filename));

    // Cancel in the printer dialog: nothing printed, the file stays.
    printer->answer = 2;
    printer->documents.clear();
    ExportPages(f, {{{0, 0, 70, 20, "x"}}});
    EXPECT_TRUE(printer->documents.empty());
    EXPECT_TRUE(plat::FileExists(f.Filename));
    fake.reset();

    // No printer: the file stays.
    ExportPages(f, {{{0, 0, 70, 20, "x"}}});
    EXPECT_TRUE(plat::FileExists(f.Filename));
}

// ---- saved settings ----

TEST(TxtExportSettings, SaveAndLoadRoundTripThroughTheUserStore) {
    TempDir dir;
    std::string keep = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    TvlmTXTExport saved(true);
    saved.Borders = false;
    saved.Pseudogrpahic = true;
    saved.PageBreaks = false;
    saved.OEMCodepage = true;
    saved.EmptyLines = false;
    saved.LeadSpaces = false;
    saved.ScaleWidth = 1.3;
    saved.ScaleHeight = 0.7;
    saved.PreviewOn = true;
    saved.PreviewFontSize = 14;
    saved.PrintAfter = true;
    saved.SaveSettings();

    plat::SettingsStore store;
    EXPECT_EQ(store.Path(), dir / "config/vl3view/settings.ini");
    EXPECT_EQ(store.ReadInteger(TvlmTXTExport::kSettingsKey, "BordersGraph"), 1);
    EXPECT_EQ(store.ReadFloat(TvlmTXTExport::kSettingsKey, "ScaleX"), 1.3);

    // The options dialog loads them first when UseSavedProps is on.
    TvlmTXTExport loaded(true);
    EXPECT_EQ(loaded.RunOptionsDialog(), 1);
    EXPECT_FALSE(loaded.Borders);
    EXPECT_TRUE(loaded.Pseudogrpahic);
    EXPECT_FALSE(loaded.PageBreaks);
    EXPECT_TRUE(loaded.OEMCodepage);
    EXPECT_FALSE(loaded.EmptyLines);
    EXPECT_FALSE(loaded.LeadSpaces);
    EXPECT_EQ(loaded.ScaleWidth, 1.3);
    EXPECT_EQ(loaded.ScaleHeight, 0.7);
    EXPECT_TRUE(loaded.PreviewOn);
    EXPECT_EQ(loaded.PreviewFontSize, 14);
    EXPECT_TRUE(loaded.PrintAfter);

    TvlmTXTExport ignoring(true);
    ignoring.UseSavedProps = false;
    ignoring.RunOptionsDialog();
    EXPECT_TRUE(ignoring.Borders);

    // Without "Borders" nothing is loaded; an unusable scale keeps the current one.
    store.DeleteValue(TvlmTXTExport::kSettingsKey, "Borders");
    plat::SettingsStore other(dir / "other.ini");
    other.WriteBool(TvlmTXTExport::kSettingsKey, "PageBreaks", false);
    TvlmTXTExport fresh(true);
    fresh.LoadSettings(store);
    EXPECT_TRUE(fresh.PageBreaks);
    other.WriteBool(TvlmTXTExport::kSettingsKey, "Borders", true);
    other.WriteFloat(TvlmTXTExport::kSettingsKey, "ScaleX", -1);
    other.WriteInteger(TvlmTXTExport::kSettingsKey, "ScaleY", 5);
    fresh.LoadSettings(other);
    EXPECT_FALSE(fresh.PageBreaks);
    EXPECT_EQ(fresh.ScaleWidth, 1.0);
    EXPECT_EQ(fresh.ScaleHeight, 1.0);

    if (keep.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
}

TEST(TxtExportFilter, DescriptionAndPublishedProperties) {
    TvlmTXTExport f(true);
    EXPECT_EQ(f.Description(), vlmGet("TextExport"));
    std::vector<std::string> names;
    for (const TPropInfo& p : f.ClassInfo().Props()) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"ShowDialog", "ScaleWidth", "ScaleHeight", "Borders",
                                               "Pseudogrpahic", "PageBreaks", "OEMCodepage", "EmptyLines",
                                               "LeadSpaces", "PrintAfter", "PrinterDialog", "UseSavedProps",
                                               "InitString", "Filename", "ShowProgress", "CustomFrameSet"}));
}
