// Picture decoders and encoders. BMP and ICO files are assembled here byte by byte, so each
// case shows the stored layout next to the pixels it must give.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "storage/resources.h"

using namespace plat;

namespace {

// Pixels are 0xAARRGGBB, as Bitmap::Pixel returns them. kBlack is opaque and so differs from
// kClear, whose four channels are all zero; the BMP tests expect kBlack where a file supplies no
// pixel, the icon tests kClear where a mask hides one.
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF, kClear = 0x00000000;

// Low byte first, and whatever lies above bit 15 is dropped: 0x1234 becomes 34 12.
void Le16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Two little-endian halves, low half first, so 0x00010203 is stored as 03 02 01 00. Negative sizes
// arrive cast to unsigned and keep their two's complement bits.
void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}
// Taking ints lets a case write values above 127 without a cast and keep zero bytes, at which a
// plain string literal would end when turned into a std::string.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// A DIB as stored: header, masks (inside a V2+ header, else after an info header), colour
// table, pixel bytes.
struct Dib {
    // 12 selects the core layout with 16-bit sizes; other values use the 40-byte info layout,
    // padded or cut to this size.
    uint32_t headerSize = 40;
    // A negative height means that the rows are stored top-down. In an icon the height counts the
    // colour rows and the mask rows together.
    int32_t width = 1, height = 1;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    // Zero stands for the full table of the depth, 256 entries at 8 bits. It is written as given
    // and not derived from the palette, so a case can make the two disagree.
    uint32_t colorsUsed = 0;
    // Written for headers of 40 bytes and more; with a smaller header they are left out.
    std::vector<uint32_t> masks = {};
    std::vector<uint32_t> palette = {};  // 0xRRGGBB
    // Raw stored bytes: the case itself must pad each uncompressed row to a multiple of four and
    // put the rows in stored order.
    std::string pixels = {};

    // Kept apart from the pixels because Bmp needs this length to work out where the pixels start.
    std::string HeadersAndTable() const {
        std::string s;
        Le32(s, headerSize);
        // The core header ends after the bit depth: it has no compression, colour count or masks,
        // so those fields of the struct have no effect here.
        if (headerSize == 12) {
            Le16(s, static_cast<uint32_t>(width));
            Le16(s, static_cast<uint32_t>(height));
            Le16(s, 1);
            Le16(s, bpp);
        } else {
            Le32(s, static_cast<uint32_t>(width));
            Le32(s, static_cast<uint32_t>(height));
            Le16(s, 1);
            Le16(s, bpp);
            Le32(s, compression);
            Le32(s, static_cast<uint32_t>(pixels.size()));
            Le32(s, 3780);
            Le32(s, 3780);
            Le32(s, colorsUsed);
            Le32(s, 0);
            // The larger headers hold the masks themselves, directly after the first 40 bytes, so
            // they must be written before the padding below.
            if (headerSize > 40)
                for (uint32_t m : masks) Le32(s, m);
            // Pads or cuts to the declared size. With 124 and three masks, 40 + 12 bytes grow by
            // 72 zeros; with 20, the 40 bytes already written are cut in half; with 40 nothing
            // changes.
            s.resize(headerSize, '\0');
            if (headerSize == 40)
                for (uint32_t m : masks) Le32(s, m);
        }
        // Entries are stored blue, green, red. The core header's table has three bytes an entry,
        // the others add a fourth zero byte.
        for (uint32_t c : palette) {
            s.push_back(static_cast<char>(c & 0xFF));
            s.push_back(static_cast<char>((c >> 8) & 0xFF));
            s.push_back(static_cast<char>((c >> 16) & 0xFF));
            if (headerSize != 12) s.push_back('\0');
        }
        return s;
    }
    // The bare DIB, as an icon entry holds it; Bmp puts the 14-byte file header in front. Inside
    // this struct the name hides the free function Bytes.
    std::string Bytes() const { return HeadersAndTable() + pixels; }
};

// A BMP file; offBits < 0 means the true offset of the pixels.
std::string Bmp(const Dib& d, int64_t offBits = -1) {
    // The 14 bytes written here are the signature, the file size, a zero field and the pixel
    // offset. A plain 24-bit picture therefore has its pixels at 14 + 40 = 54.
    const std::string dib = d.Bytes();
    std::string s = "BM";
    Le32(s, static_cast<uint32_t>(14 + dib.size()));
    Le32(s, 0);
    // An offset of zero or more goes in unchecked, which is how the tests store missing, misplaced
    // or far too large offsets.
    Le32(s, static_cast<uint32_t>(offBits < 0 ? 14 + d.HeadersAndTable().size() : offBits));
    return s + dib;
}

// Expected pixels run from the top row down, whatever order the file stores. A failed ASSERT
// leaves only this function, so the calling test goes on with its next check.
void ExpectPixels(const Bitmap& b, int32_t w, int32_t h, const std::vector<uint32_t>& expected,
                  const std::string& what) {
    ASSERT_EQ(b.Width(), w) << what;
    ASSERT_EQ(b.Height(), h) << what;
    // Guards the indexing below: a list of the wrong length fails here instead of being read past
    // its end.
    ASSERT_EQ(expected.size(), static_cast<size_t>(w) * h) << what;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(b.Pixel(x, y), expected[y * w + x]) << what << " at " << x << "," << y << std::hex;
}

