// The image exports: file naming by the run's page counter, the drawn sheet and its cropping,
// JPEG quality, the TIFF layouts (checked against a small reader here and against tiffinfo),
// monochrome images, and what a failed write leaves behind.
#include "pdf_image/image_export.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "export/services.h"
#include "objects/page.h"
#include "pdf_image/tiff_writer.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- fixtures ----

using testsupport::TempDir;

// Position and size are in pixels, counted from the corner of the printable area. The colour goes
// in as a decimal number with blue in the high byte: 0x80FFFF is red FF, green FF, blue 80, a
// light yellow.
std::string Memo(int left, int top, int width, int height, int color) {
    return "<TvlmMemoView Name=\"M\" Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
           "\" Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) +
           "\" GroupIndex=\"0\" Color=\"" + std::to_string(color) + "\" Memo.Text=\"\"/>";
}

// The sheet is measured in millimetres while the objects on it are in pixels. One margin serves
// the four sides, so with 10 mm an object at Left 0 is drawn 37.8 pixels in from the paper's edge.
std::string Page(double widthMM, double heightMM, double marginMM, const std::string& objects) {
    std::string m = std::to_string(marginMM);
    return "<TvlmReportPage Name=\"P\" PaperWidth=\"" + std::to_string(widthMM) + "\" PaperHeight=\"" +
           std::to_string(heightMM) + "\" LeftMargin=\"" + m + "\" RightMargin=\"" + m + "\" TopMargin=\"" +
           m + "\" BottomMargin=\"" + m + "\">" + objects + "</TvlmReportPage>";
}

// The pages keep the order of the vector, so page numbers in a range count from its first element.
std::unique_ptr<TvlmReport> Report(const std::vector<std::string>& pages) {
    std::string xml;
    for (const std::string& p : pages) xml += p;
    return testsupport::ReportFromXml(testsupport::ReportXml(xml));
}

// An A4 sheet (794 x 1123 pixels) with 10 mm margins: a black block reaching 20 pixels into
// the left margin and a dark grey one in the printable area.
std::unique_ptr<TvlmReport> A4Report() {
    return Report({Page(210, 297, 10, Memo(-20, 100, 50, 30, 0) + Memo(300, 500, 40, 20, 0x404040))});
}

// Sets the name and the range anew on each call, so one filter can be run several times in a test.
// The result of RunExport is dropped here: a failed run shows itself to the caller by its
// exception.
void Export(TvlmReport& report, TvlmCustomImageExport& filter, const std::string& fileName,
            const std::string& range = "") {
    filter.ShowDialog = false;
    filter.FileName = fileName;
    filter.PageRange = range;
    RunExport(report.PreviewPages(), &filter);
}

// Drops the top byte, so that a bitmap pixel can be compared with a plain 0xRRGGBB number.
uint32_t Rgb(uint32_t argb) {
    return argb & 0xFFFFFF;
}

// ---- a small TIFF reader: enough to check the writer's layouts ----

struct TiffEntry {
    uint16_t type = 0;
    uint32_t count = 0;
    // Holds the data itself when it fits in four bytes, otherwise the place in the file where the
    // data starts. Values() decides between the two.
    uint32_t value = 0;
};

// Keeps a copy of the whole file, because entries may point to data anywhere in it. Reads are
// bounds-checked and throw, so a wrong offset from the writer fails the test instead of reading
// foreign memory.
struct Tiff {
    std::string bytes;
    uint32_t directoryAt = 0;
    std::vector<uint16_t> tags;  // in file order
    std::map<uint16_t, TiffEntry> entries;
    uint32_t nextDirectory = 0;

    // The position is 64 bits wide, so adding to a 32-bit offset near its limit cannot wrap round
    // the check. The casts to uint8_t keep bytes from 0x80 up from being sign-extended.
    uint16_t U16(uint64_t at) const {
        if (at + 2 > bytes.size()) throw std::runtime_error("read past the end");
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                           << 8);
    }
    uint32_t U32(uint64_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
    // A missing tag throws; looking it up with operator[] would add an empty entry and hide the
    // gap.
    const TiffEntry& Entry(uint16_t tag) const {
        auto it = entries.find(tag);
        if (it == entries.end()) throw std::runtime_error("no tag " + std::to_string(tag));
        return it->second;
    }
    // The SHORT or LONG values of a tag, inline or at their offset.
    std::vector<uint32_t> Values(uint16_t tag) const {
        const TiffEntry& e = Entry(tag);
        std::vector<uint32_t> out;
        // Type 3 is SHORT with two bytes and type 4 is LONG with four; the next line turns other
        // types away before the size is used.
        uint32_t size = e.type == 3 ? 2 : 4;
        if (e.type != 3 && e.type != 4) throw std::runtime_error("not a number tag");
        for (uint32_t i = 0; i < e.count; ++i) {
            // Two SHORTs fit in the entry and are unpacked low half first. Three SHORTs take 6
            // bytes, as with the 8, 8, 8 bits of an RGB file, so the entry then holds an offset.
            if (e.count * size <= 4)
                out.push_back(size == 2 ? (e.value >> (16 * i)) & 0xFFFF : e.value);
            else
                out.push_back(size == 2 ? U16(e.value + 2ull * i) : U32(e.value + 4ull * i));
        }
        return out;
    }
    // A tag with a count of zero throws here through at(0).
    uint32_t Value(uint16_t tag) const { return Values(tag).at(0); }
};

