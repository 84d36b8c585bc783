// Night reading: the page's lightness turned over, its colours' hue and saturation kept, so
// white paper goes dark and black type light while a red total stays red. A view of the
// screen only; nothing printed or exported goes through it.
#pragma once

#include <cstdint>

namespace plat {
class Bitmap;
}

// One pixel, 0xAARRGGBB: every channel moves by the same amount, 255 - max - min, which
// turns lightness (max + min) / 2 into 1 - lightness and keeps the channels' differences.
constexpr uint32_t NightPixel(uint32_t argb) {
    const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    const uint32_t hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const uint32_t lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
    // c + 255 - hi - lo, summed so that no step goes below zero.
    return (argb & 0xFF000000) | (r + (255 - hi) - lo) << 16 | (g + (255 - hi) - lo) << 8 |
           (b + (255 - hi) - lo);
}

void ApplyNightView(plat::Bitmap& bitmap);