// Indexes 0 to 3 are red, green, blue and white. The values are table colours without alpha;
// decoded pixels carry 0xFF on top.
const std::vector<uint32_t> kFour = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// All entries but 7 and 200 are black, so a wrongly read index shows up as black. The full 256
// entries suit cases that leave colorsUsed at zero.
std::vector<uint32_t> Palette256() {
    std::vector<uint32_t> p(256, 0);
    p[7] = 0xABCDEF;
    p[200] = 0x123456;
    return p;
}

}  // namespace

// Each case pairs a stored layout with its pixels. In the first, 0xA0 is 1010 0000, giving indexes
// 1, 0, 1 for the bottom row: green, red, green. Short channels are widened to eight bits: blue 16
// of 31 becomes 0x84, green 32 of 63 becomes 0x82, and green 512 of 1023 becomes 0x80.
TEST(BmpDecoder, DepthsCompressionsAndHeaders) {
    struct Case {
        const char* name;
        Dib dib;
        std::vector<uint32_t> expected;  // top-down
    } cases[] = {
        {"1-bit bottom-up",
         {.width = 3,
          .height = 2,
          .bpp = 1,
          .palette = {0xFF0000, 0x00FF00},
          .pixels = Bytes({0xA0, 0, 0, 0, 0x60, 0, 0, 0})},
         {kRed, kGreen, kGreen, kGreen, kRed, kGreen}},
        {"2-bit",
         {.width = 3, .height = 1, .bpp = 2, .palette = kFour, .pixels = Bytes({0xC8, 0, 0, 0})},
         {kWhite, kRed, kBlue}},
        {"4-bit top-down with a short table, index past it black",
         {.width = 3,
          .height = -2,
          .bpp = 4,
          .colorsUsed = 3,
          .palette = {0xFF0000, 0x00FF00, 0x0000FF},
          .pixels = Bytes({0x01, 0x20, 0, 0, 0x25, 0x00, 0, 0})},
         {kRed, kGreen, kBlue, kBlue, kBlack, kRed}},
        {"8-bit full table",
         {.width = 2,
          .height = 2,
          .bpp = 8,
          .palette = Palette256(),
          .pixels = Bytes({200, 7, 0, 0, 7, 0, 0, 0})},
         {0xFFABCDEF, kBlack, 0xFF123456, 0xFFABCDEF}},
        {"16-bit 5-5-5",
         {.width = 3, .height = 1, .bpp = 16, .pixels = Bytes({0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0, 0})},
         {kRed, kGreen, 0xFF000084}},
        {"16-bit 5-6-5 masks",
         {.width = 2,
          .height = 1,
          .bpp = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = Bytes({0x1F, 0xF8, 0x00, 0x04})},
         {0xFFFF00FF, 0xFF008200}},
        {"16-bit 4-4-4-4 alpha masks, alpha ignored",
         {.width = 1,
          .height = 1,
          .bpp = 16,
          .compression = 6,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
          .pixels = Bytes({0x0F, 0x0F, 0, 0})},
         {0xFFFF00FF}},
        {"24-bit padded rows",
         {.width = 2,
          .height = 2,
          .bpp = 24,
          .pixels = Bytes({1, 2, 3, 4, 5, 6, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0})},
         {0xFF302010, 0xFF605040, 0xFF030201, 0xFF060504}},
        {"32-bit, fourth byte ignored",
         {.width = 2,
          .height = 1,
          .bpp = 32,
          .pixels = Bytes({0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F})},
         {0xFF302010, 0xFF605040}},
        {"32-bit masks in a V5 header",
         {.headerSize = 124,
          .width = 1,
          .height = 1,
          .bpp = 32,
          .compression = 3,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
          .pixels = Bytes({0x11, 0x22, 0x33, 0x44})},
         {0xFF112233}},
        {"32-bit 10-bit channels",
         {.width = 1,
          .height = 1,
          .bpp = 32,
          .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
          .pixels = Bytes({0x00, 0x00, 0xF8, 0x3F})},
         {0xFFFF8000}},
        {"V4 header 24-bit",
         {.headerSize = 108, .width = 1, .height = 1, .bpp = 24, .pixels = Bytes({0xAA, 0xBB, 0xCC, 0})},
         {0xFFCCBBAA}},
        {"core header, 3-byte table",
         {.headerSize = 12,
          .width = 2,
          .height = 1,
          .bpp = 1,
          .palette = {0x0000FF, 0xFFFF00},
          .pixels = Bytes({0x80, 0, 0, 0})},
         {0xFFFFFF00, kBlue}},
        {"core header 24-bit",
         {.headerSize = 12, .width = 1, .height = 2, .bpp = 24, .pixels = Bytes({1, 2, 3, 0, 4, 5, 6, 0})},
         {0xFF060504, 0xFF030201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign of the height only tells the row order, so the decoded height is its absolute
        // value.
        ExpectPixels(DecodeBmp(Bmp(c.dib)), c.dib.width, std::abs(c.dib.height), c.expected, c.name);
    }
}

TEST(BmpDecoder, PixelOffsetFromTheFileHeader) {
    // Missing (0) or pointing into the header: the pixels follow the colour table.
    Dib d{.width = 2, .height = 1, .bpp = 8, .palette = Palette256(), .pixels = Bytes({7, 200, 0, 0})};
    // The true offset is 14 + 40 + 256 * 4 = 1078. 14 is the first byte of the info header and 30
    // lies inside it; neither may be taken as the start of the pixels.
    for (int64_t off : {0, 14, 30})
        ExpectPixels(DecodeBmp(Bmp(d, off)), 2, 1, {0xFFABCDEF, 0xFF123456}, "offset " + std::to_string(off));

    // A table cut short by the offset: entries past it are black.
    Dib shortTable{
        .width = 3, .height = 1, .bpp = 8, .palette = {0xFF0000, 0x00FF00}, .pixels = Bytes({1, 0, 2, 0})};
    // colorsUsed is zero and so announces 256 entries, but the offset 14 + 40 + 8 = 62 leaves room
    // for two. Indexes 1, 0, 2 give green, red and, past the table, black.
    ExpectPixels(DecodeBmp(Bmp(shortTable)), 3, 1, {kGreen, kRed, kBlack}, "short table");

    // A gap between table and pixels is skipped.
    Dib gap{.width = 1, .height = 1, .bpp = 24, .pixels = Bytes({0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 0})};
    // The offset 58 is four bytes behind the header's end, so the four 0xEE bytes must not be read
    // as a pixel.
    ExpectPixels(DecodeBmp(Bmp(gap, 14 + 40 + 4)), 1, 1, {0xFF030201}, "gap");
}

TEST(BmpDecoder, TruncatedPixelArrayKeepsTheRowsPresent) {
    // 2x3 bottom-up, 8 bytes a row: the bottom row whole, the middle one's first pixel.
    Dib d{.width = 2, .height = 3, .bpp = 24, .pixels = Bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10})};
    // The twelve bytes are one row of eight and four of the next. Those four hold the pixel 7, 8,
    // 9 and a lone byte 10, which is not enough for a second pixel, so that one stays black like
    // the whole top row.
    ExpectPixels(DecodeBmp(Bmp(d)), 2, 3, {kBlack, kBlack, 0xFF090807, kBlack, 0xFF030201, 0xFF060504},
                 "truncated");
}

