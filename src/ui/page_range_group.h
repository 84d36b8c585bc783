// The page-range group of the export dialogs: all pages, the current page, or the pages
// typed as numbers and ranges ("1,3,5-12"). It always opens on all pages; a range typed
// for an earlier export is not shown again.
#pragma once

#include <QGroupBox>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QRadioButton;
class TvlmCustomExportFilter;

// Why the range text cannot be exported from a report of pageCount pages, empty when it
// can. Without pages to check against, only the numbers themselves are checked.
QString PageRangeProblem(const std::string& range, int pageCount);

class TvlmPageRangeGroup : public QGroupBox {
    Q_OBJECT

  public:
    // Texts come from the lines of windowClass (the dialog the group sits in).
    explicit TvlmPageRangeGroup(std::string_view windowClass, QWidget* parent = nullptr);

    bool CurrentPageOnly() const;
    // The typed range when the numbers are chosen, else empty (all pages, or the current).
    QString PageRange() const;
    // What a confirmed dialog gives the filter: the range cleared and the current-page flag
    // off, then the one choice made.
    void ApplyTo(TvlmCustomExportFilter& filter) const;
    // Whether the chosen pages can be exported from a report of pageCount pages; if not,
    // says why over parent and puts the cursor in the range box.
    bool CheckRange(int pageCount, QWidget* parent);

  private:
    QRadioButton* all_;
    QRadioButton* current_;
    QRadioButton* numbers_;
    QLineEdit* numbersEdit_;
    QLabel* description_;
};
