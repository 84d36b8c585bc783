// The scrolling page area of a preview: paints the pages in view from the page image cache
// with their shadows and the find highlight, and turns the mouse, the wheel and the keys
// into the preview model's operations.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <functional>

class QPainter;

#include "preview/page_image_cache.h"

class TvlmPreviewModel;

class TvlmPreviewWorkspace : public QAbstractScrollArea {
    Q_OBJECT
  public:
    enum Tool { HandTool = 0, ZoomTool = 1 };

    TvlmPreviewWorkspace(TvlmPreviewModel& model, QWidget* parent = nullptr);
    TvlmPreviewModel& Model() const { return model_; }

    void SetTool(int tool);
    int CurrentTool() const { return tool_; }
    // The pages changed (added, deleted, edited, loaded): drawn images are stale.
    void PagesChanged() { cache_.Clear(); }
    TvlmPageImageCache& Cache() { return cache_; }
    // Brings the scroll bars in line with the model.
    void SyncScrollBars();
    // Paints over each visible page after the page itself (the find bar's hits).
    std::function<void(QPainter&, int index)> PageOverlay;
    // Set while long work runs on the pages: the mouse then only scrolls.
    void SetBusy(bool busy) { busy_ = busy; }

  signals:
    void hintChanged(const QString& hint);
    // A link to a web or mail address (allowed) or to anything else (refused).
    void externalLink(const QString& url, bool allowed);
    // A page link whose page is no number: the conversion error's text.
    void linkError(const QString& message);

  protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ApplyCursor(int cursor);
    void ShowHint(const std::string& hint);

    TvlmPreviewModel& model_;
    TvlmPageImageCache cache_;
    int tool_ = HandTool;
    bool down_ = false;
    QPoint last_;
    int wheelRemainder_ = 0;
    bool syncing_ = false;
    bool busy_ = false;
    bool drawAllNow_ = false;  // the next paint draws every page it shows
    std::string hint_;
};
