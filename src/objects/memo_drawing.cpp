// Memo views on the text layout engine: drawing, text area, underlines, the total-pages
// placeholder, height and width, and the text handed to exports.
#include <algorithm>
#include <cmath>

#include "objects/dmp_objects.h"
#include "objects/draw_text.h"
#include "objects/drawing_styles.h"
#include "objects/memo.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "storage/report.h"

namespace {

// Area for measuring text where the view's own width must not limit the lines.
const plat::Rect kHugeArea{0, 0, 10000, 10000};

}  // namespace

// The engine is shared between memos, so a method that uses it takes a TvlmDrawTextLock and loads
// font, options, gaps, area and text again before it reads any result.
TvlmDrawText& TvlmCustomMemoView::Engine() {
    if (TvlmReport* r = Report()) return r->TextEngine();
    return GlobalTextEngine();
}

void TvlmCustomMemoView::PrepareDraw(plat::Canvas* canvas, double sx, double sy, double ox, double oy) {
    TvlmView::PrepareDraw(canvas, sx, sy, ox, oy);
    // Text starts inside the inner half of the frame line plus the gap. At scale 1 with a frame
    // width of 3 and GapX 2, left moves in by 1 + 2 = 3.
    double w = Frame.Width;
    // A side counts whenever it is in Typ, whatever its colour or width.
    TextRect.left = DevLeft + (Frame.Has(ftLeft) ? plat::RoundDevice((sx * w - 1) / 2) : 0) +
                    plat::RoundDevice(sx * GapX);
    TextRect.top =
        DevTop + (Frame.Has(ftTop) ? plat::RoundDevice((sy * w - 1) / 2) : 0) + plat::RoundDevice(sy * GapY);
    // At scale 1 with a frame width of 4 and GapX 2, right becomes DevRight - 2 - 2 + 1, that is
    // DevRight - 3.
    TextRect.right = DevRight - (Frame.Has(ftRight) ? plat::RoundDevice(sx * w / 2) : 0) -
                     plat::RoundDevice(sx * GapX) + 1;
    TextRect.bottom = DevBottom - (Frame.Has(ftBottom) ? plat::RoundDevice(sy * w / 2) : 0) -
                      plat::RoundDevice(sy * GapY) + 1;
}

// The counterpart of the insets in PrepareDraw, in unrounded report units and with the shadow
// added: what must be added to the text's width to get the view's. Default gaps and a frame of
// width 1 on both sides give 4 + 0 + 0.5 = 4.5.
double TvlmCustomMemoView::HorizontalAllowance() const {
    double w = Frame.Width;
    return 2 * GapX + (Frame.Has(ftLeft) ? (w - 1) / 2 : 0) + (Frame.Has(ftRight) ? w / 2 : 0) +
           (Frame.DropShadow ? Frame.ShadowWidth : 0);
}

double TvlmCustomMemoView::VerticalAllowance() const {
    double w = Frame.Width;
    return 2 * GapY + (Frame.Has(ftTop) ? (w - 1) / 2 : 0) + (Frame.Has(ftBottom) ? w / 2 : 0) +
           (Frame.DropShadow ? Frame.ShadowWidth : 0);
}

void TvlmCustomMemoView::SetUpEngine(TvlmDrawText& engine, plat::Canvas* canvas, double sx, double sy,
                                     double ox, double oy) {
    if (Highlight.Active) {
        engine.SetFont(Highlight.Font);
        // Overwrites the view's own colour so that DrawBackground sees the highlight; callers save
        // Color beforehand and put it back.
        Color = Highlight.Color;
    } else {
        engine.SetFont(Font());
    }
    engine.SetOptions(WordWrap, AllowHTMLTags, Rotation(), WordBreak, RTLReading);
    engine.SetGaps(ParagraphGap, CharSpacing, LineSpacing);
    // The text is first laid out in the huge area to learn its natural width. The new width and
    // position stay with the view after drawing.
    if (AutoWidth) {
        engine.SetArea(1, 1, kHugeArea, kHugeArea);
        engine.SetText(Memo);
        double oldWidth = Width();
        double newWidth = engine.CalcWidth() + HorizontalAllowance();
        SetWidth(newWidth);
        // The aligned edge or centre stays in place. A view at 50 that shrinks from 100 to 60
        // moves to 90 when right-aligned and to 70 when centred.
        if (HAlign == haRight)
            SetLeft(Left() + oldWidth - newWidth);
        else if (HAlign == haCenter)
            SetLeft(Left() + (oldWidth - newWidth) / 2);
    }
    // PrepareDraw runs twice to get the text area in both device and report units. The second call
    // leaves the device fields at scale 1 and offset 0, so a caller that goes on to draw must call
    // PrepareDraw again.
    PrepareDraw(canvas, sx, sy, ox, oy);
    plat::Rect device = TextRect;
    PrepareDraw(canvas, 1, 1, 0, 0);
    engine.SetArea(sx, sy, TextRect, device);
    engine.SetText(Memo);
}

