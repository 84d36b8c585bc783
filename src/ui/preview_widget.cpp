/*
 * Puts an outline tree beside the page workspace and keeps both in step with one shared model.
 * Clicks in the tree and input in the workspace go to the model, which reports back through
 * callbacks set in the constructor; these repaint, sync the scroll bars, select the outline entry
 * and emit this widget's signals. Init binds the pages. Long work is bracketed by Lock and Unlock
 * and shows its message in a floating panel, whose Cancel button just raises a flag on the pages.
 */
#include "ui/preview_widget.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

#include "preview/outline_nodes.h"
#include "storage/preview_pages.h"
#include "ui/localization.h"
#include "ui/preview_workspace.h"

namespace {
// Data kept on each outline item: the page index, counted from 0, and HalfTop, which the click
// handler doubles to get the position on the page.
constexpr int kPageRole = Qt::UserRole, kTopRole = Qt::UserRole + 1;
}

TvlmPreview::TvlmPreview(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    // Wide enough to grab; the style draws it as thin as it likes.
    splitter_->setHandleWidth(6);
    splitter_->setChildrenCollapsible(false);
    tree_ = new QTreeWidget(splitter_);
    tree_->setObjectName("OutlineTree");
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setMinimumWidth(1);
    // Long entries scroll sideways instead of being cut.
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    workspace_ = new TvlmPreviewWorkspace(model_, splitter_);
    workspace_->setObjectName("Workspace");
    splitter_->addWidget(tree_);
    splitter_->addWidget(workspace_);
    // Index 1 is the workspace: it takes the extra width when the window grows, while the tree
    // keeps its own.
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_);
    tree_->hide();
    // Whoever gives the preview the focus means the pages: keys page through them at once.
    setFocusProxy(workspace_);

    // The panel belongs to no layout, so it floats over the pages and PlaceMessage has to position
    // it.
    panel_ = new QFrame(this);
    panel_->setObjectName("MessagePanel");
    panel_->setFrameShape(QFrame::Panel);
    panel_->setFrameShadow(QFrame::Raised);
    panel_->setAutoFillBackground(true);
    panel_->resize(260, 75);
    message_ = new QLabel(panel_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setGeometry(4, 20, 255, 20);
    cancel_ = new QPushButton(ResText("pvCancel"), panel_);
    cancel_->setObjectName("CancelButton");
    cancel_->setGeometry(92, 44, 75, 25);
    cancel_->hide();
    panel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &TvlmPreview::Cancel);

    // PageIndex counts from 0 and SetPosition from 1: an entry with page index 4 and HalfTop 150
    // goes to page 5, position 300.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        model_.SetPosition(item->data(0, kPageRole).toInt() + 1, 2 * item->data(0, kTopRole).toInt());
        workspace_->setFocus();
    });
    // Activating an entry, as with Enter, is passed on as a click and so takes the same path.
    connect(tree_, &QTreeWidget::itemActivated, tree_, &QTreeWidget::itemClicked);

    model_.OnInvalidate = [this] { workspace_->viewport()->update(); };
    model_.OnScrollChanged = [this] { workspace_->SyncScrollBars(); };
    model_.OnPageChanged = [this](int n) {
        SelectOutlineEntry(n);
        emit pageChanged(n);
    };
    model_.OnZoomChanged = [this] { emit zoomChanged(); };
}

TvlmPreview::~TvlmPreview() {
    // The callbacks capture this. Clearing them keeps a late model change from reaching the
    // widgets or emitting signals while the preview is being torn down.
    model_.OnInvalidate = nullptr;
    model_.OnScrollChanged = nullptr;
    model_.OnPageChanged = nullptr;
    model_.OnZoomChanged = nullptr;
}

// The model gets the viewport size before the pages, and the scroll bars are synced last because
// they read their ranges and positions from the model.
void TvlmPreview::Init(TvlmPreviewPages* pages) {
    pages_ = pages;
    workspace_->PagesChanged();
    model_.SetClientSize(workspace_->viewport()->width(), workspace_->viewport()->height());
    model_.Init(pages);
    RebuildOutline();
    workspace_->SyncScrollBars();
}

bool TvlmPreview::OutlineVisible() const {
    // isHidden tells whether the tree itself was hidden, so the answer is right even before the
    // window is on screen, when isVisible would still be false.
    return !tree_->isHidden();
}

// The width is remembered before hiding so that showing the tree again restores it. A tree left
// stale by RebuildOutline is filled here, before it appears.
void TvlmPreview::SetOutlineVisible(bool visible) {
    if (visible == OutlineVisible()) return;
    if (!visible) outlineWidth_ = tree_->width();
    if (visible && outlineStale_) FillOutline();
    tree_->setVisible(visible);
    if (visible) splitter_->setSizes({outlineWidth_, std::max(1, width() - outlineWidth_)});
}

int TvlmPreview::OutlineWidth() const {
    return OutlineVisible() ? tree_->width() : outlineWidth_;
}

