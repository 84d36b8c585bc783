#include "pdf_image/tiff_writer.h"

#include <cstdlib>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "storage/resources.h"

namespace {

// The product name in the Software tag. TIFF readers expect ASCII values to end in a zero
// byte, so the count includes it.
constexpr char kSoftware[] = "Velmar";
constexpr uint32_t kSoftwareCount = sizeof(kSoftware);

// Fixed places of the small blocks before the pixel rows. The slot for the software string
// is ten bytes wide in both layouts that place it before a fixed offset.
constexpr uint32_t kXResolutionAt = 8;
constexpr uint32_t kYResolutionAt = 16;
constexpr uint32_t kBilevelSoftwareAt = 24;
constexpr uint32_t kBilevelDirectoryAt = 34;
constexpr uint32_t kRgbBitsPerSampleAt = 24;
constexpr uint32_t kRgbSoftwareAt = 30;
constexpr uint32_t kRgbRowsAt = 40;
// A longer string would run past its slot, PadTo would then add nothing, and what follows would no
// longer lie at the fixed offsets. These checks stop the build instead.
static_assert(kBilevelSoftwareAt + kSoftwareCount <= kBilevelDirectoryAt);
static_assert(kRgbSoftwareAt + kSoftwareCount <= kRgbRowsAt);

// 877/10 pixels per inch: the resolution every image of the export declares.
constexpr uint32_t kResolutionNumerator = 877;
constexpr uint32_t kResolutionDenominator = 10;

enum FieldType : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

enum Tag : uint16_t {
    kNewSubfileType = 254,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfiguration = 284,
    kResolutionUnit = 296,
    kSoftwareTag = 305,
    kColorMap = 320,
};

// One 12-byte directory entry. A value of up to four bytes stands in the entry itself; a longer
// one, such as the eight bytes of a resolution, lies elsewhere in the file and value holds its
// offset.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;  // the value itself (left-justified for one SHORT) or an offset
};

Entry Short(uint16_t tag, uint32_t value) {
    return {tag, kShort, 1, value};
}
Entry Long(uint16_t tag, uint32_t value) {
    return {tag, kLong, 1, value};
}
// Width and length are SHORT as baseline readers expect; beyond 65535 only LONG holds them.
Entry Dimension(uint16_t tag, uint32_t value) {
    return value <= 0xFFFF ? Short(tag, value) : Long(tag, value);
}

