// The printing canvas on the PDF writer. Content is written in device pixels: the page
// starts with one transformation from pixels (y growing downwards) to points, so that the
// operators carry the canvas's own integers. Geometry follows the canvas on cairo's PDF
// surface, which printing used before: a point (x, y) is the pixel centre (x + 0.5, y +
// 0.5); cosmetic pens (width 0 and 1) on axis-aligned lines paint whole pixels, their style
// patterns counted in pixels and their gaps in the brush colour when the brush is solid;
// slanted and curved cosmetic lines are stroked one pixel wide; wider pens are centred,
// round-capped and solid. Xor falls back to copying, as on any surface without pixels.
#include "pdf_image/pdf_canvas.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <span>

#include "objects/persistent.h"
#include "pdf_image/pdf_file.h"
#include "platform/bidi.h"
#include "platform/bitmap.h"
#include "platform/cosmetic_pixels.h"
#include "platform/font.h"
#include "platform/pen_pattern.h"

using plat::PatternLength;
using plat::PenWidth;
using plat::Point;
using plat::Rect;
using plat::StylePattern;
using plat::WideOffset;

namespace {

// About 4.19 million pixels either way. Coordinates clamped to this fit back into int32_t after
// the 64-bit arithmetic of Rectangle and RoundShape.
constexpr int64_t kCoordLimit = int64_t{1} << 22;

int64_t ClampCoord(int64_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Orders a pair of edges, then clamps both. Two edges beyond the same limit collapse to one value:
// 5000000 and 6000000 both become 4194304, and the callers then drop the shape as empty.
void Normalize(int64_t& lo, int64_t& hi) {
    if (hi < lo) std::swap(lo, hi);
    lo = ClampCoord(lo);
    hi = ClampCoord(hi);
}

// Up to four decimals, without trailing zeros; integers plainly.
void Num(std::string& out, double v) {
    // PDF has no notation for infinity or NaN, so such a value is written as 0 to keep the
    // operator parsable.
    if (!std::isfinite(v)) v = 0;
    char buf[40];
    const double r = std::round(v);
    std::to_chars_result res;
    // Rounding noise within 1e-9 of an integer counts as that integer, so a cosine of 6e-17 is
    // written as 0. The magnitude test keeps the cast to int64_t in range.
    if (std::fabs(v - r) < 1e-9 && std::fabs(r) < 1e15) {
        res = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(r));
    } else {
        // PDF numbers allow no exponent, hence the fixed format. 0.5 first gives "0.5000" and is
        // then trimmed to "0.5". to_chars writes a point whatever the locale.
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        while (res.ptr > buf && res.ptr[-1] == '0') --res.ptr;
        if (res.ptr > buf && res.ptr[-1] == '.') --res.ptr;
    }
    out.append(buf, res.ptr);
}

std::string Nums(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        if (!s.empty()) s += ' ';
        Num(s, v);
    }
    return s;
}

