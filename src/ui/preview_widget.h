// The preview control: the outline tree, a splitter and the page workspace, with the
// floating message panel (and its Cancel button) shown during long work.
#pragma once

#include <QWidget>
#include <memory>

#include "preview/preview_model.h"

class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TvlmPreviewPages;
class TvlmPreviewWorkspace;

class TvlmPreview : public QWidget {
    Q_OBJECT
  public:
    explicit TvlmPreview(QWidget* parent = nullptr);
    ~TvlmPreview() override;

    // Binds the pages (not owned) and shows page 1.
    void Init(TvlmPreviewPages* pages);
    TvlmPreviewModel& Model() { return model_; }
    TvlmPreviewWorkspace* Workspace() const { return workspace_; }
    QTreeWidget* OutlineTree() const { return tree_; }
    // Puts a panel (the find results) between the outline and the pages.
    void AddSidePanel(QWidget* panel);
    // Counts the changes of the pages, so that copies of them can tell they are stale.
    int PagesRevision() const { return pagesRevision_; }

    bool OutlineVisible() const;
    void SetOutlineVisible(bool visible);
    int OutlineWidth() const;
    void SetOutlineWidth(int width);
    void RebuildOutline();
    // Selects the outline entry the page belongs to (without going there).
    void SelectOutlineEntry(int pageNo);
    // The pages changed under the view: page list, images and outline are rebuilt.
    void PagesChanged();

    void Lock();
    // Also hides the message; always called after long work, failed or not.
    void Unlock();
    void ShowMessage(const QString& text, bool cancelButton = false);
    void HideMessage();
    bool MessageVisible() const;
    // Set while long work runs on the pages: the outline and the mouse on the pages are off.
    void SetBusy(bool busy);
    // Asks the running loop (export, print) to stop after the current page.
    void Cancel();

  signals:
    void pageChanged(int pageNo);
    void zoomChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceMessage();
    void FillOutline();

    TvlmPreviewModel model_;
    TvlmPreviewPages* pages_ = nullptr;  // not owned
    QSplitter* splitter_;
    QTreeWidget* tree_;
    TvlmPreviewWorkspace* workspace_;
    QFrame* panel_;
    QLabel* message_;
    QPushButton* cancel_;
    int outlineWidth_ = 120;
    int pagesRevision_ = 0;
    bool outlineStale_ = false;  // the tree waits to be filled until it is shown
};