TEST(BmpDecoder, Rle8RunsDeltasAbsoluteRunsAndEnd) {
    // The position starts at the bottom left. After the end of line it is column 0 of the middle
    // row, and the delta moves it to column 1 of the top row, where the absolute run fills columns
    // 1 to 3.
    Dib d{.width = 4,
          .height = 3,
          .bpp = 8,
          .compression = 1,
          .colorsUsed = 4,
          .palette = kFour,
          .pixels = Bytes({
              3, 1, 2, 2, 0, 0,  // bottom row: three of 1, two of 2 (one clipped), end of line
              0, 2, 1, 1,        // delta: one right, one up, skipping the middle row
              0, 3, 3, 0, 1, 0,  // absolute 3,0,1 padded to a word
              0, 1,              // end of bitmap
              4, 2,              // after the end: ignored
          })};
    // Pixels that no run reaches are black and not table entry 0, which is red here: the whole
    // middle row and the first pixel of the top row show it.
    ExpectPixels(
        DecodeBmp(Bmp(d)), 4, 3,
        {kBlack, kWhite, kRed, kGreen, kBlack, kBlack, kBlack, kBlack, kGreen, kGreen, kGreen, kBlue},
        "rle8");
}

TEST(BmpDecoder, Rle4AlternatesNibbles) {
    // An encoded run repeats the two nibbles of its byte in turn, high one first, and an absolute
    // run reads its nibbles in the same order. The zero nibble that ends 0x10 is only filler for
    // the odd count of three.
    Dib d{.width = 5,
          .height = 2,
          .bpp = 4,
          .compression = 2,
          .colorsUsed = 4,
          .palette = kFour,
          .pixels = Bytes({
              5,
              0x12,
              0,
              0,  // bottom row: 1,2,1,2,1
              0,
              2,
              1,
              0,  // delta one right
              0,
              3,
              0x32,
              0x10,  // absolute 3,2,1 (two bytes, already a word)
              0,
              1,
          })};
    // The delta skips column 0 of the top row and the absolute run ends at column 3, so columns 0
    // and 4 remain black.
    ExpectPixels(DecodeBmp(Bmp(d)), 5, 2,
                 {kBlack, kWhite, kBlue, kGreen, kBlack, kGreen, kBlue, kGreen, kBlue, kGreen}, "rle4");
}

TEST(BmpDecoder, HostileRleStaysInsideTheBitmap) {
    // Long runs, deltas past the right and the top edge, a truncated absolute run and no
    // end code.
    Dib d{.width = 2,
          .height = 2,
          .bpp = 8,
          .compression = 1,
          .colorsUsed = 4,
          .palette = kFour,
          .pixels = Bytes({255, 1, 255, 2, 0, 2, 255, 0, 0, 0, 0, 2, 0, 200, 3, 3, 0, 255, 1})};
    // The first run fills the two bottom pixels and the rest of it is dropped, not carried to the
    // next row. The end of line leads to the top row, but the delta of 200 rows leaves the bitmap
    // before anything is drawn there.
    ExpectPixels(DecodeBmp(Bmp(d)), 2, 2, {kBlack, kBlack, kGreen, kGreen}, "hostile rle");
    Dib cut{.width = 3,
            .height = 1,
            .bpp = 8,
            .compression = 1,
            .colorsUsed = 4,
            .palette = kFour,
            .pixels = Bytes({0, 5, 3, 2})};
    // The run announces five indexes and the data ends after two: 3 and 2 are drawn as white and
    // blue, and the last column stays black.
    ExpectPixels(DecodeBmp(Bmp(cut)), 3, 1, {kWhite, kBlue, kBlack}, "cut absolute run");
}

