// Geometry of the cairo canvas with GDI's pixel rules.
//
// A canvas coordinate names a pixel, and GDI runs its geometry through pixel centres: the
// point (x, y) is cairo's (x + 0.5, y + 0.5). Cairo's aliased rasteriser takes a pixel when
// its centre lies inside the shape, a centre on a left or top edge counting as inside and
// one on a right or bottom edge as outside. That is GDI's fill rule, so a shape filled
// through pixel centres loses its right and bottom edge: Rectangle(l, t, r, b) with the
// clear pen fills [l, r - 1) x [t, b - 1), and a pen paints the outline pixels on top.
//
// Pens of width 0 and 1 are cosmetic: the pixels of each line are chosen here (one per
// step along the major axis, the minor offset rounded with halves towards the start, the
// end point left out), so lines are exact and dash patterns count pixels as GDI's do. The
// gaps of a styled pen take the brush colour when the brush is solid and stay transparent
// otherwise, which is how report code has always drawn them (a solid brush meant an opaque
// background). Wider pens are geometric, as GDI makes them: centred on the line, round
// caps and joins, always solid. A pen of odd width w covers (w - 1) / 2 pixels on each side
// of the line; an even width puts the line on the pixel edge, so the extra pixel lies above
// or left (a width-2 horizontal line at y paints rows y - 1 and y).
//
// On surfaces that are not pixels (PDF), curves and slanted lines are stroked as curves
// and lines, one unit wide, instead of being turned into pixels.
#include "platform/cairo_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "platform/c_handles.h"
#include "platform/cosmetic_pixels.h"
#include "platform/pen_pattern.h"