// Reads the header and the first directory. The directory is a 2-byte count, 12 bytes per entry
// and a 4-byte link to the next one; the link is stored but not followed, so tests check it
// themselves.
Tiff ParseTiff(const std::string& bytes) {
    Tiff t;
    t.bytes = bytes;
    if (bytes.substr(0, 2) != "II" || t.U16(2) != 42) throw std::runtime_error("not a little-endian TIFF");
    t.directoryAt = t.U32(4);
    uint16_t n = t.U16(t.directoryAt);
    for (uint16_t i = 0; i < n; ++i) {
        uint64_t at = t.directoryAt + 2ull + 12ull * i;
        uint16_t tag = t.U16(at);
        // The order of the tags is kept apart from the map, which sorts its keys and would hide
        // entries written out of order.
        t.tags.push_back(tag);
        t.entries[tag] = {t.U16(at + 2), t.U32(at + 4), t.U32(at + 8)};
    }
    t.nextDirectory = t.U32(t.directoryAt + 2ull + 12ull * n);
    return t;
}

// The picture, top row first: 0xRRGGBB for RGB files, the sample for bilevel and palette.
std::vector<uint32_t> TiffPixels(const Tiff& t) {
    // Expects the whole picture in a single strip: one offset (273) and one byte count (279) are
    // read, and the count must match the size worked out from width, height and depth.
    uint32_t w = t.Value(256), h = t.Value(257);
    uint32_t photometric = t.Value(262);
    std::vector<uint32_t> bps = t.Values(258);
    uint32_t offset = t.Value(273);
    uint32_t bits = bps.at(0);
    // Rows end on a whole byte with no further padding: 13 pixels of 4 bits are 52 bits and take 7
    // bytes, 10 pixels of one bit take 2.
    uint64_t rowBytes = photometric == 2 ? 3ull * w : (uint64_t{w} * bits + 7) / 8;
    if (offset + rowBytes * h > t.bytes.size() || t.Value(279) != rowBytes * h)
        throw std::runtime_error("strip does not match the image size");
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(t.bytes.data()) + offset + rowBytes * y;
        for (uint32_t x = 0; x < w; ++x) {
            if (photometric == 2)
                out.push_back(uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2]);
            else if (bits == 1)
                out.push_back((row[x / 8] >> (7 - x % 8)) & 1);
            else if (bits == 4)
                out.push_back(x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4);
            else
                out.push_back(row[x]);
        }
    }
    return out;
}

// A rational does not fit in the entry, so its value is the offset of two LONGs. The fraction is
// shown as stored, not reduced, which lets tests check both numbers.
std::string RationalText(const Tiff& t, uint16_t tag) {
    uint32_t at = t.Entry(tag).value;
    return std::to_string(t.U32(at)) + "/" + std::to_string(t.U32(at + 4));
}

// A DIB of the given depth whose pixels, top row first, are the given values (indexes,
// 5-5-5 words or 0xRRGGBB), stored bottom-up for a positive height.
TvlmDib MakeDib(int bits, int32_t width, int32_t height, const std::vector<uint32_t>& topDown,
                std::vector<uint32_t> colours = {}) {
    TvlmDib d;
    d.Width = width;
    d.Height = height;
    d.BitCount = static_cast<uint16_t>(bits);
    d.ColorTable = std::move(colours);
    uint64_t stride = TvlmDib::RowStride(width, bits);
    int32_t rows = std::abs(height);
    // The buffer must start out as zeros: the 1-bit and 4-bit cases below OR their pixels into
    // bytes shared with their neighbours, and row padding stays zero.
    d.Bits.assign(static_cast<size_t>(stride * static_cast<uint64_t>(rows)), '\0');
    for (int32_t y = 0; y < rows; ++y) {
        // With a positive height the top row goes last: of 3 rows, row 0 is stored at place 2. A
        // negative height stores the rows in the order given.
        auto* row = reinterpret_cast<uint8_t*>(d.Bits.data()) +
                    stride * static_cast<uint64_t>(height > 0 ? rows - 1 - y : y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = topDown[static_cast<size_t>(y * width + x)];
            switch (bits) {
                case 1:
                    if (v) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    break;
                case 4:
                    row[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
                    break;
                case 8:
                    row[x] = static_cast<uint8_t>(v);
                    break;
                case 16:
                    row[2 * x] = static_cast<uint8_t>(v);
                    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                default: {
                    int n = bits / 8;
                    // The low byte goes first, so 0xRRGGBB is stored as blue, green, red.
                    row[n * x] = static_cast<uint8_t>(v);
                    row[n * x + 1] = static_cast<uint8_t>(v >> 8);
                    row[n * x + 2] = static_cast<uint8_t>(v >> 16);
                    // Being non-zero, it would show up as a wrong colour if the writer took it for
                    // a part of the picture.
                    if (n == 4) row[n * x + 3] = 0x5A;  // the fourth byte is not colour
                }
            }
        }
    }
    return d;
}

// Lets the tests that use the tool skip that part where it is not installed.
bool HaveTiffinfo() {
    return std::system("command -v tiffinfo >/dev/null 2>&1") == 0;
}

// Runs tiffinfo over the whole file, strips included; returns its output, and fails the
// test when it exits with an error or complains.
std::string CheckWithTiffinfo(const std::string& file) {
    // The log lies beside the checked file and is deleted once read, so it does not stay in the
    // test's folder.
    std::string log = file + ".tiffinfo.txt";
    int rc = std::system(("tiffinfo -D '" + file + "' >'" + log + "' 2>&1").c_str());
    std::string out = plat::ReadWholeFile(log);
    plat::DeleteFileIfExists(log);
    EXPECT_EQ(rc, 0) << out;
    // The output is searched as well as the exit code, since a complaint need not make the tool
    // exit with an error.
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    return out;
}

}  // namespace

