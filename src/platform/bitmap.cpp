/*
 * Checks a bitmap's size before allocating its pixels, and repaints them in place.
 */
#include "platform/bitmap.h"

#include <algorithm>

#include "platform/errors.h"

namespace plat {

Bitmap::Bitmap(int32_t width, int32_t height, uint32_t fill) {
    // 65536 x 65536 overflows 32 bits, so the product is taken in 64.
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kMaxPicturePixels)
        throw FormatError(Text("plBitmapSize"));
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

void Bitmap::Fill(uint32_t argb) {
    // No reallocation: pointers from Row stay valid.
    std::fill(pixels_.begin(), pixels_.end(), argb);
}

}  // namespace plat
