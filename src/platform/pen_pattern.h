// How a pen paints along a line, shared by every canvas so that the screen and the printed
// sheet dash and widen lines alike: the pixel lengths of the cosmetic styles, and where a
// wide (geometric) pen runs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/canvas.h"

namespace plat {

// Pixel lengths of the cosmetic pen styles: on, off, on, off... Empty for a solid line.
inline std::span<const int32_t> StylePattern(const Pen& pen) {
    static constexpr std::array<int32_t, 2> kDash = {18, 6};
    static constexpr std::array<int32_t, 2> kDot = {3, 3};
    static constexpr std::array<int32_t, 4> kDashDot = {9, 6, 3, 6};
    static constexpr std::array<int32_t, 6> kDashDotDot = {9, 3, 3, 3, 3, 3};
    if (pen.width > 1) return {};  // wide pens are solid whatever their style
    if (pen.style == PenStyle::Dash) return kDash;
    if (pen.style == PenStyle::Dot) return kDot;
    if (pen.style == PenStyle::DashDot) return kDashDot;
    if (pen.style == PenStyle::DashDotDot) return kDashDotDot;
    return {};
}

inline int64_t PatternLength(std::span<const int32_t> pattern) {
    int64_t total = 0;
    for (int32_t n : pattern) total += n;
    return total;
}

// Whether the pixel at pos (from the pattern's start, below its length) is painted.
inline bool PatternOn(std::span<const int32_t> pattern, int64_t pos) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pos < pattern[i]) return i % 2 == 0;
        pos -= pattern[i];
    }
    return true;
}

inline int32_t PenWidth(const Pen& pen) {
    return std::clamp(pen.width, 1, 1 << 20);
}

// Where a geometric pen's line runs: pixel centres for odd widths, pixel edges for even ones.
inline double WideOffset(int32_t width) {
    return width % 2 ? 0.5 : 0.0;
}

}  // namespace plat
