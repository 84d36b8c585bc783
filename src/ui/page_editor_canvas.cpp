/*
 * Draws the edited page and turns mouse and keyboard input into calls on the TvlmPageEditing,
 * which holds the page and the selection. Mapping converts between widget pixels and page units
 * for drawing and hit testing alike. Changes only mark the sheet image stale, and the next paint
 * renders it again. The mouse works as a small state machine in mouse_: a press starts a drag or a
 * selection band, moves feed it and the release ends it. Text is edited in a child box that is
 * either committed to the page or cancelled.
 */
#include "ui/page_editor_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <cmath>

#include "objects/memo.h"
#include "objects/page.h"
#include "platform/bitmap.h"
#include "ui/localization.h"

namespace {

// The text box over a memo: Esc gives up, Ctrl+Enter or leaving it keeps the text.
class InPlaceTextEdit : public QPlainTextEdit {
  public:
    InPlaceTextEdit(TvlmPageEditorCanvas* canvas) : QPlainTextEdit(canvas), canvas_(canvas) {
        setObjectName("InPlaceTextEdit");
        setFrameShape(QFrame::Box);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setAttribute(Qt::WA_InputMethodEnabled);
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            canvas_->CancelTextEdit();
            return;
        }
        // Only Enter with Ctrl ends the editing; plain Enter falls through to the base class and
        // starts a new line.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & Qt::ControlModifier)) {
            canvas_->CommitTextEdit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        // A menu or the input method's window taking the focus is not leaving the box.
        if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
            canvas_->CommitTextEdit();
    }

  private:
    TvlmPageEditorCanvas* canvas_;
};

// The corners are sorted, so an object with negative width or height still gives a proper
// rectangle. QRect counts both corners as inside: edges that map to pixels 10 and 110 give a width
// of 101.
QRect DeviceRect(const TvlmEditRect& u, const TvlmEditorMapping& m) {
    double l = m.ToDeviceX(u.Left), r = m.ToDeviceX(u.Right), t = m.ToDeviceY(u.Top),
           b = m.ToDeviceY(u.Bottom);
    return QRect(QPoint(int(std::lround(std::min(l, r))), int(std::lround(std::min(t, b)))),
                 QPoint(int(std::lround(std::max(l, r))), int(std::lround(std::max(t, b)))));
}

