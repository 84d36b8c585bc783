// The metafile player's device context: mapping modes, objects, clipping and the drawing
// primitives shared by the WMF and EMF readers.
//
// Approximations, by what the canvas can do: arcs, chords, pies and Bezier curves are drawn
// as line segments; world transforms keep their scale and translation (a rotation or
// shear is dropped); ExcludeClipRect is ignored and clip regions and paths clip to their
// bounding box; the polygon fill mode is the canvas's; pattern brushes paint solid in the
// pattern's average colour; dashed pens do not fill their gaps in opaque mode.
#include "platform/metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/metafile_player.h"
#include "platform/numbers.h"

namespace plat {

std::unique_ptr<Metafile> Metafile::Parse(std::string_view bytes) {
    if (mf::LooksLikeEmf(bytes)) return mf::ParseEmf(bytes);
    if (mf::LooksLikeWmf(bytes)) return mf::ParseWmf(bytes);
    throw FormatError(Text("plMetafileFormat"));
}

namespace mf {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Small enough that the difference of two limited coordinates, at most 8388608, still fits an
// int32_t.
constexpr int32_t kMaxDevice = 1 << 22;
constexpr size_t kMaxSavedDcs = 1024;

double Finite(double v) {
    return std::isfinite(v) ? v : 0;
}

}  // namespace

// The negated comparison is also true for NaN, which becomes 0. Limiting before lround keeps the
// cast in range; halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t ToDevice(double v) {
    if (!(v > -kMaxDevice)) return v != v ? 0 : -kMaxDevice;
    if (v > kMaxDevice) return kMaxDevice;
    return static_cast<int32_t>(std::lround(v));
}

// Rounds a * b / c to nearest with halves away from zero, by working on magnitudes and putting the
// sign back: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4. The product a * b must fit
// in 64 bits. A zero divisor yields -1, as in the Win32 function.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    int64_t n = a * b;
    bool negative = (n < 0) != (c < 0);
    int64_t q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
    q = negative ? -q : q;
    return Clamp32(q);
}

// Applies this matrix first and b second, so order matters: a scale by 2 followed by a shift of 5
// has dx = 5, while the shift followed by the scale has dx = 5 * 2 = 10.
Matrix Matrix::Then(const Matrix& b) const {
    Matrix r;
    r.m11 = m11 * b.m11 + m12 * b.m21;
    r.m12 = m11 * b.m12 + m12 * b.m22;
    r.m21 = m21 * b.m11 + m22 * b.m21;
    r.m22 = m21 * b.m12 + m22 * b.m22;
    r.dx = dx * b.m11 + dy * b.m21 + b.dx;
    r.dy = dx * b.m12 + dy * b.m22 + b.dy;
    return r;
}

// ---------------------------------------------------------------------------------------
// Set-up and mapping

Player::Player(Canvas& canvas, const Frame& frame, const Rect& dest, bool wmf, bool boundsOnly)
    : c_(canvas), frame_(frame), dest_(dest), wmf_(wmf), boundsOnly_(boundsOnly) {
    // The player overwrites these three on the canvas while drawing; the destructor puts them
    // back.
    savedPen_ = c_.pen;
    savedBrush_ = c_.brush;
    savedFont_ = c_.font;
    if (wmf_) {
        // Until a WMF sets its own window, its logical units cover exactly the frame.
        dc_.windowOrg = {frame.left, frame.top};
        dc_.windowExt = {frame.width, frame.height};
        dc_.mapMode = 8;
    }
    clipLevel_.emplace(c_);
}

Player::~Player() {
    c_.pen = savedPen_;
    c_.brush = savedBrush_;
    c_.font = savedFont_;
}

void Player::SetMapMode(int32_t mode) {
    if (mode < 1 || mode > 8) return;
    bool scalable = mode >= 7, wasScalable = dc_.mapMode >= 7;
    // An EMF that enters a scalable mode from a fixed one starts with extents of 1 to 1. Switching
    // between 7 and 8 keeps the extents already set.
    if (scalable && !wasScalable && !wmf_) dc_.windowExt = dc_.viewportExt = {1, 1};
    dc_.mapMode = mode;
    mappingDirty_ = true;
}

