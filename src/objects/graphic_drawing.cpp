// Drawing of pictures, lines, shapes, subreport placeholders and the page background.
#include <exception>

#include "objects/drawing_problems.h"
#include "objects/drawing_styles.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "platform/numbers.h"

// ---- picture ----

void TvlmPictureView::Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX,
                           double offsetY) {
    // PrepareDraw comes first because the device rectangle and ScaleX and ScaleY used below are
    // read from the view's fields.
    PrepareDraw(&canvas, scaleX, scaleY, offsetX, offsetY);
    DrawBackground();
    std::shared_ptr<const plat::Graphic> g;
    try {
        g = Picture.Decoded();
    } catch (const plat::Error& e) {
        // A broken picture draws as an empty one; the page goes on.
        TvlmDrawingProblems::Report(e.what());
    }
    // An absent picture or one without extent is skipped, which also keeps the divisions by pw and
    // ph away from zero. The frame is still drawn.
    if (g && g->Width() > 0 && g->Height() > 0) {
        plat::Rect r{DevLeft, DevTop, DevRight, DevBottom};
        double pw = g->Width(), ph = g->Height();
        if (Stretched) {
            if (KeepAspectRatio) {
                double kx = DevWidth / pw, ky = DevHeight / ph;
                // The smaller factor wins, so the whole picture fits. A 200 x 100 picture in a 100
                // x 100 view has kx 0.5 and ky 1: it keeps the full width and its bottom moves to
                // top + 50.
                if (ky > kx)
                    r.bottom = r.top + plat::Round32(ph * kx);
                else
                    r.right = r.left + plat::Round32(pw * ky);
                if (Center) {
                    // What the fitted rectangle leaves free is split evenly; in the 200 x 100
                    // example dx is 0 and dy is (100 - 50) / 2 = 25.
                    int32_t dx = (DevWidth + r.left - r.right) / 2, dy = (DevHeight + r.top - r.bottom) / 2;
                    r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
                }
            }
        } else {
            // Without stretching, one picture pixel counts as one report unit, so the drawn size
            // follows the zoom and not the view's size.
            int32_t w = plat::Round32(ScaleX * pw), h = plat::Round32(ScaleY * ph);
            if (Center) {
                r.left += (DevWidth - w) / 2;
                r.top += (DevHeight - h) / 2;
            }
            // Set after left and top have moved, so that centring shifts the picture without
            // changing its size.
            r.right = r.left + w;
            r.bottom = r.top + h;
        }
        try {
            g->Draw(canvas, r);
        } catch (const plat::Error& e) {
            TvlmDrawingProblems::Report(e.what());
        }
    }
    DrawFrame();
}

// ---- lines ----

void TvlmCustomLineView::Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX,
                              double offsetY) {
    if (!Diagonal) {
        // Lines are horizontal or vertical by their proportions, and keep that shape.
        if (Width() <= Height()) {
            // Equal sides count as vertical. A 5 x 200 line becomes 0 x 200 with a left side
            // alone. The view itself is changed, and this has to precede PrepareDraw, which works
            // out the device rectangle from the size.
            SetWidth(0);
            Frame.Typ = Bit(ftLeft);
        } else {
            SetHeight(0);
            Frame.Typ = Bit(ftTop);
        }
    }
    PrepareDraw(&canvas, scaleX, scaleY, offsetX, offsetY);
    if (!Diagonal) {
        DrawFrame();
        return;
    }
    if (Frame.Color == clNone || Frame.Width == 0) return;
    canvas.brush.style = Color == clNone ? plat::BrushStyle::Clear : plat::BrushStyle::Solid;
    if (Color != clNone) canvas.brush.color = Color;
    canvas.pen.color = Frame.Color;
    // The pen stays one wide; the line's thickness goes to DrawBand as DevFrameWidth.
    canvas.pen.width = 1;
    canvas.pen.mode = plat::PenMode::Copy;
    canvas.pen.style = PenStyleOfFrame(Frame.Style, plat::PenStyle::Solid);
    DrawBand(DevLeft, DevTop, DevRight, DevBottom, DevFrameWidth);
}

// ---- shapes ----

