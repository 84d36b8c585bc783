/*
 * Drawing calls become entries in a list instead of marks on a surface: each call appends a
 * DrawingRecord with its points and the pen, brush and font in force at that moment. Text needs
 * real measurements, so those come from a second canvas over a tiny bitmap, given the same
 * resolution and the current font. A text record keeps the resulting cell widths, height and
 * bounding box. RunPartBox later works from such a record alone to locate a range of its
 * characters.
 */
#include "platform/recording_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/bidi.h"
#include "platform/bitmap.h"

namespace plat {

RecordingCanvas::RecordingCanvas(int32_t dpiX, int32_t dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

RecordingCanvas::~RecordingCanvas() = default;

// Creates the measuring canvas on first use, so a drawing without text never pays for it. The
// bitmap can be 1 by 1 because only metrics are asked of it.
Canvas& RecordingCanvas::Measure() {
    if (!measure_) {
        measureBitmap_ = std::make_unique<Bitmap>(1, 1);
        measure_ = CreateBitmapCanvas(*measureBitmap_, dpiX_, dpiY_);
    }
    // Copied on every call, since the font may have changed since the last measurement.
    measure_->font = font;
    return *measure_;
}

// The returned reference is to the newest entry in records_, so callers fill in the rest before
// anything else is added.
DrawingRecord& RecordingCanvas::Add(DrawingRecord::Kind kind, std::vector<Point> points) {
    DrawingRecord r;
    r.kind = kind;
    r.points = std::move(points);
    r.pen = pen;
    r.brush = brush;
    r.font = font;
    records_.push_back(std::move(r));
    return records_.back();
}

// The pointers lead into records_ itself and are meant for use once recording is over; the order
// is that of the drawing calls.
std::vector<const DrawingRecord*> RecordingCanvas::TextRuns() const {
    std::vector<const DrawingRecord*> out;
    for (const DrawingRecord& r : records_)
        if (r.kind == DrawingRecord::Kind::Text) out.push_back(&r);
    return out;
}

void RecordingCanvas::MoveTo(int32_t x, int32_t y) {
    Add(DrawingRecord::Kind::MoveTo, {{x, y}});
}
void RecordingCanvas::LineTo(int32_t x, int32_t y) {
    Add(DrawingRecord::Kind::LineTo, {{x, y}});
}
void RecordingCanvas::Polyline(const std::vector<Point>& points) {
    Add(DrawingRecord::Kind::Polyline, points);
}
void RecordingCanvas::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
    Add(DrawingRecord::Kind::Rectangle, {{l, t}, {r, b}});
}
// The third point holds ew and eh, not a position.
void RecordingCanvas::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
    Add(DrawingRecord::Kind::RoundRect, {{l, t}, {r, b}, {ew, eh}});
}
void RecordingCanvas::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
    Add(DrawingRecord::Kind::Ellipse, {{l, t}, {r, b}});
}
void RecordingCanvas::Polygon(const std::vector<Point>& points) {
    Add(DrawingRecord::Kind::Polygon, points);
}
void RecordingCanvas::FillRect(const Rect& r) {
    Add(DrawingRecord::Kind::FillRect, {{r.left, r.top}, {r.right, r.bottom}});
}
// The colour goes into the record's copy of the pen; the canvas's own pen keeps its colour.
void RecordingCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    Add(DrawingRecord::Kind::SetPixel, {{x, y}}).pen.color = color;
}
// Only the destination is kept; the bitmap's pixels are not recorded.
void RecordingCanvas::StretchDraw(const Rect& d, const Bitmap&) {
    Add(DrawingRecord::Kind::StretchDraw, {{d.left, d.top}, {d.right, d.bottom}});
}
// The clip is only noted in the list. It does not shrink the bounds of later text, which heed just
// the clip passed to TextOut.
void RecordingCanvas::IntersectClipRect(const Rect& r) {
    Add(DrawingRecord::Kind::ClipRect, {{r.left, r.top}, {r.right, r.bottom}});
}
void RecordingCanvas::SaveState() {
    Add(DrawingRecord::Kind::Save, {});
}
void RecordingCanvas::RestoreState() {
    Add(DrawingRecord::Kind::Restore, {});
}

TextMetrics RecordingCanvas::GetTextMetrics() {
    return Measure().GetTextMetrics();
}

std::vector<int32_t> RecordingCanvas::CharAdvances(std::u32string_view text) {
    return Measure().CharAdvances(text);
}

