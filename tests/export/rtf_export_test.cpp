// The RTF export: tables of fonts and colours, cells, merged rows, sections, pictures and
// the 7-bit form of every text.
#include "export/rtf_export.h"

#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "table_test_support.h"

namespace {

using namespace tabletest;

// Runs the exporter with its default options and returns the whole file. The document is one file
// in this format, so there are no side files to look for.
std::string Export(TvlmReport& report, const std::string& path) {
    TvlmRTFExport f(true);
    RunFilter(report, f, path, [](TvlmRTFExport&) {});
    return ReadFile(path);
}

// The cast is needed where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison unnoticed.
bool SevenBit(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

TEST(RTFExport, TextConversions) {
    struct Case {
        std::string ansi;
        std::string rtf;
    } cases[] = {
        {"a{b}c\\d", "a\\{b\\}c\\\\d"},
        {"one\r\ntwo", "one\\line\r\ntwo"},
        {A("中文 x"), "\\uc2\\u20013\\'a4\\'a4\\u25991\\'a4\\'e5 x"},
        {A("表"), "\\uc2\\u-30616\\'aa\\'ed"},
    };
    for (const Case& c : cases) EXPECT_EQ(TvlmRTFExport::RtfText(c.ansi), c.rtf);
    // The default charset says nothing about the script by itself, so it is resolved through the
    // code page. An explicit charset, such as 0, is kept.
    EXPECT_EQ(TvlmRTFExport::RtfCharset(DEFAULT_CHARSET), 136);  // code page 950
    EXPECT_EQ(TvlmRTFExport::RtfCharset(0), 0);
}

TEST(RTFExport, DocumentHeaderTablesAndCells) {
    ScratchDir dir;
    // Two cells with different fonts and fills, so that the font and colour tables get more than
    // one source. White, 16777215, is the fill that must leave no shading.
    auto report = ReportOf(Page(
        Memo("A", 0, 0, 100, 20, "{x}\\y\r\nline two\r\n",
             "ParentFont=\"False\" Font.Name=\"Arial\" Font.Height=\"-13\" Font.Style=\"3\" Color=\"255\"") +
        Memo("B", 100, 0, 100, 20, A("中文"),
             "ParentFont=\"False\" Font.Name=\"" + A("新細明體") +
                 "\" Font.Height=\"-16\" Color=\"16777215\"")));
    report->ReportOptions.Name = A("報表 {1}");
    std::string rtf = Export(*report, dir.Path("r.rtf"));
    EXPECT_TRUE(SevenBit(rtf));
    EXPECT_EQ(rtf.substr(0, rtf.find("\r\n")), "{\\rtf1\\ansi\\ansicpg950\\uc1\\deff0");
    // The font name is written as code page bytes. The second byte of the first character is 0x73,
    // which is the letter s and needs no escape, hence the plain s after \'b7.
    EXPECT_NE(
        rtf.find(
            "{\\fonttbl{\\f0\\fcharset136 Arial;}{\\f1\\fcharset136 \\'b7s\\'b2\\'d3\\'a9\\'fa\\'c5\\'e9;}}"),
        std::string::npos)
        << rtf;
    // The semicolon right after \colortbl is an empty first entry, the automatic colour, so the
    // report's own colours start at index 1.
    EXPECT_NE(rtf.find("\r\n{\\colortbl;\\red255\\green0\\blue0;"), std::string::npos);
    // The title goes through the same conversion as the cells. Its braces need the escape, or they
    // would open and close groups inside the info block.
    EXPECT_NE(rtf.find("{\\info{\\title \\uc2\\u22577\\'b3\\'f8\\u-30616\\'aa\\'ed \\{1\\}}"),
              std::string::npos);
    // Italic before bold; braces and backslashes escaped; the trailing line break dropped.
    EXPECT_NE(rtf.find("\\fs20\\i\\b\\cf"), std::string::npos);
    EXPECT_NE(rtf.find(" \\{x\\}\\\\y\\line\r\nline two\\cell}"), std::string::npos) << rtf;
    // Red fill is shaded, white is not.
    EXPECT_EQ(Count(rtf, "\\clcbpat"), 1);
    EXPECT_NE(rtf.find("\\u20013\\'a4\\'a4\\u25991\\'a4\\'e5\\cell}"), std::string::npos);
    EXPECT_NE(rtf.find("\\pard \\intbl\r\n"), std::string::npos);
    // The file ends with the brace that closes the outermost group.
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
}

TEST(RTFExport, FontNamesAreEscapedInTheFontTable) {
    // A brace left bare in a font name would end the font table's group early.
    ScratchDir dir;
    auto report =
        ReportOf(Page(Memo("A", 0, 0, 100, 20, "x", "ParentFont=\"False\" Font.Name=\"Odd{Font}\\x\"")));
    std::string rtf = Export(*report, dir.Path("r.rtf"));
    // Each brace gets a backslash and the backslash is doubled, so the name still ends at its
    // semicolon and the groups stay balanced.
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fcharset136 Odd\\{Font\\}\\\\x;}}"), std::string::npos) << rtf;
}