namespace plat {

namespace {

// Coordinates are kept inside what cairo's fixed-point numbers hold; nothing beyond shows.
constexpr int64_t kCoordLimit = int64_t{1} << 22;

int64_t ClampCoord(int64_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

void SetSource(cairo_t* cr, Rgb rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

bool IsImageTarget(cairo_t* cr) {
    return cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
}

// Brackets one drawing call: the caller's cairo state is kept, geometry is aliased, and an
// image surface's memory and cairo's view of it stay in step, so that a bitmap under the
// canvas can be read or changed between calls.
class DrawScope {
  public:
    explicit DrawScope(cairo_t* cr) : cr_(cr), image_(IsImageTarget(cr)) {
        if (image_) cairo_surface_mark_dirty(cairo_get_target(cr));
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_tolerance(cr, 0.01);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    ~DrawScope() {
        cairo_new_path(cr_);
        cairo_restore(cr_);
        if (image_) cairo_surface_flush(cairo_get_target(cr_));
    }
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    bool Image() const { return image_; }

  private:
    cairo_t* cr_;
    bool image_;
};

// Cosmetic lines are only walked where the canvas can show.
PixelBox VisibleBox(cairo_t* cr) {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    auto lo = [](double v) {
        return std::isfinite(v) ? ClampCoord(static_cast<int64_t>(std::floor(v)) - 2) : -kCoordLimit;
    };
    auto hi = [](double v) {
        return std::isfinite(v) ? ClampCoord(static_cast<int64_t>(std::ceil(v)) + 2) : kCoordLimit;
    };
    return {lo(x0), lo(y0), hi(x1), hi(y1)};
}

void AddRunsToPath(cairo_t* cr, const PixelRuns& runs) {
    for (const PixelRuns::Run& r : runs.Runs())
        cairo_rectangle(cr, static_cast<double>(r[0]), static_cast<double>(r[1]),
                        static_cast<double>(r[2] - r[0]), static_cast<double>(r[3] - r[1]));
}

// Xors rgb into the pixels that filling or stroking the current path would paint, and
// consumes the path. Only image surfaces can do it; false leaves the path for a copy.
bool XorPath(cairo_t* cr, Rgb rgb, bool stroke) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    const CairoRectangleList clip(cairo_copy_clip_rectangle_list(cr));
    if (clip->status != CAIRO_STATUS_SUCCESS) return false;
    // The path's bounds in surface pixels.
    double ex0, ey0, ex1, ey1;
    if (stroke)
        cairo_stroke_extents(cr, &ex0, &ey0, &ex1, &ey1);
    else
        cairo_fill_extents(cr, &ex0, &ey0, &ex1, &ey1);
    double offX, offY;
    cairo_surface_get_device_offset(target, &offX, &offY);
    double px0 = INFINITY, py0 = INFINITY, px1 = -INFINITY, py1 = -INFINITY;
    for (double ux : {ex0, ex1}) {
        for (double uy : {ey0, ey1}) {
            double x = ux, y = uy;
            cairo_user_to_device(cr, &x, &y);
            px0 = std::min(px0, x + offX), px1 = std::max(px1, x + offX);
            py0 = std::min(py0, y + offY), py1 = std::max(py1, y + offY);
        }
    }
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int bx0 = static_cast<int>(std::clamp(std::floor(px0) - 1, 0.0, double(width)));
    const int by0 = static_cast<int>(std::clamp(std::floor(py0) - 1, 0.0, double(height)));
    const int bx1 = static_cast<int>(std::clamp(std::ceil(px1) + 1, 0.0, double(width)));
    const int by1 = static_cast<int>(std::clamp(std::ceil(py1) + 1, 0.0, double(height)));
    if (bx0 < bx1 && by0 < by1) {
        // The same path, clip and transformation, painted into a mask of those pixels.
        const CairoSurface maskSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, bx1 - bx0, by1 - by0));
        cairo_surface_t* mask = maskSurface.get();
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) return false;
        cairo_surface_set_device_offset(mask, offX - bx0, offY - by0);
        CairoContext maskContext(cairo_create(mask));
        cairo_t* m = maskContext.get();
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_set_matrix(m, &matrix);
        for (int i = 0; i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip->rectangles[i];
            cairo_rectangle(m, r.x, r.y, r.width, r.height);
        }
        cairo_clip(m);
        const CairoPath path(cairo_copy_path(cr));
        cairo_append_path(m, path.get());
        cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
        cairo_set_tolerance(m, cairo_get_tolerance(cr));
        cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
        if (stroke) {
            cairo_set_line_width(m, cairo_get_line_width(cr));
            cairo_set_line_cap(m, cairo_get_line_cap(cr));
            cairo_set_line_join(m, cairo_get_line_join(cr));
            std::vector<double> dashes(static_cast<size_t>(cairo_get_dash_count(cr)));
            double dashOffset = 0;
            cairo_get_dash(cr, dashes.data(), &dashOffset);
            cairo_set_dash(m, dashes.data(), static_cast<int>(dashes.size()), dashOffset);
            cairo_stroke(m);
        } else {
            cairo_fill(m);
        }
        maskContext.reset();
        cairo_surface_flush(mask);
        cairo_surface_flush(target);
        const unsigned char* maskData = cairo_image_surface_get_data(mask);
        const int maskStride = cairo_image_surface_get_stride(mask);
        unsigned char* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        for (int y = by0; y < by1; ++y) {
            const unsigned char* mrow = maskData + static_cast<ptrdiff_t>(y - by0) * maskStride;
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = bx0; x < bx1; ++x) {
                if (mrow[x - bx0] < 128) continue;
                uint32_t p = row[x] ^ rgb;
                const uint32_t alpha = p >> 24;
                if (format == CAIRO_FORMAT_ARGB32 && alpha != 0xFF) {
                    // Premultiplied pixels may not exceed their alpha.
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t c = (p >> shift) & 0xFF;
                        if (c > alpha) p = (p & ~(0xFFu << shift)) | (alpha << shift);
                    }
                }
                row[x] = p;
            }
        }
        cairo_surface_mark_dirty_rectangle(target, bx0, by0, bx1 - bx0, by1 - by0);
    }
    cairo_new_path(cr);
    return true;
}

// Paints the current path (filled, or stroked with the line settings in place) with the
// pen's colour and mode. Xor falls back to copying where the surface has no pixels.
void PaintWithPen(cairo_t* cr, const Pen& pen, bool stroke) {
    const Rgb rgb = ColorToRgb(pen.color);
    if (pen.mode == PenMode::Xor && XorPath(cr, rgb, stroke)) return;
    SetSource(cr, rgb);
    if (stroke)
        cairo_stroke(cr);
    else
        cairo_fill(cr);
}

