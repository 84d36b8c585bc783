/*
 * Shows a list of page thumbnails that a background worker draws from its own copy of the report.
 * Showing, scrolling and resizing the list tell the worker which rows are in view; the delegate
 * paints whatever image is ready and a white sheet otherwise. A timer compares the worker's count
 * of drawn pages with the last one seen and repaints on a difference. The worker lives only while
 * the panel is shown and is replaced when the pages' revision or the form's modified state
 * changes.
 */
#include "ui/thumbnail_panel.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

#include "preview/thumbnail_worker.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/report_copy.h"

namespace {

// Often enough that drawn thumbnails show at once, seldom enough to cost no frame.
constexpr int kPollMs = 40;
constexpr int kMargin = 6;
// Room for a portrait sheet (up to 3 by 2) and its number below.
constexpr int kRowHeight = TvlmThumbnailPanel::kThumbWidth * 3 / 2 + 2 * kMargin + 16;

}  // namespace

// One row per page and nothing stored per page: rows are counted, not made.
class TvlmThumbnailModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    void SetCount(int count) {
        // A reset makes the view drop its state, scroll position included, so an unchanged count
        // must not cause one.
        if (count == count_) return;
        beginResetModel();
        count_ = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::fromUtf8("第 %1 頁").arg(index.row() + 1);
        return {};
    }

  private:
    int count_ = 0;
};

namespace {

class ThumbnailDelegate : public QStyledItemDelegate {
  public:
    explicit ThumbnailDelegate(TvlmThumbnailPanel& panel) : QStyledItemDelegate(&panel), panel_(panel) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {TvlmThumbnailPanel::kThumbWidth + 2 * kMargin, kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect row = option.rect;
        const int page = index.row();
        const bool current = page + 1 == panel_.CurrentPage();
        if (current) p->fillRect(row, option.palette.highlight());
        // The 16 pixels taken off the bottom hold the page number. What remains is exactly
        // kThumbWidth * 3 / 2 high, as kRowHeight was built from the same parts.
        const QRect sheetArea(row.left() + kMargin, row.top() + kMargin, row.width() - 2 * kMargin,
                              row.height() - 2 * kMargin - 16);
        QRect sheet = sheetArea;
        plat::Bitmap image(1, 1, 0xFFFFFFFF);
        // An image one pixel wide is treated like a missing one and gets the blank sheet.
        if (panel_.Worker().Find(page, image) && image.Width() > 1) {
            // The QImage only borrows the pixels of the bitmap above, which must stay alive and
            // unchanged until drawImage is done. Rows are packed at four bytes a pixel, hence the
            // stride.
            const QImage view(reinterpret_cast<const uchar*>(image.Pixels().data()), image.Width(),
                              image.Height(), image.Width() * 4, QImage::Format_RGB32);
            // Scales to fit without distortion: a 120 by 90 image in an area 120 by 180 stays 120
            // by 90, centred across and set against the top.
            const QSize fit = view.size().scaled(sheetArea.size(), Qt::KeepAspectRatio);
            sheet = QRect(QPoint(sheetArea.center().x() - fit.width() / 2, sheetArea.top()), fit);
            p->drawImage(sheet, view);
        } else {
            sheet.setWidth(sheetArea.height() * 2 / 3);
            sheet.moveLeft(sheetArea.center().x() - sheet.width() / 2);
            p->fillRect(sheet, Qt::white);
        }
        p->setPen(current ? option.palette.highlight().color().darker(150) : QColor(Qt::gray));
        p->drawRect(sheet.adjusted(0, 0, -1, -1));
        p->setPen(current ? option.palette.highlightedText().color() : option.palette.text().color());
        p->drawText(QRect(row.left(), sheetArea.bottom() + 2, row.width(), 16), Qt::AlignCenter,
                    QString::number(page + 1));
    }

  private:
    TvlmThumbnailPanel& panel_;
};

}  // namespace

