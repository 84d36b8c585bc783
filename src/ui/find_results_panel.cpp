/*
 * Lists search hits as they arrive and reports the user's choice of one. Append adds a row for
 * each new hit, and HitText builds the row's text from the matched line. A click or activation
 * sends the row number out through hitChosen, so row numbers serve as hit indexes only while rows
 * are added in hit order without gaps. The Cancel button only emits cancelRequested; the label and
 * the button's state change when ShowProgress is called.
 */
#include "ui/find_results_panel.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/localization.h"

namespace {

// Lines longer than this show the part around the match.
constexpr size_t kContext = 24;

// Cuts the line to the match plus up to kContext characters on each side. With a match at 30 to 35
// in a line of 100, it shows 6 to 59 with an ellipsis at both ends.
QString HitText(const TvlmSearchHit& h) {
    const std::u32string& line = h.Line;
    // The positions are unsigned, so a match nearer the start than kContext would wrap around
    // without this test.
    const size_t from = h.MatchStart > kContext ? h.MatchStart - kContext : 0;
    const size_t to = std::min(line.size(), h.MatchEnd + kContext);
    auto part = [&](size_t a, size_t b) {
        return QString::fromStdU32String(line.substr(a, b - a)).simplified();
    };
    QString text = ResText("fdResultPage").arg(h.Page + 1) + "  ";
    if (from > 0) text += QString::fromUtf8("…");
    text += part(from, h.MatchStart) + QString::fromUtf8("【") + part(h.MatchStart, h.MatchEnd) +
            QString::fromUtf8("】") + part(h.MatchEnd, to);
    if (to < line.size()) text += QString::fromUtf8("…");
    return text;
}

}  // namespace

TvlmFindResultsPanel::TvlmFindResultsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("FindResults");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    count_ = new QLabel(this);
    count_->setObjectName("FindResultsL");
    count_->setWordWrap(true);
    cancel_ = new QPushButton(ResText("fdCancel"), this);
    cancel_->setObjectName("FindResultsCancelB");
    top->addWidget(count_, 1);
    top->addWidget(cancel_);
    column->addLayout(top);
    list_ = new QListWidget(this);
    list_->setObjectName("FindResultsList");
    list_->setUniformItemSizes(true);  // tens of thousands of hits lay out at once
    column->addWidget(list_, 1);
    connect(cancel_, &QPushButton::clicked, this, &TvlmFindResultsPanel::cancelRequested);
    // Activation covers the keyboard, which itemClicked does not report.
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit hitChosen(list_->row(item)); });
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit hitChosen(list_->row(item)); });
    setMinimumWidth(160);
    hide();
}

void TvlmFindResultsPanel::Clear() {
    list_->clear();
    count_->clear();
}

// Takes the whole hit vector and adds rows from firstIndex on; if firstIndex equals the current
// row count, each row matches its hit's index. A firstIndex at or past the end adds nothing.
void TvlmFindResultsPanel::Append(const std::vector<TvlmSearchHit>& hits, size_t firstIndex) {
    list_->setUpdatesEnabled(false);
    for (size_t i = firstIndex; i < hits.size(); ++i) list_->addItem(HitText(hits[i]));
    // The view lays new rows out after a pause in insertions, which a running search never
    // makes: it is laid out now, cheap with rows of one height.
    list_->doItemsLayout();
    list_->setUpdatesEnabled(true);
}

void TvlmFindResultsPanel::ShowProgress(int hits, int pagesDone, int pageCount, bool running,
                                        bool cancelled) {
    if (running || cancelled)
        count_->setText(
            ResText(cancelled ? "fdResultsCancelled" : "fdResults").arg(hits).arg(pagesDone).arg(pageCount));
    else
        count_->setText(ResText("fdResultsDone").arg(hits));
    cancel_->setEnabled(running);
}

void TvlmFindResultsPanel::SetCurrent(int index) {
    // An index out of range, -1 included, leaves the current row as it is.
    if (index < 0 || index >= list_->count()) return;
    // Keeps signals such as currentRowChanged from reaching listeners when the row is set from
    // code.
    const QSignalBlocker block(list_);
    list_->setCurrentRow(index);
    list_->scrollToItem(list_->item(index));
}

QString TvlmFindResultsPanel::CountText() const {
    return count_->text();
}
