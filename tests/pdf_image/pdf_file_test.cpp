// The PDF writer's document structure: object numbering, the cross-reference table's exact
// offsets, number and colour forms, string escapes, page operators and streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

#include "objects/draw_text.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "pdf_image/pdf_file.h"
#include "pdf_test_support.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

using pdftest::A;
using pdftest::Doc;
using pdftest::Inflate;

using pdftest::Font;

// The page takes over the unique_ptr, so the returned pointer is borrowed and must not be deleted
// or used after the page is gone. Bounds are in report units, which the writer turns into points
// at 0.75 each.
template <class T>
T* Add(TvlmReportPage& page, double l, double t, double w, double h) {
    auto* v = static_cast<T*>(page.AddChild(std::make_unique<T>()));
    v->SetBounds(l, t, w, h);
    return v;
}

TvlmMemoView* AddMemo(TvlmReportPage& page, double l, double t, double w, double h, const std::string& text,
                      const TFont& font) {
    auto* m = Add<TvlmMemoView>(page, l, t, w, h);
    m->SetFont(font);
    m->Memo.SetText(text);
    return m;
}

// Content of page k of an uncompressed document.
std::string Content(const Doc& d, const TvlmPDFFile& f, int k) {
    // A page's content stream has the number right after the page object, so page object 5 has its
    // operators in object 6. k counts from 1, as the callers use it.
    return d.Stream(f.PageObjectNumber(k) + 1);
}

// Lines need no font, so no font objects come between the fixed numbers and the pages: the first
// page is object 5 and its content 6, the second 7 and 8. Number 4 is left free, which the table
// must state rather than skip.
TEST(PdfFile, NumbersPagesFromFiveWithoutTextAndTheXrefPointsAtEveryObject) {
    TvlmPDFFile file;
    TvlmReportPage page;
    for (int k = 0; k < 2; ++k) {
        TvlmPDFPage& p = file.AddPage(page);
        p.AddObject(*Add<TvlmLineView>(page, 10, 10, 100, 0));
    }
    Doc d(file);
    EXPECT_EQ(d.bytes.substr(0, 17), "%PDF-1.3\r\n%\xE2\xE3\xCF\xD3\r\n");
    ASSERT_EQ(d.offsets.size(), 9u);  // 0 .. 8: catalog, info, tree, 4 unused, two pages of two
    EXPECT_TRUE(d.Free(4));
    for (int n : {1, 2, 3, 5, 6, 7, 8}) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(d.Free(n));
        // Eight characters hold exactly "5 0 obj" and the carriage return, so this comparison fits
        // one-digit object numbers only.
        EXPECT_EQ(d.bytes.substr(static_cast<size_t>(d.offsets[static_cast<size_t>(n)]), 8),
                  std::to_string(n) + " 0 obj\r");
    }
    // The leading line break in the search keeps it from matching the end of "startxref". Adding 2
    // steps over that break, so the offset names the "x" itself, which is what startxref has to
    // give.
    size_t xref = d.bytes.find("\r\nxref\r\n") + 2;
    EXPECT_NE(d.bytes.find("startxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n"), std::string::npos);
    // The two heading lines take 6 + 5 = 11 bytes and an entry takes 20 with its line break, hence
    // 31 here. Entry n therefore starts at xref + 11 + n * 20, and a reader relies on that fixed
    // width.
    EXPECT_EQ(d.bytes.substr(xref, 31), "xref\r\n0 9\r\n0000000000 65535 f\r\n");
    // 17 is the length of the header: 10 bytes for the version line, then the percent sign, four
    // high bytes and a line break.
    EXPECT_EQ(d.bytes.substr(xref + 11 + 20, 20), "0000000017 00000 n\r\n");      // right after the header
    EXPECT_EQ(d.bytes.substr(xref + 11 + 4 * 20, 20), "0000000000 65535 f\r\n");  // object 4
    EXPECT_EQ(d.bytes.substr(xref + 11 + 9 * 20, 9), "trailer\r\n");
    EXPECT_NE(d.bytes.find("trailer\r\n<<\r\n/Size 9\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\n"),
              std::string::npos);
    EXPECT_NE(d.Object(3).find("/Kids [5 0 R 7 0 R ]\r\n/Count 2\r\n"), std::string::npos);
    EXPECT_NE(d.Object(5).find("/Contents 6 0 R"), std::string::npos);
    EXPECT_NE(d.Object(7).find("/Contents 8 0 R"), std::string::npos);
    EXPECT_EQ(d.Object(1),
              "1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseNone\r\n/PageLayout "
              "/SinglePage\r\n>>\r\nendobj\r\n");
}

