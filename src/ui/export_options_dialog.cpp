#include "ui/export_options_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "export/export_filter.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/localization.h"
#include "ui/page_range_group.h"

// The class name is kept as a view, and the filter and file name as references, so all three must
// outlive the dialog.
TvlmExportOptionsDialog::TvlmExportOptionsDialog(std::string_view windowClass, TvlmCustomExportFilter& filter,
                                                 std::string& fileName, QWidget* parent)
    : QDialog(parent), windowClass_(windowClass), filter_(filter), fileName_(fileName) {
    setObjectName(QString::fromUtf8(windowClass.data(), static_cast<qsizetype>(windowClass.size())));
    setWindowTitle(LocalText(windowClass, "Caption"));

    auto* column = new QVBoxLayout(this);
    range_ = new TvlmPageRangeGroup(windowClass, this);
    column->addWidget(range_);
    // Left empty here and placed above the stretch and the buttons, so that controls added later
    // still appear between the page range and OK.
    options_ = new QVBoxLayout;
    column->addLayout(options_);
    column->addStretch(1);

    ok_ = new QPushButton(LocalText(windowClass, "OkB.Caption"), this);
    ok_->setObjectName("OkB");
    ok_->setDefault(true);
    cancel_ = new QPushButton(LocalText(windowClass, "CancelB.Caption"), this);
    cancel_->setObjectName("CancelB");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);
    setMinimumWidth(340);

    request_.caption = windowTitle();
    request_.filter = LocalText(windowClass, "SaveDialog1.Filter");
    request_.defaultExt = LocalText(windowClass, "SaveDialog1.DefaultExt");
    // The name of the last run is proposed again; the options themselves show as the
    // filter holds them.
    request_.initialPath = QFile::decodeName(QByteArray::fromStdString(fileName_));
}

// The plain grid is made on first need, so it lands below whatever was added before it, and no
// empty grid appears when nothing follows a group.
QGridLayout* TvlmExportOptionsDialog::Area() {
    if (!grid_) {
        grid_ = new QGridLayout;
        options_->addLayout(grid_);
        inGroup_ = false;
        placed_ = 0;
    }
    return grid_;
}

QGroupBox* TvlmExportOptionsDialog::AddGroup(const char* name) {
    auto* group = new QGroupBox(LocalText(windowClass_, std::string(name) + ".Caption"), this);
    group->setObjectName(name);
    options_->addWidget(group);
    grid_ = new QGridLayout(group);
    inGroup_ = true;
    placed_ = 0;
    return group;
}

void TvlmExportOptionsDialog::EndGroup() {
    // Only the cursor is dropped; the finished grid still belongs to its group box.
    grid_ = nullptr;
}

QCheckBox* TvlmExportOptionsDialog::AddCheck(const char* name, bool* field) {
    QGridLayout* grid = Area();
    auto* box = new QCheckBox(LocalText(windowClass_, std::string(name) + ".Caption"), this);
    box->setObjectName(name);
    box->setChecked(*field);
    // A box in a group spans both columns, which AddRow uses for label and field. Outside, cells
    // fill left to right: with placed_ at 3 the box goes to row 1, column 1.
    if (inGroup_)
        grid->addWidget(box, placed_, 0, 1, 2);
    else
        grid->addWidget(box, placed_ / 2, placed_ % 2);
    ++placed_;
    checks_.emplace_back(box, field);
    return box;
}

void TvlmExportOptionsDialog::AddRow(QWidget* label, QWidget* field) {
    QGridLayout* grid = Area();
    // Outside a group a half-filled row is skipped: with placed_ at 3 the row is 2, and placed_
    // becomes 6, so the next box starts row 3.
    const int row = inGroup_ ? placed_ : (placed_ + 1) / 2;
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    placed_ = inGroup_ ? placed_ + 1 : (row + 1) * 2;
}

void TvlmExportOptionsDialog::SetSaveFilter(const std::string& filter, const QString& defaultExt) {
    request_.filter = FromAnsi(filter);
    request_.defaultExt = defaultExt;
}

int TvlmExportOptionsDialog::Run() {
    PutButtonsLastInTabOrder();
    if (exec() != QDialog::Accepted) return 2;
    const QString name = ChooseFile(parentWidget(), request_);
    if (name.isEmpty()) return 2;
    Apply();
    fileName_ = ToPath(name);
    return 1;
}

void TvlmExportOptionsDialog::showEvent(QShowEvent* event) {
    // On the middle of the screen, whatever window asked. The size is final only now, and
    // the frame the window manager adds is not known before the window maps: it is taken
    // to be the frame of the window that asked.
    QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    if (s) {
        QSize frame(0, 0);
        if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
            frame = top->frameGeometry().size() - top->geometry().size();
        QSize outer = size() + frame;
        move(s->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
    QDialog::showEvent(event);
}

void TvlmExportOptionsDialog::PutButtonsLastInTabOrder() {
    // The controls were made in reading order, the buttons before the filter's own boxes:
    // Tab goes top to bottom and reaches OK and Cancel last.
    QWidget* previous = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == ok_ || w == cancel_ || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    if (previous) setTabOrder(previous, ok_);
    setTabOrder(ok_, cancel_);
}

void TvlmExportOptionsDialog::accept() {
    // A range the export would refuse is refused here, while the dialog is still open.
    TvlmReport* report = filter_.SourceReport;
    int pages = report ? report->PreviewPages().Count() : 0;
    if (!range_->CheckRange(pages, this)) return;
    QDialog::accept();
}

// An override has to call this version too, or the page range and the check boxes are lost.
void TvlmExportOptionsDialog::Apply() {
    range_->ApplyTo(filter_);
    for (auto& [box, field] : checks_) *field = box->isChecked();
}
