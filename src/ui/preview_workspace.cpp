/*
 * Shows the pages of the model in a scroll area and turns mouse, wheel and keys into model calls.
 * The model holds position and zoom; the scroll bars mirror it through SyncScrollBars and write
 * back through scrollContentsBy, with syncing_ breaking the loop between the two. Painting takes
 * page images from a cache and may spread new ones over two paints. While busy_ is set, mouse
 * buttons, hovering and wheel zoom are ignored, but scrolling still works.
 */
#include "ui/preview_workspace.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <climits>

#include "preview/preview_model.h"
#include "ui/localization.h"

namespace {

// Cursor numbers in the same scheme as the Cursor of a model hit, so ApplyCursor accepts both. The
// first two are also handed to HitTest as the base cursor.
constexpr int kHandCursor = 50, kZoomCursor = 51, kHandPointCursor = -21;

// Model coordinates have 64 bits. Clamping to half the int range keeps the difference of two
// results within int: 1073741823 - (-1073741824) is exactly 2147483647.
int ToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

// The corners of a QRect built from two points are inclusive, hence the -1: left 10 and right 110
// give a width of 100.
QRect ToQRect(const TvlmPageRect& r) {
    return QRect(QPoint(ToInt(r.left), ToInt(r.top)), QPoint(ToInt(r.right) - 1, ToInt(r.bottom) - 1));
}

}  // namespace

TvlmPreviewWorkspace::TvlmPreviewWorkspace(TvlmPreviewModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover every exposed
    // pixel itself, gaps included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held too, for the link cursor and hint.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(TvlmPreviewModel::kSmallChange);
    verticalScrollBar()->setSingleStep(TvlmPreviewModel::kSmallChange);
    SetTool(HandTool);
}

void TvlmPreviewWorkspace::SetTool(int tool) {
    tool_ = tool;
    ApplyCursor(tool == HandTool ? kHandCursor : tool == ZoomTool ? kZoomCursor : 0);
}

// The closed hand depends on down_, so callers have to update down_ before they call this. Numbers
// not listed here give the arrow.
void TvlmPreviewWorkspace::ApplyCursor(int cursor) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (cursor == kHandCursor)
        shape = down_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    else if (cursor == kZoomCursor)
        shape = Qt::CrossCursor;
    else if (cursor == kHandPointCursor)
        shape = Qt::PointingHandCursor;
    else if (cursor == -4)  // the I-beam of the toolkit the files were made with
        shape = Qt::IBeamCursor;
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

// Setting a range or value calls scrollContentsBy, and syncing_ keeps those half-updated values
// from going back into the model. Ranges come before values because a scroll bar clamps its value
// to its range. A content height of 3000 in a client height of 800 gives the range 0 to 2200.
void TvlmPreviewWorkspace::SyncScrollBars() {
    syncing_ = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setPageStep(model_.ClientWidth());
    v->setPageStep(std::max(1, std::min(TvlmPreviewModel::kLargeChange, model_.ClientHeight())));
    h->setRange(0, ToInt(std::max<int64_t>(0, model_.HorzRange() - model_.ClientWidth())));
    v->setRange(0, ToInt(std::max<int64_t>(0, model_.VertRange() - model_.ClientHeight())));
    h->setValue(ToInt(model_.HorzPosition()));
    v->setValue(ToInt(model_.VertPosition()));
    syncing_ = false;
}

void TvlmPreviewWorkspace::scrollContentsBy(int, int) {
    if (syncing_) return;
    model_.SetHorzPosition(horizontalScrollBar()->value());
    model_.SetVertPosition(verticalScrollBar()->value());
}

void TvlmPreviewWorkspace::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The model needs the new size first, since the scroll bar ranges are computed from it.
    model_.SetClientSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