// Size is not part of a font's identity: Arial 10 and Arial 14 share one entry and differ only in
// the Tf operator, while the bold Times face needs its own. The count is already 2 before the
// document is written, so adding objects is what registers fonts.
TEST(PdfFile, FontsAreSharedByFaceStyleAndCharsetAndPagesFollowThem) {
    TvlmPDFFile file;
    file.Compressed = false;
    TvlmReportPage page;
    TvlmPDFPage& p = file.AddPage(page);
    p.AddObject(*AddMemo(page, 0, 0, 200, 20, "small", Font("Arial", 10)));
    p.AddObject(*AddMemo(page, 0, 30, 200, 30, "large", Font("Arial", 14)));
    p.AddObject(*AddMemo(page, 0, 70, 200, 20, "bold", Font("Times New Roman", 10, 1, fsBold)));
    ASSERT_EQ(file.Fonts.size(), 2u);
    Doc d(file);
    EXPECT_NE(d.Object(5).find("/BaseFont /Arial\r\n/Subtype /TrueType\r\n/Name /F0\r\n"), std::string::npos);
    // A blank would end a PDF name, so it is written as #20.
    EXPECT_NE(d.Object(10).find("/BaseFont /Times#20New#20Roman,Bold\r\n"), std::string::npos);
    EXPECT_NE(d.Object(10).find("/Name /F5\r\n"), std::string::npos);
    EXPECT_NE(d.Object(12).find("/FontName /Times#20New#20Roman,Bold\r\n/Flags 32\r\n/StemV 166\r\n"),
              std::string::npos);
    EXPECT_NE(d.Object(7).find("/StemV 88\r\n"), std::string::npos);
    // Each font reserves five numbers and uses two of them: 5 and 7 for the first, 10 and 12 for
    // the second. The rest stay free, and the pages start after the last block, at 5 + 2 * 5 = 15,
    // with the content in 16.
    for (int n : {6, 8, 9, 11, 13, 14}) EXPECT_TRUE(d.Free(n)) << n;
    EXPECT_NE(d.Object(15).find("/Font <<\r\n/F0 5 0 R\r\n/F5 10 0 R\r\n>>"), std::string::npos);
    std::string c = d.Stream(16);
    EXPECT_NE(c.find("/F0 10 Tf\r\n0 0 0 rg\r\nBT\r\n"), std::string::npos) << c;
    EXPECT_NE(c.find("/F0 14 Tf\r\n"), std::string::npos) << c;
    EXPECT_NE(c.find("/F5 10 Tf\r\n"), std::string::npos) << c;
    EXPECT_NE(c.find("(small) Tj\r\nET\r\n"), std::string::npos) << c;
    // Widths of the codes 32 to 255, each followed by a blank.
    std::smatch m;
    std::string font = d.Object(5);
    ASSERT_TRUE(
        std::regex_search(font, m, std::regex("/FirstChar 32\r\n/LastChar 255\r\n/Widths \\[((\\d+ )+)\\]")));
    // Codes 32 to 255 inclusive make 255 - 32 + 1 = 224 widths. Counting blanks counts widths
    // because the last one is followed by a blank too.
    EXPECT_EQ(std::count(m[1].first, m[1].second, ' '), 224);
}