void TvlmShapeView::Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
    PrepareDraw(&canvas, scaleX, scaleY, offsetX, offsetY);
    canvas.pen.color = Frame.Color;
    canvas.pen.width = DevFrameWidth;
    canvas.pen.mode = plat::PenMode::Copy;
    // A double frame style gives no outline at all.
    canvas.pen.style =
        Frame.Color == clNone ? plat::PenStyle::Clear : PenStyleOfFrame(Frame.Style, plat::PenStyle::Clear);
    canvas.brush.style = plat::BrushStyle::Solid;
    if (BrushStyle == bsSolid) {
        if (Color == clNone)
            canvas.brush.style = plat::BrushStyle::Clear;
        else
            canvas.brush.color = Color;
        DrawShape();
    } else {
        // A hatched shape takes two passes: a solid one in Color, then the hatch in Frame.Color
        // over it. With clNone the first pass is left out and the hatch stands alone.
        if (Color != clNone) {
            canvas.brush.color = Color;
            DrawShape();
        }
        // A value outside the known hatches comes back as Solid, and the shape is then filled with
        // Frame.Color.
        canvas.brush.style = BrushStyleOf(BrushStyle);
        canvas.brush.color = Frame.Color;
        DrawShape();
    }
}

// Relies on Draw having set the pen and brush and on PrepareDraw having set Canvas and the device
// fields; it changes none of them itself, so Draw can call it twice for one shape.
void TvlmShapeView::DrawShape() {
    plat::Canvas& c = *Canvas;
    int32_t L = DevLeft, T = DevTop, R = DevRight, B = DevBottom, W = DevWidth, H = DevHeight;
    switch (Shape) {
        case skRectangle:
            c.Rectangle(L, T, R + 1, B + 1);
            break;
        case skRoundRectangle: {
            // The corner size is a quarter of the shorter side: an 80 x 40 shape gets 10.
            int32_t e = std::min(W, H) / 4;
            c.RoundRect(L, T, R + 1, B + 1, e, e);
            break;
        }
        case skEllipse:
            c.Ellipse(L, T, R + 1, B + 1);
            break;
        case skTriangle:
            // The apex sits over the middle of the base, with W / 2 rounded down for odd widths.
            c.Polygon({{R, B}, {L, B}, {L + W / 2, T}, {R, B}});
            break;
        case skDiamond:
            c.Polygon({{L + W / 2, T}, {R, T + H / 2}, {L + W / 2, B}, {L, T + H / 2}});
            break;
        case skDiagonal1:
            DrawBand(L, B, R, T, DevFrameWidth);
            break;
        case skDiagonal2:
            DrawBand(L, T, R, B, DevFrameWidth);
            break;
        default:
            break;
    }
}

// ---- subreport placeholder ----

void TvlmSubreport::Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
    // The inherited drawing runs first: it sets the device position used for the label, and the
    // name then lies on top of it.
    TvlmView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    canvas.font.name = Font().Name();
    canvas.font.height = Font().Height();
    canvas.font.bold = Font().Style() & fsBold;
    canvas.font.italic = Font().Style() & fsItalic;
    canvas.font.underline = Font().Style() & fsUnderline;
    canvas.font.strikeOut = Font().Style() & fsStrikeOut;
    canvas.font.charset = Font().Charset();
    canvas.font.color = Font().Color();
    // The canvas font is shared by whatever is drawn on it, so an angle left by earlier rotated
    // text is cleared.
    canvas.font.escapement = 0;
    canvas.TextOut(DevLeft + 2, DevTop + 2, plat::AnsiToUnicode(Name()), nullptr, nullptr, 0);
}

// ---- page background ----

void TvlmReportPage::DrawPageBackground(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX,
                                        double offsetY) {
    TvlmPictureView& bg = BackgroundView();
    // The size is worked out anew at each drawing, so changed margins or paper take effect at
    // once. Margins are in millimetres and become report units here.
    bg.SetWidth((paperWidth_ - LeftMargin - RightMargin) * kUnitsPerMM - 1);
    bg.SetHeight((paperHeight_ - TopMargin - BottomMargin) * kUnitsPerMM - 1);
    // Offsets are in device units, so the margins are multiplied by the scale as well before they
    // are added.
    bg.Draw(canvas, scaleX, scaleY, offsetX + LeftMargin * kUnitsPerMM * scaleX,
            offsetY + TopMargin * kUnitsPerMM * scaleY);
}
