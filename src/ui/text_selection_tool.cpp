/*
 * Filters the page viewport's mouse events and turns them into a character range or a table
 * rectangle, which a transparent overlay paints. A press loads the page's text and fixes the
 * anchor, moves recompute the range from that anchor, and the release ends the drag. The text, its
 * page and the range belong together: the range holds positions in that page's text only. Taking
 * an event returns true and keeps it from the page area; returning false lets the hand tool act on
 * it.
 */
#include "ui/text_selection_tool.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "platform/errors.h"
#include "preview/table_selection.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"

// Paints the selection over the pages; the mouse goes through it to the page area.
class TvlmSelectionOverlay : public QWidget {
  public:
    TvlmSelectionOverlay(TvlmTextSelectionTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName("SelectionOverlay");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor highlight = palette().color(QPalette::Highlight);
        QColor fill = highlight;
        fill.setAlpha(90);
        for (const QRect& r : tool_.SelectionRects()) p.fillRect(r, fill);
        if (!tool_.RubberBand().isNull()) {
            p.setPen(QPen(highlight, 1, Qt::DashLine));
            fill.setAlpha(40);
            p.setBrush(fill);
            // A one-pixel outline drawn by drawRect covers one pixel more than the given width and
            // height: a band 10 wide would span 11 and leave a stray edge outside the band.
            p.drawRect(tool_.RubberBand().adjusted(0, 0, -1, -1));
        }
    }

  private:
    TvlmTextSelectionTool& tool_;
};

namespace {

// How far from a character a press still lands on it, in client pixels.
constexpr int kGrab = 2;

}  // namespace

// The tool and both actions are children of shortcutOwner, while the overlay is a child of the
// viewport and goes with it. The viewport can therefore vanish before the tool does, which is why
// it is held in a QPointer.
TvlmTextSelectionTool::TvlmTextSelectionTool(TvlmPreview& preview, QWidget& shortcutOwner)
    : QObject(&shortcutOwner), preview_(preview) {
    QWidget* viewport = preview.Workspace()->viewport();
    overlay_ = new TvlmSelectionOverlay(*this, viewport);
    overlay_->setGeometry(viewport->rect());
    overlay_->show();
    viewport->installEventFilter(this);
    viewport_ = viewport;

    copy_ = new QAction(QString::fromUtf8("複製(&C)"), &shortcutOwner);
    copy_->setObjectName("CopyTextA");
    copy_->setShortcut(QKeySequence::Copy);
    // Limits the key to the time when focus is inside shortcutOwner, so that several preview
    // windows with the same shortcuts do not make it ambiguous.
    copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy_, &QAction::triggered, this, [this] { Copy(); });
    shortcutOwner.addAction(copy_);
    selectAll_ = new QAction(QString::fromUtf8("全選(&A)"), &shortcutOwner);
    selectAll_->setObjectName("SelectAllA");
    selectAll_->setShortcut(QKeySequence::SelectAll);
    selectAll_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll_, &QAction::triggered, this, [this] { SelectAll(); });
    shortcutOwner.addAction(selectAll_);
}

TvlmTextSelectionTool::~TvlmTextSelectionTool() = default;

int TvlmTextSelectionTool::PageAt(QPoint client) {
    TvlmPreviewModel& model = preview_.Model();
    if (!model.Pages() || model.PageCount() == 0) return -1;
    const int index = model.PageAtPoint(client.x(), client.y());
    if (index < 0) return -1;
    if (index != page_) {
        // A page's text is read when the mouse first needs it there, and again on each new
        // selection, so that an edited page never shows its old characters.
        page_ = index;
        // Positions in the former page's text mean nothing in the new one.
        range_ = {};
    }
    try {
        text_ = TvlmPageText::OfPage(*model.Pages(), index);
    } catch (const plat::Error&) {
        text_ = TvlmPageText();  // a page that cannot be drawn has nothing to select
    }
    return index;
}

