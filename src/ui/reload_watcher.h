// Reload on change: when the file a preview window shows is written anew on disk (a report
// engine running again), the window loads it once the writing has settled, at the same page
// and zoom. With unsaved page edits it asks first; while long work runs it waits.
#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>

class TvlmPreviewForm;

class TvlmReloadWatcher : public QObject {
    Q_OBJECT
  public:
    // The writing counts as settled once size and time stayed the same this long.
    static constexpr int kSettleMs = 600;

    // enabled tells whether reloading is switched on (asked at every change).
    TvlmReloadWatcher(TvlmPreviewForm& form, std::function<bool()> enabled);

  signals:
    // The file was read again (tests and the status line).
    void reloaded();

  private:
    void Changed();
    void Settle();
    void Watch();

    TvlmPreviewForm& form_;
    std::function<bool()> enabled_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    qint64 lastSize_ = -1;
    QDateTime lastModified_;
    // What was loaded last: a change that leaves both as they were is no change.
    qint64 loadedSize_ = -1;
    QDateTime loadedModified_;
};