class TiffBytes {
  public:
    TiffBytes() {
        out_ = "II";
        U16(42);
        U32(8);  // directory offset, patched once the directory is placed
    }
    uint32_t Size() const { return static_cast<uint32_t>(out_.size()); }
    void U16(uint16_t v) {
        out_.push_back(static_cast<char>(v & 0xFF));
        out_.push_back(static_cast<char>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void Bytes(const void* data, size_t n) { out_.append(static_cast<const char*>(data), n); }
    void PadTo(uint32_t offset) {
        if (out_.size() < offset) out_.resize(offset, '\0');
    }
    // The directory must start on a word boundary.
    void AlignWord() {
        if (out_.size() % 2) out_.push_back('\0');
    }
    void Rational() {
        U32(kResolutionNumerator);
        U32(kResolutionDenominator);
    }
    void Software() { Bytes(kSoftware, kSoftwareCount); }
    void Reserve(uint64_t n) { out_.reserve(static_cast<size_t>(n)); }
    // Places the directory at the current end, which must be even, and writes that offset over
    // header bytes 4 to 7. Entries go out in the order given, and TIFF wants them ascending by
    // tag, so a new entry has to be put at its sorted place in the caller's list.
    void Directory(const std::vector<Entry>& entries) {
        uint32_t at = Size();
        for (int i = 0; i < 4; ++i) out_[4 + i] = static_cast<char>((at >> (8 * i)) & 0xFF);
        U16(static_cast<uint16_t>(entries.size()));
        for (const Entry& e : entries) {
            U16(e.tag);
            U16(e.type);
            U32(e.count);
            U32(e.value);
        }
        U32(0);  // no further directory
    }
    std::string Take() { return std::move(out_); }

  private:
    std::string out_;
};

// Two bytes for the number of entries, 12 for each entry and 4 for the offset of a next directory:
// 14 entries take 174 bytes.
constexpr uint64_t DirectoryBytes(uint64_t entries) {
    return 2 + entries * 12 + 4;
}

// Pointer to the stored row that is the y-th from the top of the picture.
const unsigned char* TopDownRow(const TvlmDib& dib, uint32_t height, uint64_t stride, uint32_t y) {
    // With a Height of 3, y = 0 gives stored row 2, the last in memory, which is the top of the
    // picture.
    uint32_t stored = dib.Height > 0 ? height - 1 - y : y;
    return reinterpret_cast<const unsigned char*>(dib.Bits.data()) + stride * stored;
}

uint32_t Luminance(uint32_t rgb) {
    return 299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF);
}

std::string Bilevel(const TvlmDib& dib, uint32_t width, uint32_t height, uint64_t stride) {
    const uint32_t rowBytes = (width + 7) / 8;
    // The directory comes before the rows, so their offset has to be known before it is written:
    // 34 + 174 = 208. The 14 must match the number of entries listed below, or the strip offset
    // points to the wrong place.
    const uint32_t rowsAt = kBilevelDirectoryAt + static_cast<uint32_t>(DirectoryBytes(14));
    // The bilevel file says 0 is black; a DIB whose colour table has the lighter colour first
    // is stored inverted so that the picture keeps its look.
    bool invert = dib.ColorTable.size() >= 2 && Luminance(dib.ColorTable[0]) > Luminance(dib.ColorTable[1]);

    TiffBytes t;
    t.Reserve(rowsAt + uint64_t{rowBytes} * height);
    t.Rational();
    t.Rational();
    t.Software();
    t.PadTo(kBilevelDirectoryAt);
    t.Directory({
        Long(kNewSubfileType, 0),
        Dimension(kImageWidth, width),
        Dimension(kImageLength, height),
        Short(kBitsPerSample, 1),
        Short(kCompression, 1),
        Short(kPhotometric, 1),
        Long(kStripOffsets, rowsAt),
        Short(kSamplesPerPixel, 1),
        Long(kRowsPerStrip, height),
        Long(kStripByteCounts, rowBytes * height),
        {kXResolution, kRational, 1, kXResolutionAt},
        {kYResolution, kRational, 1, kYResolutionAt},
        Short(kResolutionUnit, 2),
        {kSoftwareTag, kAscii, kSoftwareCount, kBilevelSoftwareAt},
    });
    std::string row(rowBytes, '\0');
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* src = TopDownRow(dib, height, stride, y);
        for (uint32_t i = 0; i < rowBytes; ++i) row[i] = static_cast<char>(invert ? ~src[i] : src[i]);
        t.Bytes(row.data(), rowBytes);
    }
    return t.Take();
}