void TvlmPreviewWorkspace::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QColor gray(0x80, 0x80, 0x80);
    std::vector<TvlmVisiblePage> pages = model_.VisiblePages();
    QRegion gaps(event->rect());
    // Each page is cut out one pixel smaller than its bounds, so the gray reaches under the page's
    // edge and no unpainted pixel is left there.
    for (const TvlmVisiblePage& v : pages) gaps -= ToQRect(v.Bounds).adjusted(1, 1, -1, -1);
    for (const QRect& r : gaps) p.fillRect(r, gray);
    if (pages.empty() || !model_.Pages()) return;
    double ratio = devicePixelRatioF();
    // The ratio changes when the window moves to another screen.
    cache_.SetScreen(viewport()->width(), viewport()->height(), ratio);
    // One page is drawn anew, the first in view, so that the screen shows it as soon as it
    // is ready; the other new ones are blank sheets until the paint that follows at once,
    // which draws them all.
    const bool oneNewPage = !drawAllNow_;
    // The permission lasts for one paint; the next one is again limited to a single new page.
    drawAllNow_ = false;
    bool drawn = false, later = false;
    for (const TvlmVisiblePage& v : pages) {
        int l = ToInt(v.Bounds.left), t = ToInt(v.Bounds.top), r = ToInt(v.Bounds.right);
        int b = ToInt(v.Bounds.bottom) - 1;  // the visible bounds reach one row further down
        // The tested area includes the shadow, which lies one column right of the sheet and one
        // row below the frame. For bounds 10, 20, 110, 161, b is 160, the frame covers columns 10
        // to 109 and rows 20 to 160, and the shadow is at column 110 and row 161.
        if (!event->region().intersects(QRect(l, t, r - l + 1, b - t + 2))) continue;
        const QRect sheet(l, t, r - l, b - t);
        const bool cached = cache_.Has(v.Index, model_.Zoom(), ratio);
        if (!cached && oneNewPage && drawn) {
            p.fillRect(sheet, cache_.Night() ? Qt::black : Qt::white);
            later = true;
        } else {
            // Pages already in the cache don't use up the one new page allowed per paint.
            drawn = drawn || !cached;
            const plat::Bitmap* image = cache_.Get(*model_.Pages(), v.Index, model_.Zoom(), ratio);
            // QImage wraps the bitmap's pixels without copying them, so the bitmap has to stay
            // valid until drawImage is done. Rows are packed at four bytes a pixel.
            QImage view(reinterpret_cast<const uchar*>(image->Pixels().data()), image->Width(),
                        image->Height(), image->Width() * 4, QImage::Format_RGB32);
            // The image may be a device pixel off the rounded page size; it is fitted to the sheet.
            p.drawImage(sheet, view);
        }
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(l, t, r - l - 1, b - t));
        p.drawPolyline(QPolygon{QPoint(l + 1, b + 1), QPoint(r, b + 1), QPoint(r, t + 1)});
        if (PageOverlay) PageOverlay(p, v.Index);
        TvlmPageRect hl = model_.Highlight(v.Index);
        // A rectangle without width means the page has no highlight. XOR with white inverts what
        // lies below, turning 0x102030 into 0xEFDFCF, and save and restore keep that mode from the
        // next page.
        if (hl.right > hl.left) {
            p.save();
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(QPoint(ToInt(hl.left), ToInt(hl.top)),
                             QPoint(ToInt(hl.right) - 1, ToInt(hl.bottom) - 1)),
                       Qt::white);
            p.restore();
        }
    }
    // The zero timer runs once control is back in the event loop, after this paint has finished.
    // With the viewport as its context, it is dropped if the viewport is destroyed first.
    if (later)
        QTimer::singleShot(0, viewport(), [this] {
            drawAllNow_ = true;
            viewport()->update();
        });
}

// Called on every hover move, so an unchanged hint emits nothing. An empty hint clears the old
// one.
void TvlmPreviewWorkspace::ShowHint(const std::string& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    emit hintChanged(FromAnsi(hint));
}

bool TvlmPreviewWorkspace::viewportEvent(QEvent* event) {
    // A link's address shows while the pointer is on the link, not after it left the page.
    if (event->type() == QEvent::Leave) ShowHint({});
    return QAbstractScrollArea::viewportEvent(event);
}

// While long work runs the pages belong to it: the mouse reaches none of them (and the
// zoom, which rebuilds the page list, stays), only scrolling goes on.
void TvlmPreviewWorkspace::mousePressEvent(QMouseEvent* event) {
    if (model_.PageCount() == 0 || busy_) return;
    if (event->button() == Qt::LeftButton) {
        down_ = true;
        last_ = event->position().toPoint();
        if (tool_ == HandTool) ApplyCursor(kHandCursor);
    }
}

