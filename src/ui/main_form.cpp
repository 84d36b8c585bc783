#include "ui/main_form.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "export/export_filter.h"
#include "platform/settings_store.h"
#include "platform/version.h"
#include "preview/background_load.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/export_filters.h"
#include "ui/localization.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/qt_services.h"
#include "ui/reading_modes.h"
#include "ui/toolbar_icons.h"
#include "ui/wait_cursor.h"

namespace {

constexpr const char* kCls = "TMainForm";
constexpr int kMaxRecent = 8;
// Every button but load (bits by member ordinal).
constexpr int32_t kViewerButtons = 2045;

QString Local(const char* key) {
    return LocalText(kCls, key);
}

bool IsReportFile(const QString& name) {
    return name.endsWith(".vl3", Qt::CaseInsensitive);
}

}  // namespace

// A file on its way into a window: its load, and the window of its first page meanwhile.
struct TMainForm::PendingOpen {
    QString fileName;
    std::unique_ptr<TvlmBackgroundLoad> load;
    QPointer<TvlmPreviewForm> firstPageForm;
    QMetaObject::Connection firstPageWatch;
    bool firstPageClosed = false;  // the user closed it: the file is not wanted any more
};

const char* TMainForm::SettingsKey() {
    return "\\Software\\Kestrin\\vl3view";
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(kCls);
    setWindowTitle(Local("Caption"));
    setWindowIcon(AppIcon());
    setAcceptDrops(true);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MdiArea");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    compressor_ = std::make_unique<TvlmGZipCompressor>();
    filters_ = CreateViewerExportFilters();
    BuildMenus();
    reading_ = new TvlmReadingModes(*this, *mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateWindowActions(); });
    LoadSettings();
    UpdateWindowActions();
    SetDialogParent(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        for (const std::unique_ptr<PendingOpen>& open : pending_)
            if (open->firstPageForm)
                open->firstPageForm->ShowLoadingProgress(static_cast<int>(open->load->Progress() * 100));
    });
}

TMainForm::~TMainForm() {
    // The preview windows point at the reports: they go first, closed ones waiting for
    // their deletion included. They are not asked to close: the program is past the
    // question about unsaved changes when this runs.
    for (QMdiSubWindow* w : mdi_->findChildren<QMdiSubWindow*>()) delete w;
}

void TMainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu(Local("mnuFile.Caption"));
    file->setObjectName("mnuFile");
    QAction* open = file->addAction(Local("mnuOpenFile.Caption"), this, &TMainForm::mnuOpenFileClick);
    open->setObjectName("mnuOpenFile");
    open->setShortcut(QKeySequence::Open);
    recentMenu_ = file->addMenu(QString::fromUtf8("最近開啟的檔案(&R)"));
    recentMenu_->setObjectName("mnuRecent");
    file->addSeparator();
    QAction* quit = file->addAction(QString::fromUtf8("結束(&X)"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    windowMenu_ = menuBar()->addMenu(Local("mnuWindow.Caption"));
    windowMenu_->setObjectName("mnuWindow");
    auto add = [this](const char* key, auto slot) {
        QAction* a = windowMenu_->addAction(key[0] == '&' ? QString(key) : Local(key), this, slot);
        windowActions_.push_back(a);
        return a;
    };
    add("mnuCascade.Caption", [this] { mdi_->cascadeSubWindows(); });
    add("mnuTileVertical.Caption", [this] { TileVertically(); });
    add("mnuTileHorizontal.Caption", [this] { TileHorizontally(); });
    add("mnuMinimizeAll.Caption", [this] {
        for (QMdiSubWindow* w : mdi_->subWindowList()) w->showMinimized();
    });
    add("&Arrange", [this] { ArrangeIcons(); });
    add("mnuCloseWindow.Caption", [this] { mdi_->closeActiveSubWindow(); });
    windowMenu_->addSeparator();
    connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::RebuildWindowMenu);
    QMenu* help = menuBar()->addMenu(Local("mnuHelp.Caption"));
    help->setObjectName("mnuHelp");
    QAction* about = help->addAction(QString::fromUtf8("關於(&A)..."), this, &TMainForm::ShowAbout);
    about->setObjectName("mnuAbout");
    RebuildRecentMenu();
}

void TMainForm::ShowAtStart() {
    if (geometryRestored_) {
        show();
    } else {
        setGeometry(217, 136, 544, 375);
        showMaximized();
    }
    if (holdBoxes_) {
        holdBoxes_ = false;
        QTimer::singleShot(0, this, &TMainForm::AdvanceOpens);
    }
}

void TMainForm::HoldBoxesUntilShown() {
    holdBoxes_ = true;
}

