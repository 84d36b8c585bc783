/*
 * Makes a prepared page editable and changes its views by pointer, keyboard and property calls,
 * with undo. Positions are kept in page units; only the hit tests go through TvlmEditorMapping to
 * device coordinates. A drag runs BeginDrag, DragTo, then FinishDrag or CancelDrag, while most
 * other edits pass through ChangeSelection. Both compare states taken by Capture before and after,
 * and push a step only when something differs; Undo and Redo write those states back with Apply.
 * The selection and the steps hold plain pointers, which stay valid because a deleted view is
 * owned by its step until the deletion is undone.
 */
#include "preview/page_editing.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "objects/drawing_problems.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "objects/page_drawing.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace {

// Edits land on whole units. Callers pass positions and edges through here, not sizes, so a
// resized object ends on the grid even when it starts off it.
double Snap(double v) {
    return static_cast<double>(plat::Round(v));
}

// r is the position of a bit, not a mask: position 2 tests the value 4.
bool HasRestriction(const TvlmView& v, TvlmRestriction r) {
    return (v.Restrictions & (1 << r)) != 0;
}

// Compares field by field. A frame field that can be edited but is missing here would change
// without leaving an undo step, because the states before and after would count as equal.
bool SameFrame(const TvlmFrame& a, const TvlmFrame& b) {
    return a.Color == b.Color && a.DropShadow == b.DropShadow && a.ShadowColor == b.ShadowColor &&
           a.ShadowWidth == b.ShadowWidth && a.Style == b.Style && a.Typ == b.Typ && a.Width == b.Width;
}

// Makes an empty page of the same class as the given one, or a plain TvlmReportPage when the class
// has no factory or the factory makes something else. Ownership leaves made only after the cast
// has succeeded, so an object of the wrong type is still freed.
std::unique_ptr<TvlmReportPage> NewPageLike(const TvlmReportPage& page) {
    const TClassInfo::Factory& make = page.ClassInfo().Create();
    std::unique_ptr<TPersistent> made = make ? make() : nullptr;
    if (auto* p = dynamic_cast<TvlmReportPage*>(made.get())) {
        made.release();
        return std::unique_ptr<TvlmReportPage>(p);
    }
    return std::make_unique<TvlmReportPage>();
}

// The device box of a view, left above right and top above bottom even for the diagonals
// stored with a negative size.
TvlmEditRect DeviceBox(const TvlmView& v, const TvlmEditorMapping& m) {
    TvlmEditRect u = TvlmPageEditing::Bounds(v);
    double l = m.ToDeviceX(u.Left), r = m.ToDeviceX(u.Right);
    double t = m.ToDeviceY(u.Top), b = m.ToDeviceY(u.Bottom);
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

}  // namespace

// Numbers are compared exactly. This decides whether an edit becomes an undo step, so Capture,
// Apply and this comparison must cover the same properties.
bool TvlmViewState::operator==(const TvlmViewState& o) const {
    return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height && Font == o.Font &&
           ParentFont == o.ParentFont && Color == o.Color && SameFrame(Frame, o.Frame) && Lines == o.Lines;
}

// Takes every child out of c, last first (each in constant time), and hands them back in
// their order.
std::vector<std::unique_ptr<TvlmComponent>> TakeChildren(TvlmComponent& c) {
    std::vector<std::unique_ptr<TvlmComponent>> out;
    while (c.ObjectCount() > 0) out.push_back(c.Objects(c.ObjectCount() - 1)->Detach());
    std::reverse(out.begin(), out.end());
    return out;
}