TEST(BmpDecoder, BrokenFilesAreFormatErrors) {
    // A valid picture of two rows of eight bytes. The cases change a copy of it or cut its file,
    // so that the damage under test is what decides the error.
    const Dib ok{.width = 2, .height = 2, .bpp = 24, .pixels = std::string(16, '\x40')};
    // Works on a copy, so no case sees the change made by another.
    auto with = [&](const std::function<void(Dib&)>& change) {
        Dib d = ok;
        change(d);
        return d;
    };
    // Bit fields announced by an info header, the file ending inside the second mask.
    const Dib masked{.width = 1,
                     .height = 1,
                     .bpp = 16,
                     .compression = 3,
                     .masks = {0xF800, 0x07E0, 0x1F},
                     .pixels = "abcd"};
    // The sizes aim at arithmetic limits: a height of INT32_MIN has no positive 32-bit
    // counterpart, and 0x40000000 table entries of four bytes are 2^32 bytes, which wraps to zero
    // in 32 bits. The cuts aim at field borders: 54 bytes end exactly where the pixels should
    // begin.
    struct Case {
        const char* name;
        std::string file;
        const char* key;  // what is wrong, said after the sentence that the bitmap is invalid
        // Set when the message quotes the offending number; null selects the plain text of the
        // key.
        const char* value = nullptr;
    } cases[] = {
        {"too short", "BM\x10", "plBmpNotBmp"},
        {"no signature", "XX" + Bmp(ok).substr(2), "plBmpNotBmp"},
        {"header cut", Bmp(ok).substr(0, 30), "plBmpHeaderCut"},
        {"header size 20", Bmp(with([](Dib& d) { d.headerSize = 20; })), "plBmpHeaderSize", "20"},
        {"2^30 square", Bmp(with([](Dib& d) { d.width = 1 << 30, d.height = 1 << 30; })), "plBmpTooLarge"},
        {"width 2^30", Bmp(with([](Dib& d) { d.width = 1 << 30; })), "plBmpTooLarge"},
        {"lowest height", Bmp(with([](Dib& d) { d.height = INT32_MIN; })), "plBmpTooLarge"},
        {"negative width", Bmp(with([](Dib& d) { d.width = -5; })), "plBmpNegativeWidth"},
        {"bit depth 3", Bmp(with([](Dib& d) { d.bpp = 3; })), "plBmpBitDepth", "3"},
        {"RLE8 at 4 bits", Bmp(with([](Dib& d) { d.bpp = 4, d.compression = 1; })), "plBmpRleDepth"},
        {"top-down RLE", Bmp(with([](Dib& d) { d.bpp = 8, d.compression = 1, d.height = -2; })),
         "plBmpRleTopDown"},
        {"masks at 24 bits", Bmp(with([](Dib& d) { d.compression = 3; })), "plBmpMaskDepth"},
        {"masks cut", Bmp(masked).substr(0, 14 + 40 + 5), "plBmpMasksCut"},
        {"embedded JPEG", Bmp(with([](Dib& d) { d.compression = 4; })), "plBmpEmbedded"},
        {"unknown compression", Bmp(with([](Dib& d) { d.compression = 9; })), "plBmpCompression", "9"},
        {"huge colour count", Bmp(with([](Dib& d) { d.bpp = 8, d.colorsUsed = 0x7FFFFFFF; })),
         "plBmpTableTooLarge"},
        {"colour table cut", Bmp(with([](Dib& d) { d.bpp = 8, d.colorsUsed = 200; }), 0), "plBmpTableCut"},
        {"offset past the end", Bmp(ok, 5000), "plBmpPixelsBeyondEnd"},
        {"no pixel data", Bmp(ok).substr(0, 54), "plBmpPixelsBeyondEnd"},
        {"huge optional table, no offset", Bmp(with([](Dib& d) { d.colorsUsed = 0x40000000; }), 0),
         "plBmpPixelsBeyondEnd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A try block instead of EXPECT_THROW, because the message is compared too. An exception
        // of another type is not caught here and fails the test.
        try {
            DecodeBmp(c.file);
            ADD_FAILURE() << "decoded";
        } catch (const FormatError& e) {
            // Cases with a value have it filled into the text, as "3" for the bit depth; the
            // others use the text as it is.
            const std::string detail = c.value ? plat::Text(c.key, {c.value}) : vlmGet(c.key);
            EXPECT_EQ(std::string(e.what()), vlmGet("plBadBitmap") + detail);
        }
    }
}

TEST(BmpDecoder, ZeroSizeIsAnEmptyPicture) {
    // One zero side is enough for an empty picture and is no error, unlike the negative width
    // above. The single pixel byte keeps the data from being empty.
    EXPECT_TRUE(DecodeBmp(Bmp(Dib{.width = 0, .height = 5, .pixels = "x"})).Empty());
    EXPECT_TRUE(DecodeBmp(Bmp(Dib{.width = 5, .height = 0, .pixels = "x"})).Empty());
}

TEST(BmpEncoder, Writes24BitBottomUpRowsThatDecodeBack) {
    Bitmap b(5, 3);
    // The formula gives each of the 15 pixels its own colour, so a swapped row, column or channel
    // is noticed, and the indexed form below needs exactly 15 entries. Alpha is 0xFF because
    // 24-bit rows cannot carry it back.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            b.SetPixel(x, y, 0xFF000000u | (x * 50) << 16 | (y * 100) << 8 | (x + y));
    const std::string file = EncodeBmp24(b);
    ASSERT_EQ(file.size(), 54u + 16 * 3);  // 15 bytes a row padded to 16
    EXPECT_EQ(file.substr(0, 2), "BM");
    // Low bytes of two header fields: the pixel offset at byte 10 and the bit depth at byte 28.
    EXPECT_EQ(static_cast<uint8_t>(file[10]), 54);
    EXPECT_EQ(static_cast<uint8_t>(file[28]), 24);
    // The first stored row is the bottom one: pixel (0,2) = B 2, G 200, R 0.
    EXPECT_EQ(file.substr(54, 3), Bytes({2, 200, 0}));
    EXPECT_EQ(DecodeBmp(file).Pixels(), b.Pixels());
    // The indexed form: 15 colours, a palette of 15, rows of 5 bytes padded to 8.
    const std::string indexed = EncodeBmpIndexed(b);
    // Only the colours in use get a table entry: 54 + 60 + 24 = 138 bytes, where a full table
    // would add 1024 bytes instead of 60.
    ASSERT_EQ(indexed.size(), 54u + 4 * 15 + 8 * 3);
    EXPECT_EQ(static_cast<uint8_t>(indexed[28]), 8);
    EXPECT_EQ(DecodeBmp(indexed).Pixels(), b.Pixels());
}

// ---------------------------------------------------------------------------------------
// Icons

namespace {

// Type 1 is an icon and 2 a cursor. The directory comes first, one 16-byte entry per image, then
// the images in the same order.
std::string Ico(const std::vector<std::string>& images, uint16_t type = 1) {
    std::string s;
    Le16(s, 0);
    Le16(s, type);
    Le16(s, static_cast<uint32_t>(images.size()));
    // The first image starts behind the 6-byte header and all entries, at 22 for a single image;
    // each later one follows directly after the one before.
    size_t at = 6 + 16 * images.size();
    for (const std::string& img : images) {
        // Each entry claims 16 x 16 whatever the image is. The tests expect sizes such as 3 x 2,
        // so the decoder has to take them from the image itself.
        s += Bytes({16, 16, 0, 0});
        Le16(s, 1);
        Le16(s, 32);
        Le32(s, static_cast<uint32_t>(img.size()));
        Le32(s, static_cast<uint32_t>(at));
        at += img.size();
    }
    for (const std::string& img : images) s += img;
    return s;
}

// 3x2, 4-bit colour rows then the mask rows (bottom-up both).
Dib IconImage4() {
    // Height 4 means two colour rows and two mask rows, each padded to four bytes. A set mask bit
    // hides a pixel: 0x20 is 0010 0000 and hides column 2, 0x80 hides column 0.
    return Dib{.width = 3,
               .height = 4,
               .bpp = 4,
               .colorsUsed = 4,
               .palette = kFour,
               .pixels = Bytes({0x01, 0x20, 0, 0, 0x33, 0x30, 0, 0,  // colours: bottom 0,1,2; top 3,3,3
                                0x20, 0, 0, 0, 0x80, 0, 0, 0})};     // mask: bottom x2, top x0
}

}  // namespace

// An icon of a report picture draws through LoadGraphic onto white: what its mask leaves
// out shows the white beneath, stretched to the rectangle like every raster picture.
TEST(IcoDecoder, ThroughLoadGraphicOntoWhite) {
    auto graphic = LoadGraphic("TIcon", Ico({IconImage4().Bytes()}));
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->Width(), 3);
    EXPECT_EQ(graphic->Height(), 2);
    // The target starts black, so white in the result can only come from the drawing. It is twice
    // as wide as the icon and equally high, hence each pixel appears twice in its row.
    Bitmap out(6, 2, 0xFF000000u);
    std::unique_ptr<Canvas> canvas = CreateBitmapCanvas(out);
    graphic->Draw(*canvas, Rect{0, 0, 6, 2});
    // Top row: transparent, white, white; bottom row: red, green, transparent (doubled).
    const std::vector<uint32_t> expected = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite,
                                            kRed,   kRed,   kGreen, kGreen, kWhite, kWhite};
    // Alpha is forced to 0xFF before the comparison, so only the colours count.
    std::vector<uint32_t> got;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) got.push_back(out.Pixel(x, y) | 0xFF000000u);
    EXPECT_EQ(got, expected);
    EXPECT_THROW(LoadGraphic("TIcon", "\0\0\1\0"), FormatError);
}

