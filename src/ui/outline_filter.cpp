/*
 * Puts a text box and the outline tree into one panel that takes the tree's place in its splitter,
 * and hides the tree's entries that do not match the typed text. Typing calls Apply at once, and
 * inserted rows call it through a timer; Apply hands the box's text to Filter, which works on the
 * tree alone. An event filter on the tree carries its showing and hiding over to the panel.
 */
#include "ui/outline_filter.h"

#include <QEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "ui/clear_button.h"

TvlmOutlineFilter::TvlmOutlineFilter(QTreeWidget& tree) : QObject(&tree), tree_(tree) {
    auto* splitter = qobject_cast<QSplitter*>(tree.parentWidget());
    // The index has to be read before the layout takes the tree below: that gives the tree a new
    // parent, and the splitter no longer knows it.
    const int at = splitter ? splitter->indexOf(&tree) : -1;
    panel_ = new QWidget;
    panel_->setObjectName("OutlinePanel");
    box_ = new QLineEdit(panel_);
    box_->setObjectName("OutlineFilterE");
    box_->setPlaceholderText(QString::fromUtf8("篩選大綱"));
    box_->setAccessibleName(QString::fromUtf8("篩選大綱"));
    EnableClearButtonWhenShown(*box_, QString::fromUtf8("清除"));
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(box_);
    // Read before the tree changes parent, since a change of parent hides a widget; both panel and
    // tree then get the earlier state back.
    const bool visible = !tree.isHidden();
    layout->addWidget(&tree);
    if (splitter && at >= 0) splitter->insertWidget(at, panel_);
    panel_->setVisible(visible);
    tree.setVisible(visible);
    tree.installEventFilter(this);
    connect(box_, &QLineEdit::textChanged, this, [this] { Apply(); });
    // The outline is filled when first shown and again after page changes.
    auto* refill = new QTimer(this);
    // Each insertion restarts the timer, so a hundred rows added in one go lead to one Apply, run
    // once control is back in the event loop.
    refill->setSingleShot(true);
    refill->setInterval(0);
    connect(refill, &QTimer::timeout, this, [this] { Apply(); });
    connect(tree.model(), &QAbstractItemModel::rowsInserted, refill, [refill] { refill->start(); });
}

void TvlmOutlineFilter::Apply() {
    Filter(tree_, box_->text());
}

void TvlmOutlineFilter::Filter(QTreeWidget& tree, const QString& text) {
    const QString needle = text.trimmed();
    // Depth first with an explicit stack; an entry is kept when it or anything below it matches.
    struct Open {
        QTreeWidgetItem* item;
        int next;
        bool keep;
    };
    for (int top = 0; top < tree.topLevelItemCount(); ++top) {
        std::vector<Open> stack{{tree.topLevelItem(top), 0, false}};
        while (!stack.empty()) {
            Open& o = stack.back();
            if (o.next < o.item->childCount()) {
                // The index moves on before the push, because push_back can move the vector's
                // storage and leave o dangling; the loop then starts over and takes a new
                // reference.
                QTreeWidgetItem* child = o.item->child(o.next++);
                stack.push_back({child, 0, false});
                continue;
            }
            QTreeWidgetItem* item = o.item;
            const bool keep =
                o.keep || needle.isEmpty() || item->text(0).contains(needle, Qt::CaseInsensitive);
            item->setHidden(!keep);
            // Only a search expands entries. Clearing the box shows every entry again but leaves
            // the expanded ones open.
            if (keep && !needle.isEmpty() && item->childCount() > 0) item->setExpanded(true);
            stack.pop_back();
            if (keep && !stack.empty()) stack.back().keep = true;
        }
    }
}

bool TvlmOutlineFilter::eventFilter(QObject* watched, QEvent* event) {
    // The ToParent events tell of the tree's own show and hide calls even while the panel around
    // it is hidden, so showing the tree can bring the panel back.
    if (watched == &tree_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        panel_->setVisible(event->type() == QEvent::ShowToParent);
    return false;
}
