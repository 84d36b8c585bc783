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

// Largest picture a decoder accepts (pixels), so that a header cannot ask for gigabytes.
constexpr int64_t kMaxPicturePixels = 100'000'000;

// Decoders: every size is checked against the data given; a broken file throws
// plat::FormatError with a message naming the problem, never reads out of bounds.
Bitmap DecodeBmp(std::string_view fileBytes);
Bitmap DecodeIco(std::string_view fileBytes);
Bitmap DecodeJpeg(std::string_view fileBytes);

// Encoders.
std::string EncodePng(const Bitmap& bitmap);
std::string EncodeBmp24(const Bitmap& bitmap);
std::string EncodeJpeg(const Bitmap& bitmap, int quality);

}  // namespace plat