void ReplaceTotalPagesIn(std::vector<std::string>& lines, int totalPages) {
    for (std::string& line : lines) {
        const size_t at = plat::AnsiFindText(line, kTotalPagesPlaceholder);
        if (at != std::string::npos) {
            // Changes the stored text itself, so the number stays in the memo after the drawing.
            line.replace(at, kTotalPagesPlaceholder.size(), std::to_string(totalPages));
            return;
        }
    }
}

bool TvlmCustomMemoView::ShowsTotalPages() const {
    if (!AllowExpressions) return false;
    return std::any_of(Memo.Lines.begin(), Memo.Lines.end(), [](const std::string& line) {
        return plat::AnsiFindText(line, kTotalPagesPlaceholder) != std::string::npos;
    });
}

void TvlmCustomMemoView::DrawUnderlines(TvlmDrawText& engine) {
    plat::Canvas& c = *Canvas;
    c.pen.color = Frame.Color;
    c.pen.width = DevFrameWidth;
    c.pen.style = plat::PenStyle::Solid;
    c.pen.mode = plat::PenMode::Copy;
    double step = engine.LineHeight() * ScaleY;
    // Written as a negation so that a step that is not a number also ends here.
    if (!(step > 0.5)) return;  // a degenerate font must not loop for ever
    // Only the rules that can show are drawn: a memo far taller than the page costs what
    // its visible part does.
    const plat::Rect area = ReachableArea(c);
    // A rule centred just outside the area can still reach into it by its thickness.
    const double margin = std::abs(static_cast<double>(DevFrameWidth)) + 2;
    const double top = area.top - margin, bottom = std::min<double>(DevBottom, area.bottom + margin);
    double y = DevTop + step;
    // Skips whole steps, so the visible rules keep their places. With DevTop 0, step 20 and top
    // 1005, y goes from 20 to 1000 and at most one rule falls before the area.
    if (y < top) y += std::floor((top - y) / step) * step;
    // y stays fractional and is rounded for each rule alone, so rounding errors do not add up down
    // the memo.
    for (; y < bottom; y += step) {
        c.MoveTo(DevLeft, plat::Round32(y));
        c.LineTo(DevRight, plat::Round32(y));
    }
}

void TvlmCustomMemoView::Draw(plat::Canvas& canvas, double sx, double sy, double ox, double oy) {
    // In the designer the placeholder stays in the text, where it can be edited.
    if (!IsDesigning && AllowExpressions) ReplaceTotalPages();
    TvlmDrawText& engine = Engine();
    int32_t keepColor = Color;
    TvlmDrawTextLock lock(engine);
    try {
        SetUpEngine(engine, &canvas, sx, sy, ox, oy);
        // SetUpEngine left the device fields at scale 1, so they are restored to the real scale
        // and offset before anything is drawn.
        PrepareDraw(&canvas, sx, sy, ox, oy);
        DrawBackground();
        DrawFrame();
        // The rules need the engine's line height, so they follow SetUpEngine; they precede the
        // text so that it lies over them.
        if (Underlines && Rotation() == 0) DrawUnderlines(engine);
        engine.DrawText(canvas, static_cast<TvlmHAlign>(HAlign), static_cast<TvlmVAlign>(VAlign));
    } catch (...) {
        Color = keepColor;
        throw;
    }
    Color = keepColor;
}