// Subtracts the page's corner and divides by the zoom: with the page's left edge at 100 and zoom
// 1.5, client x 250 becomes page x 100. A zoom of zero or less counts as 1 to avoid the division.
// Points outside the page are converted too and may come out negative.
plat::Point TvlmTextSelectionTool::ToPage(int index, QPoint client) const {
    const TvlmPreviewModel& model = preview_.Model();
    const TvlmPageRect b = model.PageBounds(index);
    const double zoom = model.Zoom() > 0 ? model.Zoom() : 1;
    return {static_cast<int32_t>(std::lround((client.x() - b.left) / zoom)),
            static_cast<int32_t>(std::lround((client.y() - b.top) / zoom))};
}

// The inverse of ToPage: page x 100 at zoom 1.5 lies 150 pixels right of the page's left edge.
// Results are rounded to whole pixels, so a round trip can be off slightly.
QPoint TvlmTextSelectionTool::ToClient(int index, int x, int y) const {
    const TvlmPreviewModel& model = preview_.Model();
    const TvlmPageRect b = model.PageBounds(index);
    return {static_cast<int>(b.left + std::lround(x * model.Zoom())),
            static_cast<int>(b.top + std::lround(y * model.Zoom()))};
}

std::vector<QRect> TvlmTextSelectionTool::SelectionRects() const {
    std::vector<QRect> out;
    // The page index can outlive a reload to fewer pages; it is checked before the page's bounds
    // are asked for.
    if (page_ < 0 || range_.Empty() || page_ >= preview_.Model().PageCount()) return out;
    for (const plat::Rect& r : text_.Boxes(range_))
        out.push_back(QRect(ToClient(page_, r.left, r.top), ToClient(page_, r.right, r.bottom)));
    return out;
}

std::string TvlmTextSelectionTool::SelectedText() const {
    return range_.Empty() ? std::string() : text_.Text(range_);
}

void TvlmTextSelectionTool::Repaint() {
    overlay_->update();
}

void TvlmTextSelectionTool::ClearSelection() {
    range_ = {};
    Repaint();
}

// Reached from the shortcut as well, which bypasses eventFilter, so the lock has to be checked
// here too.
void TvlmTextSelectionTool::SelectAll() {
    TvlmPreviewModel& model = preview_.Model();
    if (!model.Pages() || model.PageCount() == 0 || model.Locked()) return;
    // PageNo counts from 1, page indexes from 0.
    const int index = model.PageNo() - 1;
    page_ = index;
    try {
        text_ = TvlmPageText::OfPage(*model.Pages(), index);
    } catch (const plat::Error&) {
        text_ = TvlmPageText();
    }
    range_ = text_.All();
    Repaint();
}

