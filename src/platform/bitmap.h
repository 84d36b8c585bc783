// 32-bit bitmaps and the picture codecs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics_types.h"

namespace plat {

// Top-down 32-bit pixels, each 0xAARRGGBB in host order (cairo's ARGB32 layout with
// alpha 255 for opaque pixels).
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int32_t width, int32_t height, uint32_t fill = 0xFFFFFFFF);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    uint32_t* Row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const uint32_t* Row(int32_t y) const {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return Row(y)[x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t argb) { Row(y)[x] = argb; }
    void Fill(uint32_t argb);
    std::vector<uint32_t>& Pixels() { return pixels_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

  private:
    int32_t width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

// A colour channel of n bits widened to 8 so that the range stays whole: 0 stays 0 and the
// largest value becomes 255 (0x10 of five bits gives 0x84). Readers and writers of 16-bit
// pixels share it, so a picture keeps its colours through every path.
constexpr uint32_t WidenChannel(uint32_t value, uint32_t maxValue) {
    return maxValue == 0 ? 0 : static_cast<uint32_t>((uint64_t{value} * 255 + maxValue / 2) / maxValue);
}

// Largest picture a decoder accepts (pixels), so that a header cannot ask for gigabytes.
constexpr int64_t kMaxPicturePixels = 100'000'000;

// Decoders: every size is checked against the data given; a broken file throws
// plat::FormatError with a message naming the problem, never reads out of bounds.
//
// DecodeBmp: every header (OS/2 core, info and its later versions), 1/2/4/8-bit indexed,
// 16/32-bit with default or given masks, 24-bit, RLE8 and RLE4. Pixels are opaque (a
// 32-bit bitmap's fourth byte is ignored, as on screen). Pixels the file does not set are
// opaque black: those an RLE stream skips, indices past the colour table, and the rows a
// truncated pixel array does not reach (a partial bitmap is shown, not refused). Truncated
// headers, masks or colour tables are errors. BMPs wrapping JPEG or PNG data are refused.
// A zero width or height gives an empty bitmap.
Bitmap DecodeBmp(std::string_view fileBytes);
// DecodeIco: icons and cursors; the first image of the directory, a DIB or a PNG. This is
// the one decoder whose pixels may be transparent: alpha is straight (not premultiplied),
// AND-mask pixels become 0x00000000, and 32-bit images use their own alpha unless it is
// all zero (then the mask applies).
Bitmap DecodeIco(std::string_view fileBytes);
// DecodeJpeg: grey, YCbCr/RGB and CMYK/YCCK (Adobe-inverted or not) to opaque RGB. When
// the data ends early, a sequential file keeps the rows decoded so far and the rest stays
// opaque black; a progressive one shows every row as refined as its scans got.
Bitmap DecodeJpeg(std::string_view fileBytes);
// DecodePng: a PNG image (as icons may hold), alpha straight as in DecodeIco.
Bitmap DecodePng(std::string_view fileBytes);
// The image of an icon directory entry stored as a DIB: an info header whose height counts
// the colour rows and the 1-bit AND mask under them, the colour table, the colour rows,
// then the mask. Alpha as in DecodeIco.
Bitmap DecodeIconDib(std::string_view dib);

// Encoders. EncodePng keeps alpha; the BMP and JPEG writers drop it (the colour is written
// as stored). EncodeBmp24 writes a bottom-up 24-bit BMP file; EncodeJpeg takes a quality
// of 1 to 100 (values outside are clamped) and uses 4:2:0 sampling. Encoding an empty
// bitmap as PNG or JPEG, or one too large for the format, throws plat::Error.
std::string EncodePng(const Bitmap& bitmap);
std::string EncodeBmp24(const Bitmap& bitmap);
// A bottom-up 8-bit BMP file with the picture's own palette, or "" when it has more than 256
// colours: a third of the 24-bit file for the flat pictures reports mostly hold.
std::string EncodeBmpIndexed(const Bitmap& bitmap);
std::string EncodeJpeg(const Bitmap& bitmap, int quality);

}  // namespace plat