void RecordingCanvas::TextOut(int32_t x, int32_t y, std::u32string_view text,
                              const std::vector<int32_t>* advances, const Rect* clip, uint32_t flags) {
    // The measuring calls below go to the other canvas and add no record, so rec stays the last
    // entry throughout.
    DrawingRecord& rec = Add(DrawingRecord::Kind::Text, {{x, y}});
    rec.text.assign(text);
    rec.flags = flags;
    if (advances) rec.advances = *advances;
    TextMetrics m = GetTextMetrics();
    if (advances) {
        // One cell per character, whatever the caller passed: with 5 characters and 3 advances the
        // last two cells are 0, and surplus advances are dropped. RunPartBox relies on the counts
        // matching.
        rec.cellAdvances.assign(advances->begin(),
                                advances->begin() + std::min(text.size(), advances->size()));
        rec.cellAdvances.resize(text.size(), 0);
    } else {
        rec.cellAdvances = CharAdvances(text);
        rec.cellAdvances.resize(text.size(), 0);
    }
    rec.cellHeight = m.height;
    int64_t width = 0;
    for (int32_t a : rec.cellAdvances) width += a;
    // The run's box, turned about (x, y) by the escapement, then its bounding box.
    double angle = font.escapement / 10.0 * M_PI / 180.0;
    // Escapement is in tenths of a degree, counterclockwise with y growing downwards. At 900, a
    // run 50 wide and 12 high at (100, 200) covers x 100 to 112 and y 150 to 200.
    double ca = std::cos(angle), sa = std::sin(angle);
    double corners[4][2] = {{0, 0},
                            {static_cast<double>(width), 0},
                            {0, static_cast<double>(m.height)},
                            {static_cast<double>(width), static_cast<double>(m.height)}};
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (auto& c : corners) {
        double px = x + c[0] * ca + c[1] * sa;
        double py = y - c[0] * sa + c[1] * ca;
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    // Rounded outwards, so that a turned run never sticks out of its box.
    Rect b{static_cast<int32_t>(std::floor(minX)), static_cast<int32_t>(std::floor(minY)),
           static_cast<int32_t>(std::ceil(maxX)), static_cast<int32_t>(std::ceil(maxY))};
    if (clip && (flags & kTextClipped)) {
        b.left = std::max(b.left, clip->left);
        b.top = std::max(b.top, clip->top);
        b.right = std::min(b.right, clip->right);
        b.bottom = std::min(b.bottom, clip->bottom);
        // A run wholly outside its clip draws nothing: an empty box where it was cut,
        // never an inverted one that a highlight would paint backwards.
        b.right = std::max(b.right, b.left);
        b.bottom = std::max(b.bottom, b.top);
    }
    rec.bounds = b;
}

// Takes the half-open range from..to, cut to the cells the run has. The corners follow the turned
// text and ignore the clip; the bounds are upright and clipped.
TextPartBox RunPartBox(const DrawingRecord& run, size_t from, size_t to) {
    const size_t n = run.cellAdvances.size();
    to = std::min(to, n);
    from = std::min(from, to);
    // Start and end of the characters along the baseline; a right-to-left run places its
    // characters in visual order, so a logical range may lie anywhere in it.
    double lo = 0, hi = 0;
    // The visual order indexes the text, so it is used only when there is a cell for each
    // character; otherwise the cells are added up in logical order.
    if ((run.flags & kTextRtlReading) != 0 && n == run.text.size()) {
        const VisualRun visual = RightToLeftVisualOrder(run.text);
        double pen = 0;
        bool any = false;
        for (size_t i : visual.order) {
            const double w = i < n ? run.cellAdvances[i] : 0;
            if (i >= from && i < to) {
                // The first hit must set lo outright, as its initial 0 would win every minimum.
                // With cells 5, 6, 7 shown in the order 2, 1, 0, character 0 spans 13 to 18. If
                // the range is split visually, the span includes what lies between.
                lo = any ? std::min(lo, pen) : pen;
                hi = any ? std::max(hi, pen + w) : pen + w;
                any = true;
            }
            pen += w;
        }
    } else {
        for (size_t i = 0; i < from; ++i) lo += run.cellAdvances[i];
        // An empty range thus gives a box of no width at the position of from.
        hi = lo;
        for (size_t i = from; i < to; ++i) hi += run.cellAdvances[i];
    }
    const double angle = run.font.escapement / 10.0 * M_PI / 180.0;
    const double ca = std::cos(angle), sa = std::sin(angle);
    const Point origin = run.points.empty() ? Point{} : run.points[0];
    const double h = run.cellHeight;
    const double along[4][2] = {{lo, 0}, {hi, 0}, {hi, h}, {lo, h}};
    TextPartBox box;
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (int k = 0; k < 4; ++k) {
        const double px = origin.x + along[k][0] * ca + along[k][1] * sa;
        const double py = origin.y - along[k][0] * sa + along[k][1] * ca;
        box.corners[static_cast<size_t>(k)] = {static_cast<int32_t>(std::lround(px)),
                                               static_cast<int32_t>(std::lround(py))};
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    Rect b{static_cast<int32_t>(std::floor(minX)), static_cast<int32_t>(std::floor(minY)),
           static_cast<int32_t>(std::ceil(maxX)), static_cast<int32_t>(std::ceil(maxY))};
    // What the run's clip cut away is not on the page.
    b.left = std::clamp(b.left, run.bounds.left, run.bounds.right);
    // The left edge is settled first and the right kept from falling below it. A part at 60 to 80
    // in a run bounded by 0 to 50 collapses to 50, 50.
    b.right = std::clamp(b.right, b.left, std::max(b.left, run.bounds.right));
    b.top = std::clamp(b.top, run.bounds.top, run.bounds.bottom);
    b.bottom = std::clamp(b.bottom, b.top, std::max(b.top, run.bounds.bottom));
    box.bounds = b;
    return box;
}

}  // namespace plat