void TvlmPreview::SetOutlineWidth(int width) {
    outlineWidth_ = std::max(1, width);
    if (OutlineVisible()) splitter_->setSizes({outlineWidth_, std::max(1, this->width() - outlineWidth_)});
}

void TvlmPreview::RebuildOutline() {
    // A report of 100,000 pages has as many outline items: a tree nobody sees is filled
    // when it is first shown, not before the first page.
    if (!OutlineVisible()) {
        // With no entries left, SelectOutlineEntry returns early until the tree is filled.
        tree_->clear();
        outlineStale_ = true;
        return;
    }
    FillOutline();
}

void TvlmPreview::FillOutline() {
    outlineStale_ = false;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    if (pages_) {
        std::vector<TvlmOutlineNode> nodes = CollectOutline(*pages_);
        std::vector<QTreeWidgetItem*> items(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const TvlmOutlineNode& n = nodes[i];
            // A negative Parent makes a top-level entry. Any other Parent indexes items, so a
            // parent has to come before its children in nodes.
            QTreeWidgetItem* item = n.Parent < 0 ? new QTreeWidgetItem(tree_)
                                                 : new QTreeWidgetItem(items[static_cast<size_t>(n.Parent)]);
            item->setText(0, QString::fromStdString(n.Text));
            item->setToolTip(0, item->text(0));
            item->setData(0, kPageRole, n.PageIndex);
            item->setData(0, kTopRole, n.HalfTop);
            items[i] = item;
        }
    }
    tree_->expandAll();
    if (tree_->topLevelItemCount() > 0) tree_->scrollToItem(tree_->topLevelItem(0));
    tree_->setUpdatesEnabled(true);
}

void TvlmPreview::AddSidePanel(QWidget* panel) {
    // The panel takes index 1 and pushes the workspace to 2, so the stretch factors move along:
    // the pages still get the extra width.
    splitter_->insertWidget(1, panel);
    splitter_->setStretchFactor(1, 0);
    splitter_->setStretchFactor(2, 1);
}

void TvlmPreview::SelectOutlineEntry(int pageNo) {
    // The entry of the current page is the last one, in reading order, that starts on it or
    // before it; an entry the user clicked stays chosen while the view is on its page.
    if (tree_->topLevelItemCount() == 0) return;
    QTreeWidgetItem* current = tree_->currentItem();
    if (current && current->data(0, kPageRole).toInt() == pageNo - 1) return;
    QTreeWidgetItem* best = nullptr;
    // With entries on page indexes 0, 2, 2 and 5, page number 4 (index 3) skips the 5 and takes
    // the second 2, since >= lets a later entry win a tie.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        int page = (*it)->data(0, kPageRole).toInt();
        if (page > pageNo - 1) continue;
        if (!best || page >= best->data(0, kPageRole).toInt()) best = *it;
    }
    // Only the view is following the page here, so the tree must not report this as a selection
    // made by the user.
    QSignalBlocker quiet(tree_);
    if (!best) {
        tree_->setCurrentItem(nullptr);
        tree_->clearSelection();
        return;
    }
    tree_->setCurrentItem(best);
    tree_->scrollToItem(best);
}

// The page list is rebuilt before the zoom is updated, and the scroll bars come after both because
// they read the resulting ranges from the model.
void TvlmPreview::PagesChanged() {
    ++pagesRevision_;
    workspace_->PagesChanged();
    model_.RebuildPageList();
    model_.UpdateZoom();
    workspace_->SyncScrollBars();
    workspace_->viewport()->update();
}

void TvlmPreview::Lock() {
    model_.Lock();
    workspace_->viewport()->update();
}

void TvlmPreview::Unlock() {
    HideMessage();
    model_.Unlock();
    workspace_->SyncScrollBars();
    workspace_->viewport()->update();
}

void TvlmPreview::ShowMessage(const QString& text, bool cancelButton) {
    message_->setText(text);
    cancel_->setVisible(cancelButton);
    PlaceMessage();
    panel_->show();
    panel_->raise();
    // Painted at once instead of queued: the work that follows may not return to the event loop
    // for a while.
    panel_->repaint();
}

void TvlmPreview::HideMessage() {
    panel_->hide();
    cancel_->hide();
}

bool TvlmPreview::MessageVisible() const {
    return !panel_->isHidden();
}

void TvlmPreview::SetBusy(bool busy) {
    workspace_->SetBusy(busy);
    tree_->setEnabled(!busy);
}

void TvlmPreview::Cancel() {
    // This only sets a flag, so the work goes on until its loop looks at it. Without bound pages
    // it does nothing.
    if (pages_) pages_->StopRequested = true;
}

void TvlmPreview::PlaceMessage() {
    // 260 and 75 are the panel's fixed size and must match the resize in the constructor. In a
    // preview of 1000 by 675 the panel lands at 370, 200: centred, a third of the way down the
    // free height.
    panel_->move((width() - 260) / 2, (height() - 75) / 3);
}

void TvlmPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceMessage();
}