TEST(IcoDecoder, AndMaskMakesPixelsTransparent) {
    // A hidden pixel comes back as zero in all channels, not as its colour with zero alpha: the
    // bottom right one is blue in the file and kClear here.
    const std::vector<uint32_t> expected = {kClear, kWhite, kWhite, kRed, kGreen, kClear};
    ExpectPixels(DecodeIco(Ico({IconImage4().Bytes()})), 3, 2, expected, "icon");
    ExpectPixels(DecodeIco(Ico({IconImage4().Bytes()}, 2)), 3, 2, expected, "cursor");
    // The first image is the one shown, whatever follows.
    Dib other{.width = 1, .height = 2, .bpp = 24, .pixels = Bytes({1, 2, 3, 0, 0, 0, 0, 0})};
    ExpectPixels(DecodeIco(Ico({IconImage4().Bytes(), other.Bytes()})), 3, 2, expected, "first of two");
    // Without its mask the image is opaque.
    Dib noMask = IconImage4();
    // Eight bytes are exactly the two colour rows. The header still announces four rows, yet the
    // absent mask is no error, and the blue pixel it used to hide appears.
    noMask.pixels.resize(8);
    ExpectPixels(DecodeIco(Ico({noMask.Bytes()})), 3, 2, {kWhite, kWhite, kWhite, kRed, kGreen, kBlue},
                 "no mask");
}

