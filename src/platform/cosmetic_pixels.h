// The pixels a cosmetic (one pixel wide) pen paints along a polyline, split into the
// pattern's dashes and its gaps. The screen canvas and the PDF canvas both paint cosmetic
// lines pixel by pixel, and must pick the very same pixels so that a printed sheet matches
// the preview.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/canvas.h"
#include "platform/pen_pattern.h"

namespace plat {

// The part of canvas space that can show, in whole pixels with a margin; cosmetic lines are
// only walked there, so a line with far-away ends costs no more than a visible one.
struct PixelBox {
    int64_t x0, y0, x1, y1;  // right and bottom exclusive
};

// Calls f(x, y, i) for the pixels of the cosmetic line from a to b (b itself left out) that
// fall in the box, i being the pixel's step number along the line; returns the line's
// pixel count.
template <class F>
int64_t WalkCosmeticLine(Point a, Point b, const PixelBox& box, F&& f) {
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t m = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
    const int64_t lo = xMajor ? box.x0 : box.y0, hi = xMajor ? box.x1 : box.y1;
    const int64_t minorLo = xMajor ? box.y0 : box.x0, minorHi = xMajor ? box.y1 : box.x1;
    int64_t from, to;
    if (majorStep > 0) {
        from = std::max<int64_t>(0, lo - major0);
        to = std::min(n, hi - major0);
    } else {
        from = std::max<int64_t>(0, major0 - hi + 1);
        to = std::min(n, major0 - lo + 1);
    }
    for (int64_t i = from; i < to; ++i) {
        // i * m / n rounded, halves towards the start; 128 bits because i and m may both
        // approach 2^32 when an end point lies far off.
        const int64_t off = static_cast<int64_t>((static_cast<__int128>(2 * i) * m + n - 1) / (2 * n));
        const int64_t major = major0 + majorStep * i, minor = minor0 + minorStep * off;
        if (minor < minorLo || minor >= minorHi) continue;
        if (xMajor)
            f(major, minor, i);
        else
            f(minor, major, i);
    }
    return n;
}

// Pixels gathered into runs, so that a straight line becomes one rectangle.
class PixelRuns {
  public:
    // left, top, right, bottom; right and bottom exclusive.
    using Run = std::array<int64_t, 4>;

    void Add(int64_t x, int64_t y) {
        if (!runs_.empty()) {
            Run& r = runs_.back();
            if (r[1] == y && r[3] == y + 1) {
                if (x == r[2]) return void(++r[2]);
                if (x == r[0] - 1) return void(--r[0]);
            }
            if (r[0] == x && r[2] == x + 1) {
                if (y == r[3]) return void(++r[3]);
                if (y == r[1] - 1) return void(--r[1]);
            }
        }
        runs_.push_back({x, y, x + 1, y + 1});
    }
    bool Empty() const { return runs_.empty(); }
    const std::vector<Run>& Runs() const { return runs_; }

  private:
    std::vector<Run> runs_;
};

// The pixels of a cosmetic polyline (closed: back to the first point too), split into those
// the style pattern paints and its gaps. The pattern goes on from stylePos, which is
// advanced past the line's pixels.
inline void CosmeticPolylineRuns(const std::vector<Point>& pts, bool closed, std::span<const int32_t> pattern,
                                 const PixelBox& box, int64_t& stylePos, PixelRuns& on, PixelRuns& off) {
    if (pts.empty()) return;
    const int64_t total = PatternLength(pattern);
    const size_t segments = closed ? pts.size() : pts.size() - 1;
    bool anyLength = false;
    for (size_t s = 0; s < segments; ++s) {
        const Point a = pts[s], b = pts[(s + 1) % pts.size()];
        const int64_t n = WalkCosmeticLine(a, b, box, [&](int64_t x, int64_t y, int64_t i) {
            if (total == 0 || PatternOn(pattern, (stylePos + i) % total))
                on.Add(x, y);
            else
                off.Add(x, y);
        });
        anyLength = anyLength || n > 0;
        if (total) stylePos = (stylePos + n) % total;
    }
    // A closed figure that shrank to a point still shows that point.
    const Point p = pts[0];
    if (closed && !anyLength && p.x >= box.x0 && p.x < box.x1 && p.y >= box.y0 && p.y < box.y1)
        on.Add(p.x, p.y);
}

}  // namespace plat