// 8 x 8 hatch patterns, one byte per row, bit 0x80 the leftmost pixel, aligned to the
// canvas origin. The forward diagonal runs down to the right (\), the backward one up (/).
CairoPattern HatchPattern(BrushStyle style) {
    static constexpr uint8_t kHatches[6][8] = {
        {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
        {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
        {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    };
    const auto& bits = kHatches[static_cast<int>(style) - static_cast<int>(BrushStyle::Horizontal)];
    const CairoSurface tileSurface(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8));
    cairo_surface_t* tile = tileSurface.get();
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) data[y * stride + x] = (bits[y] & (0x80 >> x)) ? 0xFF : 0x00;
    cairo_surface_mark_dirty(tile);
    CairoPattern pattern(cairo_pattern_create_for_surface(tile));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    return pattern;
}

// Fills the current path with the brush and consumes it. Hatches paint their lines only.
void FillWithBrush(cairo_t* cr, const Brush& brush) {
    if (brush.style == BrushStyle::Solid) {
        SetSource(cr, ColorToRgb(brush.color));
        cairo_fill(cr);
        return;
    }
    if (brush.style < BrushStyle::Horizontal || brush.style > BrushStyle::DiagCross) {
        cairo_new_path(cr);  // clear
        return;
    }
    cairo_save(cr);
    cairo_clip(cr);
    SetSource(cr, ColorToRgb(brush.color));
    cairo_mask(cr, HatchPattern(brush.style).get());
    cairo_restore(cr);
}

void PolylineRuns(cairo_t* cr, const std::vector<Point>& pts, bool closed, std::span<const int32_t> pattern,
                  int64_t& stylePos, PixelRuns& on, PixelRuns& off) {
    CosmeticPolylineRuns(pts, closed, pattern, VisibleBox(cr), stylePos, on, off);
}

// Paints a cosmetic pen along a polyline: the pattern's dashes in the pen's colour and mode,
// its gaps in the brush colour when the brush is solid.
void CosmeticPolyline(cairo_t* cr, const std::vector<Point>& pts, bool closed, const Pen& pen,
                      const Brush& brush, int64_t& stylePos) {
    PixelRuns on, off;
    PolylineRuns(cr, pts, closed, StylePattern(pen), stylePos, on, off);
    // Runs of different segments may overlap; the winding rule keeps overlaps painted.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!off.Empty() && brush.style == BrushStyle::Solid) {
        AddRunsToPath(cr, off);
        SetSource(cr, ColorToRgb(brush.color));
        cairo_fill(cr);
    }
    if (!on.Empty()) {
        AddRunsToPath(cr, on);
        PaintWithPen(cr, pen, false);
    }
}

// Strokes the current path one unit wide with a cosmetic pen, on surfaces without pixels.
// stretch scales the pattern lengths from major-axis steps to lengths along the path.
void StrokeCosmetic(cairo_t* cr, const Pen& pen, const Brush& brush, double stretch, int64_t stylePos) {
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    const std::span<const int32_t> pattern = StylePattern(pen);
    if (!pattern.empty()) {
        if (brush.style == BrushStyle::Solid) {
            SetSource(cr, ColorToRgb(brush.color));
            cairo_stroke_preserve(cr);
        }
        std::vector<double> dashes;
        for (int32_t n : pattern) dashes.push_back(n * stretch);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()),
                       static_cast<double>(stylePos) * stretch);
    }
    PaintWithPen(cr, pen, true);
}

void StrokeWide(cairo_t* cr, const Pen& pen) {
    cairo_set_line_width(cr, PenWidth(pen));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    PaintWithPen(cr, pen, true);
}

void AddPolyPath(cairo_t* cr, const std::vector<Point>& pts, double offset, bool closed) {
    cairo_move_to(cr, pts[0].x + offset, pts[0].y + offset);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + offset, pts[i].y + offset);
    if (closed) cairo_close_path(cr);
}

bool AxisAligned(const std::vector<Point>& pts, bool closed) {
    const size_t segments = closed ? pts.size() : pts.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        const Point a = pts[s], b = pts[(s + 1) % pts.size()];
        if (a.x != b.x && a.y != b.y) return false;
    }
    return true;
}