Qt::CursorShape HandleCursor(TvlmHandle h) {
    switch (h) {
        case TvlmHandle::TopLeft:
        case TvlmHandle::BottomRight:
            return Qt::SizeFDiagCursor;
        case TvlmHandle::TopRight:
        case TvlmHandle::BottomLeft:
            return Qt::SizeBDiagCursor;
        case TvlmHandle::Top:
        case TvlmHandle::Bottom:
            return Qt::SizeVerCursor;
        case TvlmHandle::Left:
        case TvlmHandle::Right:
            return Qt::SizeHorCursor;
        case TvlmHandle::None:
            break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

TvlmPageEditorCanvas::TvlmPageEditorCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("PageEditorCanvas");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves with no button pressed would not arrive and UpdateCursor would not
    // run.
    setMouseTracking(true);
    // Qt does not clear the background then, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TvlmPageEditorCanvas::~TvlmPageEditorCanvas() = default;

// Accepts null, which leaves an empty canvas. The text box is cancelled first, because textView_
// points into the page being left.
void TvlmPageEditorCanvas::SetEditing(TvlmPageEditing* editing, int totalPages) {
    CancelTextEdit();
    editing_ = editing;
    totalPages_ = totalPages;
    PageChanged();
}

void TvlmPageEditorCanvas::SetZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    // The box was placed and its font sized for the old zoom, so it is closed and its text
    // dropped.
    CancelTextEdit();
    PageChanged();
}

QRect TvlmPageEditorCanvas::SheetRect() const {
    if (!editing_) return {};
    const TvlmReportPage& p = editing_->Page();
    // The limits keep the size at one pixel or more and within what an int can hold. A page width
    // of 800 at zoom 1.5 gives 1200.
    int w = int(std::lround(std::clamp(p.Width() * zoom_, 1.0, 1e5)));
    int h = int(std::lround(std::clamp(p.Height() * zoom_, 1.0, 1e5)));
    return QRect(kMargin, kMargin, w, h);
}

TvlmEditorMapping TvlmPageEditorCanvas::Mapping() const {
    if (!editing_) return {zoom_, 0, 0};
    const TvlmReportPage& p = editing_->Page();
    // Object positions count from the page's margins, not from the sheet's corner: a LeftMargin of
    // 10 at zoom 2 puts the origin at kMargin + 20 * kUnitsPerMM.
    return {zoom_, kMargin + p.LeftMargin * kUnitsPerMM * zoom_, kMargin + p.TopMargin * kUnitsPerMM * zoom_};
}

QSize TvlmPageEditorCanvas::sizeHint() const {
    QRect s = SheetRect();
    return QSize(s.width() + 2 * kMargin + 2, s.height() + 2 * kMargin + 2);
}

// To be called after any change to the page or the zoom. Nothing is rendered here, so several
// changes before the next paint cost one rendering. The minimum size makes the surrounding scroll
// area show its bars when the sheet does not fit.
void TvlmPageEditorCanvas::PageChanged() {
    stale_ = true;
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

void TvlmPageEditorCanvas::Render() {
    stale_ = false;
    if (!editing_) {
        sheet_ = QImage();
        return;
    }
    // The image is made in physical pixels and drawn into a rectangle of logical ones, which keeps
    // it sharp: zoom 1.5 on a screen of ratio 2 renders at 3.
    double ratio = devicePixelRatioF();
    plat::Bitmap b = RenderEditedPage(editing_->Page(), zoom_ * ratio, totalPages_);
    // This QImage only borrows the bitmap's pixels, four bytes each. The copy is needed because
    // the bitmap is gone when the function returns.
    sheet_ = QImage(reinterpret_cast<const uchar*>(b.Pixels().data()), b.Width(), b.Height(), b.Width() * 4,
                    QImage::Format_RGB32)
                 .copy();
}

void TvlmPageEditorCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    if (!editing_) return;
    if (stale_) Render();
    QRect sheet = SheetRect();
    p.drawImage(sheet, sheet_);
    p.setPen(QPen(Qt::black, 0));
    // The frame runs one pixel outside the sheet at the left and top, so it does not cover the
    // page there.
    p.drawRect(sheet.adjusted(-1, -1, 0, 0));
    TvlmEditorMapping m = Mapping();
    bool editable = !editing_->ReadOnly();
    if (!editable) {
        // Templates are built of bands, which print nothing: their outlines and names show
        // how the page is laid out.
        p.setBrush(Qt::NoBrush);
        for (TvlmComponent* c : editing_->Page().AllObjects()) {
            if (!c->IsBand()) continue;
            double l = c->AbsLeft(), t = c->AbsTop();
            QRect r = DeviceRect({l, t, l + c->Width(), t + c->Height()}, m);
            p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0, Qt::DashLine));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(0x90, 0x90, 0x90));
            p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignRight | Qt::AlignTop, FromAnsi(c->Name()));
        }
    }
    for (TvlmView* v : editing_->Selection()) {
        QRect r = DeviceRect(TvlmPageEditing::Bounds(*v), m);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0x60, 0xD0), 0, Qt::DashLine));
        p.drawRect(r.adjusted(-1, -1, 0, 0));
        // No handles for an object that may not be sized or has a negative width or height, nor in
        // a read-only window; the dashed outline stays.
        if (!editable || !TvlmPageEditing::MaySize(*v) || v->Width() < 0 || v->Height() < 0) continue;
        p.setPen(QPen(Qt::white, 0));
        // Blue handles mark an object that may also be moved, grey ones an object that may only be
        // sized.
        p.setBrush(TvlmPageEditing::MayMove(*v) ? QColor(0, 0x60, 0xD0) : QColor(0x80, 0x80, 0x80));
        const int half = TvlmPageEditing::kHandleSize / 2;
        for (auto [x, y] : TvlmPageEditing::HandlePoints(*v, m))
            p.drawRect(int(std::lround(x)) - half, int(std::lround(y)) - half, 2 * half, 2 * half);
    }
    if (mouse_ == Mouse::Band) {
        p.setBrush(QColor(0, 0x60, 0xD0, 0x30));
        p.setPen(QPen(QColor(0, 0x60, 0xD0), 0, Qt::DotLine));
        // A band pulled up or to the left has its end before its start, hence the normalizing.
        p.drawRect(QRect(bandStart_, bandEnd_).normalized());
    }
}

void TvlmPageEditorCanvas::UpdateCursor(const QPointF& pos) {
    if (!editing_) return;
    TvlmEditorMapping m = Mapping();
    TvlmHandle h = editing_->HandleAt(pos.x(), pos.y(), m);
    Qt::CursorShape shape = HandleCursor(h);
    // A handle takes precedence over the object beneath it; the move cursor appears only where no
    // handle is hit.
    if (h == TvlmHandle::None && !editing_->ReadOnly()) {
        TvlmView* v = editing_->ObjectAt(pos.x(), pos.y(), m);
        if (v && TvlmPageEditing::MayMove(*v)) shape = Qt::SizeAllCursor;
    }
    if (cursor().shape() != shape) setCursor(shape);
}

