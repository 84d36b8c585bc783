// What ties the find bar and the results panel to a preview window: searches run on the
// search worker (a thread with its own copy of the report), hits stream into the panel,
// the current hit is centred and highlighted with the others on the visible pages.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <vector>

#include "preview/report_search.h"

class QPainter;
class QTimer;
class TvlmFindBar;
class TvlmFindResultsPanel;
class TvlmPreview;
class TvlmPreviewForm;
class TvlmPreviewWorkspace;
class TvlmSearchWorker;

class TvlmFindController : public QObject {
    Q_OBJECT
  public:
    // The bar goes above the pages of form, the panel beside its outline.
    explicit TvlmFindController(TvlmPreviewForm& form);
    ~TvlmFindController() override;

    TvlmFindBar* Bar() const { return bar_; }
    TvlmFindResultsPanel* Panel() const { return panel_; }
    void OpenBar();
    // Closes the bar when it is open (Esc); false when it was closed.
    bool CloseBar();
    // A search confirmed in the find dialog lists its hits in the same panel.
    void ListDialogSearch(const QString& text, bool caseSensitive);
    // Only amounts in the column of the object under a point of the workspace.
    bool RestrictToColumnAt(QPoint point);
    // F3 and Shift+F3 while the bar is open; false when it is closed.
    bool Step(bool forward);
    const std::vector<TvlmSearchHit>& Hits() const { return hits_; }
    int Current() const { return current_; }
    bool Searching() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Search();
    void Poll();
    void Go(int index);
    void ShowPosition();
    void PaintHits(QPainter& painter, int page);
    TvlmSearchWorker& Worker();

    TvlmPreviewForm& form_;
    TvlmPreview& preview_;
    QPointer<TvlmPreviewWorkspace> workspace_;
    TvlmFindBar* bar_;
    TvlmFindResultsPanel* panel_;
    QTimer* poll_;
    std::unique_ptr<TvlmSearchWorker> worker_;
    int workerRevision_ = -1;
    bool workerModified_ = false;
    int search_ = 0;
    bool running_ = false;
    std::vector<TvlmSearchHit> hits_;
    int current_ = -1;
    bool chosen_ = false;  // the user picked a hit: new hits do not move the view
};
