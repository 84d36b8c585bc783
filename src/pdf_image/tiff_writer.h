// The TIFF writer of the image export: uncompressed baseline TIFF, one strip, written from a
// device-independent bitmap (header, colour table, padded rows) in one of three layouts:
// bilevel (1 bit), palette (4 or 8 bits) and RGB (16, 24 or 32 bits, always stored as 8-bit
// RGB).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class Bitmap;
}

// A device-independent bitmap as the drawing layer hands it out: rows padded to 32 bits,
// stored bottom row first when Height is positive and top row first when it is negative.
struct TvlmDib {
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 24;
    // Colour table entries as RGBQUAD words: 0x00RRGGBB (blue in the low byte).
    std::vector<uint32_t> ColorTable;
    std::string Bits;

    // Bytes of one stored row.
    static uint64_t RowStride(int32_t width, int bitCount);
};

// True when a pixel (0xAARRGGBB) lies nearer to white than to black; the 1-bit page images
// keep each pixel as the nearer of the two.
bool IsNearerWhite(uint32_t argb);

// The bitmap as a bottom-up DIB: 24-bit, or with monochrome 1-bit with the colour table
// black, white.
TvlmDib BitmapToDib(const plat::Bitmap& bitmap, bool monochrome);

// The TIFF file of the DIB. Throws plat::Error for a DIB that cannot be written (no pixels,
// fewer bits than its size needs, a bit count other than 1, 4, 8, 16, 24 or 32, or more than
// a TIFF file can address), so that a caller never ends up with an empty file.
std::string EncodeTiff(const TvlmDib& dib);
