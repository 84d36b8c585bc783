// The sheet of the page editor: the page drawn by the same code that prints it, the
// selection with its sizing handles and the rubber band on top, the mouse and the keys
// turned into the editing operations, and the text box over a memo edited in place.
#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "preview/page_editing.h"

class TvlmPageEditorCanvas : public QWidget {
    Q_OBJECT
  public:
    // Grey around the sheet, in pixels.
    static constexpr int kMargin = 12;

    explicit TvlmPageEditorCanvas(QWidget* parent = nullptr);
    ~TvlmPageEditorCanvas() override;

    // The page being looked at (not owned; null for none) and the page count its
    // total-pages placeholders show.
    void SetEditing(TvlmPageEditing* editing, int totalPages);
    TvlmPageEditing* Editing() const { return editing_; }
    void SetZoom(double zoom);
    double Zoom() const { return zoom_; }
    // Widget pixels of the sheet, and the mapping of report units to widget pixels.
    QRect SheetRect() const;
    TvlmEditorMapping Mapping() const;
    // The page changed under the canvas (an edit, undo, redo): drawn again.
    void PageChanged();

    // Opens the text box over the selected text object; false when there is none to edit.
    bool BeginTextEdit();
    // Stores what the text box holds (one undo step) and closes it.
    void CommitTextEdit();
    void CancelTextEdit();
    QPlainTextEdit* TextEditor() const { return textEdit_; }

    QSize sizeHint() const override;

  signals:
    // The page was changed here (the panel and the undo buttons follow it).
    void edited();
    void selectionChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void Render();
    void UpdateCursor(const QPointF& pos);

    TvlmPageEditing* editing_ = nullptr;  // not owned
    int totalPages_ = 1;
    double zoom_ = 1;
    QImage sheet_;
    bool stale_ = true;
    enum class Mouse { Idle, Dragging, Band } mouse_ = Mouse::Idle;
    QPoint bandStart_, bandEnd_;
    QPoint pressPoint_;
    TvlmView* pressedOn_ = nullptr;  // a selected object the last press was on
    QPointer<QPlainTextEdit> textEdit_;
    TvlmView* textView_ = nullptr;  // the object the text box edits
};