// Expects red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and scales each to 0..1.
// 0xFF8000 becomes "1 0.502 0".
std::string ColorOperands(plat::Rgb rgb) {
    return Nums({((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0});
}

// True when no segment changes both x and y; repeated points pass. The list must not be empty, as
// an open one computes size() - 1 in unsigned arithmetic.
bool AxisAligned(const std::vector<Point>& pts, bool closed) {
    const size_t segments = closed ? pts.size() : pts.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        // The modulo matters only for a closed shape, where the last segment runs back to the
        // first point.
        const Point a = pts[s], b = pts[(s + 1) % pts.size()];
        if (a.x != b.x && a.y != b.y) return false;
    }
    return true;
}

// The offset is added to both coordinates: 0.5 puts the path on pixel centres, and wide pens pass
// their WideOffset. Needs at least one point.
std::string PolyPath(const std::vector<Point>& pts, double offset, bool closed) {
    std::string s = Nums({pts[0].x + offset, pts[0].y + offset}) + " m\r\n";
    for (size_t i = 1; i < pts.size(); ++i) s += Nums({pts[i].x + offset, pts[i].y + offset}) + " l\r\n";
    if (closed) s += "h\r\n";
    return s;
}

// A rounded rectangle with corner radii (a, b) between two corners; an ellipse when the
// radii are half the sides. Quarter ellipses as one Bezier curve each.
std::string RoundRectPath(double x0, double y0, double x1, double y1, double a, double b) {
    // A corner without width or height is square, so the plain rectangle operator does.
    if (a <= 0 || b <= 0) return Nums({x0, y0, x1 - x0, y1 - y0}) + " re\r\n";
    // The usual constant for a quarter circle as one Bezier curve: each control point lies this
    // share of the radius from the curve's end towards the corner.
    constexpr double k = 0.5522847498;
    std::string s = Nums({x1 - a, y0}) + " m\r\n";
    s += Nums({x1 - a + k * a, y0, x1, y0 + b - k * b, x1, y0 + b}) + " c\r\n";
    s += Nums({x1, y1 - b}) + " l\r\n";
    s += Nums({x1, y1 - b + k * b, x1 - a + k * a, y1, x1 - a, y1}) + " c\r\n";
    s += Nums({x0 + a, y1}) + " l\r\n";
    s += Nums({x0 + a - k * a, y1, x0, y1 - b + k * b, x0, y1 - b}) + " c\r\n";
    s += Nums({x0, y0 + b}) + " l\r\n";
    s += Nums({x0, y0 + b - k * b, x0 + a - k * a, y0, x0 + a, y0}) + " c\r\n";
    return s + "h\r\n";
}

// Each run as one rectangle of the path.
std::string RunsPath(const plat::PixelRuns& runs) {
    std::string s;
    for (const plat::PixelRuns::Run& r : runs.Runs()) {
        // A run holds left, top, right and bottom, the last two exclusive, while the re operator
        // wants a corner and a size.
        s += Nums({double(r[0]), double(r[1]), double(r[2] - r[0]), double(r[3] - r[1])});
        s += " re\r\n";
    }
    return s;
}

// The bounds of points, for hatching.
Rect BoundsOf(const std::vector<Point>& pts) {
    Rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point& p : pts) {
        r.left = std::min(r.left, p.x), r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x), r.bottom = std::max(r.bottom, p.y);
    }
    // Points name pixels but a Rect excludes its right and bottom edge, so (0, 0) and (4, 2) give
    // 0, 0, 5, 3.
    r.right += 1, r.bottom += 1;
    return r;
}

}  // namespace

TvlmPDFCanvas::TvlmPDFCanvas(TvlmPDFFile& file, TvlmPDFPage& page, int32_t dpiX, int32_t dpiY, double originX,
                             double originY)
    : file_(file), page_(page), out_(page.Content), dpiX_(dpiX), dpiY_(dpiY) {
    const double sx = 72.0 / dpiX, sy = 72.0 / dpiY;
    // This matrix stands outside any q, so it holds for the whole page. The negative y scale turns
    // the axis downwards, and the last operand puts pixel row 0 originY points below the top edge.
    Op(Nums({sx, 0, 0, -sy, originX, page.Height - originY}) + " cm");
    // What can show: the sheet, in pixels from the origin.
    const double l = -originX / sx, t = -originY / sy;
    // The bottom entry of clips_ is never popped, so clips_.back() is valid at all times. At 144
    // dpi a pixel is half a point: an origin of 18 points on a sheet 600 wide gives columns -36 to
    // 1164.
    clips_.push_back({static_cast<int32_t>(std::floor(l)), static_cast<int32_t>(std::floor(t)),
                      static_cast<int32_t>(std::ceil(l + page.Width / sx)),
                      static_cast<int32_t>(std::ceil(t + page.Height / sy))});
}

TvlmPDFCanvas::~TvlmPDFCanvas() = default;

// Writes the Q for each SaveState still open. The destructor writes nothing, so this has to run
// before the page content is used. A second call does nothing.
void TvlmPDFCanvas::Close() {
    if (closed_) return;
    while (saveDepth_ > 0) RestoreState();
    closed_ = true;
}

void TvlmPDFCanvas::Op(std::string_view text) {
    out_.append(text);
    out_.append("\r\n");
}

// Writes the operator only when it differs from the last one written. That holds only while fill_
// mirrors the page's graphics state, so code that lets a Q undo a colour must call Forget.
void TvlmPDFCanvas::FillColor(plat::Rgb rgb) {
    std::string c = ColorOperands(rgb) + " rg";
    if (c == fill_) return;
    Op(c);
    fill_ = std::move(c);
}