// ---- naming ----

TEST(ImageExportNaming, ExtensionGivesWayToCounterAndFormat) {
    // The last extension of the file name is dropped, whatever it is, and a dot in a folder name
    // is not taken for one: /out.d/report keeps its folder whole.
    struct Case {
        const char* chosen;
        const char* bmp;
        const char* tif;
    } cases[] = {
        {"/out/report.bmp", "/out/report.7.bmp", "/out/report.7.tif"},
        {"/out/report", "/out/report.7.bmp", "/out/report.7.tif"},
        {"/out/report.tar.gz", "/out/report.tar.7.bmp", "/out/report.tar.7.tif"},
        {"/out.d/report", "/out.d/report.7.bmp", "/out.d/report.7.tif"},
        {"report.jpg", "report.7.bmp", "report.7.tif"},
    };
    TvlmBMPExport bmp(true);
    TvlmTIFFExport tif(true);
    for (const Case& c : cases) {
        bmp.FileName = tif.FileName = c.chosen;
        // The number is passed in directly, so the naming is tested without a run.
        EXPECT_EQ(bmp.ImageFileName(7), c.bmp) << c.chosen;
        EXPECT_EQ(tif.ImageFileName(7), c.tif) << c.chosen;
    }
}

TEST(ImageExportNaming, FilesAreNumberedByTheRunNotByThePage) {
    // Seven pages of different widths, so each image shows which page it came from.
    std::vector<std::string> pages;
    // Page 1 is 30 mm wide, page 2 is 40 mm and page 7 is 90 mm.
    for (int i = 1; i <= 7; ++i) pages.push_back(Page(20 + 10 * i, 30, 0, Memo(0, 0, 10, 10, 0)));
    auto report = Report(pages);
    TempDir dir;
    TvlmBMPExport f(true);
    f.CropImages = false;
    // The range is out of order on purpose: the pages still come out as 2, 5, 7 and get the file
    // numbers 1, 2, 3.
    Export(*report, f, dir / "pages.bmp", "7,2,5");
    EXPECT_EQ(f.PageCounter(), 3);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"pages.1.bmp", "pages.2.bmp", "pages.3.bmp"}));
    const int pageNumbers[] = {2, 5, 7};
    for (int n = 1; n <= 3; ++n) {
        plat::Bitmap image =
            plat::DecodeBmp(plat::ReadWholeFile(dir / ("pages." + std::to_string(n) + ".bmp")));
        // PageSize counts pages from zero, hence the minus one: file 2 is page 5, index 4.
        auto [w, h] = report->PreviewPages().PageSize(pageNumbers[n - 1] - 1);
        EXPECT_EQ(image.Width(), w) << "file " << n;
        EXPECT_EQ(image.Height(), h) << "file " << n;
    }

    // A second run starts counting again and replaces the files.
    Export(*report, f, dir / "pages.bmp", "3");
    // The second run writes one image, so just pages.1.bmp is replaced, now by page 3. The other
    // two files are left over from the first run; an export does not clear them away.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"pages.1.bmp", "pages.2.bmp", "pages.3.bmp"}));
    EXPECT_EQ(plat::DecodeBmp(plat::ReadWholeFile(dir / "pages.1.bmp")).Width(),
              report->PreviewPages().PageSize(2).first);
}

// ---- the drawn sheet and cropping ----

