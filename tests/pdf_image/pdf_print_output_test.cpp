// Print documents of the PDF writer, read back by other programs: poppler draws the sheets
// (the pixels must be those the bitmap canvas paints), qpdf checks the structure, and the
// fonts, page sizes and pictures are what the printer has to get.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_image/pdf_print_output.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using testsupport::HaveTool;
using testsupport::Shell;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Shapes whose pixels both canvases must agree on: fills, outlines, styled and wide pens,
// hatches, a clip.
void DrawShapes(plat::Canvas& c) {
    c.pen = {0x0000FF, 1, plat::PenStyle::Solid};
    c.brush = {0x00FF00, plat::BrushStyle::Solid};
    c.Rectangle(10, 10, 60, 40);
    c.pen.style = plat::PenStyle::Clear;
    c.Rectangle(70, 10, 120, 40);
    c.brush = {0x808080, plat::BrushStyle::Solid};
    c.FillRect({130, 10, 180, 40});
    c.pen = {0x000000, 1, plat::PenStyle::Dash};
    c.brush = {0xFFFF00, plat::BrushStyle::Solid};
    c.MoveTo(10, 60);
    c.LineTo(200, 60);
    c.pen.style = plat::PenStyle::Dot;
    c.brush.style = plat::BrushStyle::Clear;
    c.MoveTo(10, 70);
    c.LineTo(10, 150);
    c.pen = {0xFF0000, 1, plat::PenStyle::Solid};
    c.Polyline({{20, 80}, {120, 80}, {120, 150}});
    c.pen = {0x000000, 5, plat::PenStyle::Solid};
    c.MoveTo(140, 90);
    c.LineTo(240, 90);
    c.pen = {0x000000, 1, plat::PenStyle::Solid};
    c.brush = {0x0000FF, plat::BrushStyle::Cross};
    c.Rectangle(140, 110, 240, 180);
    c.SaveState();
    c.IntersectClipRect({20, 170, 60, 200});
    c.brush = {0xFF00FF, plat::BrushStyle::Solid};
    c.FillRect({0, 160, 100, 260});
    c.RestoreState();
    c.SetPixel(250, 250, 0x000000);
}

// A binary PPM (P6) as 0xRRGGBB pixels.
bool ReadPpm(const std::string& path, int& w, int& h, std::vector<uint32_t>& px) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0) return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < static_cast<size_t>(w) * h * 3) return false;
    px.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + 3 * i;
        px[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

class PdfPrintOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("qpdf") || !HaveTool("pdftoppm") || !HaveTool("pdffonts"))
            GTEST_SKIP() << "qpdf and poppler-utils are not installed";
        dir_ = fs::temp_directory_path() / ("vl3_pdf_print_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty() && !std::getenv("VL3_KEEP_PDF")) fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(PdfPrintOutput, SheetsPaintThePixelsOfTheBitmapCanvas) {
    // At 72 dpi a pixel is a point. MuPDF's unsmoothed drawing takes a pixel by its centre,
    // as the canvas does (poppler's also takes every pixel an edge touches).
    if (!HaveTool("mutool")) GTEST_SKIP() << "mupdf-tools are not installed";
    const double mm = 25.4 * 284 / 72;
    {
        TvlmPDFPrintOutput doc(Path("shapes.pdf"), "shapes");
        DrawShapes(doc.BeginPage(mm, mm, 72, 72, 0, 0));
        doc.EndPage();
        doc.Finish();
    }
    std::string out;
    ASSERT_EQ(Shell("qpdf --check '" + Path("shapes.pdf") + "'", out), 0) << out;
    ASSERT_EQ(
        Shell("mutool draw -q -r 72 -A 0 -o '" + Path("shapes.ppm") + "' '" + Path("shapes.pdf") + "'", out),
        0)
        << out;
    int w = 0, h = 0;
    std::vector<uint32_t> printed;
    ASSERT_TRUE(ReadPpm(Path("shapes.ppm"), w, h, printed));
    ASSERT_EQ(w, 284);
    ASSERT_EQ(h, 284);

    plat::Bitmap screen(284, 284, 0xFFFFFFFF);
    {
        auto canvas = plat::CreateBitmapCanvas(screen, 72, 72, false);
        DrawShapes(*canvas);
    }
    int differing = 0, painted = 0;
    std::string where;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t s = screen.Pixel(x, y) & 0xFFFFFF, p = printed[static_cast<size_t>(y) * w + x];
            painted += s != 0xFFFFFF;
            if (s != p && ++differing <= 20) where += " " + std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_GT(painted, 5000);
    // The round caps of the wide pen are curves, which two rasterisers may end a pixel apart.
    EXPECT_LE(differing, 4) << "pixels that differ:" << where;
}

