// How a view draws itself: device rectangle, fill, hatch, frame and drop shadow.
#include <cstdlib>

#include "objects/component.h"
#include "objects/drawing_styles.h"
#include "platform/canvas.h"
#include "platform/numbers.h"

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
    DevLeft = plat::Round32(absLeft * scaleX + offsetX);
    DevTop = plat::Round32(absTop * scaleY + offsetY);
    DevRight = plat::Round32((absLeft + Width()) * scaleX + offsetX);
    DevBottom = plat::Round32((absTop + Height()) * scaleY + offsetY);
    if (Frame.DropShadow) {
        DevRight -= plat::Round32(Frame.ShadowWidth * scaleX);
        DevBottom -= plat::Round32(Frame.ShadowWidth * scaleY);
    }
    DevWidth = DevRight - DevLeft;
    DevHeight = DevBottom - DevTop;
    DevFrameWidth = plat::Round32(Frame.Width * scaleX);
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
    int32_t from = -(thickness / 2);
    int32_t to = thickness / 2 - (thickness % 2 == 0 ? 1 : 0);
    bool horizontal =
        std::llabs(static_cast<long long>(x2) - x1) > std::llabs(static_cast<long long>(y2) - y1);
    for (int32_t off = from; off <= to; ++off) {
        if (horizontal) {
            Canvas->MoveTo(x1, y1 + off);
            Canvas->LineTo(x2, y2 + off);
        } else {
            Canvas->MoveTo(x1 + off, y1);
            Canvas->LineTo(x2 + off, y2);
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