TEST(RTFExport, EmptyCellSizesAndMergedRows) {
    ScratchDir dir;
    // Rows of 240 and 400 twips (16.9 and 28.17 pixels) and a memo spanning three rows.
    auto report = ReportOf(Page(Memo("Tall", 0, 0, 50, 60, "tall") + Memo("E1", 50, 0, 50, 240 / 14.2, "") +
                                Memo("E2", 50, 240 / 14.2, 50, 400 / 14.2, "") +
                                Memo("E3", 50, 640 / 14.2, 50, 60 - 640 / 14.2, "x")));
    // The heights divide by 14.2 twips for a pixel, so multiplying back gives whole numbers: 240,
    // 400 and about 212 for the rest. The text size in an empty cell depends on its row, otherwise
    // the line of an empty paragraph could push a low row higher.
    std::string rtf = Export(*report, dir.Path("r.rtf"));
    EXPECT_NE(rtf.find("\\trrh240"), std::string::npos);
    EXPECT_NE(rtf.find("\\fs15\\cf"), std::string::npos);
    EXPECT_NE(rtf.find("\\trrh400"), std::string::npos);
    EXPECT_NE(rtf.find("\\fs20\\cf"), std::string::npos);
    // "Tall" covers the three rows: one cell starts the vertical merge and two continue it.
    EXPECT_EQ(Count(rtf, "\\clvmgf"), 1);
    EXPECT_EQ(Count(rtf, "\\clvmrg"), 2);
    // The two continued cells hold an empty group of their own, in one of two sizes depending on
    // the row. The sum leaves open which row gets which size.
    EXPECT_EQ(Count(rtf, "{\\fs20 \\cell}") + Count(rtf, "{\\fs13 \\cell}"), 2);
}

TEST(RTFExport, PagesBecomeSections) {
    ScratchDir dir;
    std::string pages;
    for (int i = 1; i <= 3; ++i)
        pages += Page(Memo("M", 0, 0, 100, 20, "page"),
                      i == 2 ? "Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\"" : "");
    auto report = ReportOf(pages);
    std::string rtf = Export(*report, dir.Path("r.rtf"));
    // Each page states its own paper, but a section break stands only between pages, so there is
    // one less. The landscape mark belongs to the middle page alone.
    EXPECT_EQ(Count(rtf, "\\pgwsxn"), 3);
    EXPECT_EQ(Count(rtf, "\\sect\r\n"), 2);
    EXPECT_EQ(Count(rtf, "\\lndscpsxn"), 1);
    // 567 twips are 10 mm, at 1440 twips to the inch.
    EXPECT_NE(rtf.find("\\marglsxn567\\margrsxn567\\margtsxn567\\margbsxn567"), std::string::npos);
    EXPECT_EQ(Count(rtf, "page\\cell}"), 3);
}

