// How a view draws itself: device rectangle, fill, hatch, frame and drop shadow.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "objects/component.h"
#include "objects/drawing_styles.h"
#include "platform/canvas.h"
#include "platform/numbers.h"

namespace {

// A line of a band longer than this is cut to the reachable area first; shorter ones are
// drawn as they are, so that ordinary objects keep every pixel the rasterizer gives them.
constexpr int64_t kLongLine = 1 << 16;
// What a cut line keeps beyond the area on either side.
constexpr int64_t kCutMargin = 64;

}  // namespace

plat::Rect ReachableArea(const plat::Canvas& canvas) {
    plat::Rect box;
    if (canvas.GetClipBox(box)) return box;
    constexpr int32_t kFar = 1 << 18;
    return {-kFar, -kFar, kFar, kFar};
}

void TvlmView::Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
    PrepareDraw(&canvas, scaleX, scaleY, offsetX, offsetY);
    DrawBackground();
    DrawFrame();
}

void TvlmView::PrepareDraw(plat::Canvas* canvas, double scaleX, double scaleY, double offsetX,
                           double offsetY) {
    Canvas = canvas;
    ScaleX = scaleX;
    ScaleY = scaleY;
    OffsetX = offsetX;
    OffsetY = offsetY;
    double absLeft = AbsLeft(), absTop = AbsTop();
    DevLeft = plat::RoundDevice(absLeft * scaleX + offsetX);
    DevTop = plat::RoundDevice(absTop * scaleY + offsetY);
    DevRight = plat::RoundDevice((absLeft + Width()) * scaleX + offsetX);
    DevBottom = plat::RoundDevice((absTop + Height()) * scaleY + offsetY);
    if (Frame.DropShadow) {
        DevRight -= plat::RoundDevice(Frame.ShadowWidth * scaleX);
        DevBottom -= plat::RoundDevice(Frame.ShadowWidth * scaleY);
    }
    DevWidth = plat::Clamp32(int64_t{DevRight} - DevLeft);
    DevHeight = plat::Clamp32(int64_t{DevBottom} - DevTop);
    DevFrameWidth = plat::RoundDevice(Frame.Width * scaleX);
}

void TvlmView::DrawBackground() {
    if (!Canvas) return;
    plat::Canvas& c = *Canvas;
    if (Color != clNone) {
        c.brush.color = Color;
        c.brush.style = plat::BrushStyle::Solid;
        c.FillRect({DevLeft, DevTop, DevRight, DevBottom});
    }
    if (BrushStyle != bsSolid) {
        // The hatch lies over the fill in the frame colour, outlined in the fill colour.
        c.brush.style = BrushStyleOf(BrushStyle);
        c.brush.color = Frame.Color;
        c.pen.color = Color == clNone ? clWhite : Color;
        // A one-pixel outline whatever the previous pen was, so that the result never
        // depends on what the canvas drew before.
        c.pen.width = 1;
        c.pen.style = plat::PenStyle::Solid;
        c.Rectangle(DevLeft, DevTop, DevRight + 1, DevBottom + 1);
        c.brush.style = plat::BrushStyle::Solid;
    }
}

void TvlmView::DrawBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness) {
    if (!Canvas) return;
    if (thickness <= 0) thickness = 1;
    // A hostile frame width must not turn into millions of lines.
    if (thickness > 100000) thickness = 100000;
    const int64_t from = -(thickness / 2);
    const int64_t to = thickness / 2 - (thickness % 2 == 0 ? 1 : 0);
    const bool horizontal =
        std::llabs(static_cast<long long>(x2) - x1) > std::llabs(static_cast<long long>(y2) - y1);
    // Only the lines that meet the reachable area are drawn: each is the first one moved
    // across the minor axis, so those are one run of offsets, found from where the first
    // line runs over the area's extent along the major axis.
    const plat::Rect area = ReachableArea(*Canvas);
    const int64_t pen = std::max<int64_t>(Canvas->pen.width, 1);
    const int64_t reach = pen / 2 + 1;
    const int64_t lo = horizontal ? area.top : area.left, hi = horizontal ? area.bottom : area.right;
    const int64_t minor1 = horizontal ? y1 : x1, minor2 = horizontal ? y2 : x2;
    const int64_t major1 = horizontal ? x1 : y1, major2 = horizontal ? x2 : y2;
    const int64_t majorLo = horizontal ? area.left : area.top,
                  majorHi = horizontal ? area.right : area.bottom;
    const int64_t spanLo = std::max(std::min(major1, major2), majorLo - reach);
    const int64_t spanHi = std::min(std::max(major1, major2), majorHi + reach);
    if (spanLo > spanHi) return;
    const double slope =
        major2 != major1 ? static_cast<double>(minor2 - minor1) / static_cast<double>(major2 - major1) : 0.0;
    auto minorAt = [&](int64_t m) {
        return static_cast<double>(minor1) + slope * static_cast<double>(m - major1);
    };
    const double minorLo = std::min(minorAt(spanLo), minorAt(spanHi));
    const double minorHi = std::max(minorAt(spanLo), minorAt(spanHi));
    const int64_t first = std::max(from, static_cast<int64_t>(std::floor(lo - reach - minorHi)));
    const int64_t last = std::min(to, static_cast<int64_t>(std::ceil(hi + reach - minorLo)));
    // Lines of a wide pen overlap: past a few thousand of them, every one that would only
    // repaint its neighbours' pixels is left out (the first and last always draw).
    const int64_t stride = last - first > 4096 && pen > 2 ? pen / 2 : 1;
    // A long line keeps the part over the area (and a margin); its minor coordinate at the
    // cut follows the line's slope.
    int64_t a = major1, b = major2;
    double ma = static_cast<double>(minor1), mb = static_cast<double>(minor2);
    if (std::llabs(major2 - major1) > kLongLine) {
        const int64_t cutLo = majorLo - kCutMargin - reach, cutHi = majorHi + kCutMargin + reach;
        a = std::clamp(major1, cutLo, cutHi), b = std::clamp(major2, cutLo, cutHi);
        ma = minorAt(a), mb = minorAt(b);
    }
    for (int64_t off = first; off <= last; off = off < last && off + stride > last ? last : off + stride) {
        const int32_t pa = plat::Clamp32(std::llround(ma) + off), pb = plat::Clamp32(std::llround(mb) + off);
        if (horizontal) {
            Canvas->MoveTo(plat::Clamp32(a), pa);
            Canvas->LineTo(plat::Clamp32(b), pb);
        } else {
            Canvas->MoveTo(pa, plat::Clamp32(a));
            Canvas->LineTo(pb, plat::Clamp32(b));
        }
    }
}