void TvlmPageEditorCanvas::mousePressEvent(QMouseEvent* event) {
    if (!editing_ || event->button() != Qt::LeftButton) return;
    // An open text box loses the focus and so commits its text before the press is looked at.
    setFocus(Qt::MouseFocusReason);
    QPointF pos = event->position();
    pressPoint_ = pos.toPoint();
    pressedOn_ = nullptr;
    TvlmEditorMapping m = Mapping();
    double ux = m.ToUnitsX(pos.x()), uy = m.ToUnitsY(pos.y());
    bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    TvlmView* owner = nullptr;
    // With Shift or Ctrl held the handles are ignored, so a press there adds or removes the object
    // instead of resizing it.
    TvlmHandle h = toggle ? TvlmHandle::None : editing_->HandleAt(pos.x(), pos.y(), m, &owner);
    if (h != TvlmHandle::None) {
        // If BeginDrag refuses, mouse_ stays idle, and the moves and the release that follow do
        // nothing to the object.
        if (editing_->BeginDrag(ux, uy, h, owner)) mouse_ = Mouse::Dragging;
        return;
    }
    TvlmView* v = editing_->ObjectAt(pos.x(), pos.y(), m);
    if (v) {
        if (toggle) {
            editing_->Select(v, true);
        } else {
            // A press on a selected object may start moving the whole selection; a click
            // without moving selects that object alone.
            pressedOn_ = editing_->IsSelected(v) ? v : nullptr;
            if (!pressedOn_) editing_->Select(v);
            if (editing_->BeginDrag(ux, uy)) mouse_ = Mouse::Dragging;
        }
        emit selectionChanged();
        update();
        return;
    }
    // With Shift or Ctrl held the old selection is kept, and the band works on top of it.
    if (!toggle) editing_->ClearSelection();
    mouse_ = Mouse::Band;
    bandStart_ = bandEnd_ = pos.toPoint();
    emit selectionChanged();
    update();
}

void TvlmPageEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!editing_) return;
    QPointF pos = event->position();
    switch (mouse_) {
        case Mouse::Dragging: {
            TvlmEditorMapping m = Mapping();
            editing_->DragTo(m.ToUnitsX(pos.x()), m.ToUnitsY(pos.y()));
            // Only the image goes stale here, as a drag leaves the sheet's size alone; the full
            // PageChanged waits for the release.
            stale_ = true;
            update();
            break;
        }
        case Mouse::Band:
            bandEnd_ = pos.toPoint();
            update();
            break;
        case Mouse::Idle:
            UpdateCursor(pos);
            break;
    }
}

void TvlmPageEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (!editing_ || event->button() != Qt::LeftButton) return;
    if (mouse_ == Mouse::Dragging) {
        editing_->FinishDrag();
        mouse_ = Mouse::Idle;
        // Less than 2 pixels in x and y together counts as a click: a shift of (1, 0) selects the
        // pressed object alone, (1, 1) does not.
        if (pressedOn_ && (event->position().toPoint() - pressPoint_).manhattanLength() < 2) {
            editing_->Select(pressedOn_);
            emit selectionChanged();
        }
        pressedOn_ = nullptr;
        PageChanged();
        // Sent after every finished drag, even one that moved nothing, so listeners must compare
        // for themselves.
        emit edited();
    } else if (mouse_ == Mouse::Band) {
        mouse_ = Mouse::Idle;
        TvlmEditorMapping m = Mapping();
        TvlmEditRect r{m.ToUnitsX(bandStart_.x()), m.ToUnitsY(bandStart_.y()), m.ToUnitsX(bandEnd_.x()),
                       m.ToUnitsY(bandEnd_.y())};
        // A click on the empty sheet is no band.
        if ((bandEnd_ - bandStart_).manhattanLength() >= 3)
            editing_->SelectInRect(r, event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        emit selectionChanged();
        update();
    }
}

void TvlmPageEditorCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!editing_ || event->button() != Qt::LeftButton) return;
    QPointF pos = event->position();
    TvlmView* v = editing_->ObjectAt(pos.x(), pos.y(), Mapping());
    if (!v) return;
    editing_->Select(v);
    emit selectionChanged();
    // Does nothing if the object has no text or may not be modified; the object is still selected.
    BeginTextEdit();
}

