#include "ui/find_controller.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "objects/component.h"
#include "objects/page.h"
#include "platform/numbers.h"
#include "preview/search_worker.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/find_bar.h"
#include "ui/find_results_panel.h"
#include "ui/localization.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/report_copy.h"

namespace {

// How often the window takes the hits the worker found: often enough that the first one
// shows at once, seldom enough that listing never takes a frame's time.
constexpr int kPollMs = 30;

}  // namespace

TvlmFindController::TvlmFindController(TvlmPreviewForm& form)
    : QObject(&form), form_(form), preview_(*form.Preview()) {
    bar_ = new TvlmFindBar(&form);
    panel_ = new TvlmFindResultsPanel(&preview_);
    preview_.AddSidePanel(panel_);
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &TvlmFindController::Poll);
    connect(bar_, &TvlmFindBar::queryChanged, this, &TvlmFindController::Search);
    connect(bar_, &TvlmFindBar::next, this, [this] { Step(true); });
    connect(bar_, &TvlmFindBar::previous, this, [this] { Step(false); });
    connect(bar_, &TvlmFindBar::closed, this, [this] {
        if (worker_) worker_->Cancel();
        running_ = false;
        panel_->hide();
        hits_.clear();
        current_ = -1;
        preview_.Workspace()->viewport()->update();
        preview_.Workspace()->setFocus();
    });
    connect(panel_, &TvlmFindResultsPanel::hitChosen, this, [this](int index) {
        chosen_ = true;
        Go(index);
    });
    connect(panel_, &TvlmFindResultsPanel::cancelRequested, this, [this] {
        if (worker_) worker_->Cancel();
        Poll();
    });
    workspace_ = preview_.Workspace();
    workspace_->PageOverlay = [this](QPainter& p, int page) { PaintHits(p, page); };
    preview_.Workspace()->viewport()->installEventFilter(this);
}

TvlmFindController::~TvlmFindController() {
    // The window may have taken its pages area down already.
    if (workspace_) workspace_->PageOverlay = nullptr;
}

TvlmSearchWorker& TvlmFindController::Worker() {
    // The worker searches a copy of the report: the file as it was opened while the window
    // has not changed it, else the pages as they are now.
    if (worker_ && workerRevision_ == preview_.PagesRevision() && workerModified_ == form_.Modified())
        return *worker_;
    worker_.reset();
    workerRevision_ = preview_.PagesRevision();
    workerModified_ = form_.Modified();
    worker_ = std::make_unique<TvlmSearchWorker>(ReportCopyLoader(form_, workerRevision_));
    return *worker_;
}

void TvlmFindController::OpenBar() {
    bar_->Open();
    Worker();  // the copy loads while the user types
}

bool TvlmFindController::CloseBar() {
    if (!bar_->isVisible() && !panel_->isVisible()) return false;
    bar_->hide();
    emit bar_->closed();
    return true;
}