TEST(RTFExport, EachSectionsRowsFitItsOwnPaper) {
    // A 1000-mm wide page between two A4 pages: the A4 rows stay within 190 mm (10773
    // twips), and every section's settings are followed by the paragraph that keeps it.
    ScratchDir dir;
    auto report = ReportOf(Page(Memo("A", 37.8, 37.8, 300, 20, "first")) +
                           Page(Memo("W", 37.8, 37.8, 3600, 20, "wide"),
                                "PaperSize=\"256\" PaperWidth=\"1000\" PaperHeight=\"297\"") +
                           Page(Memo("C", 37.8, 37.8, 300, 20, "third")));
    std::string rtf = Export(*report, dir.Path("r.rtf"));
    EXPECT_EQ(Count(rtf, "\\pard\\plain\\fs2\\par\r\n"), 3);
    std::vector<std::string> sections;
    // Cuts the document at the section breaks. Each later piece begins with the break itself, so
    // the search starts one character further on, or it would find the same break for ever. The
    // last piece runs to the end of the file.
    for (size_t at = 0, next; at != std::string::npos; at = next) {
        next = rtf.find("\\sect\r\n", at + 1);
        sections.push_back(rtf.substr(at, next == std::string::npos ? next : next - at));
    }
    ASSERT_EQ(sections.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        int64_t widest = 0;
        // \cellx gives the right edge of a cell in twips, so the largest one is the width of the
        // widest row. The 6 skips the control word, and the conversion stops at the first
        // character that is not a digit.
        for (size_t at = sections[k].find("\\cellx"); at != std::string::npos;
             at = sections[k].find("\\cellx", at + 1))
            widest = std::max<int64_t>(widest, std::stoll(sections[k].substr(at + 6)));
        // 3600 pixels are about 51000 twips, so the wide page must pass 50000. If its width leaked
        // into its neighbours, they would break the limit of their own paper.
        if (k == 1)
            EXPECT_GT(widest, 50000) << sections[k];
        else
            EXPECT_LE(widest, 10773) << sections[k];
    }
}

TEST(RTFExport, PictureGroupWrapsTheBitmapInAMetafile) {
    plat::Bitmap bitmap(3, 2, 0xFFFF0000);
    std::string g = TvlmRTFExport::PictureGroup(bitmap, 2, 1);
    // One colour: an 8-bit BMP of 54 bytes of headers, a palette of one and 2 rows of 4.
    const std::string bmp = plat::EncodeBmpIndexed(bitmap);
    // The sizes below are worked out from these 66 bytes, so the test ends here if the bitmap is
    // encoded differently.
    ASSERT_EQ(bmp.size(), 66u);
    const uint32_t words = 66 / 2 + 7;  // 40 = 0x28
    EXPECT_EQ(g.substr(0, g.find("\r\n")),
              "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw51\\pich25\\picwgoal30\\pichgoal14 "
              "\\picbmp\\picbpp4");
    EXPECT_NE(g.find("\r\n0100090000034C0000000000280000000000"), std::string::npos) << g;
    // The record with the picture takes 40 words and the rest 36, in all 76, or 0x4C. Both sizes
    // appear in the header above with their low byte first.
    EXPECT_EQ(words + 36, 0x4Cu);
    EXPECT_NE(g.find("0c0202000300"), std::string::npos);
    EXPECT_NE(g.find("28000000430f2000cc00000002000300000000000200030000000000\r\n28000000"),
              std::string::npos);
    // Many colours keep the 24-bit form.
    plat::Bitmap rainbow(300, 1);
    // 300 different colours, more than the 256 an 8-bit palette can hold.
    for (int x = 0; x < 300; ++x) rainbow.SetPixel(x, 0, 0xFF000000u | static_cast<uint32_t>(x * 55));
    // An empty result is how the encoder says that the palette form is impossible; the picture
    // group then takes the other form.
    EXPECT_EQ(plat::EncodeBmpIndexed(rainbow), "");
    // 2C010000 is the width 300, or 0x12C, with its low byte first.
    EXPECT_NE(TvlmRTFExport::PictureGroup(rainbow, 300, 1)
                  .find("\r\n28000000"
                        "2C010000"
                        "01000000"
                        "01001800"),
              std::string::npos);
    EXPECT_EQ(g.substr(g.size() - 13), "030000000000}");

    ScratchDir dir;
    // The same group once more, now reached through a whole export with a shape that is drawn as a
    // picture.
    auto report =
        ReportOf(Page("<TvlmShapeView Name=\"S\" Left=\"0\" Top=\"0\" Width=\"20\" Height=\"20\" "
                      "Shape=\"skEllipse\" Color=\"255\"/>"));
    std::string rtf = Export(*report, dir.Path("p.rtf"));
    EXPECT_EQ(Count(rtf, "{\\pict\\wmetafile8"), 1);
    EXPECT_TRUE(SevenBit(rtf));
}

}  // namespace