// A rounded rectangle with corner radii (a, b) between two corners in cairo space; an
// ellipse when the radii are half the sides.
void AddRoundRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double a, double b) {
    if (a <= 0 || b <= 0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    auto corner = [&](double cx, double cy, double from, double to) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, a, b);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
    };
    constexpr double kPi = std::numbers::pi;
    cairo_new_sub_path(cr);
    corner(x1 - a, y0 + b, -kPi / 2, 0);
    corner(x1 - a, y1 - b, 0, kPi / 2);
    corner(x0 + a, y1 - b, kPi / 2, kPi);
    corner(x0 + a, y0 + b, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

bool FourNeighbours(Point p, Point q) {
    return std::abs(p.x - q.x) + std::abs(p.y - q.y) == 1;
}
bool DiagonalNeighbours(Point p, Point q) {
    return std::abs(p.x - q.x) == 1 && std::abs(p.y - q.y) == 1;
}

// The outline pixels of a rounded rectangle whose outline passes through the pixel centres
// of the box [x0, x1] x [y0, y1] (inclusive), corner radii (a, b), as a closed chain of
// points: a thin 8-connected curve whose straight parts are left to the line drawing. One
// quadrant is computed and mirrored, so the figure is symmetric and touches all four sides
// of its box.
std::vector<Point> RoundRectChain(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double a, double b) {
    const double cx = x1 - a, cy = y1 - b;
    // Steps shorter than a pixel along the arc keep successive points neighbours.
    const int steps = static_cast<int>(std::ceil(2 * std::max(a, b))) + 4;
    std::vector<Point> quadrant;  // from the right side down to the bottom side
    for (int k = 0; k <= steps; ++k) {
        const double t = std::numbers::pi / 2 * k / steps;
        const double c = k == steps ? 0.0 : std::cos(t), s = k == steps ? 1.0 : std::sin(t);
        const Point p{static_cast<int32_t>(std::floor(cx + a * c + 0.5)),
                      static_cast<int32_t>(std::floor(cy + b * s + 0.5))};
        if (!quadrant.empty() && quadrant.back() == p) continue;
        // The inner corner of an L-shaped step would thicken the curve.
        if (quadrant.size() >= 2 && DiagonalNeighbours(quadrant[quadrant.size() - 2], p) &&
            FourNeighbours(quadrant.back(), p) &&
            FourNeighbours(quadrant[quadrant.size() - 2], quadrant.back()))
            quadrant.pop_back();
        quadrant.push_back(p);
    }
    auto mx = [&](Point p) { return Point{x0 + x1 - p.x, p.y}; };
    auto my = [&](Point p) { return Point{p.x, y0 + y1 - p.y}; };
    std::vector<Point> chain;
    chain.reserve(quadrant.size() * 4);
    auto add = [&](Point p) {
        if (chain.empty() || chain.back() != p) chain.push_back(p);
    };
    for (auto it = quadrant.begin(); it != quadrant.end(); ++it) add(*it);          // right to bottom
    for (auto it = quadrant.rbegin(); it != quadrant.rend(); ++it) add(mx(*it));    // to the left
    for (auto it = quadrant.begin(); it != quadrant.end(); ++it) add(mx(my(*it)));  // to the top
    for (auto it = quadrant.rbegin(); it != quadrant.rend(); ++it) add(my(*it));    // back right
    while (chain.size() > 1 && chain.back() == chain.front()) chain.pop_back();
    return chain;
}

void Normalize(int64_t& lo, int64_t& hi) {
    if (hi < lo) std::swap(lo, hi);
    lo = ClampCoord(lo);
    hi = ClampCoord(hi);
}

// Rounded rectangles and ellipses (an ellipse being a rounded rectangle whose corners are
// the whole box). The corner ellipse ew x eh is itself an Ellipse(0, 0, ew, eh), so its
// outline spans ew pixels. As with Rectangle, the clear pen leaves a shape one pixel
// smaller on the right and bottom: exactly what the pen's outline would have covered in
// the box (l, t, r - 1, b - 1).
void DrawRoundShape(cairo_t* cr, bool image, const Pen& pen, const Brush& brush, int64_t l, int64_t t,
                    int64_t r, int64_t b, int64_t ew, int64_t eh) {
    Normalize(l, r);
    Normalize(t, b);
    if (l == r || t == b) return;
    const bool hasPen = pen.style != PenStyle::Clear;
    const bool cosmetic = hasPen && PenWidth(pen) <= 1;
    if (image && (cosmetic || !hasPen)) {
        // Outlines on pixels are made of pixels, the fill staying inside them.
        const int64_t right = hasPen ? r - 1 : r - 2, bottom = hasPen ? b - 1 : b - 2;  // inclusive
        if (right < l || bottom < t) return;
        const int64_t cw = std::clamp<int64_t>(std::llabs(ew), 0, right - l + 1);
        const int64_t ch = std::clamp<int64_t>(std::llabs(eh), 0, bottom - t + 1);
        const double a = std::max(0.0, (cw - 1) / 2.0), rb = std::max(0.0, (ch - 1) / 2.0);
        if (std::max(a, rb) <= 65536) {
            const std::vector<Point> chain =
                RoundRectChain(static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(right),
                               static_cast<int32_t>(bottom), a, rb);
            AddPolyPath(cr, chain, 0.5, true);
            FillWithBrush(cr, brush);
            int64_t stylePos = 0;
            if (hasPen) {
                CosmeticPolyline(cr, chain, true, pen, brush, stylePos);
            } else {
                PixelRuns outline, unused;
                PolylineRuns(cr, chain, true, {}, stylePos, outline, unused);
                AddRunsToPath(cr, outline);
                FillWithBrush(cr, brush);
            }
            return;
        }
    }
    ew = std::clamp<int64_t>(std::llabs(ew), 0, r - l);
    eh = std::clamp<int64_t>(std::llabs(eh), 0, b - t);
    const double a = std::max(0.0, (ew - 1) / 2.0), rb = std::max(0.0, (eh - 1) / 2.0);
    AddRoundRectPath(cr, l + 0.5, t + 0.5, r - 0.5, b - 0.5, a, rb);
    FillWithBrush(cr, brush);
    if (cosmetic) {
        AddRoundRectPath(cr, l + 0.5, t + 0.5, r - 0.5, b - 0.5, a, rb);
        StrokeCosmetic(cr, pen, brush, 1.0, 0);
    } else if (hasPen) {
        const double o = WideOffset(PenWidth(pen));
        AddRoundRectPath(cr, l + o, t + o, r - 1 + o, b - 1 + o, a, rb);
        StrokeWide(cr, pen);
    }
}

}  // namespace