void TvlmPDFCanvas::StrokeColor(plat::Rgb rgb) {
    std::string c = ColorOperands(rgb) + " RG";
    if (c == stroke_) return;
    Op(c);
    stroke_ = std::move(c);
}

void TvlmPDFCanvas::Forget() {
    fill_.clear();
    stroke_.clear();
}

void TvlmPDFCanvas::FillPath(const std::string& shape, const Rect& bounds, bool evenOdd) {
    using plat::BrushStyle;
    // The colour goes out before the shape because PDF allows no colour operator between building
    // a path and painting it.
    if (brush.style == BrushStyle::Solid) {
        FillColor(plat::ColorToRgb(brush.color));
        out_ += shape;
        Op(evenOdd ? "f*" : "f");
        return;
    }
    // Relies on the hatch styles being contiguous in the enumeration, from Horizontal to
    // DiagCross. A style outside that range paints nothing.
    if (brush.style < BrushStyle::Horizontal || brush.style > BrushStyle::DiagCross) return;
    // Hatches: the lines of the 8 x 8 pattern (aligned to the canvas origin) inside the path.
    Op("q");
    Forget();
    out_ += shape;
    // W makes the shape the clip and n ends the path unpainted, so the hatch lines below may
    // overrun the shape freely. Only the closing Q lifts this clip.
    Op(evenOdd ? "W* n" : "W n");
    FillColor(plat::ColorToRgb(brush.color));
    // The hatch covers only the part of the shape near the clip box, so a huge shape does not
    // write lines that cannot show. The margin of 8 is one period of the pattern.
    const int64_t x0 = std::max<int64_t>(bounds.left, clips_.back().left) - 8;
    const int64_t y0 = std::max<int64_t>(bounds.top, clips_.back().top) - 8;
    const int64_t x1 = std::min<int64_t>(bounds.right, clips_.back().right) + 8;
    const int64_t y1 = std::min<int64_t>(bounds.bottom, clips_.back().bottom) + 8;
    std::string path;
    // Rounds down to a multiple of 8 for negative values too: -3 gives -8, where plain division
    // would give 0. This keeps the hatches of neighbouring shapes in step.
    auto floor8 = [](int64_t v) { return v - ((v % 8) + 8) % 8; };
    const bool rows = brush.style == BrushStyle::Horizontal || brush.style == BrushStyle::Cross;
    const bool cols = brush.style == BrushStyle::Vertical || brush.style == BrushStyle::Cross;
    const bool fwd = brush.style == BrushStyle::FDiagonal || brush.style == BrushStyle::DiagCross;
    const bool back = brush.style == BrushStyle::BDiagonal || brush.style == BrushStyle::DiagCross;
    if (x0 < x1 && y0 < y1) {
        if (rows)
            for (int64_t y = floor8(y0) + 3; y < y1; y += 8)
                path += Nums({double(x0), double(y), double(x1 - x0), 1}) + " re\r\n";
        if (cols)
            for (int64_t x = floor8(x0) + 4; x < x1; x += 8)
                path += Nums({double(x), double(y0), 1, double(y1 - y0)}) + " re\r\n";
        // Diagonal pixels x - y = c (or x + y = c) as the band one pixel wide along them.
        if (fwd)
            for (int64_t c = floor8(x0 - y1); c < x1 - y0; c += 8)
                path += Nums({double(c + y0), double(y0)}) + " m " + Nums({double(c + 1 + y0), double(y0)}) +
                        " l " + Nums({double(c + 1 + y1), double(y1)}) + " l " +
                        Nums({double(c + y1), double(y1)}) + " l h\r\n";
        // Along this diagonal x + y is constant, so c runs over sums of coordinates, where the
        // other direction runs over differences.
        if (back)
            for (int64_t c = floor8(x0 + y0) + 7; c < x1 + y1 + 8; c += 8)
                path += Nums({double(c - y0), double(y0)}) + " m " + Nums({double(c + 1 - y0), double(y0)}) +
                        " l " + Nums({double(c + 1 - y1), double(y1)}) + " l " +
                        Nums({double(c - y1), double(y1)}) + " l h\r\n";
    }
    if (!path.empty()) {
        out_ += path;
        Op("f");
    }
    Op("Q");
    // Q brought back the colour from before the hatch, so the cached one no longer applies.
    Forget();
}

