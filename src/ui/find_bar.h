// The find bar of a preview window: the text (searched as it is typed, once the input
// method has committed it), next and previous, the options (widths, variants, number
// search, case, the column), and where the current hit stands ("第 3 / 57 筆", "找不到").
#pragma once

#include <QWidget>

#include "preview/report_search.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QTimer;

class TvlmFindBar : public QWidget {
    Q_OBJECT
  public:
    explicit TvlmFindBar(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    // Shows the bar and puts the focus in its box, all of the text selected.
    void Open();
    // The query the bar stands for now; none when the number text does not read.
    std::optional<TvlmSearchQuery> Query() const;
    // A number search limited to the pixels [left, right) across the page.
    void SetNumberColumn(int32_t left, int32_t right);
    // Takes a query typed elsewhere (the find dialog) without showing the bar.
    void SetText(const QString& text, bool caseSensitive);
    // "第 3 / 57 筆" (the count still growing while searching), "找不到", or nothing.
    void ShowPosition(int current, int total, bool searching);
    QString PositionText() const;

  signals:
    void queryChanged();
    void next();
    void previous();
    void closed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QToolButton* Toggle(const char* key, bool checked);

    QLineEdit* edit_;
    QToolButton* foldWidth_;
    QToolButton* variants_;
    QToolButton* number_;
    QToolButton* case_;
    QToolButton* column_;
    QLabel* position_;
    QTimer* typing_;
    std::optional<std::pair<int32_t, int32_t>> columnRange_;
};
