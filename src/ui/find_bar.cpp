/*
 * Holds the controls of a search and turns their state into a TvlmSearchQuery; the searching
 * itself is left to whoever listens. Edits and toggles lead to queryChanged, typing by way of a
 * short timer. The listener then reads Query and reports its progress back through ShowPosition.
 * The setters that change several controls at once block their signals, so no half-changed state
 * is announced.
 */
#include "ui/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "platform/codepage.h"
#include "ui/clear_button.h"
#include "ui/localization.h"

TvlmFindBar::TvlmFindBar(QWidget* parent) : QWidget(parent) {
    setObjectName("FindBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("FindBarE");
    edit_->setPlaceholderText(ResText("fdPlaceholder"));
    EnableClearButtonWhenShown(*edit_);
    edit_->setMinimumWidth(220);
    edit_->installEventFilter(this);
    row->addWidget(edit_);
    auto button = [this, row](const char* name, const char* key, Qt::ArrowType arrow) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setArrowType(arrow);
        b->setToolTip(ResText(key));
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    connect(button("FindPriorB", "fdPrevious", Qt::UpArrow), &QToolButton::clicked, this,
            &TvlmFindBar::previous);
    connect(button("FindNextB", "fdNext", Qt::DownArrow), &QToolButton::clicked, this, &TvlmFindBar::next);
    foldWidth_ = Toggle("fdFoldWidth", true);
    variants_ = Toggle("fdVariants", false);
    number_ = Toggle("fdNumber", false);
    case_ = Toggle("fdCase", false);
    column_ = Toggle("fdColumn", false);
    // There is no column to limit the search to until SetNumberColumn supplies one, so the button
    // stays out of sight.
    column_->setVisible(false);
    for (QToolButton* b : {foldWidth_, variants_, number_, case_, column_}) row->addWidget(b);
    position_ = new QLabel(this);
    position_->setObjectName("FindBarL");
    position_->setMinimumWidth(140);
    row->addWidget(position_);
    row->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName("FindCloseB");
    close->setText(QString::fromUtf8("✕"));
    close->setToolTip(ResText("fdClose"));
    close->setAutoRaise(true);
    row->addWidget(close);
    // The same two steps as for Esc, with hide first, so that a listener of closed finds the bar
    // already hidden.
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });

    // Text reaches the box only once the input method has committed it, so every change
    // of the text is a query; quick typing is gathered into one.
    typing_ = new QTimer(this);
    // Each change of the text restarts the timer: three letters typed 20 ms apart give one
    // queryChanged, 40 ms after the last.
    typing_->setSingleShot(true);
    typing_->setInterval(40);
    connect(typing_, &QTimer::timeout, this, &TvlmFindBar::queryChanged);
    connect(edit_, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
    // Leaving number search drops the column limit with it: unchecking column_ runs the handler
    // below, which forgets the range and hides the button.
    connect(number_, &QToolButton::toggled, this, [this](bool on) {
        edit_->setPlaceholderText(ResText(on ? "fdNumberPlaceholder" : "fdPlaceholder"));
        if (!on) column_->setChecked(false);
    });
    connect(column_, &QToolButton::toggled, this, [this](bool on) {
        if (!on) {
            columnRange_.reset();
            column_->setVisible(false);
        }
    });
    hide();
}

QToolButton* TvlmFindBar::Toggle(const char* key, bool checked) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString("Find_") + key);
    b->setText(ResText(key));
    b->setCheckable(true);
    b->setChecked(checked);
    b->setAutoRaise(true);
    // Connected before the constructor adds its own handlers for number_ and column_, so listeners
    // hear of a toggle first. When column_ is switched off, columnRange_ is still set at that
    // moment, which is why Query tests the button and not just the range.
    connect(b, &QToolButton::toggled, this, &TvlmFindBar::queryChanged);
    return b;
}

void TvlmFindBar::Open() {
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

// Fills either Number or Text, depending on the number button, so a reader can tell the two kinds
// of search apart by whether Number is set.
std::optional<TvlmSearchQuery> TvlmFindBar::Query() const {
    TvlmSearchQuery q;
    q.Options.CaseSensitive = case_->isChecked();
    q.Options.FoldWidth = foldWidth_->isChecked();
    q.Options.Variants = variants_->isChecked();
    if (number_->isChecked()) {
        q.Number = TvlmNumberQuery::Parse(edit_->text().toStdString());
        if (!q.Number) return std::nullopt;
        if (column_->isChecked()) q.Column = columnRange_;
    } else {
        q.Text = edit_->text().toStdU32String();
    }
    return q;
}

void TvlmFindBar::SetNumberColumn(int32_t left, int32_t right) {
    columnRange_ = {left, right};
    // With both buttons silenced the constructor's handlers do not run either, so the placeholder
    // is set by hand below, and a single queryChanged goes out once everything is in place.
    const QSignalBlocker a(number_), b(column_);
    number_->setChecked(true);
    column_->setVisible(true);
    column_->setChecked(true);
    edit_->setPlaceholderText(ResText("fdNumberPlaceholder"));
    Open();
    emit queryChanged();
}

void TvlmFindBar::SetText(const QString& text, bool caseSensitive) {
    // Blocking edit_ also keeps the typing timer from starting. No queryChanged is sent at all, so
    // the caller has to start the search itself, as ListDialogSearch does.
    const QSignalBlocker a(edit_), b(case_), c(number_);
    edit_->setText(text);
    case_->setChecked(caseSensitive);
    number_->setChecked(false);
}

void TvlmFindBar::ShowPosition(int current, int total, bool searching) {
    QString text;
    // Blanks alone count as empty in a number search, but in a text search a space is something to
    // look for.
    const bool empty = number_->isChecked() ? edit_->text().trimmed().isEmpty() : edit_->text().isEmpty();
    if (!empty && number_->isChecked() && !TvlmNumberQuery::Parse(edit_->text().toStdString())) {
        text = ResText("fdBadNumber");
    } else if (!empty && total > 0) {
        // current counts from 0, with -1 for no current hit yet: of 57 hits, -1 shows as 0 and 56
        // as 57.
        text = ResText(searching ? "fdPositionSoFar" : "fdPosition").arg(current + 1).arg(total);
    } else if (!empty) {
        text = ResText(searching ? "fdSearching" : "fdNotFound");
    }
    position_->setText(text);
    // The box turns red while nothing is found, as users know it from other programs.
    const bool none = !empty && !searching && total == 0;
    // Number text that does not read turns the box red as well once it is reported with no hits
    // and no search running. The empty style sheet brings back the normal look.
    edit_->setStyleSheet(none ? "QLineEdit { background: #ffd6d6; }" : QString());
}

QString TvlmFindBar::PositionText() const {
    return position_->text();
}

bool TvlmFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter within the 40 ms sends the waiting query at once, so that the step that
            // follows is not taken through the hits of the older text. Stopping the timer keeps
            // the same query from being sent twice.
            if (typing_->isActive()) {
                typing_->stop();
                emit queryChanged();
            }
            if (key->modifiers() & Qt::ShiftModifier)
                emit previous();
            else
                emit next();
            // The key ends here, so neither the line edit nor the bar's parents act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TvlmFindBar::keyPressEvent(QKeyEvent* event) {
    // Esc closes the bar, never the window behind it.
    if (event->key() == Qt::Key_Escape) {
        hide();
        emit closed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