// Numbers have four decimals with a point and no grouping. A value that rounds to zero loses its
// minus sign, and NaN and infinity, which PDF cannot express, become zero.
TEST(PdfToolkit, NumbersAndColours) {
    struct {
        double v;
        const char* text;
    } numbers[] = {
        {0, "0.0000"},        {1190.25, "1190.2500"}, {1234567.5, "1234567.5000"}, {-12.5, "-12.5000"},
        {-0.00001, "0.0000"}, {1.0 / 3, "0.3333"},    {std::nan(""), "0.0000"},    {HUGE_VAL, "0.0000"}};
    for (const auto& n : numbers) EXPECT_EQ(TvlmPDFToolkit::Number(n.v), n.text) << n.text;
    // Colours keep red in the lowest byte. 128 / 255 is 0.50196 and 64 / 255 is 0.25098, so the
    // expected 0.5 and 0.25 pin two decimals without trailing zeros. clNone gives white. The last
    // entry is a system colour index: read as plain bytes, its red of 8 would give 0.03 instead of
    // black.
    struct {
        int32_t color;
        const char* text;
    } colours[] = {{0xFF0080, "0.5 0 1"},  // red 128, green 0, blue 255
                   {0, "0 0 0"},
                   {0xFFFFFF, "1 1 1"},
                   {0x404040, "0.25 0.25 0.25"},
                   {clNone, "1 1 1"},
                   {static_cast<int32_t>(0xFF000008), "0 0 0"}};  // clWindowText
    for (const auto& c : colours) EXPECT_EQ(TvlmPDFToolkit::ColorText(c.color), c.text) << c.text;
}

TEST(PdfToolkit, StringsEscapeWhatWouldBreakThem) {
    // One trailing line break is dropped, not all of them, and the control byte 0x01 is removed
    // wherever it stands. The literal holding it is split because "\x01a" would be read as a
    // single hex escape.
    struct {
        std::string in, out;
    } content[] = {
        {"f(x) = \\y", "f\\(x\\) = \\\\y"},
        {"line\r\n", "line"},
        {"\x01"
         "a\x01",
         "a"},
        {"two\r\n\r\n", "two\r\n"},
        {A("印表機"), A("印表機")},
        {A("許功蓋"), "\xB3\\\\\xA5\\\\\xBB\\\\"},  // second bytes 0x5C are backslashes too
    };
    for (const auto& c : content) EXPECT_EQ(TvlmPDFToolkit::ContentString(c.in), c.out) << c.in;

    TvlmPDFToolkit t;
    t.SetLangCode("zh");
    EXPECT_EQ(t.TextString("Plain title"), "Plain title");
    EXPECT_EQ(t.TextString("a(b"), "a\\(b");  // an unbalanced parenthesis must not end the string
    // FE FF, ESC "zh" ESC, then the UTF-16 code units, every byte as three octal digits.
    EXPECT_EQ(t.TextString(A("月報")), "\\376\\377\\000\\033\\172\\150\\000\\033\\147\\010\\130\\061");
    // Being ASCII is not enough for the plain form: braces switch the whole string to UTF-16,
    // where "{" (0x7B) is a zero byte and octal 173.
    EXPECT_EQ(t.TextString("{x}"), "\\376\\377\\000\\033\\172\\150\\000\\033\\000\\173\\000\\170\\000\\175");
    // The prefix is eight bytes of four characters each, 32 in all. Only the choice of the UTF-16
    // form is checked for a tab.
    EXPECT_EQ(t.TextString("tab\there").substr(0, 32), "\\376\\377\\000\\033\\172\\150\\000\\033");
}