CairoCanvas::CairoCanvas(cairo_t* cr, int32_t dpiX, int32_t dpiY, bool antialiasText, bool printer)
    : cr_(cairo_reference(cr)), dpiX_(dpiX), dpiY_(dpiY), antialiasText_(antialiasText), printer_(printer) {}

CairoCanvas::~CairoCanvas() {
    while (saveDepth_ > 0) RestoreState();
    if (IsImageTarget(cr_.get())) cairo_surface_flush(cairo_get_target(cr_.get()));
}

void CairoCanvas::MoveTo(int32_t x, int32_t y) {
    current_ = {x, y};
    stylePos_ = 0;
}

void CairoCanvas::LineTo(int32_t x, int32_t y) {
    const Point a = current_, b{x, y};
    current_ = b;
    if (pen.style == PenStyle::Clear) return;
    DrawScope scope(cr_.get());
    if (PenWidth(pen) > 1) {
        const double o = WideOffset(PenWidth(pen));
        cairo_move_to(cr_.get(), a.x + o, a.y + o);
        cairo_line_to(cr_.get(), b.x + o, b.y + o);
        StrokeWide(cr_.get(), pen);
    } else if (scope.Image() || a.x == b.x || a.y == b.y) {
        CosmeticPolyline(cr_.get(), {a, b}, false, pen, brush, stylePos_);
    } else {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double major = std::max(std::fabs(dx), std::fabs(dy));
        cairo_move_to(cr_.get(), a.x + 0.5, a.y + 0.5);
        cairo_line_to(cr_.get(), b.x + 0.5, b.y + 0.5);
        StrokeCosmetic(cr_.get(), pen, brush, std::hypot(dx, dy) / major, stylePos_);
        const int64_t total = PatternLength(StylePattern(pen));
        if (total) stylePos_ = (stylePos_ + static_cast<int64_t>(major)) % total;
    }
}

