// The main window: a multiple-document frame holding one preview window per opened file,
// with the File and Window menus, the open dialog, drag and drop, the recent files and the
// remembered window geometry. It owns the report of every file it opened.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "preview/background_load.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class TvlmReport;
class TvlmCustomExportFilter;
class TvlmPreviewForm;
class TvlmGZipCompressor;

class TvlmReadingModes;

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Opens one file in a new preview window. A missing file gives an empty window; a file
    // that cannot be read shows the error box and opens nothing. Returns the window.
    TvlmPreviewForm* OpenVL3File(const QString& fileName);
    // Opens each file in its own window, in order; a broken one does not stop the others.
    // The files load on worker threads, a large one showing its first page meanwhile; loads
    // already started for some of the names (by the program's start) are taken over.
    void OpenFiles(const QStringList& fileNames,
                   std::vector<std::unique_ptr<TvlmBackgroundLoad>> started = {});
    // Some of the files asked for are still loading.
    bool Opening() const;
    QMdiArea* MdiArea() const { return mdi_; }
    // Full screen, night reading and what each preview window gets for reading.
    TvlmReadingModes* ReadingModes() const { return reading_; }
    QStringList RecentFiles() const { return recent_; }
    // Shows the window as it was left, or maximized the first time.
    void ShowAtStart();
    // Files opened before ShowAtStart open in the window's first picture of itself; their
    // error boxes wait for the window to show.
    void HoldBoxesUntilShown();
    // The settings key path of the viewer's own values.
    static const char* SettingsKey();
    // Whether windows open with the outline shown, as the last one was left.
    static bool OutlineShownAtOpen();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void mnuOpenFileClick();
    void ShowAbout();
    void RebuildWindowMenu();
    void RestoredSize(QMdiSubWindow* sub);
    void RebuildRecentMenu();
    void AddRecent(const QString& fileName);
    void TileVertically();
    void TileHorizontally();
    void ArrangeIcons();
    void UpdateWindowActions();
    void LoadSettings();
    void SaveSettings() const;
    bool AnyWindowBusy() const;
    struct PendingOpen;
    // Moves the loads on as far as they got: first pages shown, finished ones in their windows.
    void AdvanceOpens();
    void ShowFirstPage(PendingOpen& open, std::unique_ptr<TvlmReport> report);
    void FinishOpen(PendingOpen& open);
    // The preview options of the viewer's windows, with the outline as the last window left it.
    static void ApplyViewerOptions(TvlmReport& report);
    TvlmPreviewForm* AddPreviewWindow(const QString& fileName, std::unique_ptr<TvlmReport> report);
    // Closes the window asked to close during long work, once no window works any more.
    void CloseWhenIdle();

    QMdiArea* mdi_;
    TvlmReadingModes* reading_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::vector<QAction*> windowActions_;
    // Makes gzip the compression of every load and save while the window lives.
    std::unique_ptr<TvlmGZipCompressor> compressor_;
    std::vector<std::unique_ptr<TvlmReport>> reports_;
    std::vector<std::unique_ptr<TvlmCustomExportFilter>> filters_;
    QStringList recent_;
    // Files on their way into windows, in the order asked for. After reports_: a load goes
    // (and its workers stop) before the reports.
    std::deque<std::unique_ptr<PendingOpen>> pending_;
    bool advancing_ = false, advanceAgain_ = false;
    bool holdBoxes_ = false;
    // Shows how far the loads behind first pages got.
    QTimer* progressTimer_ = nullptr;
    bool geometryRestored_ = false;
    bool closeWhenIdle_ = false;
};
