// The results panel beside the outline: every hit of the running search with its page and
// the line around it (the match marked), filled while the search runs, with the count so
// far and a Cancel button; a click on a hit goes there.
#pragma once

#include <QWidget>
#include <vector>

#include "preview/report_search.h"

class QLabel;
class QListWidget;
class QPushButton;

class TvlmFindResultsPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TvlmFindResultsPanel(QWidget* parent = nullptr);

    void Clear();
    void Append(const std::vector<TvlmSearchHit>& hits, size_t firstIndex);
    void ShowProgress(int hits, int pagesDone, int pageCount, bool running, bool cancelled);
    void SetCurrent(int index);
    QListWidget* List() const { return list_; }
    QPushButton* CancelButton() const { return cancel_; }
    QString CountText() const;

  signals:
    void hitChosen(int index);
    void cancelRequested();

  private:
    QLabel* count_;
    QPushButton* cancel_;
    QListWidget* list_;
};
