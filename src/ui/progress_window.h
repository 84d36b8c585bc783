// The small borderless window the long exports show while they write: a message, a bar and
// a Cancel button, in a bevelled panel. It has no caption, so the whole window is its own
// handle: pressing anywhere on it and dragging moves it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>
#include <memory>
#include <optional>

#include "export/export_filter.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TvlmProgress : public QDialog {
    Q_OBJECT

  public:
    explicit TvlmProgress(QWidget* parent = nullptr);

    // Clears the cancel flag, shows the Cancel button and the bar as asked, sets the range
    // 0..maximum and the message, and shows the window without waiting: the caller goes on
    // working and ticks it.
    void StartProgress(int maximum, const QString& message, bool cancelButton, bool bar);
    // Moves the bar, keeps the window in front and lets repaints and a Cancel click in.
    void SetPosition(int value);
    int Position() const;
    int Maximum() const;
    void Tick() { SetPosition(Position() + 1); }
    void SetMessageText(const QString& text);
    QString MessageText() const { return message_; }
    // The label moves to the middle of the panel when there is no bar under it.
    void SetShowBar(bool show);
    bool CancelButtonShown() const;
    bool BarShown() const;
    bool CancelRequested() const { return cancelRequested_; }
    void SetCancelRequested(bool cancelled) { cancelRequested_ = cancelled; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Escape and closing the window mean the Cancel button, and only while there is one.
    void reject() override;

  private:
    void CancelBtnClick();

    QLabel* messageLabel_;
    QProgressBar* bar_;
    QPushButton* cancelBtn_;
    QString message_;
    bool cancelRequested_ = false;
    QElapsedTimer sinceEvents_;
    bool placed_ = false;  // centred once; after that it stays where the user put it
    // Where the window was grabbed while it is dragged by hand (no window manager move).
    bool dragging_ = false;
    QPoint grab_;
};

// The exports' progress service on the window above. One window serves every export; when
// an export's progress is up and the export matrix shows its own short one in between, the
// matrix's takes the window over and the export's comes back at the export's next tick.
class TvlmProgressService : public TvlmExportProgress {
  public:
    TvlmProgressService();
    ~TvlmProgressService() override;

    void Start(int maximum, const std::string& message, bool cancelButton, bool bar) override;
    void SetPosition(int position) override;
    bool CancelRequested() const override;
    void Hide() override;

    // The window (made on first use).
    TvlmProgress& Window();

  private:
    struct State {
        int maximum, position;
        QString message;
        bool cancelButton, bar, cancelled;
    };
    State Current();
    void Restore(const State& state);

    std::unique_ptr<TvlmProgress> window_;
    std::optional<State> outer_;    // the progress an inner one interrupted
    std::optional<State> resumed_;  // shown again at the next tick
};