TEST(ImageExportSheet, UncroppedImageIsTheWholeSheetWithObjectsAtPaperPositions) {
    auto report = A4Report();
    TempDir dir;
    TvlmBMPExport f(true);
    f.CropImages = false;
    Export(*report, f, dir / "a.bmp");
    plat::Bitmap image = plat::DecodeBmp(plat::ReadWholeFile(dir / "a.1.bmp"));
    ASSERT_EQ(image.Width(), 794);
    ASSERT_EQ(image.Height(), 1123);
    // The printable area starts 10 mm (37.8 pixels) in: the block 20 pixels left of it covers
    // x 18..67 and y 138..167.
    EXPECT_EQ(Rgb(image.Pixel(18, 138)), 0u);
    // The last pixel of the block: 18 + 50 - 1 across and 138 + 30 - 1 down. The three checks
    // after it step one pixel outside, to the left, to the right and below.
    EXPECT_EQ(Rgb(image.Pixel(67, 167)), 0u);
    EXPECT_EQ(Rgb(image.Pixel(17, 138)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(image.Pixel(68, 138)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(image.Pixel(18, 168)), 0xFFFFFFu);
    // The first pixel of the grey block: 300 + 37.8 and 500 + 37.8, rounded to 338 and 538.
    EXPECT_EQ(Rgb(image.Pixel(338, 538)), 0x404040u);
    EXPECT_EQ(Rgb(image.Pixel(0, 0)), 0xFFFFFFu);
}

TEST(ImageExportSheet, CroppingCutsTheSheetToTheObjectsBox) {
    auto report = A4Report();
    TempDir dir;
    // Cropping is on by default, so the second filter needs no setting.
    TvlmBMPExport whole(true), cropped(true);
    whole.CropImages = false;
    Export(*report, whole, dir / "whole.bmp");
    Export(*report, cropped, dir / "cropped.bmp");
    plat::Bitmap full = plat::DecodeBmp(plat::ReadWholeFile(dir / "whole.1.bmp"));
    plat::Bitmap cut = plat::DecodeBmp(plat::ReadWholeFile(dir / "cropped.1.bmp"));
    // Left edge: the block in the margin (18); top: the printable area (38); right and bottom:
    // the printable area's edges (756.2 and 1085.2) and one pixel more.
    ASSERT_EQ(cut.Width(), 757 - 18);
    ASSERT_EQ(cut.Height(), 1086 - 38);
    // Cropping must cut and not redraw: pixel (0, 0) of the cut image is pixel (18, 38) of the
    // whole sheet, and so on without a shift or a rounding difference.
    for (int32_t y = 0; y < cut.Height(); ++y)
        for (int32_t x = 0; x < cut.Width(); ++x)
            ASSERT_EQ(cut.Pixel(x, y), full.Pixel(x + 18, y + 38)) << x << "," << y;
    // The black block starts at row 138 of the sheet, which is row 100 after 38 rows are cut off.
    EXPECT_EQ(Rgb(cut.Pixel(0, 100)), 0u);
}

TEST(ImageExportSheet, CropBoxStaysOnTheSheet) {
    // A block running off the right edge and one above the top edge of a 50 x 40 mm sheet
    // (189 x 151 pixels) without margins.
    auto report = Report({Page(50, 40, 0, Memo(150, 60, 100, 10, 0) + Memo(20, -30, 10, 50, 0))});
    TempDir dir;
    TvlmBMPExport f(true);
    Export(*report, f, dir / "edge.bmp");
    plat::Bitmap image = plat::DecodeBmp(plat::ReadWholeFile(dir / "edge.1.bmp"));
    EXPECT_EQ(image.Width(), 189);
    EXPECT_EQ(image.Height(), 151);
    // The first block would run to column 249 and is cut at the sheet's last column, 188. The
    // second covers rows -30 to 19, so it is seen from row 0.
    EXPECT_EQ(Rgb(image.Pixel(188, 60)), 0u);
    EXPECT_EQ(Rgb(image.Pixel(20, 0)), 0u);
}

// ---- formats ----

TEST(ImageExportFormats, JpegQualityChangesTheFileAndIsHeldToItsScale) {
    // Many small blocks of different colours give the encoder detail to lose.
    std::string objects;
    // Ten columns 17 pixels apart and six rows 13 apart: the blocks end at column 163 and row 71,
    // inside the 189 x 151 sheet, and do not overlap.
    for (int i = 0; i < 60; ++i)
        objects += Memo((i % 10) * 17, (i / 10) * 13, 11, 7, (i * 0x2F1D3B) & 0xFFFFFF);
    auto report = Report({Page(50, 40, 0, objects)});
    TempDir dir;
    // Each quality gets its own filter and file name. The run adds its counter, so q10.jpg is
    // written as q10.1.jpg and read back under that name.
    auto exportAt = [&](int quality) {
        TvlmJPEGExport f(true);
        f.JPEGQuality = quality;
        std::string name = "q" + std::to_string(quality) + ".jpg";
        Export(*report, f, dir / name);
        return plat::ReadWholeFile(dir / ("q" + std::to_string(quality) + ".1.jpg"));
    };
    std::string low = exportAt(10), high = exportAt(95), top = exportAt(100), over = exportAt(1000);
    std::string one = exportAt(1), under = exportAt(-5);
    // A factor of two is asked for, so that a chance difference of a few bytes does not pass as an
    // effect of the quality.
    EXPECT_LT(low.size() * 2, high.size());
    // Values outside the scale act as its nearest end: 1000 gives the same bytes as 100, and -5
    // the same as 1.
    EXPECT_EQ(over, top);
    EXPECT_EQ(under, one);

    // Higher quality keeps the colours nearer to the drawn ones.
    TvlmBMPExport bmp(true);
    Export(*report, bmp, dir / "ref.bmp");
    plat::Bitmap ref = plat::DecodeBmp(plat::ReadWholeFile(dir / "ref.1.bmp"));
    // Adds up the differences of the three colour bytes over the picture. The casts to int matter:
    // the pixels are unsigned, and a negative difference would wrap to a huge number.
    auto error = [&](const std::string& jpeg) {
        plat::Bitmap img = plat::DecodeJpeg(jpeg);
        EXPECT_EQ(img.Width(), ref.Width());
        EXPECT_EQ(img.Height(), ref.Height());
        double sum = 0;
        for (int32_t y = 0; y < ref.Height(); ++y)
            for (int32_t x = 0; x < ref.Width(); ++x)
                for (int s : {0, 8, 16})
                    sum += std::abs(static_cast<int>((img.Pixel(x, y) >> s) & 0xFF) -
                                    static_cast<int>((ref.Pixel(x, y) >> s) & 0xFF));
        return sum;
    };
    EXPECT_LT(error(high) * 2, error(low));
}

TEST(ImageExportFormats, TiffColourFileHoldsTheSheetInTheRgbLayout) {
    auto report = A4Report();
    TempDir dir;
    // Both filters keep the default cropping, so the BMP has the same size as the TIFF and can
    // serve as the reference for its pixels.
    TvlmTIFFExport tif(true);
    TvlmBMPExport bmp(true);
    Export(*report, tif, dir / "page.tif");
    Export(*report, bmp, dir / "page.bmp");
    Tiff t = ParseTiff(plat::ReadWholeFile(dir / "page.1.tif"));
    plat::Bitmap ref = plat::DecodeBmp(plat::ReadWholeFile(dir / "page.1.bmp"));

    // TIFF asks for the entries in ascending order of their tags, so the list is compared in file
    // order.
    EXPECT_EQ(t.tags, (std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 284,
                                             296, 305}));
    EXPECT_EQ(t.nextDirectory, 0u);
    // A TIFF directory has to begin at an even offset.
    EXPECT_EQ(t.directoryAt % 2, 0u);
    EXPECT_EQ(t.Value(256), static_cast<uint32_t>(ref.Width()));
    EXPECT_EQ(t.Value(257), static_cast<uint32_t>(ref.Height()));
    // Three SHORTs do not fit in the entry, so this number is where they lie in the file; the next
    // line reads them from there.
    EXPECT_EQ(t.Entry(258).value, 24u);
    EXPECT_EQ(t.Values(258), (std::vector<uint32_t>{8, 8, 8}));
    EXPECT_EQ(t.Value(259), 1u);
    EXPECT_EQ(t.Value(262), 2u);
    EXPECT_EQ(t.Value(273), 40u);
    EXPECT_EQ(t.Value(277), 3u);
    // As many rows in the strip as in the picture means there is one strip, which TiffPixels
    // relies on.
    EXPECT_EQ(t.Value(278), t.Value(257));
    EXPECT_EQ(t.Value(284), 1u);
    EXPECT_EQ(t.Value(296), 2u);
    EXPECT_EQ(t.Entry(282).value, 8u);
    // 87.7 pixels per unit, and the unit given by tag 296 above is the inch.
    EXPECT_EQ(RationalText(t, 282), "877/10");
    EXPECT_EQ(RationalText(t, 283), "877/10");
    const TiffEntry& software = t.Entry(305);
    EXPECT_EQ(software.type, 2);
    // The count of 7 is six letters and the closing zero, so the expected string is built with its
    // length to take in the zero.
    EXPECT_EQ(t.bytes.substr(software.value, software.count), std::string("Velmar", 7));

    std::vector<uint32_t> pixels = TiffPixels(t);
    for (int32_t y = 0; y < ref.Height(); ++y)
        for (int32_t x = 0; x < ref.Width(); ++x)
            ASSERT_EQ(pixels[static_cast<size_t>(y * ref.Width() + x)], Rgb(ref.Pixel(x, y)))
                << x << "," << y;
}

TEST(ImageExportFormats, MonochromeImagesAreOneBitNearestBlackOrWhite) {
    // Light yellow goes to white, dark blue and dark grey to black.
    auto report = Report({Page(
        50, 40, 0,
        Memo(10, 10, 30, 20, 0x80FFFF) + Memo(60, 10, 30, 20, 0x800000) + Memo(110, 10, 30, 20, 0x505050))});
    TempDir dir;
    TvlmTIFFExport tif(true);
    TvlmBMPExport bmp(true);
    TvlmJPEGExport jpg(true);
    for (TvlmCustomImageExport* f : std::initializer_list<TvlmCustomImageExport*>{&tif, &bmp, &jpg}) {
        f->Monochrome = true;
        // Without cropping and without margins, the pixel positions checked below are the objects'
        // own coordinates.
        f->CropImages = false;
        Export(*report, *f, dir / ("mono" + f->DefaultExt()));
    }

    Tiff t = ParseTiff(plat::ReadWholeFile(dir / "mono.1.tif"));
    EXPECT_EQ(t.tags,
              (std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 305}));
    EXPECT_EQ(t.directoryAt, 34u);
    EXPECT_EQ(t.Value(258), 1u);
    EXPECT_EQ(t.Value(262), 1u);  // 0 is black
    // The picture follows the directory directly: a 2-byte count, 14 entries of 12 bytes and the
    // 4-byte link, which puts it at 208.
    EXPECT_EQ(t.Value(273), 34u + 2 + 14 * 12 + 4);
    // 189 pixels of one bit fill 24 bytes, rounded up, so the strip has 24 * 151 = 3624 bytes.
    EXPECT_EQ(t.Value(279), (189u + 7) / 8 * 151);
    std::vector<uint32_t> bits = TiffPixels(t);
    auto bit = [&](int x, int y) { return bits[static_cast<size_t>(y * 189 + x)]; };
    // Points inside the yellow, blue and grey blocks, then one on bare paper.
    EXPECT_EQ(bit(15, 15), 1u);
    EXPECT_EQ(bit(65, 15), 0u);
    EXPECT_EQ(bit(115, 15), 0u);
    EXPECT_EQ(bit(5, 5), 1u);

    std::string bmpBytes = plat::ReadWholeFile(dir / "mono.1.bmp");
    ASSERT_GT(bmpBytes.size(), 30u);
    EXPECT_EQ(static_cast<uint8_t>(bmpBytes[28]), 1);  // bits per pixel
    plat::Bitmap b = plat::DecodeBmp(bmpBytes);
    ASSERT_EQ(b.Width(), 189);
    // The BMP must agree with the TIFF in every pixel, a sample of 1 being white.
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            ASSERT_EQ(Rgb(b.Pixel(x, y)), bit(x, y) ? 0xFFFFFFu : 0u) << x << "," << y;

    plat::Bitmap j = plat::DecodeJpeg(plat::ReadWholeFile(dir / "mono.1.jpg"));
    // JPEG is lossy, so limits are used in place of exact values. The low byte is blue, which in
    // the light yellow is 0x80: a value above 0xE0 shows that the block became white and did not
    // keep its colour.
    EXPECT_GT(j.Pixel(15, 15) & 0xFF, 0xE0u);
    EXPECT_LT(j.Pixel(115, 15) & 0xFF, 0x20u);
}

