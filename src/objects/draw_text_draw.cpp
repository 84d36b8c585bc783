// Drawing of a laid-out text: the block is placed and aligned in the clip rectangle, lines are
// spaced so that the whole block is as high as the 600-dpi layout scaled to the device, and
// every line's device advances are corrected to the length the 600-dpi layout gives it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "objects/draw_text.h"
#include "objects/drawing_styles.h"
#include "objects/persistent.h"
#include "platform/numbers.h"

namespace {

// Restores the canvas font and the measuring style however drawing ends.
class FontRestorer {
  public:
    FontRestorer(plat::Font& canvasFont, plat::Font& measureFont)
        : canvasFont_(canvasFont),
          saved_(canvasFont),
          measureFont_(measureFont),
          measureStyle_(StyleBits(measureFont)) {}
    ~FontRestorer() {
        canvasFont_ = saved_;
        ApplyStyle(measureFont_, measureStyle_);
    }
    FontRestorer(const FontRestorer&) = delete;
    FontRestorer& operator=(const FontRestorer&) = delete;

  private:
    plat::Font& canvasFont_;
    plat::Font saved_;
    plat::Font& measureFont_;
    int32_t measureStyle_;
};

}  // namespace

struct TvlmDrawText::DrawState {
    bool printer = false;
    int32_t ppiX = 96, ppiY = 96;
    double cosR = 1, sinR = 0;
    // What the records last set on the canvas: size in points, style, colour.
    int32_t size = 0, style = 0, color = 0;
    bool reduced = false;

    // A size in points becomes a pixel height at the printer's resolution on a printer and
    // at the screen's elsewhere, halves rounded away from zero.
    void SetPoints(plat::Canvas& canvas, int64_t points, int32_t screenDPI) const {
        const int32_t res = printer ? ppiY : screenDPI;
        canvas.font.height = -plat::Clamp32(std::llround(static_cast<double>(points) * res / 72.0));
    }
    // Takes the font of a record.
    void Apply(plat::Canvas& canvas, const TvlmHTMLTag& r, double scaleY, int32_t screenDPI) {
        SetPoints(canvas, printer ? r.FontSize : plat::Round(r.FontSize * scaleY), screenDPI);
        ApplyStyle(canvas.font, r.FontStyle);
        canvas.font.color = r.FontColor;
        size = r.FontSize;
        style = r.FontStyle;
        color = r.FontColor;
        reduced = r.Reduced;
    }
};