double TvlmCustomMemoView::CalcHeight() {
    TvlmDrawText& engine = Engine();
    TvlmDrawTextLock lock(engine);
    engine.SetFont(Highlight.Active ? Highlight.Font : Font());
    engine.SetOptions(WordWrap, AllowHTMLTags, Rotation(), WordBreak, RTLReading);
    engine.SetGaps(ParagraphGap, CharSpacing, LineSpacing);
    if (AutoWidth) {
        engine.SetArea(1, 1, kHugeArea, kHugeArea);
    } else {
        // No canvas is needed: this call is made for TextRect alone, in report units.
        PrepareDraw(nullptr, 1, 1, 0, 0);
        engine.SetArea(1, 1, TextRect, TextRect);
    }
    engine.SetText(Memo);
    return static_cast<double>(plat::Round(engine.CalcHeight() + VerticalAllowance()));
}

double TvlmCustomMemoView::CalcWidth() {
    TvlmDrawText& engine = Engine();
    TvlmDrawTextLock lock(engine);
    engine.SetFont(Highlight.Active ? Highlight.Font : Font());
    engine.SetOptions(WordWrap, AllowHTMLTags, Rotation(), WordBreak, RTLReading);
    engine.SetGaps(ParagraphGap, CharSpacing, LineSpacing);
    // The huge area is used even without AutoWidth, so the result does not depend on the view's
    // present width.
    engine.SetArea(1, 1, kHugeArea, kHugeArea);
    engine.SetText(Memo);
    return static_cast<double>(plat::Round(engine.CalcWidth() + HorizontalAllowance()));
}

std::string TvlmCustomMemoView::WrappedText(bool wrapped) {
    TvlmDrawText& engine = Engine();
    TvlmDrawTextLock lock(engine);
    int32_t keepColor = Color;
    // SetUpEngine wants a canvas, but nothing is drawn, so one pixel is enough.
    plat::Bitmap scratch(1, 1);
    std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(scratch);
    SetUpEngine(engine, canvas.get(), 1, 1, 0, 0);
    Color = keepColor;
    std::string out;
    if (wrapped) {
        bool first = true;
        for (const std::string& line : engine.WrappedLinesAnsi()) {
            if (!first) out += "\r\n";
            out += line;
            first = false;
        }
    } else {
        std::string text = Memo.Text();
        // Drops the line break that ends the joined text; the size check covers an empty memo.
        if (text.size() >= 2) text.resize(text.size() - 2);
        out = AllowHTMLTags ? engine.RemoveTags(text) : text;
    }
    return out;
}

// ---- dot-matrix memo ----

void TvlmDMPMemoView::Draw(plat::Canvas& canvas, double sx, double sy, double ox, double oy) {
    ForceTextAttributes();
    TvlmCustomMemoView::Draw(canvas, sx, sy, ox, oy);
}

// Called from the inherited Draw between background and text. It widens the device rectangle by
// 4.8 units at the sides and 8.5 above and below, half of the 9.6 x 17 cell that CalcWidth and
// CalcHeight round to.
void TvlmDMPMemoView::DrawFrame() {
    int32_t l = DevLeft, t = DevTop, r = DevRight, b = DevBottom, w = DevWidth, h = DevHeight;
    double absLeft = AbsLeft(), absTop = AbsTop();
    // Device positions as every view gets them: bounded, so that their differences fit.
    DevLeft = plat::RoundDevice((absLeft - 4.8) * ScaleX + OffsetX);
    DevTop = plat::RoundDevice((absTop - 8.5) * ScaleY + OffsetY);
    DevRight = plat::RoundDevice((absLeft + Width() + 4.8) * ScaleX + OffsetX);
    DevBottom = plat::RoundDevice((absTop + Height() + 8.5) * ScaleY + OffsetY);
    DevWidth = DevRight - DevLeft;
    DevHeight = DevBottom - DevTop;
    TvlmCustomMemoView::DrawFrame();
    // The underlines drawn after the frame use these fields, so the view's own rectangle must be
    // back by then.
    DevLeft = l, DevTop = t, DevRight = r, DevBottom = b, DevWidth = w, DevHeight = h;
}

double TvlmDMPMemoView::CalcHeight() {
    ForceTextAttributes();
    // Rounds to the nearest whole number of 17-unit rows, up or down: 45 becomes 51 and 40 becomes
    // 34.
    return static_cast<double>(plat::Round(TvlmCustomMemoView::CalcHeight() / 17)) * 17;
}

double TvlmDMPMemoView::CalcWidth() {
    ForceTextAttributes();
    // Likewise in columns of 9.6 units: 100 becomes 10 columns, or 96.
    return static_cast<double>(plat::Round(TvlmCustomMemoView::CalcWidth() / 9.6)) * 9.6;
}
