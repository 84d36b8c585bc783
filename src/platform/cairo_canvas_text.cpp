// Text of the cairo canvas. Measuring and drawing take their advances from the same
// place (FontFace::Advances), so a run drawn with its own advances is exactly as wide as
// CharAdvances said. Glyphs are unhinted outlines; hinting would move glyph edges by
// amounts that differ between the 600-dpi measuring canvas and the screen.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/bidi.h"
#include "platform/c_handles.h"
#include "platform/cairo_canvas.h"
#include "platform/font.h"

namespace plat {

namespace {

// Fills a band of the run (underline, strike-out) in the run's own coordinates, where the
// run spans [0, width) along the baseline.
void FillBand(cairo_t* cr, int64_t width, int32_t top, int32_t thickness) {
    const double left = static_cast<double>(std::min<int64_t>(0, width));
    cairo_rectangle(cr, left, top, static_cast<double>(std::llabs(width)), std::max(1, thickness));
    cairo_fill(cr);
}

}  // namespace

TextMetrics CairoCanvas::GetTextMetrics() {
    return FontFace::Get(font).Metrics(font.height);
}

std::vector<int32_t> CairoCanvas::CharAdvances(std::u32string_view text) {
    const FontFace& face = FontFace::Get(font);
    return face.Advances(text, face.EmForHeight(font.height));
}

// Right-to-left reading keeps the box a left-to-right run would fill and the advance of
// every character; only the order in which the characters are laid out from x changes
// (the bidirectional algorithm's visual order), so the run is exactly as wide as measured.
void CairoCanvas::TextOut(int32_t x, int32_t y, std::u32string_view text,
                          const std::vector<int32_t>* advances, const Rect* clip, uint32_t flags) {
    if (text.empty()) return;
    const bool clipped = (flags & kTextClipped) != 0 && clip != nullptr;
    if (clipped && clip->Empty()) return;

    const FontFace& primary = FontFace::Get(font);
    const EmSize em = primary.EmForHeight(font.height);
    const TextMetrics metrics = primary.Metrics(font.height);
    std::vector<int32_t> widths = primary.Advances(text, em);
    if (advances) std::copy_n(advances->begin(), std::min(advances->size(), widths.size()), widths.begin());
    int64_t total = 0;
    for (int32_t w : widths) total += w;

    // Glyphs with the face that draws each one; runs of the same face go to cairo together.
    struct Placed {
        const FontFace* face;
        cairo_glyph_t glyph;
    };
    std::vector<Placed> placed;
    placed.reserve(text.size());
    if ((flags & kTextRtlReading) != 0) {
        const VisualRun visual = RightToLeftVisualOrder(text);
        int64_t pen = 0;
        for (size_t i : visual.order) {
            const FontFace& face = primary.FaceFor(visual.glyphs[i]);
            placed.push_back({&face, {face.GlyphIndex(visual.glyphs[i]), static_cast<double>(pen), 0.0}});
            pen += widths[i];
        }
    } else {
        int64_t pen = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const FontFace& face = primary.FaceFor(text[i]);
            placed.push_back({&face, {face.GlyphIndex(text[i]), static_cast<double>(pen), 0.0}});
            pen += widths[i];
        }
    }

    cairo_t* cr = Context();
    cairo_save(cr);
    if (clipped) {
        cairo_new_path(cr);
        cairo_rectangle(cr, clip->left, clip->top, clip->Width(), clip->Height());
        cairo_clip(cr);
    }
    cairo_translate(cr, x, y);
    // Escapement turns counter-clockwise on the screen, where y grows downwards.
    if (font.escapement % 3600 != 0) cairo_rotate(cr, -font.escapement * std::numbers::pi / 1800.0);
    const Rgb rgb = ColorToRgb(font.color);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    const CairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(),
                                     AntialiasText() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options.get());

    const double baseline = metrics.ascent;
    std::vector<cairo_glyph_t> glyphs;
    for (size_t start = 0; start < placed.size();) {
        size_t end = start;
        glyphs.clear();
        while (end < placed.size() && placed[end].face == placed[start].face) {
            cairo_glyph_t g = placed[end].glyph;
            g.y = baseline;
            glyphs.push_back(g);
            ++end;
        }
        cairo_set_font_face(cr, placed[start].face->CairoFace());
        cairo_set_font_size(cr, em.Pixels());
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        start = end;
    }

    if (font.underline || font.strikeOut) {
        cairo_new_path(cr);
        // At least a pixel below the baseline: faces that put the stroke's top right under
        // the baseline would otherwise join it to the letters at small sizes.
        if (font.underline)
            FillBand(cr, total,
                     metrics.ascent + std::max(1, -primary.UnitsToPixels(primary.UnderlinePosition(), em)),
                     primary.UnitsToPixels(primary.UnderlineThickness(), em));
        if (font.strikeOut)
            FillBand(cr, total, metrics.ascent - primary.UnitsToPixels(primary.StrikeoutPosition(), em),
                     primary.UnitsToPixels(primary.StrikeoutSize(), em));
    }
    cairo_restore(cr);
}

}  // namespace plat