TEST(ImageExportFormats, TiffinfoAcceptsTheExportedFiles) {
    if (!HaveTiffinfo()) GTEST_SKIP() << "tiffinfo is not installed (scripts/install-deps.sh brings it)";
    auto report = A4Report();
    TempDir dir;
    for (bool mono : {false, true}) {
        TvlmTIFFExport f(true);
        f.Monochrome = mono;
        std::string name = mono ? "mono.tif" : "colour.tif";
        Export(*report, f, dir / name);
        std::string out = CheckWithTiffinfo(dir / (mono ? "mono.1.tif" : "colour.1.tif"));
        // The size of the cropped A4 sheet: 757 - 18 across and 1086 - 38 down.
        EXPECT_NE(out.find("Image Width: 739 Image Length: 1048"), std::string::npos) << out;
        EXPECT_NE(out.find("Velmar"), std::string::npos) << out;
    }
}

// ---- the TIFF writer's layouts ----

// 16-bit pixels come out as the bitmap reader shows them: black stays black, white white,
// and 0x10 of five bits is 0x84 in both.
TEST(TiffWriter, SixteenBitColoursMatchTheBitmapReader) {
    const std::vector<uint32_t> values = {0x0000, 0x7FFF, 0x4210, 0x7C00, 0x0421};
    // The last value has a one in each of its five-bit parts: 255 / 31 is 8.2, which rounds to 8.
    const std::vector<uint32_t> expected = {0x000000, 0xFFFFFF, 0x848484, 0xFF0000, 0x080808};
    Tiff t = ParseTiff(EncodeTiff(MakeDib(16, 5, 1, values, {})));
    EXPECT_EQ(TiffPixels(t), expected);
}

