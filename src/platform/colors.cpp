#include <array>

#include "platform/graphics_types.h"

namespace plat {

namespace {

// The classic desktop scheme, by system colour index (0x00RRGGBB). Index 25 has no colour
// of its own and answers black, as do indexes past the table.
constexpr std::array<Rgb, 31> kSystemColors = {
    0xC0C0C0,  // 0 scroll bar
    0x008080,  // 1 desktop
    0x000080,  // 2 active caption
    0x808080,  // 3 inactive caption
    0xC0C0C0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x000080,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3-D dark shadow
    0xDFDFDF,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xFFFFE1,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0x000080,  // 26 hot-tracked item
    0x1084D0,  // 27 active caption gradient
    0xB5B5B5,  // 28 inactive caption gradient
    0x000080,  // 29 menu highlight
    0xC0C0C0,  // 30 menu bar
};

constexpr TColor kClNone = 0x1FFFFFFF;
constexpr TColor kClDefault = 0x20000000;

}  // namespace

Rgb ColorToRgb(TColor c) {
    if (c == kClNone || c == kClDefault) return 0xFFFFFF;
    const uint32_t u = static_cast<uint32_t>(c);
    // Any negative value names a system colour by its low byte, whatever its high bits say
    // (files from older writers use 0x80000000 + index).
    if (c < 0) {
        const uint32_t index = u & 0xFF;
        return index < kSystemColors.size() ? kSystemColors[index] : 0x000000;
    }
    // The high byte of an RGB value carries palette flags that mean nothing here.
    return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}

}  // namespace plat