// The whole object is compared, so the order of the keys matters as well as their values. The
// match also needs a fixed creation time, which this test does not set itself. The language code
// has to be set before the title is written, since it is embedded in the encoded title.
TEST(PdfFile, InformationDictionary) {
    TvlmPDFFile file;
    file.Toolkit.SetLangCode("zh");
    file.Title = A("月報");
    TvlmReportPage page;
    file.AddPage(page);
    Doc d(file);
    EXPECT_EQ(
        d.Object(2),
        "2 0 obj\r\n<<\r\n/Producer (Velmar3 report viewer)\r\n/Author (Velmar)\r\n/Subject (Velmar PDF "
        "export)\r\n/Creator ()\r\n/Title (\\376\\377\\000\\033\\172\\150\\000\\033\\147\\010\\130\\061)\r\n"
        "/CreationDate (D:20240102030405)\r\n/ModDate (D:20240102030405)\r\n>>\r\nendobj\r\n");
}

// Finished pages wait in a spool file instead of memory; the document is the same byte
// for byte whether pages were finished as they came or only when it is written.
TEST(PdfPage, SpooledPagesWriteTheSameDocument) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        std::string documents[2];
        for (bool finishEach : {false, true}) {
            TvlmPDFFile file;
            file.Compressed = compressed;
            TvlmReportPage page;
            for (int k = 0; k < 3; ++k) {
                TvlmPDFPage& p = file.AddPage(794, 1123);
                // The line moves down by one unit per page, so pages that came back from the spool
                // in the wrong order would change the bytes.
                p.AddObject(*Add<TvlmLineView>(page, 10, 20 + k, 100, 0));
                p.AddObject(
                    *AddMemo(page, 10, 40, 200, 20, "page " + std::to_string(k + 1), Font("Arial", 10)));
                if (finishEach) {
                    // Finishing is final: the content leaves memory, and a later AddObject throws
                    // instead of writing to a page that is already stored.
                    p.Finish();
                    EXPECT_TRUE(p.Content.empty());
                    EXPECT_THROW(p.AddObject(*Add<TvlmLineView>(page, 0, 0, 1, 0)), plat::Error);
                }
            }
            // The flag serves as the index: 0 is the document whose pages were left open, 1 the
            // one finished page by page.
            documents[finishEach] = Doc(file).bytes;
        }
        EXPECT_EQ(documents[0], documents[1]);
        // Two equally empty documents would pass the comparison above, so this proves that there
        // is content. Deflated text cannot be searched, hence the filter entry in the compressed
        // case.
        EXPECT_NE(documents[0].find(compressed ? "/Filter [/FlateDecode ]" : "(page 3) Tj"),
                  std::string::npos);
    }
}

TEST(PdfPage, MediaBoxAndStreamsWithAndWithoutCompression) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        TvlmPDFFile file;
        file.Compressed = compressed;
        TvlmReportPage page;
        TvlmPDFPage& p = file.AddPage(1123, 1587);  // A3 portrait: above a thousand points
        p.AddObject(*Add<TvlmLineView>(page, 10, 20, 100, 0));
        Doc d(file);
        EXPECT_NE(d.Object(5).find("/MediaBox [0 0 842.2500 1190.2500 ]\r\n"), std::string::npos);
        EXPECT_NE(d.Object(5).find("/XObject <<\r\n>>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n"),
                  std::string::npos);
        // Traced at 0.75 points a unit on a page 1587 * 0.75 = 1190.25 high: the line at top 20
        // lies at 1190.25 - 15 = 1175.25 and runs from 7.5 to (10 + 100) * 0.75 = 82.5.
        const std::string expected =
            "0 0 0 RG\r\n0.7500 w\r\n7.5000 1175.2500 m\r\n82.5000 1175.2500 l\r\nS\r\n";
        std::string obj = d.Object(6);
        if (compressed) {
            EXPECT_NE(obj.find("/Filter [/FlateDecode ]\r\n>>\r\nstream\r\n"), std::string::npos);
            EXPECT_EQ(Inflate(d.Stream(6)), expected);
            // The deflated bytes are followed by an empty line.
            EXPECT_NE(obj.find(d.Stream(6) + "\r\nendstream\r\n"), std::string::npos);
        } else {
            EXPECT_NE(obj.find("/Length " + std::to_string(expected.size()) + "\r\n/Filter [ ]\r\n"),
                      std::string::npos);
            // The uncompressed content ends with its own line break, so endstream follows directly
            // and /Length equals the text's size. An extra break here would differ from the
            // compressed case, where one is added after the data.
            EXPECT_NE(obj.find("stream\r\n" + expected + "endstream\r\nendobj"), std::string::npos);
        }
    }
}