TEST(TiffWriter, EveryLayoutKeepsEveryPixel) {
    // Negative heights are rows stored top-down. Several widths leave the last byte or the padded
    // DIB row partly empty, where a writer that copies whole rows would go wrong: 9 pixels of one
    // bit need 2 bytes, while a DIB row has 4.
    struct Case {
        int bits;
        int32_t width, height;
    } cases[] = {
        {1, 10, 3}, {1, 9, -2},  {4, 13, 3}, {4, 8, -2},  {8, 7, 3},
        {16, 5, 3}, {16, 5, -3}, {24, 5, 4}, {24, 3, -2}, {32, 6, 2},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        int32_t rows = std::abs(c.height);
        std::vector<uint32_t> values, expected;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                uint32_t v;
                if (c.bits <= 8) {
                    // Neighbouring pixels and rows differ, so swapped rows or columns are noticed.
                    // With one bit this is a chessboard.
                    v = static_cast<uint32_t>(x * 3 + y * 5) % (1u << c.bits);
                    expected.push_back(v);
                } else if (c.bits == 16) {
                    v = static_cast<uint32_t>(x * 1237 + y * 4099) & 0x7FFF;
                    // Five bits spread over the whole byte range, as the bitmap reader does.
                    auto widen = [](uint32_t c) {
                        // The mask is applied here, so the caller can pass the word shifted but
                        // with higher bits still in it.
                        return static_cast<uint32_t>(std::lround((c & 31) * 255.0 / 31));
                    };
                    expected.push_back(widen(v >> 10) << 16 | widen(v >> 5) << 8 | widen(v));
                } else {
                    // Red grows with x, green with y and blue with both. At these sizes the parts
                    // reach 200, 210 and 161 at most, so none spills into the next byte.
                    v = (static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 70) << 8 |
                         static_cast<uint32_t>((x + y) * 23)) &
                        0xFFFFFF;
                    expected.push_back(v);
                }
                values.push_back(v);
            }
        std::vector<uint32_t> colours;
        // Entry 1 is red 1, green 2, blue 3, and entry 15 is 15, 30, 45; unequal parts reveal
        // swapped colours in the map.
        if (c.bits == 4 || c.bits == 8)
            for (uint32_t i = 0; i < (1u << c.bits); ++i) colours.push_back(i * 0x010203u);
        // Black first, so that a sample of 1 is white and the values come back unchanged.
        if (c.bits == 1) colours = {0x000000, 0xFFFFFF};
        std::string file = EncodeTiff(MakeDib(c.bits, c.width, c.height, values, colours));
        Tiff t = ParseTiff(file);
        EXPECT_EQ(t.Value(256), static_cast<uint32_t>(c.width));  // a 4-bit row keeps its odd column
        EXPECT_EQ(t.Value(257), static_cast<uint32_t>(rows));
        EXPECT_EQ(t.Value(278), static_cast<uint32_t>(rows));
        EXPECT_EQ(t.directoryAt % 2, 0u);
        EXPECT_TRUE(std::is_sorted(t.tags.begin(), t.tags.end()));
        EXPECT_EQ(TiffPixels(t), expected);
        if (c.bits == 4 || c.bits == 8) {
            EXPECT_EQ(t.tags.size(), 15u);
            EXPECT_EQ(t.Value(262), 3u);
            std::vector<uint32_t> map = t.Values(320);
            // The map holds the reds, then the greens, then the blues: 48 numbers for 4 bits.
            ASSERT_EQ(map.size(), 3u << c.bits);
            uint32_t last = (1u << c.bits) - 1;
            EXPECT_EQ(t.Entry(320).value, 8u);  // the colour map follows the header
            // Checks the last colour in the three parts. With 4 bits these are places 15, 31 and
            // 47. The map's numbers are 16 bits wide, so a byte is multiplied by 256: red 15
            // becomes 3840.
            EXPECT_EQ(map[last], ((last * 0x010203u >> 16) & 0xFF) * 256);
            EXPECT_EQ(map[2 * last + 1], ((last * 0x010203u >> 8) & 0xFF) * 256);
            EXPECT_EQ(map[3 * last + 2], (last * 0x010203u & 0xFF) * 256);
        }
        if (HaveTiffinfo()) {
            std::string path = dir / ("w" + std::to_string(n++) + ".tif");
            plat::WriteWholeFile(path, file);
            CheckWithTiffinfo(path);
        }
    }
}

