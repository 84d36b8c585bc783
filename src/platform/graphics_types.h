// Basic graphics values shared by the canvas, bitmaps, fonts and metafiles.
#pragma once

#include <cstdint>

namespace plat {

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Device rectangle; right and bottom are exclusive, as in GDI.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// A colour as report files store it (0x00BBGGRR, system colours 0xFF000000 + index,
// clNone 0x1FFFFFFF, clDefault 0x20000000).
using TColor = int32_t;

// Resolved colour, 0x00RRGGBB.
using Rgb = uint32_t;

// Resolves a stored colour to RGB: RGB values swap their bytes, system colours map to the
// fixed values of the classic desktop scheme (clBtnFace C0C0C0, clWindow FFFFFF,
// clWindowText 000000, ...). clNone and clDefault resolve to white.
Rgb ColorToRgb(TColor c);

}  // namespace plat
