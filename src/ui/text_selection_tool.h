// Selecting and copying on the page area: a drag over text selects characters in reading
// order, a double click a word, a triple click the object's text, Ctrl+A the page, Ctrl+C
// copies the selection; Ctrl+drag draws a rectangle whose objects go to the clipboard as
// a table (tab-separated text and an HTML table with typed numbers). A drag that starts
// away from text still moves the page, as the hand tool always did.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <memory>

#include "preview/page_text.h"

class QAction;
class QWidget;
class TvlmPreview;
class TvlmSelectionOverlay;

class TvlmTextSelectionTool : public QObject {
    Q_OBJECT
  public:
    // Watches the preview's page area and adds Copy and Select all to shortcutOwner.
    TvlmTextSelectionTool(TvlmPreview& preview, QWidget& shortcutOwner);
    ~TvlmTextSelectionTool() override;

    // The selected text, UTF-8; empty without a selection.
    std::string SelectedText() const;
    int SelectedPage() const { return page_; }
    void SelectAll();
    // Puts the selection on the clipboard; false when nothing is selected.
    bool Copy();
    void ClearSelection();
    // Copies the objects inside a rectangle of client coordinates as a table; false when
    // the rectangle holds no text.
    bool CopyTable(const QRect& client);

    QAction* CopyAction() const { return copy_; }
    QAction* SelectAllAction() const { return selectAll_; }

    // The selection in client coordinates, one rectangle per line piece (for painting).
    std::vector<QRect> SelectionRects() const;
    QRect RubberBand() const { return rubber_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Drag { None, Text, Table };
    // The page under a client point with its text ready; -1 off the pages.
    int PageAt(QPoint client);
    plat::Point ToPage(int index, QPoint client) const;
    QPoint ToClient(int index, int x, int y) const;
    void Repaint();

    TvlmPreview& preview_;
    QPointer<QWidget> viewport_;  // the pages area's viewport, watched for the mouse
    TvlmSelectionOverlay* overlay_;
    QAction* copy_;
    QAction* selectAll_;
    int page_ = -1;  // the page the text belongs to
    TvlmPageText text_;
    TvlmTextRange range_;
    Drag drag_ = Drag::None;
    plat::Point anchor_;
    QPoint rubberStart_;
    QRect rubber_;
    // A press soon after a double click at the same place is a triple click.
    qint64 doubleClickAt_ = 0;
    QPoint doubleClickPos_;
};