std::string Palette(const TvlmDib& dib, uint32_t width, uint32_t height, uint64_t stride) {
    const uint32_t bits = dib.BitCount;
    const uint32_t colours = 1u << bits;
    // A 4-bit row of odd width ends in half a byte, which TIFF pads like the DIB does; no
    // column is dropped.
    const uint32_t rowBytes = bits == 4 ? (width + 1) / 2 : width;

    TiffBytes t;
    t.Reserve(8 + 6 * uint64_t{colours} + 32 + uint64_t{rowBytes} * height + DirectoryBytes(15));
    // Unlike in the other two layouts, the offsets are read from the growing buffer, because the
    // length of the colour map depends on the bit count: 96 bytes for 16 colours, 1536 for 256.
    const uint32_t colorMapAt = t.Size();
    // TIFF wants the colour map as the reds, then the greens, then the blues, hence the outer loop
    // over the channels.
    for (int shift : {16, 8, 0})
        for (uint32_t i = 0; i < colours; ++i) {
            // The colour table may be shorter than the bit count allows; missing colours become
            // black, so that the map keeps the length its entry declares.
            uint32_t rgb = i < dib.ColorTable.size() ? dib.ColorTable[i] : 0;
            t.U16(static_cast<uint16_t>(((rgb >> shift) & 0xFF) * 256));
        }
    const uint32_t xAt = t.Size();
    t.Rational();
    const uint32_t yAt = t.Size();
    t.Rational();
    const uint32_t softwareAt = t.Size();
    t.Software();
    const uint32_t rowsAt = t.Size();
    for (uint32_t y = 0; y < height; ++y) t.Bytes(TopDownRow(dib, height, stride, y), rowBytes);
    // The size can be odd here, since the software string takes 7 bytes and rowBytes may be odd
    // too.
    t.AlignWord();
    t.Directory({
        Long(kNewSubfileType, 0),
        Dimension(kImageWidth, width),
        Dimension(kImageLength, height),
        Short(kBitsPerSample, bits),
        Short(kCompression, 1),
        Short(kPhotometric, 3),
        Long(kStripOffsets, rowsAt),
        Short(kSamplesPerPixel, 1),
        Long(kRowsPerStrip, height),
        Long(kStripByteCounts, rowBytes * height),
        {kXResolution, kRational, 1, xAt},
        {kYResolution, kRational, 1, yAt},
        Short(kResolutionUnit, 2),
        {kSoftwareTag, kAscii, kSoftwareCount, softwareAt},
        {kColorMap, kShort, 3 * colours, colorMapAt},
    });
    return t.Take();
}

std::string Rgb(const TvlmDib& dib, uint32_t width, uint32_t height, uint64_t stride) {
    const uint32_t rowBytes = width * 3;
    TiffBytes t;
    t.Reserve(kRgbRowsAt + uint64_t{rowBytes} * height + 1 + DirectoryBytes(15));
    t.Rational();
    t.Rational();
    // Three SHORTs take six bytes, too many for the four-byte value field, so they lie at offset
    // 24 and the entry points to them.
    t.U16(8);
    t.U16(8);
    t.U16(8);
    t.Software();
    t.PadTo(kRgbRowsAt);
    std::string row(rowBytes, '\0');
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* src = TopDownRow(dib, height, stride, y);
        for (uint32_t x = 0; x < width; ++x) {
            unsigned char* dst = reinterpret_cast<unsigned char*>(row.data()) + 3 * x;
            if (dib.BitCount == 16) {
                // Five bits for each channel, red on top, with the highest bit ignored: 0x7C00
                // gives 255, 0, 0.
                uint32_t p = src[2 * x] | (uint32_t{src[2 * x + 1]} << 8);
                // The bitmap reader's widening, so black stays black and white white
                // (component × 8 + 7 would lift black to 7, 7, 7).
                dst[0] = static_cast<unsigned char>(plat::WidenChannel((p >> 10) & 0x1F, 0x1F));
                dst[1] = static_cast<unsigned char>(plat::WidenChannel((p >> 5) & 0x1F, 0x1F));
                dst[2] = static_cast<unsigned char>(plat::WidenChannel(p & 0x1F, 0x1F));
            } else {
                // A DIB pixel is stored blue, green, red, and TIFF wants red first. With 32 bits
                // the step is four bytes and the fourth is left out.
                const unsigned char* s = src + x * (dib.BitCount / 8u);
                dst[0] = s[2];
                dst[1] = s[1];
                dst[2] = s[0];
            }
        }
        t.Bytes(row.data(), rowBytes);
    }
    t.AlignWord();
    t.Directory({
        Long(kNewSubfileType, 0),
        Dimension(kImageWidth, width),
        Dimension(kImageLength, height),
        {kBitsPerSample, kShort, 3, kRgbBitsPerSampleAt},
        Short(kCompression, 1),
        Short(kPhotometric, 2),
        Long(kStripOffsets, kRgbRowsAt),
        Short(kSamplesPerPixel, 3),
        Long(kRowsPerStrip, height),
        Long(kStripByteCounts, rowBytes * height),
        {kXResolution, kRational, 1, kXResolutionAt},
        {kYResolution, kRational, 1, kYResolutionAt},
        Short(kPlanarConfiguration, 1),
        Short(kResolutionUnit, 2),
        {kSoftwareTag, kAscii, kSoftwareCount, kRgbSoftwareAt},
    });
    return t.Take();
}

}  // namespace