void Player::SetWindowOrg(double x, double y) {
    dc_.windowOrg = {x, y};
    mappingDirty_ = true;
}

void Player::SetWindowExt(double x, double y) {
    // GDI refuses a zero extent, and extents only count in the scalable modes.
    if (x == 0 || y == 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    // A WMF may set its window extent in any mode, because UpdateMapping turns its mode 1 into
    // mode 8, which divides by that extent.
    if (!wmf_ && dc_.mapMode < 7) return;
    dc_.windowExt = {x, y};
    mappingDirty_ = true;
}

void Player::SetViewportOrg(double x, double y) {
    dc_.viewportOrg = {x, y};
    mappingDirty_ = true;
}

void Player::SetViewportExt(double x, double y) {
    if (x == 0 || y == 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    if (dc_.mapMode < 7) return;
    dc_.viewportExt = {x, y};
    mappingDirty_ = true;
}

void Player::SetWorldTransform(const Matrix& m) {
    // One value that is not finite rejects the whole matrix and the previous transform stays.
    for (double v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy})
        if (!std::isfinite(v)) return;
    dc_.world = m;
    mappingDirty_ = true;
}

// Mode 1 resets the transform, 2 applies m before the current one, 3 applies it after, and 4
// replaces it. Other modes change nothing.
void Player::ModifyWorldTransform(const Matrix& m, uint32_t mode) {
    switch (mode) {
        case 1:
            SetWorldTransform(Matrix{});
            break;
        case 2:
            SetWorldTransform(m.Then(dc_.world));
            break;
        case 3:
            SetWorldTransform(dc_.world.Then(m));
            break;
        case 4:
            SetWorldTransform(m);
            break;
        default:
            break;
    }
}

// Folds world transform, window, viewport and frame into one scale and offset per axis, so that a
// device x is x * ax_ + bx_. The setters just mark the mapping dirty and the work is done at the
// next use. With a frame 200 wide at 0, a viewport extent of 200, a window extent of 1000 and a
// destination 400 wide at 10, psx is 0.2, rx_ is 2, ax_ is 0.4 and bx_ is 10, so x = 500 lands on
// 210.
void Player::UpdateMapping() {
    if (!mappingDirty_) return;
    mappingDirty_ = false;
    // World: the scale of each axis (the length of its image) with the sign of the
    // diagonal, so that a rotation is dropped rather than collapsing the drawing.
    const Matrix& w = dc_.world;
    // For a quarter turn m11 is 0 and m12 is 1 or -1; the length keeps the scale at 1 where m11
    // alone would flatten the drawing to a line.
    double wsx = std::hypot(w.m11, w.m12) * (w.m11 < 0 ? -1 : 1);
    double wsy = std::hypot(w.m21, w.m22) * (w.m22 < 0 ? -1 : 1);

    PointD vOrg = dc_.viewportOrg, vExt = dc_.viewportExt;
    // A WMF's viewport is the frame itself, so what its viewport records stored in dc_ has no
    // effect here.
    if (wmf_) {
        vOrg = {frame_.left, frame_.top};
        vExt = {frame_.width, frame_.height};
    }
    double psx = 1, psy = 1;
    auto metric = [&](double unitsPerInch) {
        psx = frame_.dpiX / unitsPerInch;
        // Negative because y grows upwards in these modes. At 96 dpi, 254 units per inch make one
        // unit 96 / 254, about 0.38 pixels.
        psy = -frame_.dpiY / unitsPerInch;
    };
    int32_t mode = dc_.mapMode;
    if (wmf_ && mode == 1) mode = 8;
    switch (mode) {
        case 2:
            metric(254);
            break;
        case 3:
            metric(2540);
            break;
        case 4:
            metric(100);
            break;
        case 5:
            metric(1000);
            break;
        case 6:
            metric(1440);
            break;
        case 7:
        case 8:
            psx = vExt.x / dc_.windowExt.x;
            psy = vExt.y / dc_.windowExt.y;
            // Mode 7 keeps proportions by using the smaller scale on both axes, each with its own
            // sign: 2 and -0.5 become 0.5 and -0.5.
            if (mode == 7) {
                double m = std::min(std::fabs(psx), std::fabs(psy));
                psx = std::copysign(m, psx);
                psy = std::copysign(m, psy);
            }
            break;
        default:
            break;
    }
    rx_ = dest_.Width() / frame_.width;
    ry_ = dest_.Height() / frame_.height;
    ax_ = wsx * psx * rx_;
    ay_ = wsy * psy * ry_;
    bx_ = ((w.dx - dc_.windowOrg.x) * psx + vOrg.x - frame_.left) * rx_ + dest_.left;
    by_ = ((w.dy - dc_.windowOrg.y) * psy + vOrg.y - frame_.top) * ry_ + dest_.top;
    // A frame of zero width or height, for instance, divides by zero above. The drawing then
    // collapses onto the destination's top left corner instead of spreading infinities.
    if (!std::isfinite(ax_) || !std::isfinite(ay_) || !std::isfinite(bx_) || !std::isfinite(by_)) {
        ax_ = ay_ = 0;
        bx_ = dest_.left;
        by_ = dest_.top;
    }
}

// Even with a finite mapping, a huge coordinate can overflow in the product; such a result becomes
// 0.
PointD Player::MapD(double x, double y) {
    UpdateMapping();
    return {Finite(x * ax_ + bx_), Finite(y * ay_ + by_)};
}

Point Player::Map(double x, double y) {
    PointD p = MapD(x, y);
    return {ToDevice(p.x), ToDevice(p.y)};
}

// Maps a point given in frame units, bypassing world transform, window and viewport. The ratios
// are computed here since a const method cannot run UpdateMapping, and rx_ and ry_ may be out of
// date.
Point Player::MapRef(double x, double y) const {
    double rx = dest_.Width() / frame_.width, ry = dest_.Height() / frame_.height;
    return {ToDevice((x - frame_.left) * rx + dest_.left), ToDevice((y - frame_.top) * ry + dest_.top)};
}

double Player::ScaleX() {
    UpdateMapping();
    return std::fabs(ax_);
}

double Player::ScaleY() {
    UpdateMapping();
    return std::fabs(ay_);
}

// A mapping with a negative scale swaps the corners, so they are put in order after mapping.
// Callers may pass them in any order.
Rect Player::MapRect(double l, double t, double r, double b) {
    Point a = Map(l, t), z = Map(r, b);
    return {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
}

// ---------------------------------------------------------------------------------------
// Objects

void Player::CreateObjectWmf(GdiObject obj) {
    uint32_t index;
    // Objects are numbered by the order of creation, and later records refer to these numbers, so
    // a slot freed by DeleteObject is taken again before a new one is opened.
    if (!freeSlots_.empty()) {
        index = *freeSlots_.begin();
        freeSlots_.erase(freeSlots_.begin());
    } else {
        if (nextSlot_ >= objectLimit_) return;  // table full: GDI fails the creation
        index = nextSlot_++;
    }
    objects_[index] = std::move(obj);
}

// The file names the slot itself here. Index 0 and indexes from objectLimit_ up are ignored; a
// slot already in use is overwritten.
void Player::CreateObjectAt(uint32_t index, GdiObject obj) {
    if (index == 0 || index >= objectLimit_) return;
    objects_[index] = std::move(obj);
}

void Player::SelectObject(uint32_t index) {
    // In an EMF the top bit marks a stock object; a WMF index is used as it stands.
    if (!wmf_ && (index & 0x80000000u)) return SelectStock(index & 0x7FFFFFFFu);
    auto it = objects_.find(index);
    if (it == objects_.end()) return;
    // Selecting copies the description into dc_, so deleting or replacing the object afterwards
    // does not change what is drawn with it.
    const GdiObject& o = it->second;
    switch (o.kind) {
        case ObjKind::Pen:
            dc_.pen = o.pen;
            break;
        case ObjKind::Brush:
            dc_.brush = o.brush;
            break;
        case ObjKind::Font:
            dc_.font = o.font;
            break;
        // Nothing to select, but the object still holds its slot, which keeps the numbering of the
        // others right.
        case ObjKind::Other:
            break;
    }
}

void Player::SelectStock(uint32_t stock) {
    static const uint32_t kBrushGrey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (stock <= 4) {
        dc_.brush = LogBrush{0, kBrushGrey[stock], 0};
    } else if (stock == 5) {
        dc_.brush = LogBrush{1, 0, 0};
    } else if (stock == 6 || stock == 7 || stock == 8) {
        // 6 is a white pen and 7 a black one; 8 gets style 5, which DevicePen turns into a clear
        // pen.
        dc_.pen = LogPen{stock == 8 ? 5u : 0u, 0, stock == 6 ? 0xFFFFFFu : 0u, true};
    } else if (stock == 18) {
        dc_.brush = LogBrush{};
    } else if (stock == 19) {
        dc_.pen = LogPen{};
    } else if ((stock >= 10 && stock <= 14) || stock == 16 || stock == 17) {
        LogFont f;
        f.device = true;
        bool fixed = stock == 10 || stock == 11 || stock == 16;
        f.face = fixed ? "Courier New" : "Arial";
        f.height = fixed ? 13 : (stock == 17 ? -11 : 16);
        f.weight = (stock == 13 || stock == 14) ? 700 : 400;
        dc_.font = f;
    }
}

void Player::DeleteObject(uint32_t index) {
    // The slot is freed just when something was erased, so deleting an empty or unknown slot does
    // not put it on the free list.
    if (objects_.erase(index) && wmf_) freeSlots_.insert(index);
}

// ---------------------------------------------------------------------------------------
// State

void Player::SaveDc() {
    // Beyond the limit a save is counted but not stored, so that the restores that follow still
    // pair up with the right saves.
    if (saved_.size() >= kMaxSavedDcs) {
        ++overflowSaves_;
        return;
    }
    saved_.push_back(dc_);
}

void Player::RestoreDc(int32_t which) {
    size_t target;
    if (which < 0) {
        // A negative value counts back from the newest save, and uncounted storage goes first.
        // With 1024 stored states and 3 overflowed, -2 leaves 1 overflow and the state as it is,
        // while -5 uses up the 3 and restores the second newest stored state, index 1022.
        int64_t count = -static_cast<int64_t>(which);
        int64_t fromOverflow = std::min<int64_t>(count, overflowSaves_);
        overflowSaves_ -= static_cast<int32_t>(fromOverflow);
        count -= fromOverflow;
        if (count == 0) return;
        if (count > static_cast<int64_t>(saved_.size())) return;
        target = saved_.size() - static_cast<size_t>(count);
    } else if (which > 0) {
        // A positive value is an absolute level starting at 1. Overflowed saves lie above every
        // stored level, so they are dropped with it.
        if (static_cast<size_t>(which) > saved_.size()) return;
        target = static_cast<size_t>(which) - 1;
        overflowSaves_ = 0;
    } else {
        return;
    }
    dc_ = saved_[target];
    // Removes the restored state as well as the ones saved after it.
    saved_.resize(target);
    // The mapping and the canvas clip are both derived from dc_, which has just been replaced.
    mappingDirty_ = clipDirty_ = true;
}

void Player::IntersectClipDevice(Rect r) {
    if (dc_.hasClip) {
        r.left = std::max(r.left, dc_.clip.left);
        r.top = std::max(r.top, dc_.clip.top);
        r.right = std::min(r.right, dc_.clip.right);
        r.bottom = std::min(r.bottom, dc_.clip.bottom);
    }
    // Without an overlap the edges cross: 0 to 10 against 20 to 30 gives left 20 and right 10.
    // Such a rectangle is made empty, and hasClip stays set so that it still counts as a clip.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    dc_.clip = r;
    dc_.hasClip = true;
    clipDirty_ = true;
}

void Player::IntersectClip(double l, double t, double r, double b) {
    IntersectClipDevice(MapRect(l, t, r, b));
}

void Player::ResetClip() {
    dc_.hasClip = false;
    clipDirty_ = true;
}

void Player::ApplyClip() {
    if (!clipDirty_) return;
    clipDirty_ = false;
    // IntersectClipRect can only narrow the clip, so the old level is closed and a new one opened
    // before the current rectangle is applied. Otherwise a restored or reset clip could not grow
    // again.
    clipLevel_.reset();
    clipLevel_.emplace(c_);
    if (dc_.hasClip) c_.IntersectClipRect(dc_.clip);
}

// ---------------------------------------------------------------------------------------
// Pens, brushes, fills

Pen Player::DevicePen(const LogPen& lp) {
    Pen p;
    p.color = ColorRefToTColor(lp.color);
    // The low four bits choose the line style; values above 8 draw solid.
    uint32_t style = lp.style & 0xF;
    static const PenStyle kStyles[] = {PenStyle::Solid,   PenStyle::Dash,       PenStyle::Dot,
                                       PenStyle::DashDot, PenStyle::DashDotDot, PenStyle::Clear,
                                       PenStyle::Solid,   PenStyle::Solid,      PenStyle::Dot};
    p.style = style < 9 ? kStyles[style] : PenStyle::Solid;
    // Wide pens of the old kind are always solid.
    bool geometric = (lp.style & 0x10000) != 0;
    if (!lp.cosmetic && !geometric && lp.width > 1 && p.style != PenStyle::Clear) p.style = PenStyle::Solid;
    // A width of 3 at a horizontal scale of 2 becomes 6 pixels. The width turns into a double
    // before abs, as the lowest int32_t has no positive counterpart, and is capped at 10000.
    p.width =
        lp.cosmetic ? 0 : ToDevice(std::min(std::abs(static_cast<double>(lp.width)) * ScaleX(), 10000.0));
    if (dc_.rop2 == 7 || dc_.rop2 == 10) p.mode = PenMode::Xor;
    if (dc_.rop2 == 11) p.style = PenStyle::Clear;  // R2_NOP
    return p;
}

void Player::ApplyPen() {
    c_.pen = DevicePen(dc_.pen);
}

void Player::ApplyBrush() {
    const LogBrush& b = dc_.brush;
    Brush out;
    out.color = ColorRefToTColor(b.color);
    // Styles and hatch numbers not handled here keep the default brush style with the brush's
    // colour.
    if (b.style == 1) {
        out.style = BrushStyle::Clear;
    } else if (b.style == 2 && b.hatch <= 5) {
        static const BrushStyle kHatch[] = {BrushStyle::Horizontal, BrushStyle::Vertical,
                                            BrushStyle::FDiagonal,  BrushStyle::BDiagonal,
                                            BrushStyle::Cross,      BrushStyle::DiagCross};
        out.style = kHatch[b.hatch];
    }
    c_.brush = out;
}

// Brings clip, pen and brush up to date, then runs draw on the canvas. draw may run twice, so it
// must use the canvas's current pen and brush and give the same shape each time.
template <typename DrawFn>
void Player::FillShape(DrawFn draw) {
    ApplyClip();
    ApplyPen();
    ApplyBrush();
    // A hatched brush in opaque mode paints its gaps in the background colour.
    bool hatched = c_.brush.style != BrushStyle::Solid && c_.brush.style != BrushStyle::Clear;
    if (hatched && dc_.bkMode == 2) {
        Pen pen = c_.pen;
        Brush hatch = c_.brush;
        // The background pass has no outline. Drawn twice, an XOR outline would erase itself.
        c_.pen.style = PenStyle::Clear;
        c_.brush = Brush{ColorRefToTColor(dc_.bkColor), BrushStyle::Solid};
        draw();
        c_.pen = pen;
        c_.brush = hatch;
    }
    draw();
}

void Player::DevPolyline(const std::vector<Point>& pts) {
    if (pts.size() < 2) return;
    ApplyClip();
    ApplyPen();
    c_.Polyline(pts);
}

void Player::DevPolygon(const std::vector<Point>& pts) {
    if (pts.size() < 2) return;
    FillShape([&] { c_.Polygon(pts); });
}

void Player::DevPolyPolygon(const std::vector<std::vector<Point>>& polys) {
    std::vector<const std::vector<Point>*> used;
    for (const auto& p : polys)
        if (p.size() >= 2) used.push_back(&p);
    if (used.empty()) return;
    // A lone part needs no bridges and can be filled and outlined in one call.
    if (used.size() == 1) return DevPolygon(*used[0]);
    // One polygon with zero-width bridges between the parts fills holes under both fill
    // rules; the outlines are drawn part by part so that the bridges stay invisible.
    std::vector<Point> merged;
    // Parts A0 A1 A2 and B0 B1 B2 become A0 A1 A2 A0 B0 B1 B2 B0. The closing edge from B0 to A0
    // runs back along the bridge, so it encloses no area.
    for (const auto* p : used) {
        merged.insert(merged.end(), p->begin(), p->end());
        merged.push_back(p->front());
    }
    FillShape([&] {
        Pen pen = c_.pen;
        c_.pen.style = PenStyle::Clear;
        c_.Polygon(merged);
        c_.pen = pen;
    });
    // FillShape has already applied the clip, and the callback has put the file's pen back, so the
    // rings can go straight to the canvas.
    for (const auto* p : used) {
        std::vector<Point> ring = *p;
        ring.push_back(ring.front());
        c_.Polyline(ring);
    }
}

// ---------------------------------------------------------------------------------------
// Paths

void Player::BeginPath() {
    // Path points are stored in device coordinates, so a mapping change inside the path affects
    // just the points added later.
    path_.clear();
    inPath_ = true;
}

void Player::AbortPath() {
    path_.clear();
    inPath_ = false;
}

void Player::CloseFigure() {
    if (inPath_ && !path_.empty()) path_.back().closed = true;
}

void Player::AddFigure(std::vector<Point> pts, bool closed) {
    // Figures are never empty, which FillPath relies on when it takes the first point of each.
    if (pts.empty()) return;
    path_.push_back(Figure{std::move(pts), closed});
}

void Player::FillPath(bool fill, bool stroke) {
    inPath_ = false;
    std::vector<Figure> figures;
    // Taking the figures out leaves the path empty for the next one, whatever is drawn below.
    figures.swap(path_);
    if (fill) {
        std::vector<std::vector<Point>> polys;
        for (auto& f : figures) polys.push_back(f.pts);
        std::vector<Point> merged;
        if (polys.size() == 1) {
            merged = polys[0];
        } else {
            // Joined by bridges as in DevPolyPolygon, so that inner figures can cut holes. Open
            // figures are filled as if closed.
            for (const auto& p : polys) {
                merged.insert(merged.end(), p.begin(), p.end());
                merged.push_back(p.front());
            }
        }
        if (merged.size() >= 2) {
            FillShape([&] {
                Pen pen = c_.pen;
                c_.pen.style = PenStyle::Clear;
                c_.Polygon(merged);
                c_.pen = pen;
            });
        }
    }
    // Stroked after the fill, so the outline lies on top. Closed figures get their first point
    // again, since a polyline does not close itself.
    if (stroke) {
        for (auto& f : figures) {
            if (f.closed) f.pts.push_back(f.pts.front());
            DevPolyline(f.pts);
        }
    }
}

void Player::SelectClipPath() {
    inPath_ = false;
    bool any = false;
    Rect box;
    for (const auto& f : path_) {
        for (const Point& p : f.pts) {
            // The first point starts the box; otherwise the zeros of a new Rect would stretch it
            // to the origin.
            if (!any) box = {p.x, p.y, p.x, p.y};
            box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                   std::max(box.bottom, p.y)};
            any = true;
        }
    }
    path_.clear();
    // A path without points leaves the clip as it was.
    if (any) IntersectClipDevice(box);
}

// ---------------------------------------------------------------------------------------
// Lines and shapes

void Player::MoveTo(double x, double y) {
    // The position is kept in logical units and mapped when a line starts from it, so a mapping
    // change in between moves that start.
    dc_.current = {x, y};
    if (inPath_) path_.push_back(Figure{{Map(x, y)}, false});
}

void Player::LineTo(double x, double y) {
    Point from = Map(dc_.current.x, dc_.current.y), to = Map(x, y);
    dc_.current = {x, y};
    if (inPath_) {
        // After CloseFigure, or without a MoveTo in the path, the line opens a new figure at the
        // current position.
        if (path_.empty() || path_.back().closed) path_.push_back(Figure{{from}, false});
        path_.back().pts.push_back(to);
        return;
    }
    ApplyClip();
    ApplyPen();
    c_.MoveTo(from.x, from.y);
    c_.LineTo(to.x, to.y);
}

void Player::Polyline(const std::vector<PointD>& pts, bool fromCurrent, bool updateCurrent) {
    if (pts.empty()) return;
    std::vector<Point> dev;
    dev.reserve(pts.size() + 1);
    if (fromCurrent) dev.push_back(Map(dc_.current.x, dc_.current.y));
    for (const PointD& p : pts) dev.push_back(Map(p.x, p.y));
    if (updateCurrent) dc_.current = pts.back();
    if (inPath_) {
        if (fromCurrent && !path_.empty() && !path_.back().closed) {
            // Skips the first point, the current position, because the open figure being continued
            // already ends there.
            path_.back().pts.insert(path_.back().pts.end(), dev.begin() + 1, dev.end());
        } else {
            AddFigure(std::move(dev), false);
        }
        return;
    }
    DevPolyline(dev);
}

void Player::Polygon(const std::vector<PointD>& pts) {
    std::vector<Point> dev;
    dev.reserve(pts.size());
    for (const PointD& p : pts) dev.push_back(Map(p.x, p.y));
    if (inPath_) return AddFigure(std::move(dev), true);
    DevPolygon(dev);
}

void Player::PolyPolygon(const std::vector<std::vector<PointD>>& polys) {
    std::vector<std::vector<Point>> dev;
    for (const auto& poly : polys) {
        std::vector<Point> d;
        d.reserve(poly.size());
        for (const PointD& p : poly) d.push_back(Map(p.x, p.y));
        dev.push_back(std::move(d));
    }
    if (inPath_) {
        for (auto& d : dev) AddFigure(std::move(d), true);
        return;
    }
    DevPolyPolygon(dev);
}

void Player::PolyPolyline(const std::vector<std::vector<PointD>>& lines) {
    for (const auto& l : lines) Polyline(l);
}

// Flattens each curve into 16 segments in logical space and hands them to Polyline. Each group of
// three points is two controls and an end, and that end starts the next curve. Eight points
// without fromCurrent give a start, two curves and one leftover that is ignored: 1 + 2 * 16 = 33
// points.
void Player::PolyBezier(const std::vector<PointD>& pts, bool fromCurrent) {
    std::vector<PointD> flat;
    PointD start;
    size_t i = 0;
    if (fromCurrent) {
        start = dc_.current;
    } else {
        if (pts.empty()) return;
        start = pts[0];
        flat.push_back(start);
        i = 1;
    }
    constexpr int kSteps = 16;
    for (; i + 3 <= pts.size(); i += 3) {
        const PointD &p1 = pts[i], &p2 = pts[i + 1], &p3 = pts[i + 2];
        // Starts at 1, as the curve's first point is already in the list or is the current
        // position.
        for (int s = 1; s <= kSteps; ++s) {
            double t = static_cast<double>(s) / kSteps, u = 1 - t;
            double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            flat.push_back(
                {a * start.x + b * p1.x + c * p2.x + d * p3.x, a * start.y + b * p1.y + c * p2.y + d * p3.y});
        }
        start = p3;
    }
    if (fromCurrent) {
        // Fewer than three points make no curve, and the current position stays.
        if (flat.empty()) return;
        Polyline(flat, true, true);
    } else {
        Polyline(flat);
    }
}

void Player::Rectangle(double l, double t, double r, double b) {
    Rect d = MapRect(l, t, r, b);
    if (inPath_) {
        return AddFigure({{d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}}, true);
    }
    FillShape([&] { c_.Rectangle(d.left, d.top, d.right, d.bottom); });
}

void Player::RoundRect(double l, double t, double r, double b, double w, double h) {
    Rect d = MapRect(l, t, r, b);
    // In a path the rounded corners are dropped and a plain rectangle is added.
    if (inPath_) return Rectangle(l, t, r, b);
    int32_t ew = ToDevice(std::fabs(w) * ScaleX()), eh = ToDevice(std::fabs(h) * ScaleY());
    FillShape([&] { c_.RoundRect(d.left, d.top, d.right, d.bottom, ew, eh); });
}

void Player::Ellipse(double l, double t, double r, double b) {
    // Takes the unrounded corners, so that centre and radii are rounded just once, in the final
    // points.
    if (inPath_) return AddFigure(EllipsePoints(MapD(l, t), MapD(r, b)), true);
    Rect d = MapRect(l, t, r, b);
    FillShape([&] { c_.Ellipse(d.left, d.top, d.right, d.bottom); });
}

std::vector<Point> Player::EllipsePoints(const PointD& a, const PointD& b) const {
    double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, rx = std::fabs(b.x - a.x) / 2,
           ry = std::fabs(b.y - a.y) / 2;
    std::vector<Point> pts;
    constexpr int kSteps = 64;
    for (int i = 0; i < kSteps; ++i) {
        double t = 2 * kPi * i / kSteps;
        // Subtracting the sine makes the points run counter-clockwise on screen: step 0 is the
        // right end and step 16 the top. The first point is not repeated, as the figure is added
        // as closed.
        pts.push_back({ToDevice(cx + rx * std::cos(t)), ToDevice(cy - ry * std::sin(t))});
    }
    return pts;
}

void Player::Arc(ArcKind kind, double l, double t, double r, double b, double xs, double ys, double xe,
                 double ye) {
    // Angles are taken in logical space (y growing downwards, counter-clockwise as seen),
    // and each point is mapped, so that a flipping mapping flips the arc with the drawing.
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return;
    // The start and end points only give directions and need not lie on the ellipse. Weighting by
    // the radii turns a direction into the ellipse's own angle: with rx 100, ry 50 and an offset
    // of (100, -50), both arguments are 5000, the angle is 45 degrees, and the arc point (70.7,
    // -35.4) lies on the same ray. A zero radius counts as 1.
    double as = std::atan2(-(ys - cy) * (rx > 0 ? rx : 1), (xs - cx) * (ry > 0 ? ry : 1));
    double ae = std::atan2(-(ye - cy) * (rx > 0 ? rx : 1), (xe - cx) * (ry > 0 ? ry : 1));
    double sweep = ae - as;
    // The sweep gets the sign of the arc direction. Equal start and end angles give a sweep of 0,
    // which becomes a full turn.
    if (dc_.arcClockwise) {
        if (sweep >= 0) sweep -= 2 * kPi;
    } else if (sweep <= 0) {
        sweep += 2 * kPi;
    }
    int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * 64)));
    std::vector<PointD> pts;
    // The centre goes first, so the closed polygon gains both straight sides.
    if (kind == ArcKind::Pie) pts.push_back({cx, cy});
    for (int i = 0; i <= steps; ++i) {
        double a = as + sweep * i / steps;
        pts.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    switch (kind) {
        case ArcKind::Arc:
            Polyline(pts);
            break;
        case ArcKind::ArcTo:
            // Adds a line from the current position to the arc's start and moves the position to
            // its end.
            Polyline(pts, true, true);
            break;
        case ArcKind::Chord:
        case ArcKind::Pie:
            Polygon(pts);
            break;
    }
}