// Axis-aligned cosmetic lines as whole pixels: the pattern's dashes in the pen's colour,
// its gaps in the brush colour when the brush is solid.
void TvlmPDFCanvas::CosmeticPixels(const std::vector<Point>& pts, bool closed, int64_t& stylePos) {
    if (pts.empty()) return;
    const Rect& clip = clips_.back();
    // Runs are limited to the clip box plus two pixels, which bounds the output for very long
    // lines. The edges are widened to 64 bits before the margin is added.
    const plat::PixelBox box{int64_t{clip.left} - 2, int64_t{clip.top} - 2, int64_t{clip.right} + 2,
                             int64_t{clip.bottom} + 2};
    plat::PixelRuns on, off;
    // stylePos comes in as the place in the pattern where the line starts and is passed on by
    // reference, which lets LineTo carry the pattern across joined segments.
    plat::CosmeticPolylineRuns(pts, closed, StylePattern(pen), box, stylePos, on, off);
    if (!off.Empty() && brush.style == plat::BrushStyle::Solid) {
        out_ += RunsPath(off);
        FillColor(plat::ColorToRgb(brush.color));
        Op("f");
    }
    if (!on.Empty()) {
        out_ += RunsPath(on);
        FillColor(plat::ColorToRgb(pen.color));
        Op("f");
    }
}

// Strokes the path just written one pixel wide; stretch turns the pattern's pixel counts
// into lengths along a slanted line.
void TvlmPDFCanvas::StrokeCosmetic(double stretch, int64_t stylePos) {
    const std::span<const int32_t> pattern = StylePattern(pen);
    // One unit is one pixel under the page's matrix. Butt caps keep each dash at its stated
    // length.
    Op("1 w 0 J 0 j");
    if (!pattern.empty()) {
        std::string dashes = "[";
        for (int32_t n : pattern) {
            // The opening bracket is one character, so a longer string already holds a number and
            // needs a separator.
            if (dashes.size() > 1) dashes += ' ';
            Num(dashes, n * stretch);
        }
        dashes += "] ";
        Num(dashes, static_cast<double>(stylePos) * stretch);
        if (brush.style == plat::BrushStyle::Solid) {
            // The gaps: the whole line in the brush colour under the dashes.
            StrokeColor(plat::ColorToRgb(brush.color));
            Op("S");
            return;  // the path is consumed; the caller writes it again for the dashes
        }
        Op(dashes + " d");
        StrokeColor(plat::ColorToRgb(pen.color));
        // The dash pattern is reset at once, because StrokeWide and the unstyled strokes set none
        // of their own and would otherwise come out dashed.
        Op("S [] 0 d");
        return;
    }
    StrokeColor(plat::ColorToRgb(pen.color));
    Op("S");
}

// A styled cosmetic pen over a solid brush leaves its gaps unpainted, so the
// path is stroked a second time with the brush cleared to draw them.
void TvlmPDFCanvas::StrokeCosmeticPath(const std::string& path, double stretch, int64_t stylePos) {
    // With gaps, the first StrokeCosmetic call paints the whole line in the brush colour and uses
    // up the path. The Clear brush then sends the second call to its dashed branch, which lays the
    // dashes on top in the pen's colour.
    const bool gaps = !StylePattern(pen).empty() && brush.style == plat::BrushStyle::Solid;
    out_ += path;
    StrokeCosmetic(stretch, stylePos);
    if (gaps) {
        const plat::BrushStyle kept = brush.style;
        brush.style = plat::BrushStyle::Clear;
        out_ += path;
        StrokeCosmetic(stretch, stylePos);
        // The brush is the canvas's public drawing state, so the caller must find it as it was.
        brush.style = kept;
    }
}

void TvlmPDFCanvas::StrokeWide() {
    std::string w;
    Num(w, PenWidth(pen));
    Op(w + " w 1 J 1 j");
    StrokeColor(plat::ColorToRgb(pen.color));
    Op("S");
}

// Starts a new line and so restarts the dash pattern; LineTo continues it from segment to segment.
void TvlmPDFCanvas::MoveTo(int32_t x, int32_t y) {
    current_ = {x, y};
    stylePos_ = 0;
}

