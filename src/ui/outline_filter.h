// A filter box over the outline tree: only entries whose text contains what is typed stay,
// with the entries above them so that each is seen where it belongs. It shows and hides with
// the outline.
#pragma once

#include <QObject>

class QLineEdit;
class QTreeWidget;
class QWidget;

class TvlmOutlineFilter : public QObject {
    Q_OBJECT
  public:
    // Puts a box above tree, in the tree's place in its splitter.
    explicit TvlmOutlineFilter(QTreeWidget& tree);

    QLineEdit* Box() const { return box_; }
    // Applies the box's text again (after the outline was filled).
    void Apply();
    // Entries shown for text, parents kept; without recursion, so a deep outline is safe.
    static void Filter(QTreeWidget& tree, const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTreeWidget& tree_;
    QWidget* panel_;
    QLineEdit* box_;
};
