#include "ui/progress_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "ui/localization.h"

namespace {

// Repaints and the Cancel button are looked at no more often than this: the table exports
// tick once per row, and a large report has tens of thousands of them.
constexpr qint64 kEventsEveryMs = 30;

}  // namespace

TvlmProgress::TvlmProgress(QWidget* parent) : QDialog(parent) {
    setObjectName("TvlmProgress");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(323, 109);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, 323, 109);

    messageLabel_ = new QLabel(panel);
    messageLabel_->setObjectName("LMessage");
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    messageLabel_->setFont(font);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setGeometry(13, 15, 297, 17);

    bar_ = new QProgressBar(panel);
    bar_->setObjectName("Bar");
    bar_->setGeometry(16, 41, 289, 17);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);

    cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), panel);
    cancelBtn_->setObjectName("CancelBtn");
    cancelBtn_->setGeometry(124, 72, 75, 25);
    connect(cancelBtn_, &QPushButton::clicked, this, &TvlmProgress::CancelBtnClick);
}

void TvlmProgress::StartProgress(int maximum, const QString& message, bool cancelButton, bool bar) {
    cancelRequested_ = false;
    cancelBtn_->setVisible(cancelButton);
    SetShowBar(bar);
    bar_->setValue(bar_->minimum());
    // A range of 0..0 would turn the bar into a busy indicator; a single step fills it.
    bar_->setMaximum(std::max(1, maximum));
    SetMessageText(message);
    if (!placed_) {
        placed_ = true;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (QWidget* active = QApplication::activeWindow()) screen = active->screen();
        if (screen) move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    sinceEvents_.start();
}

void TvlmProgress::SetPosition(int value) {
    bar_->setValue(std::clamp(value, bar_->minimum(), bar_->maximum()));
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs) return;
    if (isVisible()) raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    sinceEvents_.start();
}

int TvlmProgress::Position() const {
    return bar_->value();
}

int TvlmProgress::Maximum() const {
    return bar_->maximum();
}

void TvlmProgress::SetMessageText(const QString& text) {
    message_ = text;
    messageLabel_->setText(text);
    messageLabel_->repaint();
}

void TvlmProgress::SetShowBar(bool show) {
    bar_->setVisible(show);
    messageLabel_->move(messageLabel_->x(), show ? 15 : 35);
}

bool TvlmProgress::CancelButtonShown() const {
    return cancelBtn_->isVisibleTo(this);
}

bool TvlmProgress::BarShown() const {
    return bar_->isVisibleTo(this);
}

void TvlmProgress::CancelBtnClick() {
    cancelRequested_ = true;
    hide();
}

void TvlmProgress::reject() {
    if (CancelButtonShown()) CancelBtnClick();
}

void TvlmProgress::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    // The window manager moves the window as if its caption were held; where it cannot
    // (no window manager, some platforms), the window follows the mouse by hand.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    grab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TvlmProgress::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - grab_);
    else
        QDialog::mouseMoveEvent(event);
}

void TvlmProgress::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

// ---- the exports' progress service ----

TvlmProgressService::TvlmProgressService() = default;

TvlmProgressService::~TvlmProgressService() {
    // The service may outlive the application (it is process-wide); a widget cannot be
    // deleted once the application is gone, and the process is ending anyway.
    if (!QCoreApplication::instance()) (void)window_.release();
}

TvlmProgress& TvlmProgressService::Window() {
    // No parent: the window outlives any main window and is owned here alone.
    if (!window_) window_ = std::make_unique<TvlmProgress>();
    return *window_;
}

TvlmProgressService::State TvlmProgressService::Current() {
    TvlmProgress& w = Window();
    return {w.Maximum(),           w.Position(), w.MessageText(),
            w.CancelButtonShown(), w.BarShown(), w.CancelRequested()};
}

void TvlmProgressService::Restore(const State& s) {
    TvlmProgress& w = Window();
    w.StartProgress(s.maximum, s.message, s.cancelButton, s.bar);
    w.SetPosition(s.position);
    w.SetCancelRequested(s.cancelled);
}

void TvlmProgressService::Start(int maximum, const std::string& message, bool cancelButton, bool bar) {
    TvlmProgress& w = Window();
    // A start while another progress is on screen either interrupts it (the matrix inside
    // the HTML export) or replaces it (the workbook's phases); keeping the one before
    // serves both, since a replaced one is never ticked again.
    if (w.isVisible() && !resumed_)
        outer_ = Current();
    else
        outer_.reset();
    resumed_.reset();
    w.StartProgress(maximum, FromAnsi(message), cancelButton, bar);
}

void TvlmProgressService::SetPosition(int position) {
    if (resumed_) {
        State s = *resumed_;
        resumed_.reset();
        Restore(s);
    }
    if (window_) window_->SetPosition(position);
}

bool TvlmProgressService::CancelRequested() const {
    if (resumed_) return resumed_->cancelled;
    return window_ && window_->CancelRequested();
}

void TvlmProgressService::Hide() {
    resumed_ = outer_;
    outer_.reset();
    // One window serves every phase of an export and every export after it, so that it
    // stays where the user moved it; a Cancel pressed in it ends here and cannot stop the
    // next run.
    if (!window_) return;
    window_->hide();
    if (!resumed_) window_->SetCancelRequested(false);
}