void TvlmPDFCanvas::LineTo(int32_t x, int32_t y) {
    const Point a = current_, b{x, y};
    // The position moves before the pen is tested, so an invisible pen still advances it.
    current_ = b;
    if (pen.style == plat::PenStyle::Clear) return;
    if (PenWidth(pen) > 1) {
        const double o = WideOffset(PenWidth(pen));
        out_ += PolyPath({a, b}, o, false);
        StrokeWide();
    } else if (a.x == b.x || a.y == b.y) {
        CosmeticPixels({a, b}, false, stylePos_);
    } else {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double major = std::max(std::fabs(dx), std::fabs(dy));
        // Patterns count pixels along the longer axis, but PDF measures dashes along the line. For
        // a step of 30 by 40 the length is 50 and the stretch 1.25, so a dash of 4 pixels is
        // written as 5.
        const double stretch = std::hypot(dx, dy) / major;
        const std::string path = PolyPath({a, b}, 0.5, false);
        StrokeCosmeticPath(path, stretch, stylePos_);
        const int64_t total = PatternLength(StylePattern(pen));
        // Advances by pixels of the longer axis, not by length: 40 pixels into a pattern of 24
        // leave the next segment at 16. An empty pattern has length 0 and must not reach the
        // modulo.
        if (total) stylePos_ = (stylePos_ + static_cast<int64_t>(major)) % total;
    }
}

// The pen along points (closed: back to the first one too), each pen kind its own way.
void TvlmPDFCanvas::StrokePoints(const std::vector<Point>& points, bool closed) {
    if (PenWidth(pen) > 1) {
        out_ += PolyPath(points, WideOffset(PenWidth(pen)), closed);
        StrokeWide();
    } else if (AxisAligned(points, closed)) {
        int64_t stylePos = 0;
        CosmeticPixels(points, closed, stylePos);
    } else {
        StrokeCosmeticPath(PolyPath(points, 0.5, closed), 1.0, 0);
    }
}

// Neither starts from the current position nor moves it.
void TvlmPDFCanvas::Polyline(const std::vector<Point>& points) {
    if (points.size() < 2 || pen.style == plat::PenStyle::Clear) return;
    StrokePoints(points, false);
}

void TvlmPDFCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int64_t l = left, t = top, r = right, b = bottom;
    Normalize(l, r);
    Normalize(t, b);
    if (l == r || t == b) return;
    if (brush.style != plat::BrushStyle::Clear) {
        // The fill stops one pixel short because the outline takes the last column and row.
        // Rectangle(0, 0, 10, 5) fills 9 by 4 pixels and its thin outline has corners (0, 0) and
        // (9, 4). With a Clear pen the smaller fill stays as it is.
        FillPath(Nums({double(l), double(t), double(r - 1 - l), double(b - 1 - t)}) + " re\r\n",
                 {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                  static_cast<int32_t>(b)},
                 false);
    }
    if (pen.style == plat::PenStyle::Clear) return;
    const int32_t w = PenWidth(pen);
    if (w <= 1) {
        const auto L = static_cast<int32_t>(l), T = static_cast<int32_t>(t), R = static_cast<int32_t>(r - 1),
                   B = static_cast<int32_t>(b - 1);
        int64_t stylePos = 0;
        CosmeticPixels({{L, T}, {R, T}, {R, B}, {L, B}}, true, stylePos);
    } else {
        const double o = WideOffset(w);
        Op(Nums({l + o, t + o, double(r - 1 - l), double(b - 1 - t)}) + " re");
        StrokeWide();
    }
}

// Shared by RoundRect and Ellipse. Corners may come in either order and the corner sizes may be
// negative; a size larger than the shape is cut to it.
void TvlmPDFCanvas::RoundShape(int64_t l, int64_t t, int64_t r, int64_t b, int64_t ew, int64_t eh) {
    Normalize(l, r);
    Normalize(t, b);
    if (l == r || t == b) return;
    const bool hasPen = pen.style != plat::PenStyle::Clear;
    ew = std::clamp<int64_t>(std::llabs(ew), 0, r - l);
    eh = std::clamp<int64_t>(std::llabs(eh), 0, b - t);
    // The path joins pixel centres, so it is one pixel smaller than the shape, and the radii
    // shrink to match. An ellipse 10 wide has a path 9 wide and a radius of 4.5, exactly half,
    // which leaves no straight part.
    const double a = std::max(0.0, (ew - 1) / 2.0), rb = std::max(0.0, (eh - 1) / 2.0);
    const std::string path = RoundRectPath(l + 0.5, t + 0.5, r - 0.5, b - 0.5, a, rb);
    if (brush.style != plat::BrushStyle::Clear) {
        FillPath(path,
                 {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                  static_cast<int32_t>(b)},
                 false);
    }
    if (!hasPen) return;
    if (PenWidth(pen) <= 1) {
        StrokeCosmeticPath(path, 1.0, 0);
    } else {
        const double o = WideOffset(PenWidth(pen));
        // A wide pen needs its own path, of the same size but shifted by WideOffset; the filled
        // one lies on pixel centres.
        out_ += RoundRectPath(l + o, t + o, r - 1 + o, b - 1 + o, a, rb);
        StrokeWide();
    }
}

