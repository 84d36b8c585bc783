/*
 * Offers the choice between all pages, the current page and typed page numbers, and hands it to an
 * export filter. CheckRange tests the choice before an export: it passes PageRange's text to
 * PageRangeProblem, which returns a message or an empty string, and shows the message if there is
 * one. ApplyTo writes the choice into the filter without testing it, so a caller that wants bad
 * ranges caught has to call CheckRange first.
 */
#include "ui/page_range_group.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <vector>

#include "export/export_filter.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "printing/page_range.h"
#include "ui/localization.h"

TvlmPageRangeGroup::TvlmPageRangeGroup(std::string_view windowClass, QWidget* parent) : QGroupBox(parent) {
    setObjectName("GroupPageRange");
    setTitle(LocalText(windowClass, "GroupPageRange.Caption"));
    all_ = new QRadioButton(LocalText(windowClass, "AllRB.Caption"), this);
    all_->setObjectName("AllRB");
    current_ = new QRadioButton(LocalText(windowClass, "CurPageRB.Caption"), this);
    current_->setObjectName("CurPageRB");
    numbers_ = new QRadioButton(LocalText(windowClass, "PageNumbersRB.Caption"), this);
    numbers_->setObjectName("PageNumbersRB");
    numbersEdit_ = new QLineEdit(this);
    numbersEdit_->setObjectName("PageNumbersE");
    description_ = new QLabel(LocalText(windowClass, "DescrL.Caption"), this);
    description_->setObjectName("DescrL");
    description_->setWordWrap(true);
    all_->setChecked(true);
    // Whoever types pages into the box means those pages: the choice follows the typing.
    connect(numbersEdit_, &QLineEdit::textEdited, numbers_, [this] { numbers_->setChecked(true); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(all_, 0, 0, 1, 2);
    grid->addWidget(current_, 1, 0, 1, 2);
    grid->addWidget(numbers_, 2, 0);
    grid->addWidget(numbersEdit_, 2, 1);
    grid->addWidget(description_, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

QString PageRangeProblem(const std::string& range, int pageCount) {
    std::vector<std::string> list;
    try {
        // Text that cannot be read as a range throws plat::Error, whose message becomes the second
        // line of the answer.
        ParsePageRange(range, list, pageCount);
    } catch (const plat::Error& e) {
        return ResText("pvBadRange") + "\n" + FromAnsi(e.what());
    }
    // An empty list names no pages to compare, and without a page count there is nothing to
    // compare with, so neither is a problem.
    if (list.empty() || pageCount <= 0) return {};
    // One page within the report is enough. With 10 pages, a list of 3 and 40 passes because of
    // the 3, while 40 alone ends in the message below.
    for (const std::string& number : list) {
        int32_t n = 0;
        if (plat::TryTextToInt(number, n) && n >= 1 && n <= pageCount) return {};
    }
    return ResText("pvRangeSelectsNothing").arg(FromAnsi(range)).arg(pageCount);
}

bool TvlmPageRangeGroup::CheckRange(int pageCount, QWidget* parent) {
    // While another choice is on, PageRange is empty, so text left in the box is not held against
    // the user.
    QString problem = PageRangeProblem(ToAnsi(PageRange()), pageCount);
    if (problem.isEmpty()) return true;
    QMessageBox::critical(parent, ResText("mbError"), problem);
    numbersEdit_->setFocus();
    numbersEdit_->selectAll();
    return false;
}

bool TvlmPageRangeGroup::CurrentPageOnly() const {
    return current_->isChecked();
}

QString TvlmPageRangeGroup::PageRange() const {
    return numbers_->isChecked() ? numbersEdit_->text() : QString();
}

void TvlmPageRangeGroup::ApplyTo(TvlmCustomExportFilter& filter) const {
    // Both fields are reset because the filter may still hold an earlier choice. All pages has no
    // mark of its own: it is these two cleared values.
    filter.PageRange.clear();
    filter.CurrentPageOnly = false;
    if (current_->isChecked())
        filter.CurrentPageOnly = true;
    else if (numbers_->isChecked())
        filter.PageRange = ToAnsi(numbersEdit_->text());
}
