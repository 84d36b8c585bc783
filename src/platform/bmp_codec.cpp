// BMP reader and writer, and the DIB reader shared with icons.
//
// The reader decodes what a Windows bitmap loader draws: a header is believed only as far
// as the bytes given reach, and nothing the header claims is allocated before it has been
// checked against kMaxPicturePixels.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace plat {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                   kBiAlphaBitfields = 6;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12, kInfoHeaderSize = 40, kV2HeaderSize = 52, kV3HeaderSize = 56;

// What is wrong, said after the sentence that the bitmap cannot be read.
[[noreturn]] void Fail(std::string_view key, std::initializer_list<std::string> args = {}) {
    throw FormatError(Text("plBadBitmap") + Text(key, args));
}

uint8_t Byte(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]);
}
uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(Byte(b, at) | Byte(b, at + 1) << 8);
}
uint32_t U32(std::string_view b, size_t at) {
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

void Put16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// Bytes per stored row: rows are padded to 32 bits. Widths are below 2^31 and depths at
// most 32, so 64 bits cannot overflow.
uint64_t RowStride(int64_t width, int bpp) {
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bpp) + 31) / 32 * 4;
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits whatever the mask's width.
// A mask with gaps is read as the bits it covers, which keeps the result within 0..255.
struct Channel {
    uint32_t mask = 0, max = 0;
    int shift = 0;
    Channel() = default;
    explicit Channel(uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint32_t Get(uint32_t pixel) const {
        if (!max) return 0;
        return WidenChannel((pixel & mask) >> shift, max);
    }
};

struct Dib {
    int64_t width = 0, height = 0;  // height of the colour image (half the stored one in icons)
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kBiRgb;
    bool alpha = false;  // 32-bit pixels carry alpha (icons only)
    Channel red, green, blue, alphaChannel;
    std::vector<uint32_t> palette;  // 2^bpp entries for indexed pixels, black past the table
    size_t pixelsAt = 0;            // offset of the pixel data within the DIB
    bool Empty() const { return width == 0 || height == 0; }
};

bool ValidDepth(int bpp) {
    return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Reads the header, masks and colour table. pixelOffset is where the file header says the
// pixels start (relative to the DIB), or -1; an offset that points into the header is
// ignored, as is a missing one: the pixels then follow the colour table.
Dib ReadDib(std::string_view dib, int64_t pixelOffset, bool icon) {
    if (dib.size() < 4) Fail("plBmpHeaderCut");
    const uint32_t headerSize = U32(dib, 0);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize < kInfoHeaderSize) Fail("plBmpHeaderSize", {std::to_string(headerSize)});
    if (headerSize > dib.size()) Fail("plBmpHeaderCut");

    Dib d;
    uint32_t colorsUsed = 0;
    if (core) {
        d.width = U16(dib, 4);
        d.height = U16(dib, 6);
        d.bpp = U16(dib, 10);
    } else {
        d.width = static_cast<int32_t>(U32(dib, 4));
        const int64_t height = static_cast<int32_t>(U32(dib, 8));
        d.topDown = height < 0;
        d.height = height < 0 ? -height : height;
        d.bpp = U16(dib, 14);
        d.compression = U32(dib, 16);
        colorsUsed = U32(dib, 32);
    }
    if (icon) d.height /= 2;
    if (d.width < 0) Fail("plBmpNegativeWidth");
    if (d.width * d.height > kMaxPicturePixels) Fail("plBmpTooLarge");

    const bool bitfields = d.compression == kBiBitfields || d.compression == kBiAlphaBitfields;
    switch (d.compression) {
        case kBiRgb:
            if (!ValidDepth(d.bpp)) Fail("plBmpBitDepth", {std::to_string(d.bpp)});
            break;
        case kBiRle8:
        case kBiRle4:
            if (d.bpp != (d.compression == kBiRle8 ? 8 : 4)) Fail("plBmpRleDepth");
            if (d.topDown) Fail("plBmpRleTopDown");
            if (icon) Fail("plBmpCompressedIcon");
            break;
        case kBiBitfields:
        case kBiAlphaBitfields:
            if (d.bpp != 16 && d.bpp != 32) Fail("plBmpMaskDepth");
            break;
        case kBiJpeg:
        case kBiPng:
            Fail("plBmpEmbedded");
        default:
            Fail("plBmpCompression", {std::to_string(d.compression)});
    }

    size_t tableAt = headerSize;
    if (bitfields) {
        uint32_t masks[4] = {0, 0, 0, 0};
        if (headerSize >= kV2HeaderSize) {
            for (int i = 0; i < 3; ++i) masks[i] = U32(dib, 40 + 4 * i);
            if (headerSize >= kV3HeaderSize) masks[3] = U32(dib, 52);
        } else {
            // An info header is followed by the masks themselves.
            const size_t count = d.compression == kBiAlphaBitfields ? 4 : 3;
            if (tableAt + 4 * count > dib.size()) Fail("plBmpMasksCut");
            for (size_t i = 0; i < count; ++i) masks[i] = U32(dib, tableAt + 4 * i);
            tableAt += 4 * count;
        }
        d.red = Channel(masks[0]);
        d.green = Channel(masks[1]);
        d.blue = Channel(masks[2]);
        d.alphaChannel = Channel(masks[3]);
        d.alpha = icon && d.bpp == 32 && masks[3] != 0;
    } else if (d.bpp == 16) {
        d.red = Channel(0x7C00);
        d.green = Channel(0x03E0);
        d.blue = Channel(0x001F);
    } else if (d.bpp == 32) {
        d.alpha = icon;
    }

    // Indexed bitmaps have a colour table of biClrUsed entries (all 2^bpp when 0); others
    // may carry an optional one that only has to be stepped over.
    const size_t entrySize = core ? 3 : 4;
    uint64_t entries = colorsUsed;
    if (d.bpp <= 8) {
        if (colorsUsed > 256) Fail("plBmpTableTooLarge");
        if (!entries) entries = uint64_t{1} << d.bpp;
    }
    const uint64_t tableEnd = tableAt + entries * entrySize;
    uint64_t pixelsAt = tableEnd;
    if (pixelOffset >= static_cast<int64_t>(tableAt)) {
        pixelsAt = static_cast<uint64_t>(pixelOffset);
        // Writers that shorten the table say so through the offset alone.
        if (pixelsAt < tableEnd) entries = (pixelsAt - tableAt) / entrySize;
    }
    if (d.Empty()) return d;
    if (d.bpp <= 8) {
        if (tableAt + entries * entrySize > dib.size()) Fail("plBmpTableCut");
        d.palette.assign(size_t{1} << d.bpp, kOpaqueBlack);
        const size_t n = std::min<size_t>(entries, d.palette.size());
        for (size_t i = 0; i < n; ++i) {
            const size_t at = tableAt + i * entrySize;
            d.palette[i] = kOpaqueBlack | uint32_t{Byte(dib, at + 2)} << 16 |
                           uint32_t{Byte(dib, at + 1)} << 8 | Byte(dib, at);
        }
    }
    if (pixelsAt >= dib.size()) Fail("plBmpPixelsBeyondEnd");
    d.pixelsAt = static_cast<size_t>(pixelsAt);
    return d;
}

// Uncompressed rows. A truncated array decodes as far as it reaches, pixel by pixel.
void DecodeRows(const Dib& d, std::string_view data, Bitmap& out) {
    const uint64_t stride = RowStride(d.width, d.bpp);
    for (int64_t r = 0; r < d.height; ++r) {
        const uint64_t at = static_cast<uint64_t>(r) * stride;
        if (at >= data.size()) break;
        const uint64_t avail = std::min<uint64_t>(stride, data.size() - at);
        const int64_t n = std::min<int64_t>(d.width, static_cast<int64_t>(avail * 8 / d.bpp));
        const auto* row = reinterpret_cast<const uint8_t*>(data.data() + at);
        uint32_t* dst = out.Row(static_cast<int32_t>(d.topDown ? r : d.height - 1 - r));
        switch (d.bpp) {
            case 8:
                for (int64_t x = 0; x < n; ++x) dst[x] = d.palette[row[x]];
                break;
            case 1:
            case 2:
            case 4: {
                const unsigned mask = (1u << d.bpp) - 1;
                for (int64_t x = 0; x < n; ++x) {
                    const uint64_t bit = static_cast<uint64_t>(x) * d.bpp;
                    const unsigned shift = 8 - d.bpp - static_cast<unsigned>(bit & 7);
                    dst[x] = d.palette[(row[bit >> 3] >> shift) & mask];
                }
                break;
            }
            case 16:
                for (int64_t x = 0; x < n; ++x) {
                    const uint32_t v = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
                    dst[x] = kOpaqueBlack | d.red.Get(v) << 16 | d.green.Get(v) << 8 | d.blue.Get(v);
                }
                break;
            case 24:
                for (int64_t x = 0; x < n; ++x) {
                    const uint8_t* p = row + 3 * x;
                    dst[x] = kOpaqueBlack | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                }
                break;
            case 32:
                for (int64_t x = 0; x < n; ++x) {
                    const uint8_t* p = row + 4 * x;
                    const uint32_t v =
                        p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
                    if (d.compression == kBiRgb) {
                        dst[x] = d.alpha ? v : (v | kOpaqueBlack);
                    } else {
                        const uint32_t a = d.alpha ? d.alphaChannel.Get(v) : 255;
                        dst[x] = a << 24 | d.red.Get(v) << 16 | d.green.Get(v) << 8 | d.blue.Get(v);
                    }
                }
                break;
        }
    }
}

// RLE8/RLE4: runs and absolute runs are clipped to the row, deltas move the pen, and a
// stream that stops without its end code leaves the rest unset.
void DecodeRle(const Dib& d, std::string_view data, Bitmap& out) {
    const bool four = d.compression == kBiRle4;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = data.size();
    int64_t x = 0, r = 0;
    size_t pos = 0;
    auto put = [&](uint32_t index) {
        if (x < d.width) out.Row(static_cast<int32_t>(d.height - 1 - r))[x] = d.palette[index];
        ++x;
    };
    while (r < d.height && pos + 2 <= size) {
        const uint8_t count = p[pos], value = p[pos + 1];
        pos += 2;
        if (count) {
            if (x >= d.width) {
                x += count;
                continue;
            }
            for (unsigned i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {  // end of line
            x = 0;
            ++r;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (pos + 2 > size) break;
            x += p[pos];
            r += p[pos + 1];
            pos += 2;
        } else {  // absolute run of `value` pixels, padded to 16 bits
            const size_t bytes = four ? (value + 1u) / 2 : value;
            for (unsigned i = 0; i < value; ++i) {
                const size_t at = pos + (four ? i / 2 : i);
                if (at >= size) break;
                put(four ? ((i & 1) ? p[at] & 15 : p[at] >> 4) : p[at]);
            }
            pos += (bytes + 1) & ~size_t{1};
        }
    }
}

Bitmap DecodeDib(const Dib& d, std::string_view dib, uint32_t fill) {
    if (d.Empty()) return Bitmap();
    Bitmap out(static_cast<int32_t>(d.width), static_cast<int32_t>(d.height), fill);
    const std::string_view data = dib.substr(d.pixelsAt);
    if (d.compression == kBiRle8 || d.compression == kBiRle4)
        DecodeRle(d, data, out);
    else
        DecodeRows(d, data, out);
    return out;
}

// Both encoders write the same file and info headers; only the bit depth and
// the palette that follows them differ. The pixel rows are left zeroed for the
// caller to fill, bottom row first.
std::string NewBmpFile(int32_t w, int32_t h, uint16_t bitsPerPixel, size_t paletteSize, uint64_t stride) {
    const uint64_t imageSize = stride * static_cast<uint64_t>(h);
    const uint64_t headers = kFileHeaderSize + kInfoHeaderSize + 4 * paletteSize;
    if (headers + imageSize > UINT32_MAX) throw Error(Text("plBmpFileTooLarge"));
    std::string out(static_cast<size_t>(headers + imageSize), '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(headers));
    Put32(out, 14, kInfoHeaderSize);
    Put32(out, 18, static_cast<uint32_t>(w));
    Put32(out, 22, static_cast<uint32_t>(h));
    Put16(out, 26, 1);
    Put16(out, 28, bitsPerPixel);
    Put32(out, 34, static_cast<uint32_t>(imageSize));
    Put32(out, 38, 3780);  // 96 dpi in pixels per metre
    Put32(out, 42, 3780);
    Put32(out, 46, static_cast<uint32_t>(paletteSize));
    return out;
}

}  // namespace

Bitmap DecodeBmp(std::string_view bytes) {
    if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') Fail("plBmpNotBmp");
    const uint32_t offBits = U32(bytes, 10);
    const std::string_view dib = bytes.substr(kFileHeaderSize);
    const int64_t pixelOffset = offBits >= kFileHeaderSize ? int64_t{offBits} - int64_t{kFileHeaderSize} : -1;
    const Dib d = ReadDib(dib, pixelOffset, false);
    return DecodeDib(d, dib, kOpaqueBlack);
}

Bitmap DecodeIconDib(std::string_view dib) {
    const Dib d = ReadDib(dib, -1, true);
    // Rows a 32-bit image does not reach stay transparent, like its own alpha would.
    Bitmap out = DecodeDib(d, dib, d.alpha ? 0 : kOpaqueBlack);
    if (out.Empty()) return out;

    if (d.alpha) {
        // Older 32-bit icons leave the alpha bytes zero and rely on the mask.
        std::vector<uint32_t>& px = out.Pixels();
        if (std::any_of(px.begin(), px.end(), [](uint32_t p) { return (p >> 24) != 0; })) return out;
        for (uint32_t& p : px) p |= kOpaqueBlack;
    }
    const uint64_t maskAt = d.pixelsAt + RowStride(d.width, d.bpp) * static_cast<uint64_t>(d.height);
    if (maskAt >= dib.size()) return out;  // no mask: opaque
    const std::string_view mask = dib.substr(static_cast<size_t>(maskAt));
    const uint64_t stride = RowStride(d.width, 1);
    for (int64_t r = 0; r < d.height; ++r) {
        const uint64_t at = static_cast<uint64_t>(r) * stride;
        if (at >= mask.size()) break;
        const int64_t n = std::min<int64_t>(d.width, static_cast<int64_t>((mask.size() - at) * 8));
        const auto* row = reinterpret_cast<const uint8_t*>(mask.data() + at);
        uint32_t* dst = out.Row(static_cast<int32_t>(d.topDown ? r : d.height - 1 - r));
        for (int64_t x = 0; x < n; ++x)
            if (row[x >> 3] & (0x80 >> (x & 7))) dst[x] = 0;
    }
    return out;
}

std::string EncodeBmpIndexed(const Bitmap& bitmap) {
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    std::vector<uint32_t> palette;
    std::unordered_map<uint32_t, uint8_t> index;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = bitmap.Pixel(x, y) & 0xFFFFFF;
            if (index.count(c)) continue;
            if (palette.size() == 256) return {};
            index.emplace(c, static_cast<uint8_t>(palette.size()));
            palette.push_back(c);
        }
    const uint64_t stride = RowStride(w, 8);
    const uint64_t headers = kFileHeaderSize + kInfoHeaderSize + 4 * palette.size();
    std::string out = NewBmpFile(w, h, 8, palette.size(), stride);
    for (size_t i = 0; i < palette.size(); ++i)
        Put32(out, kFileHeaderSize + kInfoHeaderSize + 4 * i, palette[i]);
    for (int32_t y = 0; y < h; ++y) {
        char* row = out.data() + headers + static_cast<uint64_t>(h - 1 - y) * stride;
        const uint32_t* src = bitmap.Row(y);
        for (int32_t x = 0; x < w; ++x) row[x] = static_cast<char>(index[src[x] & 0xFFFFFF]);
    }
    return out;
}

std::string EncodeBmp24(const Bitmap& bitmap) {
    const int32_t w = bitmap.Width(), h = bitmap.Height();
    const uint64_t stride = RowStride(w, 24);
    const uint64_t headers = kFileHeaderSize + kInfoHeaderSize;
    std::string out = NewBmpFile(w, h, 24, 0, stride);
    for (int32_t y = 0; y < h; ++y) {
        char* row = out.data() + headers + static_cast<uint64_t>(h - 1 - y) * stride;
        const uint32_t* src = bitmap.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            row[3 * x] = static_cast<char>(src[x] & 0xFF);
            row[3 * x + 1] = static_cast<char>((src[x] >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<char>((src[x] >> 16) & 0xFF);
        }
    }
    return out;
}

}  // namespace plat