void CairoCanvas::Polyline(const std::vector<Point>& points) {
    if (points.size() < 2 || pen.style == PenStyle::Clear) return;
    DrawScope scope(cr_.get());
    if (PenWidth(pen) > 1) {
        AddPolyPath(cr_.get(), points, WideOffset(PenWidth(pen)), false);
        StrokeWide(cr_.get(), pen);
    } else if (scope.Image() || AxisAligned(points, false)) {
        int64_t stylePos = 0;
        CosmeticPolyline(cr_.get(), points, false, pen, brush, stylePos);
    } else {
        AddPolyPath(cr_.get(), points, 0.5, false);
        StrokeCosmetic(cr_.get(), pen, brush, 1.0, 0);
    }
}

void CairoCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int64_t l = left, t = top, r = right, b = bottom;
    Normalize(l, r);
    Normalize(t, b);
    if (l == r || t == b) return;
    DrawScope scope(cr_.get());
    cairo_rectangle(cr_.get(), l, t, r - 1 - l, b - 1 - t);
    FillWithBrush(cr_.get(), brush);
    if (pen.style == PenStyle::Clear) return;
    const int32_t w = PenWidth(pen);
    if (w <= 1) {
        const auto L = static_cast<int32_t>(l), T = static_cast<int32_t>(t), R = static_cast<int32_t>(r - 1),
                   B = static_cast<int32_t>(b - 1);
        int64_t stylePos = 0;
        CosmeticPolyline(cr_.get(), {{L, T}, {R, T}, {R, B}, {L, B}}, true, pen, brush, stylePos);
    } else {
        const double o = WideOffset(w);
        cairo_rectangle(cr_.get(), l + o, t + o, r - 1 - l, b - 1 - t);
        StrokeWide(cr_.get(), pen);
    }
}

void CairoCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                            int32_t ellipseHeight) {
    DrawScope scope(cr_.get());
    DrawRoundShape(cr_.get(), scope.Image(), pen, brush, left, top, right, bottom, ellipseWidth,
                   ellipseHeight);
}

void CairoCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    DrawScope scope(cr_.get());
    const int64_t w = std::llabs(int64_t{right} - left), h = std::llabs(int64_t{bottom} - top);
    DrawRoundShape(cr_.get(), scope.Image(), pen, brush, left, top, right, bottom, w, h);
}

void CairoCanvas::Polygon(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    DrawScope scope(cr_.get());
    // Alternate filling, as GDI's default polygon mode.
    cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_EVEN_ODD);
    AddPolyPath(cr_.get(), points, 0.5, true);
    FillWithBrush(cr_.get(), brush);
    if (pen.style == PenStyle::Clear) return;
    if (PenWidth(pen) > 1) {
        AddPolyPath(cr_.get(), points, WideOffset(PenWidth(pen)), true);
        StrokeWide(cr_.get(), pen);
    } else if (scope.Image() || AxisAligned(points, true)) {
        int64_t stylePos = 0;
        CosmeticPolyline(cr_.get(), points, true, pen, brush, stylePos);
    } else {
        AddPolyPath(cr_.get(), points, 0.5, true);
        StrokeCosmetic(cr_.get(), pen, brush, 1.0, 0);
    }
}

void CairoCanvas::FillRect(const Rect& r) {
    if (r.Empty()) return;
    DrawScope scope(cr_.get());
    const int64_t l = ClampCoord(r.left), t = ClampCoord(r.top);
    cairo_rectangle(cr_.get(), l, t, ClampCoord(r.right) - l, ClampCoord(r.bottom) - t);
    FillWithBrush(cr_.get(), brush);
}

void CairoCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    DrawScope scope(cr_.get());
    cairo_rectangle(cr_.get(), ClampCoord(x), ClampCoord(y), 1, 1);
    SetSource(cr_.get(), ColorToRgb(color));
    cairo_fill(cr_.get());
}