void TvlmView::DrawFrame() {
    if (!Canvas) return;
    plat::Canvas& c = *Canvas;
    if (Frame.DropShadow) {
        c.pen.style = plat::PenStyle::Solid;
        c.pen.color = Frame.ShadowColor;
        c.pen.width = 1;
        int32_t dx = plat::Round32(Frame.ShadowWidth * ScaleX);
        int32_t dy = plat::Round32(Frame.ShadowWidth * ScaleY);
        DrawBand(DevRight + dx / 2, DevTop + dx, DevRight + dx / 2, DevBottom, dx);
        DrawBand(DevLeft + dy, DevBottom + dy / 2, DevRight + dy, DevBottom + dy / 2, dy);
    }
    if (Frame.Typ == 0 || Frame.Color == clNone || Frame.Width == 0) return;
    c.pen.color = Frame.Color;
    c.pen.mode = plat::PenMode::Copy;
    if (Frame.Style == fsSolid || Frame.Style == fsDouble) {
        c.pen.style = plat::PenStyle::Solid;
        c.pen.width = DevFrameWidth;
    } else {
        c.pen.style = PenStyleOfFrame(Frame.Style, plat::PenStyle::Solid);
        c.pen.width = 1;
    }
    c.brush.style = plat::BrushStyle::Solid;
    if (Frame.Style != fsSolid) {
        if (Color == clNone)
            c.brush.style = plat::BrushStyle::Clear;
        else
            c.brush.color = Color;
    }
    bool left = Frame.Has(ftLeft), right = Frame.Has(ftRight), top = Frame.Has(ftTop),
         bottom = Frame.Has(ftBottom);
    if (left) DrawFrameSide(DevLeft, DevTop, DevLeft, DevBottom, ftLeft, top, bottom);
    if (right) DrawFrameSide(DevRight, DevTop, DevRight, DevBottom, ftRight, top, bottom);
    if (top) DrawFrameSide(DevLeft, DevTop, DevRight, DevTop, ftTop, left, right);
    if (bottom) {
        // A one-pixel bottom line also paints the bottom-right corner pixel.
        int32_t e = DevFrameWidth == 1 ? 1 : 0;
        DrawFrameSide(DevLeft, DevBottom, DevRight + e, DevBottom, ftBottom, left, right);
    }
}

void TvlmView::DrawFrameSide(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TvlmFrameType side, bool a,
                             bool b) {
    plat::Canvas& c = *Canvas;
    int32_t w = DevFrameWidth;
    switch (Frame.Style) {
        case fsSolid:
            c.MoveTo(x1, y1);
            c.LineTo(x2, y2);
            return;
        case fsDouble:
            break;
        default:
            DrawBand(x1, y1, x2, y2, w);
            return;
    }
    int32_t ga = a ? w : 0, gb = b ? w : 0;
    int32_t p, q, r, s;
    if (side == ftLeft || side == ftTop) {
        p = -ga, q = -gb, r = ga, s = gb;
    } else {
        p = ga, q = gb, r = -ga, s = -gb;
    }
    bool vertical = x1 == x2;
    if (vertical) {
        c.MoveTo(x1 - w, y1 + p);
        c.LineTo(x2 - w, y2 - q);
    } else {
        c.MoveTo(x1 + p, y1 - w);
        c.LineTo(x2 - q, y2 - w);
    }
    if (Color != clNone) {
        // Clear the gap between the two lines with the fill colour.
        c.pen.color = Color;
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
        c.pen.color = Frame.Color;
    }
    if (vertical) {
        c.MoveTo(x1 + w, y1 + r);
        c.LineTo(x2 + w, y2 - s);
    } else {
        c.MoveTo(x1 + r, y1 + w);
        c.LineTo(x2 - s, y2 + w);
    }
}