std::unique_ptr<TvlmReportPage> MakeEditablePage(const TvlmReportPage& prepared) {
    std::unique_ptr<TvlmReportPage> page = NewPageLike(prepared);
    page->AssignWithChildren(prepared);
    // Every object but the bands goes back onto the page in the order the page drew them,
    // at the position it had there. A stack instead of recursion: the file sets the depth.
    struct Pending {
        std::unique_ptr<TvlmComponent> c;
        double parentLeft, parentTop;  // absolute position of the old parent
    };
    std::vector<Pending> stack;
    std::vector<std::unique_ptr<TvlmComponent>> top = TakeChildren(*page);
    // Pushed in reverse so that the first child is popped first. With a band holding B and C,
    // followed by D, the page receives B, C, D.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({std::move(*it), 0, 0});
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        TvlmComponent& c = *p.c;
        // Positions are relative to the parent, so they are summed on the way down: a memo at 20,
        // 5 in a band at 0, 100 ends up at 20, 105 on the page.
        double left = p.parentLeft + c.Left(), top = p.parentTop + c.Top();
        std::vector<std::unique_ptr<TvlmComponent>> children = TakeChildren(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({std::move(*it), left, top});
        // The band is destroyed here as p goes out of scope. Its children were taken out above and
        // wait on the stack with their absolute origin, so they outlive it.
        if (c.IsBand()) continue;
        if (c.IsView()) {
            auto& v = static_cast<TvlmView&>(c);
            v.DataField.clear();
            v.DataSetName.clear();
            // The page arranges aligned children against itself, not against the band
            // they came from: the object stays where the user sees it.
            v.Align = baNone;
        }
        // The font the object shows now is set on it again as a copy, before the page becomes its
        // parent.
        c.SetFont(TFont(c.Font()));
        c.SetLeft(left);
        c.SetTop(top);
        page->AddChild(std::move(p.c));
    }
    page->RecomputeSize();
    return page;
}

// Unlike MakeEditablePage, this keeps bands and nesting as they are.
std::unique_ptr<TvlmReportPage> CopyPage(const TvlmReportPage& page) {
    std::unique_ptr<TvlmReportPage> copy = NewPageLike(page);
    copy->AssignWithChildren(page);
    copy->SetName(page.Name());
    copy->ArrangeChildren();
    return copy;
}

void DrawEditedPage(TvlmReportPage& page, plat::Canvas& canvas, double scale, double offsetX, double offsetY,
                    int totalPages) {
    // What cannot be drawn is left out; the editor has no error list to fill.
    TvlmDrawingProblems::Scope problems([](const std::string&) {});
    TvlmPageDrawing how;
    how.ScaleX = how.ScaleY = scale;
    how.OffsetX = offsetX;
    how.OffsetY = offsetY;
    how.TotalPages = totalPages;
    how.KeepTexts = true;
    DrawReportPage(page, canvas, how);
}

plat::Bitmap RenderEditedPage(TvlmReportPage& page, double scale, int totalPages) {
    // Pages of hostile size at a high zoom must not ask for gigabytes.
    constexpr double kMaxImagePixels = 40e6;
    // At least one pixel each way, so that an empty page still gives a bitmap. As std::max returns
    // its first argument when the comparison fails, a NaN size becomes 1 too.
    double w = std::max(1.0, page.Width() * scale), h = std::max(1.0, page.Height() * scale);
    if (!(w * h <= kMaxImagePixels)) {
        // The root spreads the reduction over both sides: 10000 by 16000 is 160 million pixels,
        // the factor is 0.5, and the sheet becomes 5000 by 8000, exactly the limit.
        double shrink = std::sqrt(kMaxImagePixels / (w * h));
        // An infinite area gives a factor of 0, which would leave no scale to draw with.
        if (!(shrink > 0)) shrink = 1e-9;
        // The drawing scale shrinks with the sheet; otherwise only a corner of the page would fit
        // on it.
        scale *= shrink;
        w = std::clamp(w * shrink, 1.0, 1e5);
        h = std::clamp(h * shrink, 1.0, 1e5);
    }
    plat::Bitmap sheet(plat::Round32(w), plat::Round32(h), 0xFFFFFFFF);
    std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
    DrawEditedPage(page, *canvas, scale, 0, 0, totalPages);
    return sheet;
}

// One undo step: property changes of some views, or the views one deletion took out.
struct TvlmPageEditing::Step {
    struct Change {
        TvlmView* view;
        TvlmViewState before, after;
    };
    std::vector<Change> changes;
    // owned is empty while the view is on the page and holds it while the deletion stands. view
    // stays set in both cases, so that Redo can find the object again.
    struct Removal {
        TvlmView* view;
        int index;
        std::unique_ptr<TvlmComponent> owned;  // while the deletion stands
    };
    std::vector<Removal> removals;  // highest index first
};

TvlmPageEditing::TvlmPageEditing(TvlmReportPage& page, bool readOnly) : page_(page), readOnly_(readOnly) {}

// Defined here because destroying the steps needs the complete Step type, which only this file
// has.
TvlmPageEditing::~TvlmPageEditing() = default;