TEST(IcoDecoder, ThirtyTwoBitAlphaWinsOverTheMaskUnlessAllZero) {
    // Height 2 is one colour row and one mask row. The mask byte 0xC0 hides both pixels, so the
    // result shows that the stored alpha is used instead. The colours stay as stored, not
    // multiplied by alpha: 0x80605040.
    Dib alpha{.width = 2,
              .height = 2,
              .bpp = 32,
              .pixels = Bytes({0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80, 0xC0, 0, 0, 0})};
    ExpectPixels(DecodeIco(Ico({alpha.Bytes()})), 2, 1, {0xFF302010, 0x80605040}, "alpha");
    Dib zero = alpha;
    // With zero alpha in both pixels the mask decides: 0x40 hides column 1 only, and the first
    // pixel becomes opaque.
    zero.pixels = Bytes({0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x40, 0, 0, 0});
    ExpectPixels(DecodeIco(Ico({zero.Bytes()})), 2, 1, {0xFF302010, kClear}, "zero alpha");
}

TEST(IcoDecoder, PngImagesKeepTheirAlpha) {
    Bitmap b(2, 2);
    b.SetPixel(0, 0, 0xFF112233);
    b.SetPixel(1, 0, 0x00000000);
    b.SetPixel(0, 1, 0x80FF8040);
    b.SetPixel(1, 1, 0xFFFFFFFF);
    const Bitmap got = DecodeIco(Ico({EncodePng(b)}));
    ASSERT_EQ(got.Width(), 2);
    ASSERT_EQ(got.Height(), 2);
    EXPECT_EQ(got.Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(got.Pixel(1, 0), 0u);
    EXPECT_EQ(got.Pixel(1, 1), 0xFFFFFFFFu);
    // Alpha must be exact, while the colours may be off by 2, which leaves room for rounding when
    // a colour is scaled by its alpha and back.
    const uint32_t semi = got.Pixel(0, 1);
    EXPECT_EQ(semi >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>((semi >> 16) & 255), 0xFF, 2);
    EXPECT_NEAR(static_cast<int>((semi >> 8) & 255), 0x80, 2);
    EXPECT_NEAR(static_cast<int>(semi & 255), 0x40, 2);
}

TEST(IcoDecoder, BrokenFilesAreFormatErrors) {
    const std::string good = Ico({IconImage4().Bytes()});
    std::string reserved = good, type3 = good, none = good, offset = good;
    // Byte 0 belongs to a word that must be zero, byte 2 is the type and byte 4 the image count.
    reserved[0] = 1;
    type3[2] = 3;
    none[4] = 0;
    // The entry starts at byte 6 and its image offset at byte 12 within it. The offset changes
    // from 22 to 127, past the end of the 94-byte file.
    offset[6 + 12] = '\x7F';
    std::string hugePng = EncodePng(Bitmap(1, 1));
    // In a PNG the width starts at byte 16 and the height at byte 20, high byte first, so both
    // become more than two billion.
    for (int i : {16, 17, 20, 21}) hugePng[i] = '\x7F';
    Dib rle = IconImage4();
    rle.bpp = 8, rle.compression = 1;
    std::string wide = IconImage4().Bytes();
    // Bytes 4 to 7 of the info header are the width, here 0x7F7F7F7F.
    wide[4] = wide[5] = wide[6] = wide[7] = '\x7F';
    // The first string needs its length given, since it begins with a zero byte. The cut at 20
    // bytes ends inside the 22 bytes of header and directory entry.
    for (const std::string& file :
         {std::string("\0\0\1", 3), reserved, type3, none, good.substr(0, 20), offset, Ico({hugePng}),
          Ico({EncodePng(Bitmap(4, 4)).substr(0, 60)}), Ico({rle.Bytes()}), Ico({wide}), Ico({"\x28\0\0"})}) {
        EXPECT_THROW(DecodeIco(file), FormatError) << testing::PrintToString(file);
    }
}

// ---------------------------------------------------------------------------------------
// PNG

namespace {

// Read state handed to cairo through its untyped closure pointer. pos never passes the size of the
// data, because the callback refuses a longer read before it copies.
struct PngRead {
    std::string data;
    size_t pos = 0;
};

cairo_surface_t* ReadPngWithCairo(const std::string& png) {
    // A local is enough: cairo calls the reader only while the create function runs. The caller
    // owns the returned surface and must destroy it; a failed read gives a surface with an error
    // status, not a null pointer.
    PngRead r{png};
    return cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* out, unsigned int n) {
            auto* rd = static_cast<PngRead*>(c);
            // Comparing with the bytes left avoids the sum pos + n, which could overflow.
            if (n > rd->data.size() - rd->pos) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, rd->data.data() + rd->pos, n);
            rd->pos += n;
            return CAIRO_STATUS_SUCCESS;
        },
        &r);
}

uint32_t SurfacePixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    // Rows are a stride apart, which may be more than four bytes a pixel, so the row is found in
    // bytes before the pointer is cast. In RGB24 surfaces the top byte has no meaning, and callers
    // mask it off.
    return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x];
}

}  // namespace