void TvlmDrawText::DrawText(plat::Canvas& canvas, TvlmHAlign hAlign, TvlmVAlign vAlign) {
    if (wrappedLines_.empty()) return;
    FontRestorer restorer(canvas.font, measureCanvas_->font);

    DrawState st;
    st.printer = canvas.IsPrinter();
    st.ppiX = canvas.PixelsPerInchX() > 0 ? canvas.PixelsPerInchX() : screenDPI_;
    st.ppiY = canvas.PixelsPerInchY() > 0 ? canvas.PixelsPerInchY() : screenDPI_;
    const double angle = rotation_ * std::numbers::pi / 180;
    st.cosR = std::cos(angle);
    st.sinR = std::sin(angle);

    canvas.font = measureCanvas_->font;
    canvas.font.height = st.printer ? -plat::Round32(fontSize_ * st.ppiY / 72.0)
                                    : -plat::Round32(fontSize_ * scaleY_ * st.ppiY / 72.0);
    st.size = fontSize_;
    st.style = StyleBits(canvas.font);
    st.color = canvas.font.color;
    st.reduced = false;
    // The first record sets the line's font (DrawLine does so for every line); the height of
    // the block below is read after it.
    const TvlmHTMLTags& firstRecords = RecordsOf(0);
    if (!firstRecords.empty() &&
        (!firstRecords[0].SameAsPrevious || firstRecords[0].FontSize != st.size ||
         firstRecords[0].FontStyle != st.style || firstRecords[0].FontColor != st.color)) {
        const TvlmHTMLTag& r = firstRecords[0];
        st.SetPoints(canvas, st.printer ? r.FontSize : plat::Round(r.FontSize * scaleY_), screenDPI_);
        ApplyStyle(canvas.font, r.FontStyle);
        canvas.font.color = r.FontColor;
        st.size = r.FontSize;
        st.style = r.FontStyle;
        st.color = r.FontColor;
        st.reduced = r.Reduced;
    }
    if (rotation_ != 0) canvas.font.escapement = rotation_ * 10;

    const int64_t dh = std::abs(static_cast<int64_t>(canvas.font.height));
    const double mh = MeasureHeight();
    const double k = 600.0 / st.ppiY;
    const int64_t n = static_cast<int64_t>(wrappedLines_.size());
    const double nd = static_cast<double>(n);

    // The block is as high as the 600-dpi layout says; the rounding difference to whole
    // device lines is spread over the line pitches.
    const int64_t hb = st.printer ? plat::Round((lineSpacing_ * scaleY_ * k * nd + mh * nd) / k)
                                  : plat::Round((lineSpacing_ * k * nd + mh * nd) / k * scaleY_);
    const int64_t gap = plat::Round(lineSpacing_ * scaleY_);
    std::vector<int64_t> pitch(static_cast<size_t>(n - 1), gap + dh);
    const int64_t diff = hb - (gap * n + dh * n);
    if (n > 1 && diff != 0) {
        const int64_t m = std::llabs(diff), sign = diff < 0 ? -1 : 1;
        if (m < n) {
            Distribute(pitch, 1, n - 1, sign, m);
        } else {
            const int64_t q = m / (n - 1);
            for (int64_t& p : pitch) p += q * sign;
            Distribute(pitch, 1, n - 1, sign, m - q * (n - 1));
        }
    }

    // Block origin, line length and the extent the block is aligned in, per rotation.
    const double L = clipRect_.left, R = clipRect_.right;
    const double c = std::fabs(st.cosR), s = std::fabs(st.sinR), hbd = static_cast<double>(hb);
    int64_t x = 0, y = 0, w = 0, h = 0;
    double fc = st.cosR, fs = st.sinR;
    const int32_t rot = rotation_;
    auto slantedWidth = [&] { return plat::Round((R - L - hbd * s) / c); };
    if (rot == 0) {
        x = clipRect_.left, y = clipRect_.top, w = clipRect_.Width(), h = clipRect_.Height();
    } else if (rot < 90) {
        w = slantedWidth();
        x = clipRect_.left;
        y = clipRect_.top + plat::Round(w * s);
        h = clipRect_.bottom - y - plat::Round(hbd * c) + hb;
        fc = 1, fs = 0;
    } else if (rot == 90) {
        x = clipRect_.left, y = clipRect_.bottom, w = clipRect_.Height(), h = clipRect_.Width();
    } else if (rot < 180) {
        w = slantedWidth();
        x = clipRect_.left + plat::Round(w * c);
        y = clipRect_.bottom;
        h = clipRect_.Height() - plat::Round(hbd * c + w * s) + hb;
        fc = -1, fs = 0;
    } else if (rot == 180) {
        x = clipRect_.right, y = clipRect_.bottom, w = clipRect_.Width(), h = clipRect_.Height();
    } else if (rot < 270) {
        w = slantedWidth();
        x = clipRect_.right;
        y = clipRect_.bottom - plat::Round(w * s);
        h = y - clipRect_.top - plat::Round(hbd * c) + hb;
        fc = -1, fs = 0;
    } else if (rot == 270) {
        x = clipRect_.right, y = clipRect_.top, w = clipRect_.Height(), h = clipRect_.Width();
    } else {
        w = slantedWidth();
        x = clipRect_.left + plat::Round(hbd * s);
        y = clipRect_.top;
        h = clipRect_.Height() - plat::Round(w * s + hbd * c) + hb;
        fc = 1, fs = 0;
    }
    const double free = static_cast<double>(h - hb);
    if (vAlign == vaBottom) {
        y += plat::Round(free * fc);
        x += plat::Round(free * fs);
    } else if (vAlign == vaCenter) {
        y += plat::Round(free * fc / 2);
        x += plat::Round(free * fs / 2);
    }

    // Upright lines wholly above or below what can show are not drawn; their last record
    // still sets the font, which carries on to the next line.
    plat::Rect box;
    const bool upright = rotation_ == 0 && canvas.GetClipBox(box);
    const int64_t reach = 2 * (dh + gap) + 2;
    const int64_t visibleTop = std::max<int64_t>(box.top, clipRect_.top) - reach;
    const int64_t visibleBottom = std::min<int64_t>(box.bottom, clipRect_.bottom) + reach;

    // Glyph runs draw only their glyphs: the background stays as it is.
    for (int64_t j = 0; j < n; ++j) {
        if (upright && (y < visibleTop || y > visibleBottom)) {
            const TvlmHTMLTags& recs = RecordsOf(static_cast<size_t>(j));
            if (!recs.empty() && !wrappedLines_[static_cast<size_t>(j)].Text.empty())
                st.Apply(canvas, recs.back(), scaleY_, screenDPI_);
            if (j < n - 1) y += pitch[static_cast<size_t>(j)];
            continue;
        }
        const int32_t flags = wrappedLines_[static_cast<size_t>(j)].Flags;
        const int64_t indent =
            (flags & 1) && (hAlign == haLeft || hAlign == haBlock) ? plat::Round(paragraphGap_ * scaleX_) : 0;
        TvlmHAlign align = hAlign;
        if ((flags & 2) && hAlign == haBlock) align = rtlReading_ ? haRight : haLeft;
        // The indent goes along the baseline, so that rotated paragraphs indent like
        // upright ones instead of sliding into the neighbouring line.
        DrawLine(canvas, st, static_cast<size_t>(j), x + plat::Round(indent * st.cosR),
                 y - plat::Round(indent * st.sinR), w - indent, align);
        if (j < n - 1) {
            const double p = static_cast<double>(pitch[static_cast<size_t>(j)]);
            y += plat::Round(p * st.cosR);
            x += plat::Round(p * st.sinR);
        }
    }
}