TEST_F(PdfPrintOutput, SheetsKeepTheirSizesFontsAndPicturesOnce) {
    plat::Bitmap picture(16, 8, 0xFF204080);
    for (int x = 0; x < 8; ++x) picture.SetPixel(x, 3, 0xFFFF0000);
    const std::string chinese = plat::Utf8ToAnsi("新細明體");
    {
        TvlmPDFPrintOutput doc(Path("doc.pdf"), "月報表");
        for (bool landscape : {false, true}) {
            plat::Canvas& c = doc.BeginPage(landscape ? 297 : 210, landscape ? 210 : 297, 600, 600, 4.2, 4.2);
            c.font = plat::Font{chinese, -200, false, false, false, false, 136, 0, 0};
            c.TextOut(100, 100, U"印表機報表 Printer", nullptr, nullptr, 0);
            c.font = plat::Font{"Arial", -150, true, false, true, false, 0, 0, 0x0000FF};
            c.TextOut(100, 500, U"Total 1,234.56", nullptr, nullptr, 0);
            c.font.escapement = 900;
            c.TextOut(2000, 3000, U"Turned", nullptr, nullptr, 0);
            c.StretchDraw({100, 1000, 900, 1400}, picture);
            doc.EndPage();
        }
        doc.Finish();
    }
    const std::string pdf = Path("doc.pdf");
    std::string out;
    ASSERT_EQ(Shell("qpdf --check '" + pdf + "'", out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    ASSERT_EQ(Shell("pdfinfo -f 1 -l 2 '" + pdf + "'", out), 0) << out;
    EXPECT_NE(out.find("Page    1 size:  595.276 x 841.89 pts (A4)"), std::string::npos) << out;
    EXPECT_NE(out.find("Page    2 size:  841.89 x 595.276 pts (A4)"), std::string::npos) << out;
    EXPECT_NE(out.find("Title:           月報表\n"), std::string::npos) << out;
    // Every face the sheets draw goes in as a subset, with its way back to the characters.
    ASSERT_EQ(Shell("pdffonts '" + pdf + "'", out), 0) << out;
    EXPECT_EQ(Count(out, "Identity-H       yes yes yes"), 2) << out;
    EXPECT_EQ(Count(out, "+UMingTW-Identity-H"), 1) << out;
    EXPECT_EQ(Count(out, "+LiberationSans-Bold-Identity-H"), 1) << out;
    ASSERT_EQ(Shell("pdftotext -enc UTF-8 '" + pdf + "' -", out), 0) << out;
    for (const char* expected : {"印表機報表 Printer", "Total 1,234.56", "Turned"})
        EXPECT_EQ(Count(out, expected), 2) << expected << " in:\n" << out;
    // The picture of both sheets is one image object.
    ASSERT_EQ(Shell("pdfimages -list '" + pdf + "'", out), 0) << out;
    std::vector<std::string> objects;  // the "object" column of each image drawn
    std::istringstream rows(out);
    for (std::string line; std::getline(rows, line);) {
        std::istringstream cells(line);
        std::vector<std::string> c{std::istream_iterator<std::string>(cells),
                                   std::istream_iterator<std::string>()};
        if (c.size() > 10 && c[2] == "image") objects.push_back(c[10]);
    }
    ASSERT_EQ(objects.size(), 2u) << out;
    EXPECT_EQ(objects[0], objects[1]) << out;
}

}  // namespace
