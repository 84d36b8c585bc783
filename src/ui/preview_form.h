// The window of one prepared report: tool bar, preview control and status bar, and the
// commands of the tool bar and keyboard (print, save, load, export, find, zoom, pages,
// outline, tools, page settings, adding and deleting pages, close).
#pragma once

#include <QMainWindow>
#include <QUrl>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TvlmPreview;
class TvlmReport;
class TvlmCustomExportFilter;

class TvlmPreviewForm : public QMainWindow {
    Q_OBJECT
  public:
    // Builds the window for report (not owned; it outlives the window) and sets it up from
    // the report's preview options.
    explicit TvlmPreviewForm(TvlmReport& report, QWidget* parent = nullptr);
    ~TvlmPreviewForm() override;

    TvlmReport& Report() { return report_; }
    TvlmPreview* Preview() const { return preview_; }
    // The tool bar item of a component name ("PrintB", "Zoom100B", ...), or null.
    QAction* Action(const QString& name) const;
    QComboBox* ZoomBox() const { return zoomBox_; }
    QLineEdit* PageBox() const { return pageBox_; }
    QMenu* ExportMenu() const { return exportMenu_; }
    QString StatusText() const;
    QString HintText() const;
    // The file the window shows; the save dialog proposes it.
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    QString FileName() const { return fileName_; }

    // ---- commands ----
    void Print(bool checkPrinters);
    void Save();
    // With an empty name the save dialog asks for one.
    void SaveAs(const QString& fileName);
    void Load();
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

    // Replaces the print job (tests); it gets the report and the current page number.
    using PrintFunction = std::function<void(TvlmReport& report, int currentPage)>;
    static PrintFunction& PrintHook();
    // How a web or mail link reaches the desktop (tests replace it).
    using UrlOpener = std::function<bool(const QUrl& url)>;
    static UrlOpener& OpenUrlHook();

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

    TvlmReport& report_;  // not owned
    TvlmPreview* preview_;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* pageBox_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QMenu* designerMenu_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QString fileName_;
};
