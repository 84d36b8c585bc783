// The thumbnails beside the outline: every page as a row of one fixed size, so that a
// report of 100,000 pages costs the window no more than one of ten. Only the rows on screen
// are asked of the thumbnail worker, which draws them on its own thread from its own copy
// of the report; a row not drawn yet shows its page number on a blank frame.
#pragma once

#include <QListView>
#include <memory>

class QTimer;
class TvlmPreview;
class TvlmPreviewForm;
class TvlmThumbnailModel;
class TvlmThumbnailWorker;

class TvlmThumbnailPanel : public QListView {
    Q_OBJECT
  public:
    static constexpr int kThumbWidth = 96;  // pixels of the drawn page

    explicit TvlmThumbnailPanel(TvlmPreviewForm& form);
    ~TvlmThumbnailPanel() override;

    // The worker of the pages as they are now; a new one after the pages changed.
    TvlmThumbnailWorker& Worker();
    int CurrentPage() const { return current_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void Refresh();
    void AskForVisible();
    void Poll();

    TvlmPreviewForm& form_;
    TvlmPreview& preview_;
    TvlmThumbnailModel* model_;
    QTimer* poll_;
    std::unique_ptr<TvlmThumbnailWorker> worker_;
    int workerRevision_ = -1;
    bool workerModified_ = false;
    int drawnSeen_ = -1;
    int current_ = 0;  // 1-based, as the window counts pages
};
