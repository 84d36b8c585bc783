// Frame styles, fill hatches and font styles of report objects as canvas pen, brush and font
// styles.
#pragma once

#include "objects/enums.h"
#include "objects/persistent.h"
#include "platform/canvas.h"

// The pen style of a frame style; fsDouble maps to forDouble (solid lines, or no outline).
inline plat::PenStyle PenStyleOfFrame(int32_t frameStyle, plat::PenStyle forDouble) {
    switch (frameStyle) {
        case fsDash:
            return plat::PenStyle::Dash;
        case fsDot:
            return plat::PenStyle::Dot;
        case fsDashDot:
            return plat::PenStyle::DashDot;
        case fsDashDotDot:
            return plat::PenStyle::DashDotDot;
        case fsDouble:
            return forDouble;
        default:
            return plat::PenStyle::Solid;
    }
}

// The brush style of a TBrushStyle value (the two lists share their order).
inline plat::BrushStyle BrushStyleOf(int32_t brushStyle) {
    if (brushStyle < bsSolid || brushStyle > bsDiagCross) return plat::BrushStyle::Solid;
    return static_cast<plat::BrushStyle>(brushStyle);
}

// The font style set (fsBold, fsItalic, fsUnderline, fsStrikeOut) of a canvas font, and
// the other way round.
inline int32_t StyleBits(const plat::Font& f) {
    return (f.bold ? fsBold : 0) | (f.italic ? fsItalic : 0) | (f.underline ? fsUnderline : 0) |
           (f.strikeOut ? fsStrikeOut : 0);
}

inline void ApplyStyle(plat::Font& f, int32_t bits) {
    f.bold = (bits & fsBold) != 0;
    f.italic = (bits & fsItalic) != 0;
    f.underline = (bits & fsUnderline) != 0;
    f.strikeOut = (bits & fsStrikeOut) != 0;
}

// The device area drawing on canvas can reach: its clip box, or, on a surface that keeps
// everything, a square far larger than any sheet at any resolution. Work for what lies
// outside it is skipped, so that values far off the page cost nothing.
plat::Rect ReachableArea(const plat::Canvas& canvas);