std::vector<TvlmView*> TvlmPageEditing::Views() const {
    std::vector<TvlmView*> out;
    for (TvlmComponent* c : page_.AllObjects())
        if (c->IsView()) out.push_back(static_cast<TvlmView*>(c));
    return out;
}

TvlmEditRect TvlmPageEditing::Bounds(const TvlmView& v) {
    double l = v.AbsLeft(), t = v.AbsTop();
    return {l, t, l + v.Width(), t + v.Height()};
}

// ---- selection ----

bool TvlmPageEditing::IsSelected(const TvlmView* v) const {
    // The order of the selection carries meaning: the view chosen last is at the back, where
    // SelectNext starts from and HandleAt looks first.
    return std::find(selection_.begin(), selection_.end(), v) != selection_.end();
}

void TvlmPageEditing::Select(TvlmView* v, bool toggle) {
    if (!toggle) {
        selection_.clear();
        if (v) selection_.push_back(v);
        return;
    }
    if (!v) return;
    auto it = std::find(selection_.begin(), selection_.end(), v);
    if (it != selection_.end())
        selection_.erase(it);
    else
        selection_.push_back(v);
}

void TvlmPageEditing::SelectAll() {
    selection_ = Views();
}

void TvlmPageEditing::SelectInRect(const TvlmEditRect& r, bool add) {
    double l = std::min(r.Left, r.Right), rt = std::max(r.Left, r.Right);
    double t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
    if (!add) selection_.clear();
    // Guards against duplicates when the rectangle adds to a selection that already holds some of
    // the views it touches; the order of those already chosen stays as it was.
    std::unordered_set<const TvlmView*> chosen(selection_.begin(), selection_.end());
    for (TvlmView* v : Views()) {
        TvlmEditRect u = Bounds(*v);
        double vl = std::min(u.Left, u.Right), vr = std::max(u.Left, u.Right);
        double vt = std::min(u.Top, u.Bottom), vb = std::max(u.Top, u.Bottom);
        // Edges that touch count, so that a line of no height can be caught.
        if (vl <= rt && l <= vr && vt <= b && t <= vb && chosen.insert(v).second) selection_.push_back(v);
    }
}

void TvlmPageEditing::SelectNext(bool backwards) {
    std::vector<TvlmView*> views = Views();
    if (views.empty()) return;
    // Without a usable starting view, forwards begins at the first view and backwards at the last.
    size_t n = views.size(), next = backwards ? n - 1 : 0;
    if (!selection_.empty()) {
        auto it = std::find(views.begin(), views.end(), selection_.back());
        if (it != views.end()) {
            size_t i = static_cast<size_t>(it - views.begin());
            // Adding n before subtracting keeps the unsigned index from wrapping below zero: with
            // three views, backwards from 0 gives (0 + 3 - 1) % 3 = 2.
            next = backwards ? (i + n - 1) % n : (i + 1) % n;
        }
    }
    selection_ = {views[next]};
}

// ---- hit tests ----

TvlmView* TvlmPageEditing::ObjectAt(double x, double y, const TvlmEditorMapping& m) const {
    std::vector<TvlmView*> views = Views();
    // Searched from the end, so that where objects overlap the one later in the order is hit.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        TvlmEditRect d = DeviceBox(**it, m);
        for (double* lo : {&d.Left, &d.Top}) {
            double* hi = lo == &d.Left ? &d.Right : &d.Bottom;
            // Thin objects get a wider target around their middle: a line of no height at y = 50
            // answers from 50 - kMinHitSize / 2 up to 50 + kMinHitSize / 2. Only the hit box
            // grows, not the object.
            if (*hi - *lo < kMinHitSize) {
                double mid = (*lo + *hi) / 2;
                *lo = mid - kMinHitSize / 2.0;
                *hi = mid + kMinHitSize / 2.0;
            }
        }
        if (x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom) return *it;
    }
    return nullptr;
}

std::vector<std::pair<double, double>> TvlmPageEditing::HandlePoints(const TvlmView& v,
                                                                     const TvlmEditorMapping& m) {
    // The points run clockwise from the top left corner. HandleAt turns index i into the handle
    // value i + 1, so this order and the enumerators must change together.
    TvlmEditRect d = DeviceBox(v, m);
    double cx = (d.Left + d.Right) / 2, cy = (d.Top + d.Bottom) / 2;
    return {{d.Left, d.Top},     {cx, d.Top},    {d.Right, d.Top},   {d.Right, cy},
            {d.Right, d.Bottom}, {cx, d.Bottom}, {d.Left, d.Bottom}, {d.Left, cy}};
}