TEST(PdfPage, MemoFillFrameAndText) {
    TvlmPDFFile file;
    file.Compressed = false;
    TvlmReportPage page;
    TvlmPDFPage& p = file.AddPage(page);
    TvlmMemoView* m = AddMemo(page, 40, 100, 200, 40, "f(x) = \\y", Font("Arial", 10));
    m->Color = clRed;
    // 15 sets all four side bits. The sides are drawn as separate lines, not as one rectangle.
    m->Frame.Typ = 15;
    m->Frame.Color = 0xFF0000;  // blue
    m->Frame.Width = 2;
    p.AddObject(*m);
    Doc d(file);
    const double h = p.Height;
    // Report units count down from the top of the page and PDF points up from the bottom, so a
    // vertical position is subtracted from the page height.
    auto y = [h](double v) { return TvlmPDFToolkit::Number(h - v * 0.75); };
    std::string c = Content(d, file, 1);
    // The fill rectangle is given by its lower left corner: x is 40 * 0.75 = 30, and y belongs to
    // the memo's bottom, 100 + 40 = 140. Fill comes first, then frame, then text, because later
    // operators paint over earlier ones.
    std::string expected = "1 0 0 rg\r\n30.0000 " + y(140) +
                           " 150.0000 30.0000 re\r\nf\r\n0 0 1 RG\r\n1.5000 w\r\n" +
                           // top, left, bottom, right
                           "30.0000 " + y(100) + " m\r\n180.0000 " + y(100) + " l\r\nS\r\n" + "30.0000 " +
                           y(100) + " m\r\n30.0000 " + y(140) + " l\r\nS\r\n" + "30.0000 " + y(140) +
                           " m\r\n180.0000 " + y(140) + " l\r\nS\r\n" + "180.0000 " + y(100) +
                           " m\r\n180.0000 " + y(140) + " l\r\nS\r\n/F0 10 Tf\r\n0 0 0 rg\r\nBT\r\n";
    EXPECT_EQ(c.substr(0, expected.size()), expected);
    EXPECT_NE(c.find(" Td\r\n(f\\(x\\) = \\\\y) Tj\r\nET\r\n"), std::string::npos) << c;
}

TEST(PdfPage, BottomAlignedLinesEndAtTheMemoBottom) {
    TvlmPDFFile file;
    file.Compressed = false;
    TvlmReportPage page;
    TvlmPDFPage& p = file.AddPage(page);
    TFont font = Font("Arial", 10);
    TvlmMemoView* m = AddMemo(page, 10, 50, 300, 100, "one\r\ntwo\r\n\r\nfour", font);
    m->VAlign = vaBottom;
    p.AddObject(*m);
    double lh;
    {
        TvlmDrawText& engine = GlobalTextEngine();
        // The text engine is shared, so it is locked while its font and gaps are set and read.
        // Both must be set before LineHeight, and must match the memo's, or the expected positions
        // below would be for other lines.
        TvlmDrawTextLock lock(engine);
        engine.SetFont(font);
        engine.SetGaps(0, 0, m->LineSpacing);
        lh = engine.LineHeight();
    }
    Doc d(file);
    std::string c = Content(d, file, 1);
    std::vector<double> ys;
    std::regex td("([0-9.]+) ([0-9.]+) Td");
    for (auto it = std::sregex_iterator(c.begin(), c.end(), td); it != std::sregex_iterator(); ++it)
        ys.push_back(std::stod((*it)[2]));
    // The blank third line is skipped but keeps its place.
    ASSERT_EQ(ys.size(), 3u) << c;
    // GapY cancels out in top + height: 50 - 1 + 100 = 149, whatever the gap is. The last line
    // sits there, "two" is two line heights above it because of the blank line, and "one" three.
    const double top = 50 + m->GapY - 1, height = 100 - m->GapY;
    EXPECT_NEAR(ys[2], p.Y(top + height), 1e-4);
    EXPECT_NEAR(ys[1], p.Y(top + height - 2 * lh), 1e-4);
    EXPECT_NEAR(ys[0], p.Y(top + height - 3 * lh), 1e-4);
}