void TvlmPDFCanvas::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                              int32_t ellipseHeight) {
    RoundShape(left, top, right, bottom, ellipseWidth, ellipseHeight);
}

void TvlmPDFCanvas::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int64_t w = std::llabs(int64_t{right} - left), h = std::llabs(int64_t{bottom} - top);
    // Corner sizes equal to the sides turn the rounded rectangle into an ellipse.
    RoundShape(left, top, right, bottom, w, h);
}

void TvlmPDFCanvas::Polygon(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    if (brush.style != plat::BrushStyle::Clear) {
        // Filled even-odd: where the outline crosses itself, areas enclosed twice stay empty.
        FillPath(PolyPath(points, 0.5, true), BoundsOf(points), true);
    }
    if (pen.style == plat::PenStyle::Clear) return;
    StrokePoints(points, true);
}

void TvlmPDFCanvas::FillRect(const Rect& r) {
    if (r.Empty() || brush.style == plat::BrushStyle::Clear) return;
    const int64_t l = ClampCoord(r.left), t = ClampCoord(r.top);
    // No pen is involved, so the full width and height are filled, unlike in Rectangle. The bounds
    // go in unclamped, as FillPath cuts them to the clip box.
    FillPath(Nums({double(l), double(t), double(ClampCoord(r.right) - l), double(ClampCoord(r.bottom) - t)}) +
                 " re\r\n",
             r, false);
}

void TvlmPDFCanvas::SetPixel(int32_t x, int32_t y, plat::TColor color) {
    Op(Nums({double(ClampCoord(x)), double(ClampCoord(y))}) + " 1 1 re");
    FillColor(plat::ColorToRgb(color));
    Op("f");
}

void TvlmPDFCanvas::StretchDraw(const Rect& dest, const plat::Bitmap& bitmap) {
    if (dest.Empty() || bitmap.Empty()) return;
    const int32_t image = file_.AddImage(bitmap);
    // The page has to list each image it draws, since the name /Im with its number is looked up in
    // the page's resources.
    page_.Images.insert(image);
    const double dw = double(dest.right) - dest.left, dh = double(dest.bottom) - dest.top;
    // PDF draws an image in a unit square with y upwards, so the matrix starts at the bottom edge
    // and scales y by -dh. For 10, 20, 110, 70 the image's top lands at 70 - 50 = 20. No colour
    // changes inside the q, so Forget is not needed.
    Op("q " + Nums({dw, 0, 0, -dh, double(dest.left), double(dest.bottom)}) + " cm /Im" +
       std::to_string(image) + " Do Q");
}

bool TvlmPDFCanvas::GetClipBox(Rect& box) const {
    box = clips_.back();
    return true;
}

// A PDF clip can only shrink until the matching Q, so callers wrap this in SaveState and
// RestoreState to get the old area back. The tracked box is narrowed along with it.
void TvlmPDFCanvas::IntersectClipRect(const Rect& r) {
    Rect& c = clips_.back();
    if (r.Empty()) {
        // A rectangle without area clips everything away.
        Op("0 0 0 0 re W n");
        c = {c.left, c.top, c.left, c.top};
        return;
    }
    const int64_t l = ClampCoord(r.left), t = ClampCoord(r.top);
    Op(Nums({double(l), double(t), double(ClampCoord(r.right) - l), double(ClampCoord(r.bottom) - t)}) +
       " re W n");
    c = {std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
         std::min(c.bottom, r.bottom)};
    // Rectangles that do not meet give a right edge left of the left one: 0..10 with 20..30 yields
    // 20..10. The box is collapsed to a well-formed empty one.
    if (c.Empty()) c = {c.left, c.top, c.left, c.top};
}