TvlmHandle TvlmPageEditing::HandleAt(double x, double y, const TvlmEditorMapping& m, TvlmView** owner) const {
    if (readOnly_) return TvlmHandle::None;
    const double half = kHandleSize / 2.0;
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
        TvlmView* v = *it;
        // A diagonal stored with a negative size has its handles mirrored; it is moved only.
        if (!MaySize(*v) || v->Width() < 0 || v->Height() < 0) continue;
        std::vector<std::pair<double, double>> points = HandlePoints(*v, m);
        for (size_t i = 0; i < points.size(); ++i) {
            // Each handle is a square of side kHandleSize around its point, edges included. On a
            // small object the squares overlap, and the earlier point wins, the top left corner
            // first of all.
            if (std::abs(x - points[i].first) <= half && std::abs(y - points[i].second) <= half) {
                if (owner) *owner = v;
                return static_cast<TvlmHandle>(i + 1);
            }
        }
    }
    return TvlmHandle::None;
}

// ---- dragging ----

bool TvlmPageEditing::BeginDrag(double x, double y, TvlmHandle handle, TvlmView* sized) {
    // One drag at a time: starting a second would lose the states the first needs to be cancelled
    // or recorded.
    if (readOnly_ || drag_) return false;
    Drag d{x, y, handle, {}};
    // Without a handle the drag moves each selected view that may move; with one it sizes the
    // given view alone. A drag that would affect nothing is refused, so drag_ always holds at
    // least one view.
    if (handle == TvlmHandle::None) {
        for (TvlmView* v : selection_)
            if (MayMove(*v)) d.before.emplace_back(v, Capture(*v));
    } else if (sized && MaySize(*sized)) {
        d.before.emplace_back(sized, Capture(*sized));
    }
    if (d.before.empty()) return false;
    drag_ = std::move(d);
    return true;
}

// The margins lie before the origin, so the paper starts at negative coordinates: a left margin of
// 10 mm puts its left edge at -10 * kUnitsPerMM.
TvlmEditRect TvlmPageEditing::Sheet() const {
    // The paper, in units from the printable origin.
    double l = -page_.LeftMargin * kUnitsPerMM, t = -page_.TopMargin * kUnitsPerMM;
    return {l, t, l + page_.PaperWidth() * kUnitsPerMM, t + page_.PaperHeight() * kUnitsPerMM};
}

void TvlmPageEditing::KeepOnSheet(const std::vector<TvlmEditRect>& objects, double& dx, double& dy) const {
    // An object moved wholly off the paper can be neither seen nor clicked again: a move
    // stops where each object still shows a strip of kKeepOnSheet units (or all of a
    // smaller one). The range always holds 0, so an object that a file placed off the
    // paper can still be moved, only not further out.
    const TvlmEditRect sheet = Sheet();
    double loX = -1e300, hiX = 1e300, loY = -1e300, hiY = 1e300;
    for (const TvlmEditRect& r : objects) {
        double l = std::min(r.Left, r.Right), rt = std::max(r.Left, r.Right);
        double t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
        double keepX = std::min(rt - l, kKeepOnSheet), keepY = std::min(b - t, kKeepOnSheet);
        // With paper from 0 to 800, an object from 100 to 200 and a strip of 10, dx may run from 0
        // + 10 - 200 = -190 to 800 - 10 - 100 = 690. Each object narrows the range further, so the
        // whole group stops together and keeps its arrangement.
        loX = std::max(loX, std::min(0.0, sheet.Left + keepX - rt));
        hiX = std::min(hiX, std::max(0.0, sheet.Right - keepX - l));
        loY = std::max(loY, std::min(0.0, sheet.Top + keepY - b));
        hiY = std::min(hiY, std::max(0.0, sheet.Bottom - keepY - t));
    }
    dx = std::clamp(dx, loX, hiX);
    dy = std::clamp(dy, loY, hiY);
}