void TMainForm::ShowAbout() {
    QMessageBox box(this);
    box.setWindowTitle(QString::fromUtf8("關於 ") + Local("Caption"));
    box.setIconPixmap(AppIcon().pixmap(64, 64));
    box.setText(QString::fromUtf8("<b>%1</b><br>版本 %2").arg(Local("Caption").toHtmlEscaped(), kVl3Version));
    box.setInformativeText(QString::fromUtf8("以 Qt %1 建置,執行於 Qt %2。").arg(QT_VERSION_STR, qVersion()));
    box.exec();
}

void TMainForm::mnuOpenFileClick() {
    // The resource filter has the form "text|pattern"; only the text before the first bar is kept,
    // as Qt reads the patterns from its parentheses.
    QString filter = Local("OpenDialog1.Filter").section('|', 0, 0);
    // File names are case-sensitive here: the dialog lists both spellings.
    filter.replace("(*.VL3)", "(*.VL3 *.vl3)");
    // A cancelled dialog gives an empty list, and OpenFiles then does nothing.
    QStringList names = QFileDialog::getOpenFileNames(this, {}, {}, filter);
    OpenFiles(names);
}

void TMainForm::OpenFiles(const QStringList& fileNames,
                          std::vector<std::unique_ptr<TvlmBackgroundLoad>> started) {
    const bool outline = OutlineShownAtOpen();
    for (const QString& name : fileNames) {
        auto open = std::make_unique<PendingOpen>();
        open->fileName = name;
        const std::string path = ToPath(name);
        auto it = std::find_if(started.begin(), started.end(),
                               [&path](const auto& load) { return load && load->FileName() == path; });
        open->load =
            it != started.end() ? std::move(*it) : std::make_unique<TvlmBackgroundLoad>(path, outline);
        // From the workers: the window's thread takes it from here.
        open->load->OnChange(
            [this] { QMetaObject::invokeMethod(this, &TMainForm::AdvanceOpens, Qt::QueuedConnection); });
        pending_.push_back(std::move(open));
    }
    AdvanceOpens();
}

bool TMainForm::Opening() const {
    return !pending_.empty();
}

void TMainForm::AdvanceOpens() {
    // Error boxes run event loops, and the workers' news arrives through them.
    if (advancing_) {
        advanceAgain_ = true;
        return;
    }
    advancing_ = true;
    do {
        advanceAgain_ = false;
        // Windows open in the order the files were given.
        while (!pending_.empty()) {
            PendingOpen& open = *pending_.front();
            if (!open.firstPageForm && !open.firstPageClosed) {
                if (std::unique_ptr<TvlmReport> first = open.load->TakeFirstPage())
                    ShowFirstPage(open, std::move(first));
            }
            if (!open.load->Finished()) break;
            // Before the window shows (files opened at start), only what needs no box.
            if (holdBoxes_ && !open.load->FinishedCleanly()) break;
            std::unique_ptr<PendingOpen> done = std::move(pending_.front());
            pending_.pop_front();
            FinishOpen(*done);
        }
    } while (advanceAgain_);
    advancing_ = false;
    if (pending_.empty()) progressTimer_->stop();
}

void TMainForm::ShowFirstPage(PendingOpen& open, std::unique_ptr<TvlmReport> report) {
    ApplyViewerOptions(*report);
    TvlmPreviewForm* form = AddPreviewWindow(open.fileName, std::move(report));
    form->SetLoading(true);
    form->ShowLoadingProgress(static_cast<int>(open.load->Progress() * 100));
    open.firstPageForm = form;
    progressTimer_->start();
    // Closed before the file finished loading: nobody waits for it any more.
    open.firstPageWatch = connect(form, &TvlmPreviewForm::closedWhileLoading, this, [&open] {
        open.firstPageClosed = true;
        open.load->Stop();
    });
}

void TMainForm::FinishOpen(PendingOpen& open) {
    disconnect(open.firstPageWatch);
    TvlmBackgroundLoad::Result result = open.load->TakeResult();
    open.load.reset();
    // The whole report takes the place of its first page: the first page's window goes
    // before the report's comes, in one turn of the event loop (a maximized window hidden
    // after another was maximized leaves the new one at its restored size).
    QPointer<QMdiSubWindow> firstPageWindow =
        open.firstPageForm ? qobject_cast<QMdiSubWindow*>(open.firstPageForm->parentWidget()) : nullptr;
    auto dropFirstPage = [this, &firstPageWindow] {
        if (!firstPageWindow) return;
        mdi_->removeSubWindow(firstPageWindow);
        firstPageWindow->deleteLater();
    };
    if (open.firstPageClosed) return;
    if (!result.report) {
        dropFirstPage();
        // With several files the box must say which one it is about.
        QMessageBox::critical(this, ResText("mbError"),
                              FromAnsi(result.error) + "\n" + QDir::toNativeSeparators(open.fileName));
        return;
    }
    if (!result.errors.empty()) ShowErrorBox(result.errors);
    ApplyViewerOptions(*result.report);
    dropFirstPage();
    AddPreviewWindow(open.fileName, std::move(result.report));
    // Only files that really opened are worth offering again.
    if (result.existed) AddRecent(QFileInfo(open.fileName).absoluteFilePath());
}