void TvlmDrawText::DrawLine(plat::Canvas& canvas, DrawState& st, size_t line, int64_t x, int64_t y, int64_t w,
                            TvlmHAlign align) {
    const std::u32string& t = wrappedLines_[line].Text;
    const int64_t n = static_cast<int64_t>(t.size());
    if (n == 0) return;
    const TvlmHTMLTags& recs = RecordsOf(line);

    auto apply = [&](const TvlmHTMLTag& r) { st.Apply(canvas, r, scaleY_, screenDPI_); };
    // Each line starts in its first character's font. Records compare with the record before
    // them, which may be one that is never drawn (the blank dropped at a break, lines cut
    // off); the canvas is therefore compared too.
    if (!recs.empty()) {
        const TvlmHTMLTag& r = recs[0];
        if (!r.SameAsPrevious || r.FontSize != st.size || r.FontStyle != st.style || r.FontColor != st.color)
            apply(r);
    }

    // Ideal length from the 600-dpi layout, and the device advances.
    ApplyStyle(measureCanvas_->font, StyleBits(canvas.font));
    const int64_t e =
        FillWidths(*measureCanvas_, t, recs, plat::Round(600 * charSpacing_ / screenDPI_), false);
    const plat::Font lineFont = canvas.font;
    // Characters are measured at the full size and reduced by the records; a line that
    // starts in a sub- or superscript must not measure its other characters small.
    if (st.reduced)
        st.SetPoints(canvas, st.printer ? fontSize_ : plat::Round(fontSize_ * scaleY_), screenDPI_);
    const int64_t f = FillWidths(canvas, t, recs, plat::Round(charSpacing_ * scaleX_), false);
    canvas.font = lineFont;
    std::vector<int64_t>& adv = charWidths_;

    const double kx = 600.0 / st.ppiX;
    const int64_t ideal = st.printer ? plat::Round(static_cast<double>(e) / kx)
                                     : plat::Round(static_cast<double>(e) / kx * scaleX_);
    int64_t corr = ideal - f;

    double d = 0;
    if (align == haRight) d = static_cast<double>(w - ideal + 1);
    if (align == haCenter) d = static_cast<double>(w - ideal) / 2;
    x += plat::Round(d * st.cosR);
    y -= plat::Round(d * st.sinR);

    int64_t spaces = 0;
    if (align == haBlock) {
        for (char32_t ch : t) spaces += (ch == 32 || ch == 160) ? 1 : 0;
        if (spaces == 0) align = haLeft;
    }
    if (align == haBlock) {
        // The blanks take what the line lacks up to one past its length, so a justified line
        // ends in the same column as a right-aligned one (also when the device advances came
        // out longer than the line).
        corr = std::llabs(w) + 1 - f;
        const int64_t m = std::llabs(corr), sign = corr < 0 ? -1 : 1;
        const int64_t q = m / spaces, r = m % spaces;
        int64_t seen = 0;
        for (int64_t i = 0; i < n; ++i) {
            if (t[static_cast<size_t>(i)] != 32 && t[static_cast<size_t>(i)] != 160) continue;
            adv[static_cast<size_t>(i)] += q * sign + (seen < r ? sign : 0);
            ++seen;
        }
    } else {
        const int64_t m = std::llabs(corr), sign = corr < 0 ? -1 : 1;
        if (m < n) {
            Distribute(adv, 1, n, sign, m);
        } else {
            const int64_t q = m / n;
            for (int64_t& a : adv) a += q * sign;
            Distribute(adv, 1, n, sign, m - q * n);
        }
    }

    // Runs of one font; sub- and superscript records change the size and the offset.
    int64_t lowered = recs.empty() ? 0 : plat::Round(recs[0].Lowered * recs[0].FontSize * scaleY_);
    int64_t start = 0;
    for (;;) {
        int64_t i = start + 1;
        while (i < n &&
               (i >= static_cast<int64_t>(recs.size()) || recs[static_cast<size_t>(i)].SameAsPrevious))
            ++i;
        runAdvances_.resize(static_cast<size_t>(i - start));
        int64_t width = 0;
        for (int64_t a = start; a < i; ++a) {
            runAdvances_[static_cast<size_t>(a - start)] = plat::Clamp32(adv[static_cast<size_t>(a)]);
            width += adv[static_cast<size_t>(a)];
        }
        canvas.TextOut(
            plat::Clamp32(x + plat::Round(lowered * st.sinR)),
            plat::Clamp32(y + plat::Round(lowered * st.cosR)),
            std::u32string_view(t).substr(static_cast<size_t>(start), static_cast<size_t>(i - start)),
            &runAdvances_, &clipRect_, static_cast<uint32_t>(textOutOptions_));
        if (i >= n) break;
        const TvlmHTMLTag& r = recs[static_cast<size_t>(i)];
        apply(r);
        lowered = plat::Round(r.Lowered * r.FontSize * scaleY_);
        if (rotation_ == 0) {
            x += width;
        } else {
            x += plat::Round(static_cast<double>(width) * st.cosR);
            y -= plat::Round(static_cast<double>(width) * st.sinR);
        }
        start = i;
    }
}