void TvlmPageEditing::DragTo(double x, double y) {
    if (!drag_) return;
    // Measured from where the drag began and applied to the saved states, not to the views as they
    // are now. Rounding therefore does not add up over many calls, and returning to the start
    // restores the original position.
    double dx = x - drag_->startX, dy = y - drag_->startY;
    TvlmHandle h = drag_->handle;
    if (h == TvlmHandle::None) {
        std::vector<TvlmEditRect> start;
        for (auto& [v, s] : drag_->before) {
            // The view may already have moved in this drag, so its parent's origin is worked out
            // first and the saved position added. With the parent at 100, a start at 20 and the
            // view now at 35, that is 135 - 35 + 20 = 120.
            double l = v->AbsLeft() - v->Left() + s.Left, t = v->AbsTop() - v->Top() + s.Top;
            start.push_back({l, t, l + s.Width, t + s.Height});
        }
        KeepOnSheet(start, dx, dy);
    }
    for (auto& [v, s] : drag_->before) {
        if (h == TvlmHandle::None) {
            // Only an axis the pointer moved along snaps, so a straight drag keeps the other.
            v->SetLeft(dx != 0 ? Snap(s.Left + dx) : s.Left);
            v->SetTop(dy != 0 ? Snap(s.Top + dy) : s.Top);
            continue;
        }
        double l = s.Left, t = s.Top, r = s.Left + s.Width, b = s.Top + s.Height;
        // A side cannot pass the opposite one; a line of no thickness may stay that thin.
        double minW = std::min(s.Width, 1.0), minH = std::min(s.Height, 1.0);
        bool left = h == TvlmHandle::TopLeft || h == TvlmHandle::Left || h == TvlmHandle::BottomLeft;
        bool right = h == TvlmHandle::TopRight || h == TvlmHandle::Right || h == TvlmHandle::BottomRight;
        bool top = h == TvlmHandle::TopLeft || h == TvlmHandle::Top || h == TvlmHandle::TopRight;
        bool bottom = h == TvlmHandle::BottomLeft || h == TvlmHandle::Bottom || h == TvlmHandle::BottomRight;
        // The dragged side snaps, then stops short of the opposite one: an object from 10 to 15
        // whose left side is dragged by 20 gives min(30, 15 - 1) = 14 and keeps a width of 1.
        if (left && dx != 0) l = std::min(Snap(l + dx), r - minW);
        if (right && dx != 0) r = std::max(Snap(r + dx), l + minW);
        if (top && dy != 0) t = std::min(Snap(t + dy), b - minH);
        if (bottom && dy != 0) b = std::max(Snap(b + dy), t + minH);
        v->SetBounds(l, t, r - l, b - t);
    }
}

// However many times DragTo ran, the drag becomes a single undo step from the saved states to the
// present ones. Views that ended where they began are left out, and a drag without effect adds no
// step.
void TvlmPageEditing::FinishDrag() {
    if (!drag_) return;
    auto step = std::make_unique<Step>();
    for (auto& [v, s] : drag_->before) {
        TvlmViewState now = Capture(*v);
        if (!(now == s)) step->changes.push_back({v, s, now});
    }
    drag_.reset();
    if (!step->changes.empty()) Push(std::move(step));
}

void TvlmPageEditing::CancelDrag() {
    if (!drag_) return;
    for (auto& [v, s] : drag_->before) Apply(*v, s);
    drag_.reset();
}

// ---- keyboard and properties ----

template <class Change>
void TvlmPageEditing::ChangeSelection(bool (*allowed)(const TvlmView&), Change change) {
    // Views that forbid the change are passed over while the others still receive it, and the
    // whole call is undone as one step. Setting a value that a view already has records nothing.
    if (readOnly_) return;
    auto step = std::make_unique<Step>();
    for (TvlmView* v : selection_) {
        if (!allowed(*v)) continue;
        TvlmViewState before = Capture(*v);
        change(*v);
        TvlmViewState after = Capture(*v);
        if (!(after == before)) step->changes.push_back({v, std::move(before), std::move(after)});
    }
    if (!step->changes.empty()) Push(std::move(step));
}

void TvlmPageEditing::MoveSelection(double dx, double dy) {
    std::vector<TvlmEditRect> moved;
    for (TvlmView* v : selection_)
        if (MayMove(*v)) moved.push_back(Bounds(*v));
    // One shift is worked out for all movable views together, so a view that reaches its limit
    // holds back the others too and the group keeps its shape.
    KeepOnSheet(moved, dx, dy);
    ChangeSelection(&MayMove, [&](TvlmView& v) {
        if (dx != 0) v.SetLeft(Snap(v.Left() + dx));
        if (dy != 0) v.SetTop(Snap(v.Top() + dy));
    });
}