TEST(TiffWriter, BilevelColourTableWithWhiteFirstKeepsTheLook) {
    std::vector<uint32_t> values = {1, 0, 0, 1, 1, 1, 0, 0};
    // With white first in the table, index 1 means black. The samples must come out flipped, 1 as
    // 0, for the picture to look the same.
    Tiff t = ParseTiff(EncodeTiff(MakeDib(1, 4, 2, values, {0xFFFFFF, 0x000000})));
    EXPECT_EQ(TiffPixels(t), (std::vector<uint32_t>{0, 1, 1, 0, 0, 0, 1, 1}));
}

TEST(TiffWriter, RefusesWhatItCannotWriteInsteadOfAnEmptyFile) {
    EXPECT_THROW(EncodeTiff(MakeDib(2, 4, 4, std::vector<uint32_t>(16, 0))), plat::Error);
    EXPECT_THROW(EncodeTiff(TvlmDib{}), plat::Error);
    TvlmDib shortBits = MakeDib(24, 4, 4, std::vector<uint32_t>(16, 0));
    // One byte less than the rows need, so the last row is incomplete.
    shortBits.Bits.resize(shortBits.Bits.size() - 1);
    EXPECT_THROW(EncodeTiff(shortBits), plat::Error);
    TvlmDib noRows = MakeDib(8, 4, 1, std::vector<uint32_t>(4, 0));
    // This height has no positive counterpart in 32 bits, so its row count cannot be had by a
    // plain abs. It is set afterwards because MakeDib takes abs of the height itself.
    noRows.Height = INT32_MIN;
    EXPECT_THROW(EncodeTiff(noRows), plat::Error);
}

// ---- failures ----

namespace {

// A BMP export that can be made to fail on a chosen page and that notes whether the run was
// closed, so tests can see that EndExport is reached after an error too.
class RecordingBmpExport : public TvlmBMPExport {
  public:
    RecordingBmpExport() : TvlmBMPExport(true) {}
    // Compared with the page index, which counts from zero; -1 matches no page that has begun.
    int failOnPage = -1;
    int page = -1;
    bool ended = false;
    void BeginPage(TvlmReportPage& p, int index) override {
        page = index;
        TvlmBMPExport::BeginPage(p, index);
    }
    void PutObject(TvlmComponent& object) override {
        // Draws first and fails afterwards, so the page is already partly drawn when the error
        // comes.
        TvlmBMPExport::PutObject(object);
        if (page == failOnPage) throw plat::Error("the page cannot be exported");
    }
    void EndExport() override { ended = true; }
};

std::unique_ptr<TvlmReport> ThreeSmallPages() {
    std::vector<std::string> pages(3, Page(30, 20, 0, Memo(5, 5, 20, 10, 0)));
    return Report(pages);
}

}  // namespace

TEST(ImageExportFailure, FolderThatCannotHoldTheFileEndsTheRunWithAFileError) {
    auto report = ThreeSmallPages();
    TempDir dir;
    // An ordinary file, used below as if it were a folder: one target lies in a folder that does
    // not exist, the other beneath something that is none.
    plat::WriteWholeFile(dir / "plain", "not a folder");
    for (std::string target : {dir / "missing/out.bmp", dir / "plain/out.bmp"}) {
        RecordingBmpExport f;
        EXPECT_THROW(Export(*report, f, target), plat::FileError) << target;
        EXPECT_TRUE(f.ended);
        // Neither the missing folder nor a temporary file may have been created.
        EXPECT_EQ(dir.Entries(), std::set<std::string>{"plain"});
    }
}