bool TvlmFindController::eventFilter(QObject* watched, QEvent* event) {
    // The hand tool's context menu on a text object: amounts in its column only. The
    // viewport also reports its own teardown here, after the preview has gone: only the
    // guarded pointer to the pages area may be asked.
    if (event->type() == QEvent::ContextMenu && workspace_ && watched == workspace_->viewport() &&
        workspace_->CurrentTool() == TvlmPreviewWorkspace::HandTool) {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->pos();
        QMenu menu;
        QAction* column = menu.addAction(ResText("fdColumnMenu"));
        if (menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos()) == column) RestrictToColumnAt(at);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TvlmFindController::ListDialogSearch(const QString& text, bool caseSensitive) {
    bar_->SetText(text, caseSensitive);
    Search();
    // The dialog's find has placed the view (and F3 goes on from there): the list only
    // offers the other hits.
    chosen_ = true;
}

bool TvlmFindController::Searching() const {
    return running_;
}

void TvlmFindController::Search() {
    hits_.clear();
    current_ = -1;
    chosen_ = false;
    panel_->Clear();
    const std::optional<TvlmSearchQuery> query = bar_->Query();
    const bool empty = !query || (!query->Number && query->Text.empty());
    if (empty) {
        if (worker_) worker_->Cancel();
        running_ = false;
        poll_->stop();
        panel_->hide();
        ShowPosition();
        preview_.Workspace()->viewport()->update();
        return;
    }
    panel_->show();
    search_ = Worker().Start(*query);
    running_ = true;
    poll_->start();
    ShowPosition();
    preview_.Workspace()->viewport()->update();
}

void TvlmFindController::Poll() {
    if (!worker_) return;
    const size_t before = hits_.size();
    const TvlmSearchWorker::Progress p = worker_->Take(hits_);
    if (p.search != search_) return;
    if (hits_.size() > before) {
        panel_->Append(hits_, before);
        // The first hit at or after the current page is where the user is taken.
        if (current_ < 0 && !chosen_) {
            const int from = preview_.Model().PageNo() - 1;
            for (size_t i = before; i < hits_.size(); ++i)
                if (hits_[i].Page >= from) {
                    Go(static_cast<int>(i));
                    break;
                }
        }
        preview_.Workspace()->viewport()->update();
    }
    running_ = p.running;
    if (!running_) {
        poll_->stop();
        if (current_ < 0 && !hits_.empty() && !chosen_) Go(0);
        if (!p.error.empty())
            panel_->List()->addItem(ResText("fdFailed") + " " + QString::fromStdString(p.error));
    }
    panel_->ShowProgress(static_cast<int>(hits_.size()), p.pagesDone, p.pageCount, running_, p.cancelled);
    ShowPosition();
}

bool TvlmFindController::Step(bool forward) {
    if (!bar_->isVisible()) return false;
    if (hits_.empty()) return true;
    chosen_ = true;
    const int n = static_cast<int>(hits_.size());
    Go(current_ < 0 ? (forward ? 0 : n - 1) : (current_ + (forward ? 1 : n - 1)) % n);
    return true;
}

void TvlmFindController::Go(int index) {
    if (index < 0 || index >= static_cast<int>(hits_.size())) return;
    current_ = index;
    const TvlmSearchHit& h = hits_[static_cast<size_t>(index)];
    preview_.Model().CentreOn(h.Page, h.Box);
    preview_.Workspace()->SyncScrollBars();
    preview_.Workspace()->viewport()->update();
    panel_->SetCurrent(index);
    ShowPosition();
}

void TvlmFindController::ShowPosition() {
    bar_->ShowPosition(current_, static_cast<int>(hits_.size()), running_);
}

void TvlmFindController::PaintHits(QPainter& p, int page) {
    if (hits_.empty() || !panel_->isVisible()) return;
    auto first = std::lower_bound(hits_.begin(), hits_.end(), page,
                                  [](const TvlmSearchHit& h, int pg) { return h.Page < pg; });
    const TvlmPreviewModel& m = preview_.Model();
    p.save();
    p.setPen(Qt::NoPen);
    for (auto it = first; it != hits_.end() && it->Page == page; ++it) {
        const bool current = (it - hits_.begin()) == current_;
        // The characters' strip, turned with the text; the current hit stronger.
        QPolygonF strip;
        for (const plat::Point& c : it->Corners) {
            const TvlmPageRect r = m.ClientBox(page, plat::Rect{c.x, c.y, c.x, c.y});
            strip << QPointF(static_cast<double>(r.left), static_cast<double>(r.top));
        }
        p.setBrush(current ? QColor(255, 140, 0, 150) : QColor(255, 230, 0, 90));
        p.drawPolygon(strip);
        if (current) {
            p.setPen(QPen(QColor(200, 80, 0), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(strip);
            p.setPen(Qt::NoPen);
        }
    }
    p.restore();
}

bool TvlmFindController::RestrictToColumnAt(QPoint point) {
    TvlmPreviewModel& m = preview_.Model();
    const int index = m.PageAtPoint(point.x(), point.y());
    TvlmPreviewPages& pages = form_.Report().PreviewPages();
    if (index < 0 || index >= pages.Count()) return false;
    TvlmReportPage* page = pages.GetPage(index);
    if (!page) return false;
    // The topmost text object under the point, in the search's page pixels.
    const TvlmPageRect origin = m.ClientBox(index, plat::Rect{});
    const double zoom = m.Zoom();
    const double x = (point.x() - static_cast<double>(origin.left)) / zoom;
    const double y = (point.y() - static_cast<double>(origin.top)) / zoom;
    double left = page->LeftMargin;
    if (page->MirrorMargins && index % 2 == 1) left = page->RightMargin;
    const double ox = plat::Round32(left * kUnitsPerMM), oy = plat::Round32(page->TopMargin * kUnitsPerMM);
    const auto& objects = page->AllObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        TvlmComponent* c = *it;
        if (!c->IsView() || !c->IsTextObject()) continue;
        const double l = c->AbsLeft() + ox, t = c->AbsTop() + oy;
        if (x < l || x >= l + c->Width() || y < t || y >= t + c->Height()) continue;
        bar_->SetNumberColumn(plat::Round32(l), plat::Round32(l + c->Width()));
        return true;
    }
    return false;
}