bool TvlmTextSelectionTool::Copy() {
    const std::string text = SelectedText();
    // Without a selection the clipboard keeps what it had.
    if (text.empty()) return false;
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

bool TvlmTextSelectionTool::CopyTable(const QRect& client) {
    TvlmPreviewModel& model = preview_.Model();
    if (!model.Pages() || model.Locked()) return false;
    // The rectangle's centre picks the page. A band drawn across two pages takes objects from the
    // one under its centre, and a centre off the pages copies nothing.
    const int index = model.PageAtPoint(client.center().x(), client.center().y());
    if (index < 0) return false;
    const plat::Point a = ToPage(index, client.topLeft()), b = ToPage(index, client.bottomRight());
    // Corners are put in order again, so the area is well formed whichever way round the converted
    // points lie.
    const plat::Rect area{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    TvlmTableSelection table;
    try {
        table = TvlmTableSelection::OfPages(*model.Pages(), {index}, &area);
    } catch (const plat::Error&) {
        return false;  // a grid past any real report's: nothing is copied
    }
    if (table.RowCount() == 0) return false;
    // Two forms of the same table are offered, and the pasting program picks one. The clipboard
    // takes ownership of the object.
    auto* data = new QMimeData;
    const std::string tsv = table.Tsv(), html = table.Html();
    data->setText(QString::fromUtf8(tsv.data(), static_cast<qsizetype>(tsv.size())));
    data->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool TvlmTextSelectionTool::eventFilter(QObject* watched, QEvent* event) {
    // The viewport also reports its own teardown here, after the preview has gone: the
    // preview is asked only for the events the tool takes, which a dying widget never gets.
    const QEvent::Type type = event->type();
    if (type != QEvent::Resize && type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    if (!viewport_ || watched != viewport_) return false;
    if (type == QEvent::Resize) {
        overlay_->setGeometry(viewport_->rect());
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    TvlmPreviewModel& model = preview_.Model();
    // The zoom tool clicks, and long work owns the pages.
    if (model.Locked() || preview_.Workspace()->CurrentTool() != TvlmPreviewWorkspace::HandTool) return false;

    switch (type) {
        case QEvent::MouseButtonPress: {
            if (mouse->button() != Qt::LeftButton) return false;
            // Tested before the text lookup, so a table can be started anywhere, even between
            // characters or off a page. The band begins at one pixel because the overlay treats a
            // null rectangle as no band.
            if (mouse->modifiers() & Qt::ControlModifier) {
                drag_ = Drag::Table;
                rubberStart_ = pos;
                rubber_ = QRect(pos, QSize(1, 1));
                range_ = {};
                Repaint();
                return true;
            }
            const int index = PageAt(pos);
            if (index < 0) return false;
            const plat::Point p = ToPage(index, pos);
            const int32_t hit = text_.CharAt(p);
            // Converts the client tolerance to page units, rounded up: 2 pixels are 4 units at
            // zoom 0.5 and 1 unit at zoom 4. The floor of 0.01 keeps the divisor above zero and
            // the tolerance at 200 or less.
            const int grab = static_cast<int>(std::ceil(kGrab / std::max(model.Zoom(), 0.01)));
            // An index from CharAt is not enough: the point must also lie in that character's box,
            // widened by the tolerance. Otherwise the press counts as away from text and goes to
            // the hand tool.
            const bool onText = hit >= 0 && [&] {
                const plat::Rect& b = text_.Chars()[static_cast<size_t>(hit)].Box;
                return p.x >= b.left - grab && p.x <= b.right + grab && p.y >= b.top - grab &&
                       p.y <= b.bottom + grab;
            }();
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Qt reports the third click as an ordinary press, so it is recognised by its time and
            // distance from the stored double click. Clearing the time afterwards makes a fourth
            // press begin a new drag.
            if (onText && now - doubleClickAt_ <= QApplication::doubleClickInterval() &&
                (pos - doubleClickPos_).manhattanLength() <= QApplication::startDragDistance()) {
                range_ = text_.ObjectAt(hit);
                doubleClickAt_ = 0;
                Repaint();
                return true;
            }
            if (!onText) {
                // Away from text the hand moves the page.
                ClearSelection();
                return false;
            }
            drag_ = Drag::Text;
            // The anchor is kept in page units, so it stays on the same character if the page
            // scrolls or the zoom changes during the drag.
            anchor_ = p;
            range_ = {};
            Repaint();
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            if (mouse->button() != Qt::LeftButton) return false;
            const int index = PageAt(pos);
            if (index < 0) return false;
            const int32_t hit = text_.CharAt(ToPage(index, pos));
            if (hit < 0) return false;
            range_ = text_.WordAt(hit);
            doubleClickAt_ = QDateTime::currentMSecsSinceEpoch();
            doubleClickPos_ = pos;
            // The double click takes the place of a second press, so no drag may start from it: a
            // small move before the release would otherwise replace the word.
            drag_ = Drag::None;
            Repaint();
            return true;
        }
        case QEvent::MouseMove:
            if (drag_ == Drag::Text && page_ >= 0) {
                // Recomputed from the anchor on each move, so dragging back shrinks the selection.
                // The page stays the one where the drag began, even with the pointer over another.
                range_ = text_.RangeBetween(anchor_, ToPage(page_, pos));
                Repaint();
                return true;
            }
            if (drag_ == Drag::Table) {
                rubber_ = QRect(rubberStart_, pos).normalized();
                Repaint();
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (drag_ == Drag::Table) {
                drag_ = Drag::None;
                // The result is not needed: a rectangle without table rows leaves the clipboard as
                // it was, and the band disappears either way.
                CopyTable(QRect(rubberStart_, pos).normalized());
                rubber_ = QRect();
                Repaint();
                return true;
            }
            if (drag_ == Drag::Text) {
                // The press was withheld from the page area, so its release is withheld as well;
                // the range stays for Copy.
                drag_ = Drag::None;
                return true;
            }
            return false;
        default:
            return false;
    }
}