// Destination pixel i takes source pixel i * sourceSize / destSize (rounded down), so rows
// and columns are repeated or dropped evenly from the first one on.
void CairoCanvas::StretchDraw(const Rect& dest, const Bitmap& bitmap) {
    if (dest.Empty() || bitmap.Empty()) return;
    DrawScope scope(cr_.get());
    const int64_t dw = int64_t{dest.right} - dest.left, dh = int64_t{dest.bottom} - dest.top;
    const int64_t sw = bitmap.Width(), sh = bitmap.Height();
    if (scope.Image()) {
        // Only the visible part of the destination is built.
        double cx0, cy0, cx1, cy1;
        cairo_clip_extents(cr_.get(), &cx0, &cy0, &cx1, &cy1);
        auto lo = [](double v) {
            return std::isfinite(v) ? static_cast<int64_t>(std::floor(std::max(v, -1e15))) : -kCoordLimit;
        };
        auto hi = [](double v) {
            return std::isfinite(v) ? static_cast<int64_t>(std::ceil(std::min(v, 1e15))) : kCoordLimit;
        };
        const int64_t x0 = std::max<int64_t>(dest.left, lo(cx0)), x1 = std::min<int64_t>(dest.right, hi(cx1));
        const int64_t y0 = std::max<int64_t>(dest.top, lo(cy0)), y1 = std::min<int64_t>(dest.bottom, hi(cy1));
        if (x0 >= x1 || y0 >= y1 || (x1 - x0) * (y1 - y0) > kMaxPicturePixels) return;
        const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
        const CairoSurface imageSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        cairo_surface_t* image = imageSurface.get();
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return;
        std::vector<int32_t> columns(static_cast<size_t>(w));
        for (int i = 0; i < w; ++i) columns[i] = static_cast<int32_t>((x0 + i - dest.left) * sw / dw);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int j = 0; j < h; ++j) {
            const uint32_t* src = bitmap.Row(static_cast<int32_t>((y0 + j - dest.top) * sh / dh));
            auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(j) * stride);
            for (int i = 0; i < w; ++i) out[i] = src[columns[i]] | 0xFF000000u;
        }
        cairo_surface_mark_dirty(image);
        cairo_set_source_surface(cr_.get(), image, static_cast<double>(x0), static_cast<double>(y0));
        cairo_pattern_set_filter(cairo_get_source(cr_.get()), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr_.get(), static_cast<double>(x0), static_cast<double>(y0), w, h);
        cairo_fill(cr_.get());
        return;
    }
    // Vector surfaces keep the picture at its own size, scaled without smoothing.
    const CairoSurface imageSurface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height()));
    cairo_surface_t* image = imageSurface.get();
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return;
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* src = bitmap.Row(y);
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < bitmap.Width(); ++x) out[x] = src[x] | 0xFF000000u;
    }
    cairo_surface_mark_dirty(image);
    const CairoPattern picture(cairo_pattern_create_for_surface(image));
    cairo_pattern_t* pattern = picture.get();
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, double(sw) / double(dw), double(sh) / double(dh));
    cairo_matrix_translate(&matrix, -dest.left, -dest.top);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_.get(), pattern);
    cairo_rectangle(cr_.get(), dest.left, dest.top, static_cast<double>(dw), static_cast<double>(dh));
    cairo_fill(cr_.get());
}

void CairoCanvas::IntersectClipRect(const Rect& r) {
    cairo_new_path(cr_.get());
    if (r.Empty()) {
        cairo_rectangle(cr_.get(), 0, 0, 0, 0);
    } else {
        const int64_t l = ClampCoord(r.left), t = ClampCoord(r.top);
        cairo_rectangle(cr_.get(), l, t, ClampCoord(r.right) - l, ClampCoord(r.bottom) - t);
    }
    cairo_clip(cr_.get());
}

void CairoCanvas::SaveState() {
    cairo_save(cr_.get());
    ++saveDepth_;
}

void CairoCanvas::RestoreState() {
    if (saveDepth_ == 0) return;
    cairo_restore(cr_.get());
    --saveDepth_;
}

}  // namespace plat

namespace plat {

bool CairoCanvas::GetClipBox(Rect& box) const {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr_.get(), &x1, &y1, &x2, &y2);
    box = {static_cast<int32_t>(std::floor(x1)), static_cast<int32_t>(std::floor(y1)),
           static_cast<int32_t>(std::ceil(x2)), static_cast<int32_t>(std::ceil(y2))};
    return true;
}

}  // namespace plat