void TvlmPageEditing::ResizeSelection(double dw, double dh) {
    // The right and bottom edges snap, not the sizes: a view at 10.4 that is 20 wide and grows by
    // 1 has its edge at 31.4, snapped to 31, so its width becomes 20.6. A size does not fall below
    // 1, or below what it was if that is less.
    ChangeSelection(&MaySize, [&](TvlmView& v) {
        if (dw != 0)
            v.SetWidth(std::max(Snap(v.Left() + v.Width() + dw) - v.Left(), std::min(v.Width(), 1.0)));
        if (dh != 0)
            v.SetHeight(std::max(Snap(v.Top() + v.Height() + dh) - v.Top(), std::min(v.Height(), 1.0)));
    });
}

// Returns true only if the text really changed. Views without text lines, views that may not be
// modified and a null view give false and leave the undo list alone.
bool TvlmPageEditing::SetText(TvlmView* v, const std::string& text) {
    if (readOnly_ || !v || !v->TextLines() || !MayModify(*v)) return false;
    TvlmViewState before = Capture(*v);
    v->TextLines()->SetText(text);
    TvlmViewState after = Capture(*v);
    if (after == before) return false;
    auto step = std::make_unique<Step>();
    step->changes.push_back({v, std::move(before), std::move(after)});
    Push(std::move(step));
    return true;
}

namespace {
template <class F>
auto FontChange(F f) {
    // Changes a copy of the font and hands it back through SetFont. The callers' lambdas refer to
    // their own arguments, which works because ChangeSelection calls them before it returns.
    return [f](TvlmView& v) {
        TFont font(v.Font());
        f(font);
        v.SetFont(font);
    };
}
bool MayFill(const TvlmView& v) {
    // A picture's fill is always white and is not stored.
    return TvlmPageEditing::MayModify(v) && !v.ClassInfo().InheritsFrom(TvlmPictureView::Class());
}
}  // namespace

void TvlmPageEditing::SetFontName(const std::string& name) {
    if (name.empty()) return;
    ChangeSelection(&MayModify, FontChange([&](TFont& f) { f.SetName(name); }));
}

void TvlmPageEditing::SetFontSize(int32_t points) {
    if (points <= 0) return;
    ChangeSelection(&MayModify, FontChange([&](TFont& f) { f.SetSize(points); }));
}

// bit is a mask: with it on, a style of 1 and a bit of 2 give 3; with it off, 3 goes back to 1 and
// the other styles stay.
void TvlmPageEditing::SetFontStyle(int32_t bit, bool on) {
    ChangeSelection(&MayModify,
                    FontChange([&](TFont& f) { f.SetStyle(on ? f.Style() | bit : f.Style() & ~bit); }));
}

void TvlmPageEditing::SetFontColor(int32_t color) {
    ChangeSelection(&MayModify, FontChange([&](TFont& f) { f.SetColor(color); }));
}

void TvlmPageEditing::SetFillColor(int32_t color) {
    ChangeSelection(&MayFill, [&](TvlmView& v) { v.Color = color; });
}

// Only the four lowest bits are kept: 18 (binary 10010) is stored as 2.
void TvlmPageEditing::SetFrameSides(int32_t typ) {
    ChangeSelection(&MayModify, [&](TvlmView& v) { v.Frame.Typ = typ & 15; });
}

void TvlmPageEditing::SetFrameWidth(double width) {
    // Written as a negated test so that NaN is refused along with negative widths.
    if (!(width >= 0)) return;
    ChangeSelection(&MayModify, [&](TvlmView& v) { v.Frame.Width = width; });
}

void TvlmPageEditing::SetFrameStyle(int32_t style) {
    if (style < fsSolid || style > fsDouble) return;
    ChangeSelection(&MayModify, [&](TvlmView& v) { v.Frame.Style = style; });
}

void TvlmPageEditing::SetFrameColor(int32_t color) {
    ChangeSelection(&MayModify, [&](TvlmView& v) { v.Frame.Color = color; });
}