// Keys not used here go to the base class, which leaves them to the dialog. The two flags put off
// the redraw and the signals to the end, so each handled key reports at most once.
void TvlmPageEditorCanvas::keyPressEvent(QKeyEvent* event) {
    if (!editing_) return QWidget::keyPressEvent(event);
    bool shift = event->modifiers() & Qt::ShiftModifier;
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    bool changed = false, selected = false;
    int step = 1;
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            editing_->SelectNext(event->key() == Qt::Key_Backtab || shift);
            selected = true;
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // With nothing selected, or during a drag, the arrow key is swallowed: it changes
            // nothing and is not passed on.
            if (editing_->Selection().empty() || editing_->Dragging()) break;
            // One page unit per key press, whatever the zoom.
            double dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
            double dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
            if (shift)
                editing_->ResizeSelection(dx, dy);
            else
                editing_->MoveSelection(dx, dy);
            changed = true;
            break;
        }
        case Qt::Key_Delete:
            editing_->DeleteSelection();
            changed = true;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            if (!BeginTextEdit()) return QWidget::keyPressEvent(event);
            break;
        case Qt::Key_A:
            if (!ctrl) return QWidget::keyPressEvent(event);
            editing_->SelectAll();
            selected = true;
            break;
        case Qt::Key_Escape:
            // The first Escape gives up the running drag; without a drag the key goes on to the
            // dialog, which may then close.
            if (editing_->Dragging()) {
                editing_->CancelDrag();
                mouse_ = Mouse::Idle;
                changed = true;
                break;
            }
            return QWidget::keyPressEvent(event);
        default:
            return QWidget::keyPressEvent(event);
    }
    event->accept();
    if (changed) {
        PageChanged();
        emit edited();
    } else if (selected) {
        update();
        emit selectionChanged();
    }
}

// Qt asks here before it delivers Tab, and only an answer of false lets the key reach
// keyPressEvent, where SelectNext handles it. While the text box has the focus, the base class
// decides.
bool TvlmPageEditorCanvas::focusNextPrevChild(bool next) {
    // Tab walks through the page's objects, not through the window's controls.
    if (hasFocus() && editing_) return false;
    return QWidget::focusNextPrevChild(next);
}

// Returns false, with nothing opened, unless exactly one modifiable object with text lines is
// selected. The caller for the Enter key then passes the key on.
bool TvlmPageEditorCanvas::BeginTextEdit() {
    if (!editing_ || editing_->ReadOnly() || editing_->Selection().size() != 1) return false;
    TvlmView* v = editing_->Selection().front();
    if (!v->TextLines() || !TvlmPageEditing::MayModify(*v)) return false;
    CancelTextEdit();
    textView_ = v;
    auto* edit = new InPlaceTextEdit(this);
    textEdit_ = edit;
    QRect r = DeviceRect(TvlmPageEditing::Bounds(*v), Mapping());
    // Small objects still get a box of at least 120 by 40 pixels to type in.
    r.setWidth(std::max(r.width(), 120));
    r.setHeight(std::max(r.height(), 40));
    edit->setGeometry(r);
    const TFont& f = v->Font();
    QFont font(FromAnsi(f.Name()));
    // The height may be negative, so its absolute value is scaled: -12 at zoom 1.5 gives 18
    // pixels. At least 6 are used, so the text stays legible at a small zoom.
    font.setPixelSize(std::max(6, int(std::lround(std::abs(f.Height()) * zoom_))));
    font.setBold(f.Style() & fsBold);
    font.setItalic(f.Style() & fsItalic);
    edit->setFont(font);
    QString text = FromAnsi(v->TextLines()->Text());
    // The line list ends with a line break that would show as an extra empty line: "a", CR LF,
    // "b", CR LF is shown as just the two lines.
    if (text.endsWith("\r\n")) text.chop(2);
    text.replace("\r\n", "\n");
    edit->setPlainText(text);
    edit->selectAll();
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

void TvlmPageEditorCanvas::CommitTextEdit() {
    if (!textEdit_) return;
    QPointer<QPlainTextEdit> edit = textEdit_;
    // Cleared before anything else, because hiding the box or moving the focus makes its
    // focusOutEvent call this method again; the second call then returns at the top.
    textEdit_ = nullptr;
    // Lines are stored as the file keeps them: CR LF between lines.
    std::string text = ToAnsi(edit->toPlainText());
    bool changed = editing_ && editing_->SetText(textView_, text);
    textView_ = nullptr;
    edit->hide();
    // Deleted later, since the call may come from the box's own key or focus handler, which is
    // still running.
    edit->deleteLater();
    setFocus(Qt::OtherFocusReason);
    // Text that SetText reports as unchanged causes no redraw and no signal.
    if (changed) {
        PageChanged();
        emit edited();
    }
}

void TvlmPageEditorCanvas::CancelTextEdit() {
    if (!textEdit_) return;
    QPointer<QPlainTextEdit> edit = textEdit_;
    // Cleared first for the same reason as in CommitTextEdit: the focus leaving the box would
    // otherwise commit the very text being given up.
    textEdit_ = nullptr;
    textView_ = nullptr;
    edit->hide();
    edit->deleteLater();
    setFocus(Qt::OtherFocusReason);
}