void TvlmPreviewWorkspace::mouseMoveEvent(QMouseEvent* event) {
    if (model_.PageCount() == 0 || busy_) return;
    QPoint pos = event->position().toPoint();
    if (down_) {
        if (tool_ == HandTool) {
            // The page follows the hand: dragging from x 300 to 280 adds 20 to the position. last_
            // then moves on, so each event adds only its own step.
            model_.SetHorzPosition(model_.HorzPosition() + last_.x() - pos.x());
            model_.SetVertPosition(model_.VertPosition() + last_.y() - pos.y());
            last_ = pos;
        }
        // During a press there is no hit test, so the cursor and hint stay as they are.
        return;
    }
    int base = tool_ == HandTool ? kHandCursor : kZoomCursor;
    TvlmPreviewModel::Hit hit = model_.HitTest(pos.x(), pos.y(), false, base);
    ApplyCursor(hit.Cursor);
    ShowHint(hit.Hint);
}

void TvlmPreviewWorkspace::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the checks, so that a release arriving while work runs still ends the drag;
    // otherwise later moves would keep dragging with no button held.
    down_ = false;
    if (model_.PageCount() == 0 || busy_) return;
    if (tool_ == ZoomTool) {
        QPoint at = event->position().toPoint();
        // Each click changes the zoom by a quarter around the clicked point: from 1.0, left gives
        // 1.25 and right gives 0.75.
        if (event->button() == Qt::LeftButton) model_.ZoomAt(model_.Zoom() + 0.25, at.x(), at.y());
        if (event->button() == Qt::RightButton) model_.ZoomAt(model_.Zoom() - 0.25, at.x(), at.y());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    QPoint pos = event->position().toPoint();
    TvlmPreviewModel::Hit hit = model_.HitTest(pos.x(), pos.y(), true, kHandCursor);
    ApplyCursor(hit.Cursor);
    ShowHint(hit.Hint);
    // The flag tells the receiver whether the link is external (true) or refused (false). An error
    // text is reported only when the hit is neither.
    if (hit.Link.What == TvlmLinkTarget::Kind::External)
        emit externalLink(QString::fromStdString(hit.Link.Url), true);
    else if (hit.Link.What == TvlmLinkTarget::Kind::Refused)
        emit externalLink(QString::fromStdString(hit.Link.Url), false);
    else if (!hit.LinkError.empty())
        emit linkError(FromAnsi(hit.LinkError));
}

void TvlmPreviewWorkspace::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 units, and finer devices send less. The rest is carried over: three
    // steps of 50 make 150, which gives one notch and leaves 30. Division truncates toward zero,
    // so scrolling the other way works alike.
    wheelRemainder_ += event->angleDelta().y();
    int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches == 0) return;
    if (event->modifiers() & Qt::ControlModifier) {
        QPoint at = event->position().toPoint();
        if (!busy_) model_.ZoomAt(model_.Zoom() + 0.25 * notches, at.x(), at.y());
    } else {
        model_.MouseWheel(notches);
    }
    event->accept();
}

void TvlmPreviewWorkspace::keyPressEvent(QKeyEvent* event) {
    // Combinations with Ctrl or Alt are left to the base class, as are keys not listed below; what
    // it ignores goes on to the parent widgets. Shift is not tested, so Shift with an arrow still
    // scrolls.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_PageUp:
            model_.HandleKey(TvlmPreviewKey::PageUp);
            break;
        case Qt::Key_PageDown:
            model_.HandleKey(TvlmPreviewKey::PageDown);
            break;
        case Qt::Key_Home:
            model_.HandleKey(TvlmPreviewKey::Home);
            break;
        case Qt::Key_End:
            model_.HandleKey(TvlmPreviewKey::End);
            break;
        case Qt::Key_Left:
            model_.HandleKey(TvlmPreviewKey::Left);
            break;
        case Qt::Key_Right:
            model_.HandleKey(TvlmPreviewKey::Right);
            break;
        case Qt::Key_Up:
            model_.HandleKey(TvlmPreviewKey::Up);
            break;
        case Qt::Key_Down:
            model_.HandleKey(TvlmPreviewKey::Down);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}