void TvlmPageEditing::DeleteSelection() {
    if (readOnly_) return;
    auto step = std::make_unique<Step>();
    for (TvlmView* v : selection_) {
        // The index is taken while all views are still in place. Reinsert puts views back into the
        // page itself, so the index fits only its direct children, as MakeEditablePage leaves
        // them.
        if (!MayDelete(*v) || !v->Parent()) continue;
        step->removals.push_back({v, v->Parent()->IndexOf(v), nullptr});
    }
    if (step->removals.empty()) return;
    std::sort(step->removals.begin(), step->removals.end(),
              [](const Step::Removal& a, const Step::Removal& b) { return a.index > b.index; });
    std::unordered_set<const TvlmView*> removed;
    for (Step::Removal& r : step->removals) {
        r.owned = r.view->Detach();
        removed.insert(r.view);
    }
    // The selection must not point at views that have left the page. Those that may not be deleted
    // remain selected.
    std::erase_if(selection_, [&](const TvlmView* v) { return removed.count(v) != 0; });
    Push(std::move(step));
}

// ---- undo ----

void TvlmPageEditing::Push(std::unique_ptr<Step> step) {
    // A new edit discards the steps that could have been redone: after five steps and two undos
    // done_ is 3, the last two are dropped and the new step becomes the fourth. The edit has
    // already been made when its step arrives here.
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
}

void TvlmPageEditing::Reinsert(std::unique_ptr<TvlmComponent> owned, int index) {
    std::vector<TvlmComponent*> after;
    // AddChild puts a child at the end, so the view is added first and then each one that belongs
    // after it is taken out and added again in order. With A, C, D and index 1 for B, the page
    // goes through A, C, D, B to A, B, C, D.
    for (int i = index; i < page_.ObjectCount(); ++i) after.push_back(page_.Objects(i));
    page_.AddChild(std::move(owned));
    // Those that were behind it in the drawing order go behind it again.
    for (TvlmComponent* c : after) page_.AddChild(c->Detach());
}

void TvlmPageEditing::Undo() {
    // An unfinished drag is put back first, since the steps expect the views as the last recorded
    // edit left them.
    CancelDrag();
    if (!CanUndo()) return;
    Step& step = *steps_[--done_];
    selection_.clear();
    // Lowest index first, the reverse of the stored order, because each index counts the removed
    // views before it. If B and D left A, B, C, D, B returns at 1 and only then is 3 the right
    // place for D.
    for (auto it = step.removals.rbegin(); it != step.removals.rend(); ++it) {
        Reinsert(std::move(it->owned), it->index);
        selection_.push_back(it->view);
    }
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
        Apply(*it->view, it->before);
        selection_.push_back(it->view);
    }
}

void TvlmPageEditing::Redo() {
    CancelDrag();
    if (!CanRedo()) return;
    Step& step = *steps_[done_++];
    // Views that are taken out again must not stay selected, so redoing a deletion leaves the
    // selection empty.
    selection_.clear();
    for (Step::Removal& r : step.removals) r.owned = r.view->Detach();
    for (Step::Change& c : step.changes) {
        Apply(*c.view, c.after);
        selection_.push_back(c.view);
    }
}

TvlmViewState TvlmPageEditing::Capture(const TvlmView& v) {
    TvlmViewState s;
    s.Left = v.Left();
    s.Top = v.Top();
    s.Width = v.Width();
    s.Height = v.Height();
    s.Font = v.Font();
    s.ParentFont = v.ParentFont();
    s.Color = v.Color;
    s.Frame = v.Frame;
    // The cast is there only to reach TextLines; nothing is changed through it. A view without
    // text keeps an empty Lines, and Apply passes over it.
    if (auto* lines = const_cast<TvlmView&>(v).TextLines()) s.Lines = lines->Lines;
    return s;
}

void TvlmPageEditing::Apply(TvlmView& v, const TvlmViewState& s) {
    v.SetBounds(s.Left, s.Top, s.Width, s.Height);
    // An inherited font is restored as inherited, not as a font of the view's own, so that the
    // view's state matches the saved one again.
    if (s.ParentFont)
        v.SetParentFont(true);
    else
        v.SetFont(s.Font);
    v.Color = s.Color;
    v.Frame = s.Frame;
    if (TStringList* lines = v.TextLines()) lines->Lines = s.Lines;
}

bool TvlmPageEditing::MayMove(const TvlmView& v) {
    return !HasRestriction(v, rfDontMove);
}

bool TvlmPageEditing::MaySize(const TvlmView& v) {
    return !HasRestriction(v, rfDontSize);
}

bool TvlmPageEditing::MayModify(const TvlmView& v) {
    return !HasRestriction(v, rfDontModify);
}

bool TvlmPageEditing::MayDelete(const TvlmView& v) {
    return !HasRestriction(v, rfDontDelete);
}
