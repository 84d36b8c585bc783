// The main window's reading comforts: full screen (F11; Esc leaves it first; the menu bar
// comes back while the pointer is at the top), night reading for every preview, the 內容
// dialog, reload on change, and per preview window the text selection and its place
// remembered between sessions.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class TvlmPreviewForm;
class TvlmTextSelectionTool;

class TvlmReadingModes : public QObject {
    Q_OBJECT
  public:
    // Adds a 檢視 menu to window's menu bar before the window list.
    TvlmReadingModes(QMainWindow& window, QMdiArea& mdi);

    QAction* FullScreenAction() const { return fullScreen_; }
    QAction* NightAction() const { return night_; }
    QAction* PropertiesAction() const { return properties_; }
    QAction* ReloadAction() const { return reload_; }
    QAction* ThumbnailsAction() const { return thumbnails_; }
    // The 內容 dialog of the active report.
    void ShowProperties();
    bool Night() const;
    void SetFullScreen(bool on);
    void SetNight(bool on);
    // The selection tool of a preview window (made when the window first shows), or null.
    static TvlmTextSelectionTool* SelectionOf(TvlmPreviewForm& form);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Gives a new preview window its selection tool, night state and remembered place.
    void Attach(TvlmPreviewForm& form);
    void RestorePlace(TvlmPreviewForm& form);
    void RememberPlace(TvlmPreviewForm& form);
    // The menu bar and the preview windows' tool bars, hidden in full screen.
    void ShowBars(bool show);

    QMainWindow& window_;
    QMdiArea& mdi_;
    QMenu* menu_;
    QAction* fullScreen_;
    QAction* night_;
    QAction* properties_;
    QAction* reload_;
    QAction* thumbnails_;
    bool wasMaximized_ = false;
    std::vector<QPointer<TvlmPreviewForm>> attached_;
};