uint64_t TvlmDib::RowStride(int32_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0) return 0;
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, and 271 / 32 gives 8
    // words, so 32 bytes.
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
}

bool IsNearerWhite(uint32_t argb) {
    // Squared distances to black and white compare like the sum of the components with
    // half the range of that sum (3 x 255 / 2).
    uint32_t sum = ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
    // Twice the sum is even and 765 is odd, so there is no tie: a sum of 382 counts as black, 383
    // as white.
    return sum * 2 > 3 * 255;
}

TvlmDib BitmapToDib(const plat::Bitmap& bitmap, bool monochrome) {
    TvlmDib dib;
    dib.Width = bitmap.Width();
    dib.Height = bitmap.Height();
    dib.BitCount = monochrome ? 1 : 24;
    if (monochrome) dib.ColorTable = {0x000000, 0xFFFFFF};
    // An empty bitmap gives a DIB without rows, which EncodeTiff refuses.
    if (bitmap.Empty()) return dib;
    const uint64_t stride = TvlmDib::RowStride(dib.Width, dib.BitCount);
    dib.Bits.assign(static_cast<size_t>(stride * static_cast<uint64_t>(dib.Height)), '\0');
    for (int32_t y = 0; y < dib.Height; ++y) {
        auto* dst = reinterpret_cast<unsigned char*>(dib.Bits.data()) +
                    stride * static_cast<uint64_t>(dib.Height - 1 - y);
        const uint32_t* src = bitmap.Row(y);
        for (int32_t x = 0; x < dib.Width; ++x) {
            if (monochrome) {
                // The leftmost pixel of a byte is its highest bit: x = 10 sets 0x20 in byte 1.
                // Black pixels need no write, because Bits starts as zeros and colour table entry
                // 0 is black.
                if (IsNearerWhite(src[x])) dst[x / 8] |= static_cast<unsigned char>(0x80u >> (x % 8));
            } else {
                dst[3 * x] = static_cast<unsigned char>(src[x] & 0xFF);
                dst[3 * x + 1] = static_cast<unsigned char>((src[x] >> 8) & 0xFF);
                dst[3 * x + 2] = static_cast<unsigned char>((src[x] >> 16) & 0xFF);
            }
        }
    }
    return dib;
}

std::string EncodeTiff(const TvlmDib& dib) {
    if (dib.Width <= 0 || dib.Height == 0 || dib.Height == INT32_MIN)
        throw plat::Error(vlmGet("imTiffEmpty"));
    const uint32_t width = static_cast<uint32_t>(dib.Width);
    const uint32_t height = static_cast<uint32_t>(std::abs(dib.Height));
    switch (dib.BitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            throw plat::Error(plat::Text("imTiffDepth", {std::to_string(dib.BitCount)}));
    }
    const uint64_t stride = TvlmDib::RowStride(dib.Width, dib.BitCount);
    if (stride * height > dib.Bits.size()) throw plat::Error(vlmGet("imShortData"));
    // Every offset and byte count of the file is a 32-bit number.
    const uint64_t pixelBytes = dib.BitCount >= 16 ? uint64_t{width} * 3 * height : stride * height;
    if (pixelBytes + 8192 > UINT32_MAX) throw plat::Error(vlmGet("imTiffTooLarge"));

    if (dib.BitCount == 1) return Bilevel(dib, width, height, stride);
    if (dib.BitCount <= 8) return Palette(dib, width, height, stride);
    return Rgb(dib, width, height, stride);
}