TEST(PdfPage, LinesRectanglesAndImages) {
    TvlmPDFFile file;
    file.Compressed = false;
    TvlmReportPage page;
    TvlmPDFPage& p = file.AddPage(page);
    // With its shape left at the default this becomes vector operators: B fills and strokes a
    // rectangle of 40 * 0.75 = 30 by 15 points. The ellipse below goes out as an inline picture
    // instead.
    auto* rect = Add<TvlmShapeView>(page, 0, 0, 40, 20);
    p.AddObject(*rect);
    auto* ellipse = Add<TvlmShapeView>(page, 100, 200, 60, 40);
    ellipse->Shape = skEllipse;
    ellipse->Color = clRed;
    p.AddObject(*ellipse);
    // A rotated memo is drawn, not written as text.
    TvlmMemoView* rotated = AddMemo(page, 0, 300, 50, 100, "up", Font("Arial", 10));
    rotated->SetRotation(90);
    p.AddObject(*rotated);
    // An object too large to draw at its size is drawn smaller into the same rectangle.
    auto* huge = Add<TvlmShapeView>(page, 0, 0, 1e7, 1e7);
    huge->Shape = skEllipse;
    p.AddObject(*huge);
    Doc d(file);
    std::string c = Content(d, file, 1);
    const std::string rectangle = "0 0 0 RG\r\n0.7500 w\r\n1 1 1 rg\r\n0.0000 " +
                                  TvlmPDFToolkit::Number(p.Height - 15) + " 30.0000 15.0000 re\r\nB\r\n";
    EXPECT_EQ(c.substr(0, rectangle.size()), rectangle);
    // The matrix holds the size and lower left corner in points: 60 by 40 units give 45 by 30,
    // placed at x 75 and (200 + 40) * 0.75 = 180 below the page top. The bitmap is one pixel
    // larger each way, 61 by 41. FF D8 opens the JPEG data and FF D9 closes it.
    size_t image =
        c.find("q\r\n45.0000 0 0 30.0000 75.0000 " + TvlmPDFToolkit::Number(p.Height - 180) +
               " cm\r\nBI\r\n/W 61\r\n/H 41\r\n/CS /RGB\r\n/BPC 8\r\n/I true\r\n/F [/DCT]\r\nID\r\n\xFF\xD8");
    EXPECT_NE(image, std::string::npos);
    EXPECT_NE(c.find("\xFF\xD9\r\nEI\r\nQ\r\n", image), std::string::npos);
    EXPECT_NE(c.find("cm\r\nBI\r\n/W 51\r\n/H 101\r\n"), std::string::npos);
    EXPECT_EQ(c.find("(up) Tj"), std::string::npos);
    std::smatch m;
    // Only the huge ellipse is 1e7 * 0.75 = 7500000 points wide, so the pattern cannot pick one of
    // the other pictures.
    ASSERT_TRUE(std::regex_search(
        c, m, std::regex("7500000\\.0000 0 0 7500000\\.0000 [^\r]* cm\r\nBI\r\n/W (\\d+)\r\n/H (\\d+)")));
    // At one pixel a unit the bitmap would need about 1e14 pixels. The limit is on the product of
    // the sides, while the matrix keeps the full size on the page.
    EXPECT_LE(std::stod(m[1]) * std::stod(m[2]), 16e6);
}

}  // namespace
