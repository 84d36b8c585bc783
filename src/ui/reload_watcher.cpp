/*
 * Turns file and folder notices into a single reload. A notice accepted by Changed restarts a
 * single-shot timer, and Settle, run when it expires, compares the file with two remembered pairs
 * of size and time. The last pair shows whether the writing still goes on, the loaded pair whether
 * the file differs from what the window already took in. Settle restarts the timer itself while
 * the file is changing or the form is busy, so no further notice is needed in those cases.
 */
#include "ui/reload_watcher.h"

#include <QFileInfo>
#include <QMessageBox>

#include "ui/preview_form.h"
#include "ui/preview_widget.h"

TvlmReloadWatcher::TvlmReloadWatcher(TvlmPreviewForm& form, std::function<bool()> enabled)
    : QObject(&form), form_(form), enabled_(std::move(enabled)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &TvlmReloadWatcher::Settle);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TvlmReloadWatcher::Changed);
    // A file replaced by a rename leaves the watched name: the folder tells of it.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TvlmReloadWatcher::Changed);
    const QFileInfo info(form.windowFilePath());
    loadedSize_ = info.size();
    loadedModified_ = info.lastModified();
    Watch();
}

// Called again from Settle because QFileSystemWatcher stops watching a file that is removed or
// renamed away; the new file under the old name has to be added afresh.
void TvlmReloadWatcher::Watch() {
    const QString path = form_.windowFilePath();
    if (path.isEmpty()) return;
    if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
}

void TvlmReloadWatcher::Changed() {
    if (!enabled_ || !enabled_()) return;
    const QFileInfo info(form_.windowFilePath());
    // The -1 equals no real size, so a file missing now and back by the next Settle waits one more
    // interval before it is loaded.
    lastSize_ = info.exists() ? info.size() : -1;
    lastModified_ = info.lastModified();
    settle_.start();
}

void TvlmReloadWatcher::Settle() {
    Watch();
    const QFileInfo info(form_.windowFilePath());
    if (!info.exists()) return;  // deleted, or between the writer's steps
    if (info.size() != lastSize_ || info.lastModified() != lastModified_) {
        // Still being written.
        lastSize_ = info.size();
        lastModified_ = info.lastModified();
        settle_.start();
        return;
    }
    // Folder notices also come for neighbouring files; they end here.
    if (info.size() == loadedSize_ && info.lastModified() == loadedModified_) return;
    if (form_.Busy()) {
        settle_.start();  // after the work
        return;
    }
    // Recorded before the question and the load, so a refusal or a failed load is not repeated
    // until the file changes again.
    loadedSize_ = info.size();
    loadedModified_ = info.lastModified();
    if (form_.Modified() &&
        QMessageBox::question(&form_, QString::fromUtf8("重新載入"),
                              QString::fromUtf8("「%1」已在磁碟上變更。要重新載入並放棄未儲存的頁面變更嗎?")
                                  .arg(info.fileName())) != QMessageBox::Yes)
        return;
    TvlmPreviewModel& model = form_.Preview()->Model();
    const int page = model.PageNo();
    const TvlmZoomMode mode = model.ZoomMode();
    const double zoom = model.Zoom();
    if (!form_.LoadFile(info.absoluteFilePath())) return;
    if (mode == zmDefault)
        model.SetZoom(zoom);
    else
        model.SetZoomMode(mode);
    // A report left at page 10 and rewritten with 7 pages opens at page 7.
    model.SetPageNo(std::min(page, model.PageCount()));
    emit reloaded();
}