TEST(PngEncoder, OpaqueAndTransparentPicturesReadBackInCairo) {
    Bitmap opaque(3, 2);
    opaque.SetPixel(0, 0, kRed);
    opaque.SetPixel(2, 1, 0xFF123456);
    cairo_surface_t* s = ReadPngWithCairo(EncodePng(opaque));
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_RGB24);  // no alpha channel written
    EXPECT_EQ(cairo_image_surface_get_width(s), 3);
    EXPECT_EQ(cairo_image_surface_get_height(s), 2);
    EXPECT_EQ(SurfacePixel(s, 0, 0) & 0xFFFFFF, 0xFF0000u);
    // This pixel was never set: a new Bitmap without a fill colour is white.
    EXPECT_EQ(SurfacePixel(s, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(SurfacePixel(s, 2, 1) & 0xFFFFFF, 0x123456u);
    cairo_surface_destroy(s);

    Bitmap clear(2, 1, 0);
    clear.SetPixel(1, 0, 0x80FF0000);  // half-transparent red: premultiplied 0x80800000 in cairo
    s = ReadPngWithCairo(EncodePng(clear));
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(SurfacePixel(s, 0, 0), 0u);
    EXPECT_EQ(SurfacePixel(s, 1, 0), 0x80800000u);
    cairo_surface_destroy(s);

    // An empty bitmap cannot be encoded and throws Error, the type also expected of EncodeJpeg.
    EXPECT_THROW(EncodePng(Bitmap()), Error);
}

// ---------------------------------------------------------------------------------------
// JPEG

namespace {

// A JPEG written by libjpeg directly, for the colour layouts the encoder does not make.
std::string WriteJpeg(int w, int h, int components, J_COLOR_SPACE space, bool adobe, bool progressive,
                      const std::function<void(int, int, JSAMPLE*)>& pixel,
                      const std::vector<jpeg_scan_info>& script = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The standard handler ends the process on a fatal libjpeg error, so wrong parameters stop the
    // whole test program instead of failing one test.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = space;
    // Needs the input colour space set above and resets the other parameters, so the quality,
    // marker and scan settings have to come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    // For CMYK the defaults turn the Adobe marker on; here the caller's choice replaces that.
    if (space == JCS_CMYK) c.write_Adobe_marker = adobe;
    if (progressive) jpeg_simple_progression(&c);
    if (!script.empty()) {
        // libjpeg keeps the pointer and not a copy, so the script has to live until compression
        // ends. Set last, it also replaces the scans of jpeg_simple_progression.
        c.scan_info = script.data();
        c.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * components);
    for (int y = 0; y < h; ++y) {
        // The callback fills one pixel's samples, as many as there are components, directly in the
        // row buffer.
        for (int x = 0; x < w; ++x) pixel(x, y, &row[static_cast<size_t>(x) * components]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // buffer and size are final only after jpeg_finish_compress. The bytes are copied before the
    // free below, as destroying the compressor does not release memory that jpeg_mem_dest
    // allocated.
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Red grows from 0 to 255 across, green from 0 to 255 down, and blue stays 128: smooth content
// that JPEG changes little. Both sides must be at least 2, since the formula divides by w - 1 and
// h - 1.
Bitmap Gradient(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, 0xFF000000u | (x * 255 / (w - 1)) << 16 | (y * 255 / (h - 1)) << 8 | 128);
    return b;
}

// Largest channel difference, and the mean one.
std::pair<int, double> Difference(const Bitmap& a, const Bitmap& b, int rows) {
    // Compares the first rows only, so a cut file can be judged by its intact part. Alpha is left
    // out; b must be at least as wide as a, and both must have that many rows.
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift : {0, 8, 16}) {
                int d = std::abs(static_cast<int>((a.Pixel(x, y) >> shift) & 255) -
                                 static_cast<int>((b.Pixel(x, y) >> shift) & 255));
                worst = std::max(worst, d);
                sum += d;
            }
    return {worst, sum / (3.0 * a.Width() * rows)};
}

// Alpha has to be exactly 0xFF; the tolerance applies to each colour channel separately.
void ExpectNear(uint32_t got, uint32_t want, int tolerance, const std::string& what) {
    EXPECT_EQ(got >> 24, 0xFFu) << what;
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((want >> shift) & 255),
                    tolerance)
            << what << std::hex << " got " << got;
}

}  // namespace

TEST(Jpeg, GradientRoundTrip) {
    const Bitmap original = Gradient(64, 48);
    const std::string file = EncodeJpeg(original, 95);
    const Bitmap back = DecodeJpeg(file);
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Height(), 48);
    auto [worst, mean] = Difference(original, back, 48);
    EXPECT_LE(worst, 16);
    EXPECT_LE(mean, 2.0);
    EXPECT_LT(EncodeJpeg(original, 5).size(), file.size());
    EXPECT_EQ(EncodeJpeg(original, 0), EncodeJpeg(original, 1));  // clamped
    EXPECT_THROW(EncodeJpeg(Bitmap(), 90), Error);
}