bool TMainForm::OutlineShownAtOpen() {
    try {
        return plat::SettingsStore().ReadBool(SettingsKey(), "OutlineVisible").value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

void TMainForm::ApplyViewerOptions(TvlmReport& report) {
    report.PreviewOptions.Modal = false;
    report.PreviewOptions.MDIChild = true;
    report.PreviewOptions.Maximized = true;
    report.PreviewOptions.Buttons = kViewerButtons;
    try {
        plat::SettingsStore store;
        if (std::optional<int32_t> w = store.ReadInteger(SettingsKey(), "OutlineWidth"))
            report.PreviewOptions.OutlineWidth = std::clamp<int32_t>(*w, 20, 2000);
        if (std::optional<bool> v = store.ReadBool(SettingsKey(), "OutlineVisible"))
            report.PreviewOptions.OutlineVisible = *v;
    } catch (const std::exception&) {
    }
}

TvlmPreviewForm* TMainForm::OpenVL3File(const QString& fileName) {
    auto report = std::make_unique<TvlmReport>();
    ApplyViewerOptions(*report);
    bool loaded = false;
    try {
        // Opening a long report takes a moment: the window is painted first and the wait
        // cursor shows for as long as it takes (no input is taken meanwhile).
        TvlmWaitCursor wait;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        loaded = report->PreviewPages().LoadFromFile(ToPath(fileName), false);
    } catch (const std::exception& e) {
        // With several files the box must say which one it is about.
        QMessageBox::critical(this, ResText("mbError"),
                              FromAnsi(e.what()) + "\n" + QDir::toNativeSeparators(fileName));
        return nullptr;
    }
    TvlmPreviewForm* form = AddPreviewWindow(fileName, std::move(report));
    // Only files that really opened are worth offering again.
    if (loaded) AddRecent(QFileInfo(fileName).absoluteFilePath());
    return form;
}

TvlmPreviewForm* TMainForm::AddPreviewWindow(const QString& fileName, std::unique_ptr<TvlmReport> report) {
    TvlmReport& r = *report;
    reports_.push_back(std::move(report));
    auto* form = new TvlmPreviewForm(r, nullptr);
    connect(form, &TvlmPreviewForm::workFinished, this, [this] {
        if (closeWhenIdle_) QTimer::singleShot(0, this, &TMainForm::CloseWhenIdle);
    });
    // A closed window's report goes with it, once the window has unwound.
    connect(form, &QObject::destroyed, this, [this, report = &r] {
        QTimer::singleShot(0, this, [this, report] {
            auto it = std::find_if(reports_.begin(), reports_.end(),
                                   [report](const auto& kept) { return kept.get() == report; });
            if (it != reports_.end()) reports_.erase(it);
        });
    });
    form->setWindowTitle(form->windowTitle() + " " + QFileInfo(fileName).fileName());
    form->setWindowFilePath(QFileInfo(fileName).absoluteFilePath());
    QMdiSubWindow* sub = mdi_->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(AppIcon());
    RestoredSize(sub);
    sub->showMaximized();
    // The pages take the keys at once, without a click on them first.
    mdi_->setActiveSubWindow(sub);
    form->Preview()->Workspace()->setFocus();
    UpdateWindowActions();
    return form;
}

void TMainForm::RestoredSize(QMdiSubWindow* sub) {
    // A restored preview window shows its contents at the size the window was designed for.
    constexpr int kClientWidth = 741, kClientHeight = 584;
    sub->widget()->resize(kClientWidth, kClientHeight);
    sub->adjustSize();
    QSize frame = sub->size() - sub->widget()->size();
    sub->resize(QSize(kClientWidth, kClientHeight) + frame);
}

void TMainForm::RebuildWindowMenu() {
    // The list of open windows follows the last separator.
    QList<QAction*> actions = windowMenu_->actions();
    bool after = false;
    for (QAction* a : actions) {
        if (after) {
            windowMenu_->removeAction(a);
            // Deleted later rather than at once, so that an action still handling its signal is
            // not destroyed under it.
            a->deleteLater();
        }
        if (a->isSeparator()) after = true;
    }
    QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        // The action keeps a plain window pointer. Rebuilding the list before each showing drops
        // the entries of windows closed since the last one.
        connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
    }
}

void TMainForm::UpdateWindowActions() {
    bool any = !mdi_->subWindowList().isEmpty();
    for (QAction* a : windowActions_) a->setEnabled(any);
}

void TMainForm::TileVertically() {
    QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    // Without this test the division below would be by zero.
    if (windows.isEmpty()) return;
    // The width is shared by whole division: 1000 pixels for 3 windows give 333 each, and one
    // pixel stays free at the right.
    int w = mdi_->viewport()->width() / static_cast<int>(windows.size()), h = mdi_->viewport()->height();
    for (int i = 0; i < windows.size(); ++i) {
        // A maximized or minimized window has to return to its normal state before it can take the
        // given place.
        windows[i]->showNormal();
        windows[i]->setGeometry(i * w, 0, w, h);
    }
}

void TMainForm::TileHorizontally() {
    QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty()) return;
    // The same sharing as in TileVertically, with the height divided and the windows stacked from
    // the top.
    int w = mdi_->viewport()->width(), h = mdi_->viewport()->height() / static_cast<int>(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(0, i * h, w, h);
    }
}

