// Small pictures made in code for the sample reports, so that no binary fixture has to be
// kept: 24-bit BMP files and baseline JPEG files of a computed pattern.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sample {

// Colour of pixel (x, y), 0x00RRGGBB, with (0, 0) the top-left corner.
using PixelFn = std::function<uint32_t(int x, int y)>;

// A complete .bmp file: BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up 24-bit rows.
std::string MakeBmp24(int width, int height, const PixelFn& pixel);
// A complete .jpg file (JFIF, 3 components). Throws std::runtime_error when libjpeg fails.
std::string MakeJpeg(int width, int height, const PixelFn& pixel, int quality);

}  // namespace sample