TEST(ImageExportFailure, FileThatCannotBeReplacedStopsTheRunAndLeavesNoTemporaryFile) {
    auto report = ThreeSmallPages();
    TempDir dir;
    fs::create_directory(dir / "out.2.bmp");  // the second image's name is taken by a folder
    RecordingBmpExport f;
    // A try block in place of EXPECT_THROW, because the message is checked too: it has to name the
    // file that could not be written.
    try {
        Export(*report, f, dir / "out.bmp");
        ADD_FAILURE() << "the run reported success";
    } catch (const plat::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("out.2.bmp"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(f.ended);
    // The first image stays, and there is no third: the run stops at the error and does not go on
    // to the next page.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"out.1.bmp", "out.2.bmp"}));
    EXPECT_TRUE(fs::is_directory(dir / "out.2.bmp"));
    EXPECT_NO_THROW(plat::DecodeBmp(plat::ReadWholeFile(dir / "out.1.bmp")));
}

TEST(ImageExportFailure, PageThatFailsPartWayIsNotWritten) {
    auto report = ThreeSmallPages();
    TempDir dir;
    RecordingBmpExport f;
    // Index 1 is the second page, so the first one has been written by then.
    f.failOnPage = 1;
    EXPECT_THROW(Export(*report, f, dir / "out.bmp"), plat::Error);
    EXPECT_TRUE(f.ended);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.1.bmp"});
    // The half-drawn picture must not stay in the filter after the failure.
    EXPECT_TRUE(f.PageImage().Empty());
}

TEST(ImageExportFailure, PageTooLargeForAnImageIsAnErrorNotACrash) {
    // By the scale that makes 210 mm 794 pixels, this sheet would be nearly 38 million pixels
    // wide.
    auto report = Report({Page(10000000, 30, 0, Memo(5, 5, 20, 10, 0))});
    TempDir dir;
    RecordingBmpExport f;
    EXPECT_THROW(Export(*report, f, dir / "huge.bmp"), plat::Error);
    EXPECT_TRUE(dir.Entries().empty());
}

// ---- the filter's face: dialog and published properties ----

namespace {

// Stands in for the real dialogs: notes which dialog was asked for, changes the file name as a
// user might, and gives a fixed answer. The string behind the pointer belongs to the test and must
// outlive this object.
class AnsweringDialogs : public TvlmExportDialogs {
  public:
    AnsweringDialogs(int answer, std::string* seen) : answer_(answer), seen_(seen) {}
    int Run(const std::string& dialogClass, TvlmCustomExportFilter& filter) override {
        *seen_ = dialogClass;
        if (auto* image = dynamic_cast<TvlmCustomImageExport*>(&filter)) image->FileName += ".chosen";
        return answer_;
    }

  private:
    int answer_;
    std::string* seen_;
};

}  // namespace

TEST(ImageExportDialog, RunsTheImageDialogAndCancelWritesNothing) {
    auto report = ThreeSmallPages();
    TempDir dir;
    // Cancel (2) comes before OK (1), so the folder is still empty when the cancelled run is
    // checked.
    for (int answer : {2, 1}) {
        std::string seen;
        // Held in an optional so that reset() can end the service before the results are checked.
        // The string is declared first and so outlives the dialogs that write to it.
        std::optional<ScopedService<TvlmExportDialogs>> answering;
        answering.emplace(std::make_unique<AnsweringDialogs>(answer, &seen));
        TvlmJPEGExport f(true);
        // ShowDialog keeps its default here, so the dialog does run. It makes the name
        // dialog.chosen, whose ending gives way to the counter and format: dialog.1.jpg.
        f.FileName = dir / "dialog";
        f.PageRange = "2";
        // RunExport returns false for a cancelled dialog, without an exception.
        EXPECT_EQ(RunExport(report->PreviewPages(), &f), answer == 1);
        answering.reset();
        EXPECT_EQ(seen, "TvlmIMGExportDialog");
        if (answer == 2)
            EXPECT_TRUE(dir.Entries().empty());
        else
            EXPECT_EQ(dir.Entries(), std::set<std::string>{"dialog.1.jpg"});
    }
}

TEST(ImageExportDialog, PublishedPropertiesPerFormat) {
    // Keeps the order in which the class lists its properties, and the comparisons below check
    // that order too.
    auto names = [](const TClassInfo& cls) {
        std::vector<std::string> out;
        for (const TPropInfo& p : cls.Props()) out.push_back(p.Name);
        return out;
    };
    std::vector<std::string> common = {"ShowDialog", "CropImages", "Monochrome", "FileName"};
    EXPECT_EQ(names(TvlmBMPExport::Class()), common);
    EXPECT_EQ(names(TvlmTIFFExport::Class()), common);
    common.push_back("JPEGQuality");
    EXPECT_EQ(names(TvlmJPEGExport::Class()), common);

    TvlmJPEGExport jpeg(true);
    EXPECT_EQ(jpeg.JPEGQuality, 90);
    EXPECT_TRUE(jpeg.CropImages);
    EXPECT_FALSE(jpeg.Monochrome);
    EXPECT_TRUE(jpeg.QualityEnabled());
    EXPECT_FALSE(TvlmTIFFExport(true).QualityEnabled());
    // The lower-case name finds JPEGQuality, so the lookup ignores case, and setting the property
    // changes the field itself.
    TvlmJPEGExport::Class().FindProp("jpegquality")->SetOrd(jpeg, 40);
    EXPECT_EQ(jpeg.JPEGQuality, 40);
}