void TMainForm::ArrangeIcons() {
    // Minimized windows line up along the bottom edge.
    int x = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isMinimized()) continue;
        w->move(x, mdi_->viewport()->height() - w->height());
        // Only minimized windows advance x, so they stand side by side without gaps.
        x += w->width();
    }
}

void TMainForm::AddRecent(const QString& fileName) {
    // Removing the name before prepending it moves a known file to the front instead of listing it
    // twice. The comparison is exact, so names differing in case are separate entries.
    recent_.removeAll(fileName);
    recent_.prepend(fileName);
    while (recent_.size() > kMaxRecent) recent_.removeLast();
    RebuildRecentMenu();
    SaveSettings();
}

void TMainForm::RebuildRecentMenu() {
    recentMenu_->clear();
    for (int i = 0; i < recent_.size(); ++i) {
        QString name = recent_[i];
        QAction* a = recentMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(name));
        connect(a, &QAction::triggered, this, [this, name] { OpenFiles({name}); });
    }
    recentMenu_->setEnabled(!recent_.isEmpty());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // One local report file among the dragged items is enough to accept the drag; dropEvent picks
    // out the report files and ignores the rest.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && IsReportFile(url.toLocalFile())) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && IsReportFile(url.toLocalFile())) names << url.toLocalFile();
    if (names.isEmpty()) return;
    event->acceptProposedAction();
    OpenFiles(names);
}

bool TMainForm::AnyWindowBusy() const {
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* form = qobject_cast<TvlmPreviewForm*>(w->widget());
            form && form->Busy() && !form->Loading())
            return true;
    return false;
}

void TMainForm::CloseWhenIdle() {
    if (!closeWhenIdle_ || AnyWindowBusy()) return;
    closeWhenIdle_ = false;
    close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    SaveSettings();
    mdi_->closeAllSubWindows();
    // A window at work cancels it and closes once it has stopped, and this window follows;
    // a window whose changes the user wants to keep keeps the program open.
    if (!mdi_->subWindowList().isEmpty()) {
        closeWhenIdle_ = AnyWindowBusy();
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::LoadSettings() {
    try {
        plat::SettingsStore store;
        if (std::optional<std::string> g = store.ReadBinary(SettingsKey(), "Geometry"))
            geometryRestored_ = restoreGeometry(QByteArray(g->data(), static_cast<qsizetype>(g->size())));
        // Missing or empty entries are skipped, so a gap in the stored numbers does not become a
        // blank menu line.
        for (int i = 0; i < kMaxRecent; ++i) {
            std::optional<std::string> f = store.ReadString(SettingsKey(), "Recent" + std::to_string(i));
            if (f && !f->empty()) recent_ << QString::fromStdString(*f);
        }
    } catch (const std::exception&) {
        // Unreadable settings: start with the defaults.
    }
    RebuildRecentMenu();
}

void TMainForm::SaveSettings() const {
    try {
        plat::SettingsStore store;
        // A window not shown yet (files opening at start) has no place of its own to keep.
        if (isVisible()) {
            QByteArray g = saveGeometry();
            store.WriteBinary(SettingsKey(), "Geometry",
                              std::string_view(g.constData(), static_cast<size_t>(g.size())));
        }
        for (int i = 0; i < kMaxRecent; ++i) {
            std::string name = "Recent" + std::to_string(i);
            if (i < recent_.size())
                store.WriteString(SettingsKey(), name, recent_[i].toStdString());
            else
                store.DeleteValue(SettingsKey(), name);
        }
        store.Save();
    } catch (const std::exception&) {
        // Settings are a convenience; failing to keep them must not stop the viewer.
    }
}