TvlmThumbnailPanel::TvlmThumbnailPanel(TvlmPreviewForm& form)
    : QListView(form.Preview()), form_(form), preview_(*form.Preview()) {
    setObjectName("ThumbnailPanel");
    setAccessibleName(QString::fromUtf8("縮圖"));
    model_ = new TvlmThumbnailModel(this);
    setModel(model_);
    setItemDelegate(new ThumbnailDelegate(*this));
    // Rows of one size are placed by arithmetic: no layout pass over every page.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(kThumbWidth + 2 * kMargin + 24);
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &TvlmThumbnailPanel::Poll);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        preview_.Model().SetPageNo(index.row() + 1);
        // Focus goes to the pages, so keys pressed after the click act there and not in the list.
        preview_.Workspace()->setFocus();
    });
    connect(&preview_, &TvlmPreview::pageChanged, this, [this](int pageNo) {
        // Kept up to date while hidden as well; the count and the scroll position wait for
        // showEvent.
        current_ = pageNo;
        if (!isVisible()) return;
        Refresh();
        scrollTo(model_->index(pageNo - 1, 0));
        viewport()->update();
    });
    // Starting hidden means no report copy is loaded until the panel is first shown.
    hide();
}

TvlmThumbnailPanel::~TvlmThumbnailPanel() = default;

// Both painting and AskForVisible come through here, so either can create the worker. The
// reference is good only until the next call or hideEvent, which may destroy it.
TvlmThumbnailWorker& TvlmThumbnailPanel::Worker() {
    // As the search does: the file as opened while the window has not changed it, else a
    // snapshot of the pages as they are now, loaded on the worker's thread.
    if (worker_ && workerRevision_ == preview_.PagesRevision() && workerModified_ == form_.Modified())
        return *worker_;
    worker_.reset();
    // No count of drawn pages is -1, so the next Poll repaints even if the new worker's count
    // equals the old one's.
    drawnSeen_ = -1;
    workerRevision_ = preview_.PagesRevision();
    workerModified_ = form_.Modified();
    worker_ = std::make_unique<TvlmThumbnailWorker>(ReportCopyLoader(form_, workerRevision_), kThumbWidth);
    return *worker_;
}

void TvlmThumbnailPanel::Refresh() {
    model_->SetCount(preview_.Model().PageCount());
    current_ = preview_.Model().PageNo();
}

void TvlmThumbnailPanel::AskForVisible() {
    // Hidden panels get resize events too; without this test one could start a worker that
    // hideEvent had just released.
    if (!isVisible() || model_->rowCount({}) == 0) return;
    const QModelIndex first = indexAt(QPoint(1, 1));
    const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 1));
    // indexAt finds nothing below the last row: with 3 pages in a tall panel the bottom point is
    // invalid and the range ends at row 2.
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : model_->rowCount({}) - 1;
    std::vector<int> pages;
    // At most 100 rows are asked for at once: from row 10 the request ends at row 109.
    for (int i = from; i <= to && i < from + 100; ++i) pages.push_back(i);
    Worker().Want(std::move(pages));
}

void TvlmThumbnailPanel::Poll() {
    // Uses the pointer and not Worker(), so polling never creates a worker.
    if (!worker_) return;
    const int drawn = worker_->Drawn();
    if (drawn != drawnSeen_) {
        drawnSeen_ = drawn;
        viewport()->update();
    }
}

void TvlmThumbnailPanel::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    Refresh();
    scrollTo(model_->index(current_ - 1, 0), QAbstractItemView::PositionAtCenter);
    poll_->start();
    // Put off to the event loop, so that the rows asked for are those in view once showing and
    // scrolling are done.
    QTimer::singleShot(0, this, [this] { AskForVisible(); });
}

void TvlmThumbnailPanel::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    // A hidden panel keeps neither a thread nor images.
    poll_->stop();
    worker_.reset();
}

void TvlmThumbnailPanel::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    AskForVisible();
}

void TvlmThumbnailPanel::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // Runs for scrollTo as well as for the user's scrolling, so a page change that moves the list
    // also renews the request.
    AskForVisible();
}
