// The window of one prepared report: tool bar, preview control and status bar, and the
// commands of the tool bar and keyboard (print, save, load, export, find, zoom, pages,
// outline, tools, page settings, adding and deleting pages, close).
#pragma once

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TvlmPreview;
class TvlmReport;
class TvlmCustomExportFilter;
class TvlmFindController;

class TvlmPreviewForm : public QMainWindow {
    Q_OBJECT
  public:
    // Builds the window for report (not owned; it outlives the window) and sets it up from
    // the report's preview options.
    explicit TvlmPreviewForm(TvlmReport& report, QWidget* parent = nullptr);
    ~TvlmPreviewForm() override;

    TvlmReport& Report() { return report_; }
    TvlmPreview* Preview() const { return preview_; }
    TvlmFindController* FindController() const { return findController_; }
    // The tool bar item of a component name ("PrintB", "Zoom100B", ...), or null.
    QAction* Action(const QString& name) const;
    QComboBox* ZoomBox() const { return zoomBox_; }
    QLineEdit* PageBox() const { return pageBox_; }
    QMenu* ExportMenu() const { return exportMenu_; }
    QString StatusText() const;
    QString HintText() const;
    // True while long work (print, export, save, load, page edits, find) runs on the report.
    // Every command is ignored then, and a close request cancels the work and closes the
    // window once it has stopped: the work runs on this window's stack and must unwind
    // before the window and its pages may go.
    bool Busy() const { return busy_; }
    // A window on a provisional report (the first page of a file still loading, see
    // TvlmBackgroundLoad): busy, with the status bar saying so; a close closes it at once,
    // the load being no work of the window's own.
    void SetLoading(bool loading);
    bool Loading() const { return loading_; }
    // How far the load got, in the status bar.
    void ShowLoadingProgress(int percent);
    // Pages were added, deleted or edited since the report was loaded or saved.
    bool Modified() const { return modified_; }

    // ---- commands ----
    void Print(bool checkPrinters);
    // True when the report was written.
    bool Save();
    // With an empty name the save dialog asks for one.
    bool SaveAs(const QString& fileName);
    void Load();
    // Loads the named file into this window's report, in place of its pages; true when it
    // was read. The caller places the view afterwards.
    bool LoadFile(const QString& name);
    void Export(TvlmCustomExportFilter* filter);
    void Find();
    void FindNext();
    // The zoom box's item or typed text.
    void ZoomBoxChosen(const QString& text);
    // Whole-page zoom, with the current page brought whole into view.
    void ZoomWholePage();
    void PageBoxEntered();
    void PageSettings();
    void AddPage();
    void DeletePage();
    // The page editor on the current page; a kept change replaces the page.
    void EditPage();
    // The report's templates in a read-only editor.
    void ShowTemplate();
    // The pop-up of DesignerB (right mouse button released over it).
    QMenu* DesignerMenu() const { return designerMenu_; }
    void CloseWindow();

    // A find lets events through this often (so that Cancel and scrolling work), and shows
    // how far it got once it has taken this long (tests shorten both).
    struct FindPacingTimes {
        qint64 eventsMs = 50, messageMs = 300;
    };
    static FindPacingTimes& FindPacing();

  signals:
    // Long work ended (the window may close right after).
    void workFinished();

  protected:
    // The tool bar stays: no menu offers to hide it.
    QMenu* createPopupMenu() override { return nullptr; }
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildToolBar();
    void BuildStatusBar();
    void SetUpFromOptions();
    void ShowPage(int pageNo);
    void ShowZoom();
    void ShowError(const QString& text);
    QAction* AddButton(const char* name, int glyph, const QString& group, const std::function<void()>& run);
    // Runs work between Lock and Unlock, showing message; errors go to the error box.
    // failedKey names the sentence that goes before the reason of a failure.
    bool RunLocked(const QString& message, const std::function<void()>& work,
                   const char* failedKey = nullptr);
    // Turns the commands off for the life of long work (see Busy).
    class BusyScope;
    void SetCommandsEnabled(bool enabled);
    // Save, discard or keep the window: true when the window may close.
    bool AskToSaveChanges();
    // Find or F3 with progress and Cancel.
    void RunFind(const std::function<void()>& find);

    TvlmReport& report_;  // not owned
    TvlmPreview* preview_;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* pageBox_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QMenu* designerMenu_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    TvlmFindController* findController_ = nullptr;
    bool busy_ = false;
    bool loading_ = false;
    int loadingPercent_ = 0;
    bool closeAfterWork_ = false;
    bool modified_ = false;
    // The tool bar items long work turned off, to be turned on again afterwards.
    std::vector<QAction*> disabledByWork_;
};