void Player::SetPixel(double x, double y, uint32_t color) {
    if (inPath_) return;
    ApplyClip();
    // The pixel covers one logical unit, so at a scale of 3 it becomes a 3 x 3 block. Scaled down
    // to nothing, it still sets one device pixel.
    Rect r = MapRect(x, y, x + 1, y + 1);
    if (r.Width() <= 1 && r.Height() <= 1) return c_.SetPixel(r.left, r.top, ColorRefToTColor(color));
    // The brush can stay on the canvas, since FillShape calls ApplyBrush before it draws.
    c_.brush = Brush{ColorRefToTColor(color), BrushStyle::Solid};
    c_.FillRect(r);
}

void Player::PatBlt(double x, double y, double w, double h, uint32_t rop) {
    if (inPath_) return;
    Rect r = MapRect(x, y, x + w, y + h);
    if (r.Empty()) return;
    ApplyClip();
    switch (rop) {
        case 0xF00021:  // PATCOPY
            if (dc_.brush.style == 1) return;
            FillShape([&] { c_.FillRect(r); });
            break;
        case 0x000042:  // BLACKNESS
        case 0xFF0062:  // WHITENESS
            c_.brush = Brush{rop == 0x42 ? 0 : 0xFFFFFF, BrushStyle::Solid};
            c_.FillRect(r);
            break;
        default:
            break;  // operations that read the destination are left out
    }
}

void Player::FillRegionRect(Point a, Point z) {
    if (inPath_ || dc_.brush.style == 1) return;
    // The corners are already in device coordinates and may come in any order.
    Rect r{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    if (r.Empty()) return;
    FillShape([&] { c_.FillRect(r); });
}

}  // namespace mf
}  // namespace plat