// Saves the clip and what q covers in PDF; pen, brush, font and current position are not kept. The
// cached colours stay valid because q inherits them.
void TvlmPDFCanvas::SaveState() {
    Op("q");
    clips_.push_back(clips_.back());
    ++saveDepth_;
}

void TvlmPDFCanvas::RestoreState() {
    // An unmatched call is ignored, which protects the page-wide clip entry and avoids a Q without
    // its q.
    if (saveDepth_ == 0) return;
    Op("Q");
    clips_.pop_back();
    Forget();
    --saveDepth_;
}

plat::TextMetrics TvlmPDFCanvas::GetTextMetrics() {
    return plat::FontFace::Get(font).Metrics(font.height);
}

// Uses the same face and em as TextOut, so these are the widths TextOut falls back on when it is
// given no advances.
std::vector<int32_t> TvlmPDFCanvas::CharAdvances(std::u32string_view text) {
    const plat::FontFace& face = plat::FontFace::Get(font);
    return face.Advances(text, face.EmForHeight(font.height));
}

// Each run of one face is a text object of its own, placed by a text matrix that scales
// the font to the em and turns it by the escapement; inside a run every glyph is moved to
// the advance asked for (TJ adjustments against the face's own widths).
void TvlmPDFCanvas::TextOut(int32_t x, int32_t y, std::u32string_view text,
                            const std::vector<int32_t>* advances, const Rect* clip, uint32_t flags) {
    if (text.empty()) return;
    const bool clipped = (flags & plat::kTextClipped) != 0 && clip != nullptr;
    if (clipped && clip->Empty()) return;

    const plat::FontFace& primary = plat::FontFace::Get(font);
    const plat::EmSize em = primary.EmForHeight(font.height);
    const double emPx = em.Pixels();
    // Written as a negation so that NaN is rejected too; the em is a divisor further down.
    if (!(emPx > 0)) return;
    const plat::TextMetrics metrics = primary.Metrics(font.height);
    std::vector<int32_t> widths = primary.Advances(text, em);
    // Advances replace the font's own widths from the start of the text. A list shorter than the
    // text leaves the rest at their natural width, and surplus entries are ignored.
    if (advances) std::copy_n(advances->begin(), std::min(advances->size(), widths.size()), widths.begin());
    int64_t total = 0;
    for (int32_t w : widths) total += w;

    struct Placed {
        const plat::FontFace* face;
        char32_t c;
        // Distance in pixels from the text's start, measured along the baseline before any
        // rotation.
        int64_t pen;
        int32_t advance;
    };
    std::vector<Placed> placed;
    placed.reserve(text.size());
    if ((flags & plat::kTextRtlReading) != 0) {
        const plat::VisualRun visual = plat::RightToLeftVisualOrder(text);
        int64_t pen = 0;
        // The order lists text positions from left to right, and glyphs and widths are both
        // indexed by those positions. Each character thus keeps its own advance when the order is
        // reversed.
        for (size_t i : visual.order) {
            placed.push_back({&primary.FaceFor(visual.glyphs[i]), visual.glyphs[i], pen, widths[i]});
            pen += widths[i];
        }
    } else {
        int64_t pen = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            placed.push_back({&primary.FaceFor(text[i]), text[i], pen, widths[i]});
            pen += widths[i];
        }
    }

    if (clipped) {
        // Wraps all that follows in one saved state, undone at the end. clips_ is not touched, as
        // nothing drawn in between consults it.
        Op("q " +
           Nums({double(clip->left), double(clip->top), double(clip->Width()), double(clip->Height())}) +
           " re W n");
        Forget();
    }
    // The escapement counts tenths of a degree, so 900 is a quarter turn. Multiples of 3600 are
    // taken as exactly upright.
    const double angle = font.escapement % 3600 != 0 ? font.escapement * std::numbers::pi / 1800.0 : 0.0;
    const double cs = angle != 0 ? std::cos(angle) : 1.0, sn = angle != 0 ? std::sin(angle) : 0.0;
    const plat::Rgb rgb = plat::ColorToRgb(font.color);
    FillColor(rgb);
    const double baseline = metrics.ascent;

    Op("BT");
    bool stroked = false;
    for (size_t start = 0; start < placed.size();) {
        const plat::FontFace* face = placed[start].face;
        size_t end = start;
        while (end < placed.size() && placed[end].face == face) ++end;
        TFont key;
        const int32_t position = file_.AddFont(key, TvlmPDFFontKind::Identity, face);
        TvlmPDFFont& pdfFont = *file_.Fonts[static_cast<size_t>(position)];
        const double u = static_cast<double>(placed[start].pen);
        // The page's y axis points down while glyphs are drawn upwards, so upright text has d =
        // -emPx. Without the sign it would stand on its head.
        double a = emPx * cs, b = -emPx * sn, c = -emPx * sn, d = -emPx * cs;
        // Made-up italics lean the glyphs as the screen's oblique faces do (12 degrees).
        if (face->SyntheticItalic()) c += 0.2126 * a, d += 0.2126 * b;
        // (x, y) is the top of the text, so the origin moves down by the ascent and along by u,
        // both turned. At 900 with (100, 200), an ascent of 16 and u = 30 it is (116, 170): the
        // text runs upwards.
        const double e = x + u * cs + baseline * sn, f = y - u * sn + baseline * cs;
        std::string line = "/" + pdfFont.ResourceName() + " 1 Tf " + Nums({a, b, c, d, e, f}) + " Tm";
        if (face->SyntheticBold() != stroked) {
            stroked = face->SyntheticBold();
            if (stroked) {
                StrokeColor(rgb);
                // Imitates bold by filling and outlining the glyphs (mode 2) with a line of 1/24
                // em, which is 2 pixels at an em of 48.
                line += " ";
                Num(line, emPx / 24.0);
                line += " w 2 Tr";
            } else {
                line += " 0 Tr";
            }
        }
        Op(line);
        std::string show = "[<";
        static const char* const hex = "0123456789ABCDEF";
        for (size_t i = start; i < end; ++i) {
            const uint32_t g = pdfFont.UseGlyph(placed[i].c);
            // Each glyph is written as four hex digits, high digit first: 42 gives 002A.
            for (int shift = 12; shift >= 0; shift -= 4) show += hex[(g >> shift) & 15];
            // The last glyph needs no adjustment, since the next run sets its own position through
            // Tm.
            if (i + 1 == end) break;
            const double natural = face->UnitsToPixels(face->GlyphAdvanceUnits(g), plat::EmSize{1000, 1});
            // TJ numbers are thousandths of an em and are subtracted from the position. With an em
            // of 20 pixels, a natural width of 500 and an advance of 12, the value is 500 - 600 =
            // -100, which moves the next glyph 2 pixels further on.
            const double adjust = natural - placed[i].advance * 1000.0 / emPx;
            if (std::fabs(adjust) >= 0.05) {
                show += "> ";
                Num(show, adjust);
                show += " <";
            }
        }
        show += ">] TJ";
        Op(show);
        start = end;
    }
    // The rendering mode outlives ET, so without this reset later text would be outlined too.
    if (stroked) Op("0 Tr");
    Op("ET");

    if (font.underline || font.strikeOut) {
        std::string bands;
        // Advances can add up to a negative total; the band then starts at that end and keeps a
        // positive width.
        const double left = static_cast<double>(std::min<int64_t>(0, total));
        const double width = static_cast<double>(std::llabs(total));
        auto band = [&](int32_t top, int32_t thickness) {
            bands += Nums({left, double(top), width, double(std::max(1, thickness))}) + " re\r\n";
        };
        // The font gives the underline as a height above the baseline, normally negative, so the
        // sign is turned. It sits at least one pixel below the baseline.
        if (font.underline)
            band(metrics.ascent + std::max(1, -primary.UnitsToPixels(primary.UnderlinePosition(), em)),
                 primary.UnitsToPixels(primary.UnderlineThickness(), em));
        if (font.strikeOut)
            band(metrics.ascent - primary.UnitsToPixels(primary.StrikeoutPosition(), em),
                 primary.UnitsToPixels(primary.StrikeoutSize(), em));
        // Turns the bands around (x, y) by the same angle as the text, so they can be laid out as
        // if upright. The fill colour set for the glyphs is still in force, and Q leaves it
        // unchanged.
        Op("q " + Nums({cs, -sn, sn, cs, double(x), double(y)}) + " cm");
        out_ += bands;
        Op("f Q");
    }
    if (clipped) {
        Op("Q");
        Forget();
    }
}