TEST(Jpeg, GreyCmykAndProgressiveFiles) {
    // The edge at column 8 falls on a border between 8 x 8 blocks, so each block has one flat
    // colour and a tolerance of 3 is enough. 40 is 0x28 and 220 is 0xDC.
    const std::string grey = WriteJpeg(16, 8, 1, JCS_GRAYSCALE, false, false,
                                       [](int x, int, JSAMPLE* p) { p[0] = x < 8 ? 40 : 220; });
    const Bitmap g = DecodeJpeg(grey);
    ExpectNear(g.Pixel(2, 2), 0xFF282828, 3, "grey dark");
    ExpectNear(g.Pixel(13, 5), 0xFFDCDCDC, 3, "grey light");

    // Left block pure magenta ink, right block half black ink. Adobe's files store the ink
    // inverted and carry the marker; others store it as is.
    auto cmyk = [](bool inverted) {
        return [inverted](int x, int, JSAMPLE* p) {
            const JSAMPLE ink[2][4] = {{0, 255, 0, 0}, {0, 0, 0, 128}};
            // x / 8 picks the left or right block. Full magenta ink is stored as 255 plain and as
            // 0 inverted.
            for (int i = 0; i < 4; ++i) p[i] = inverted ? 255 - ink[x / 8][i] : ink[x / 8][i];
        };
    };
    // Both kinds of file must give the same picture, which works only if the decoder lets the
    // marker decide about the inversion.
    for (bool adobe : {true, false}) {
        const Bitmap b = DecodeJpeg(WriteJpeg(16, 8, 4, JCS_CMYK, adobe, false, cmyk(adobe)));
        ExpectNear(b.Pixel(3, 3), 0xFFFF00FF, 3, adobe ? "adobe magenta" : "plain magenta");
        // Ink of 128 leaves 255 - 128 = 127 of light, which is 0x7F in each channel.
        ExpectNear(b.Pixel(12, 3), 0xFF7F7F7F, 3, adobe ? "adobe black" : "plain black");
    }

    const Bitmap original = Gradient(40, 40);
    const std::string progressive = WriteJpeg(40, 40, 3, JCS_RGB, false, true, [&](int x, int y, JSAMPLE* p) {
        const uint32_t v = original.Pixel(x, y);
        p[0] = (v >> 16) & 255, p[1] = (v >> 8) & 255, p[2] = v & 255;
    });
    EXPECT_LE(Difference(original, DecodeJpeg(progressive), 40).first, 16);
    // Cut short, a progressive file still gives every row, only less refined.
    const Bitmap partial = DecodeJpeg(progressive.substr(0, progressive.size() * 6 / 10));
    EXPECT_EQ(partial.Height(), 40);
    // The limit is on the mean difference, since single pixels may be far off while the later
    // scans are absent.
    EXPECT_LE(Difference(original, partial, 40).second, 40);
}

TEST(Jpeg, TruncatedFileKeepsTheRowsDecoded) {
    const Bitmap original = Gradient(64, 256);
    const std::string file = EncodeJpeg(original, 90);
    const Bitmap cut = DecodeJpeg(file.substr(0, file.size() * 4 / 10));
    ASSERT_EQ(cut.Width(), 64);
    ASSERT_EQ(cut.Height(), 256);
    // This file stores its rows from the top down, so four tenths of its bytes must give at least
    // the first 16 rows properly.
    EXPECT_LE(Difference(original, cut, 16).first, 20);
    // Rows never reached are black, and the picture keeps its full announced height.
    for (int x = 0; x < 64; ++x) EXPECT_EQ(cut.Pixel(x, 255), kBlack);
    // Every cut point decodes or fails cleanly.
    for (size_t n = 0; n < file.size(); n += 13) {
        // Samples the lengths 0, 13, 26 and so on. Only FormatError is accepted; another exception
        // type leaves the loop and fails the test.
        try {
            DecodeJpeg(file.substr(0, n));
        } catch (const FormatError&) {
        }
    }
}

TEST(Jpeg, BrokenHeadersAreFormatErrors) {
    const std::string file = EncodeJpeg(Gradient(16, 16), 90);
    // FF C0 starts the baseline frame header: two length bytes, one for the precision, then the
    // height at +5 and the width at +7, high byte first. 0x4E20 is 20000.
    const size_t sof = file.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    std::string huge = file;
    huge[sof + 5] = huge[sof + 7] = '\x4E';  // 20000 x 20000: refused before allocating
    huge[sof + 6] = huge[sof + 8] = '\x20';
    std::string zero = file;
    zero[sof + 5] = zero[sof + 6] = 0;
    std::string badTable = file;
    // FF DB starts a quantisation table, and the byte after it is the high half of its length. The
    // segment then claims over 32,000 bytes, far more than this small file holds.
    badTable[file.find("\xFF\xDB") + 2] = '\x7F';
    for (const std::string& broken :
         {std::string(), std::string("\xFF"), std::string("GIF89a"),
          std::string("\xFF\xD8\xFF\xC0\x00\x05xyz", 9), file.substr(0, sof + 4), huge, zero, badTable}) {
        EXPECT_THROW(DecodeJpeg(broken), FormatError) << testing::PrintToString(broken.substr(0, 16));
    }
    // The loop above already demands the exception; this second decode checks that the size is
    // named as the reason.
    try {
        DecodeJpeg(huge);
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), vlmGet("plJpegTooLarge"));
    }
}

TEST(Jpeg, EndlessScansAreRefused) {
    // A valid progressive file that refines one coefficient per scan: 190 scans, each a
    // pass over the whole picture.
    std::vector<jpeg_scan_info> script;
    // The first scan carries the DC coefficient of all three components. The script then adds one
    // scan for each of the 63 AC coefficients of each component: 1 + 3 * 63 = 190.
    script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int comp = 0; comp < 3; ++comp)
        for (int k = 1; k < 64; ++k) script.push_back({1, {comp, 0, 0, 0}, k, k, 0, 0});
    // The progressive flag can stay false: libjpeg writes a progressive file because the scans of
    // the script cover only part of the coefficients.
    const std::string file = WriteJpeg(
        16, 16, 3, JCS_RGB, false, false,
        [](int x, int y, JSAMPLE* p) { p[0] = p[1] = p[2] = (x * y) & 255; }, script);
    try {
        DecodeJpeg(file);
        ADD_FAILURE() << "decoded";
    } catch (const FormatError& e) {
        // The message is nested: the text about too many scans, with the limit of 100 filled in,
        // is itself the argument of the general JPEG error.
        EXPECT_EQ(std::string(e.what()),
                  plat::Text("plJpegBad", {plat::Text("plJpegTooManyScans", {"100"})}));
    }
}
