#include "ui/page_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "platform/paper_table.h"
#include "preview/preview_numbers.h"
#include "ui/localization.h"

namespace {

constexpr const char* kCls = "TvlmPageSettingsForm";
constexpr int kCustom = 256;

// The papers offered (the custom size first), with the names people know them by.
const std::pair<int, const char*> kPapers[] = {{kCustom, "Custom"}, {9, "A4"},  {8, "A3"},     {11, "A5"},
                                               {13, "B5"},          {12, "B4"}, {1, "Letter"}, {5, "Legal"}};

QLineEdit* Edit(QGridLayout* grid, int row, int col, const QString& label, const char* name,
                QWidget* parent) {
    grid->addWidget(new QLabel(label, parent), row, col);
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(70);
    grid->addWidget(e, row, col + 1);
    grid->addWidget(new QLabel("cm", parent), row, col + 2);
    return e;
}

QString Cm(double mm) {
    return QString::fromStdString(DimensionText(mm / 10));
}

}  // namespace

TvlmPageSettingsForm::TvlmPageSettingsForm(const TvlmPageSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(kCls);
    setWindowTitle(LocalText(kCls, "Caption"));
    auto* layout = new QVBoxLayout(this);

    auto* paperBox = new QGroupBox(LocalText(kCls, "PaperGB.Caption").trimmed(), this);
    auto* pg = new QGridLayout(paperBox);
    paper_ = new QComboBox(paperBox);
    paper_->setObjectName("PaperCB");
    for (auto [number, name] : kPapers) paper_->addItem(QString::fromUtf8(name), number);
    pg->addWidget(paper_, 0, 0, 1, 6);
    width_ = Edit(pg, 1, 0, LocalText(kCls, "WidthL.Caption"), "WidthE", paperBox);
    height_ = Edit(pg, 1, 3, LocalText(kCls, "HeightL.Caption"), "HeightE", paperBox);
    layout->addWidget(paperBox);

    auto* orientBox = new QGroupBox(LocalText(kCls, "OrientationGB.Caption").trimmed(), this);
    auto* ol = new QHBoxLayout(orientBox);
    portrait_ = new QRadioButton(LocalText(kCls, "PortraitRB.Caption"), orientBox);
    portrait_->setObjectName("PortraitRB");
    landscape_ = new QRadioButton(LocalText(kCls, "LandscapeRB.Caption"), orientBox);
    landscape_->setObjectName("LandscapeRB");
    ol->addWidget(portrait_);
    ol->addWidget(landscape_);
    layout->addWidget(orientBox);

    auto* marginBox = new QGroupBox(LocalText(kCls, "MarginsGB.Caption").trimmed(), this);
    auto* mg = new QGridLayout(marginBox);
    left_ = Edit(mg, 0, 0, LocalText(kCls, "LeftL.Caption"), "LeftE", marginBox);
    top_ = Edit(mg, 0, 3, LocalText(kCls, "TopL.Caption"), "TopE", marginBox);
    right_ = Edit(mg, 1, 0, LocalText(kCls, "RightL.Caption"), "RightE", marginBox);
    bottom_ = Edit(mg, 1, 3, LocalText(kCls, "BottomL.Caption"), "BottomE", marginBox);
    layout->addWidget(marginBox);

    auto* otherBox = new QGroupBox(LocalText(kCls, "OtherGB.Caption").trimmed(), this);
    auto* xl = new QHBoxLayout(otherBox);
    thisPage_ = new QRadioButton(LocalText(kCls, "ThisPageRB.Caption"), otherBox);
    thisPage_->setObjectName("ThisPageRB");
    allPages_ = new QRadioButton(LocalText(kCls, "AllPagesRB.Caption"), otherBox);
    allPages_->setObjectName("AllPagesRB");
    allPages_->setToolTip(QString::fromUtf8("套用到每一個已產生的頁面"));
    thisPage_->setChecked(true);
    xl->addWidget(thisPage_);
    xl->addWidget(allPages_);
    layout->addWidget(otherBox);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(LocalText(kCls, "OkB.Caption"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(LocalText(kCls, "CancelB.Caption"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    updating_ = true;
    int at = paper_->findData(settings.PaperSize);
    paper_->setCurrentIndex(at >= 0 ? at : 0);
    width_->setText(Cm(settings.PaperWidth));
    height_->setText(Cm(settings.PaperHeight));
    (settings.Orientation == 1 ? landscape_ : portrait_)->setChecked(true);
    left_->setText(Cm(settings.LeftMargin));
    top_->setText(Cm(settings.TopMargin));
    right_->setText(Cm(settings.RightMargin));
    bottom_->setText(Cm(settings.BottomMargin));
    updating_ = false;

    connect(paper_, &QComboBox::currentIndexChanged, this, &TvlmPageSettingsForm::PaperOrOrientationChosen);
    connect(portrait_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) PaperOrOrientationChosen();
    });
    connect(landscape_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) PaperOrOrientationChosen();
    });
    connect(width_, &QLineEdit::textEdited, this, &TvlmPageSettingsForm::SizeTyped);
    connect(height_, &QLineEdit::textEdited, this, &TvlmPageSettingsForm::SizeTyped);
}

bool TvlmPageSettingsForm::AllPages() const {
    return allPages_->isChecked();
}

int TvlmPageSettingsForm::ChosenPaper() const {
    return paper_->currentData().toInt();
}

void TvlmPageSettingsForm::PaperOrOrientationChosen() {
    if (updating_) return;
    updating_ = true;
    bool landscape = landscape_->isChecked();
    int n = ChosenPaper();
    double w = 0, h = 0;
    if (n != kCustom && PaperLookup(n, w, h)) {
        if ((w > h) != landscape) std::swap(w, h);
        width_->setText(Cm(w));
        height_->setText(Cm(h));
    } else {
        // A custom size turns with the orientation.
        std::optional<double> cw = ParseDimension(width_->text().toStdString());
        std::optional<double> ch = ParseDimension(height_->text().toStdString());
        if (cw && ch && (*cw > *ch) != landscape) {
            width_->setText(QString::fromStdString(DimensionText(*ch)));
            height_->setText(QString::fromStdString(DimensionText(*cw)));
        }
    }
    updating_ = false;
}

void TvlmPageSettingsForm::SizeTyped() {
    if (updating_) return;
    updating_ = true;
    paper_->setCurrentIndex(0);
    updating_ = false;
}

void TvlmPageSettingsForm::accept() {
    TvlmPageSettings s = settings_;
    // Every box is read before anything is written, so a typing error changes nothing.
    std::pair<QLineEdit*, double*> fields[] = {{width_, &s.PaperWidth},  {height_, &s.PaperHeight},
                                               {left_, &s.LeftMargin},   {top_, &s.TopMargin},
                                               {right_, &s.RightMargin}, {bottom_, &s.BottomMargin}};
    for (auto [edit, target] : fields) {
        std::optional<double> v = ParseDimension(edit->text().toStdString());
        if (!v || *v < 0 || *v > 1000) {
            QMessageBox::critical(this, ResText("mbError"),
                                  QString("'%1' is not a valid floating point value").arg(edit->text()));
            edit->setFocus();
            edit->selectAll();
            return;
        }
        *target = *v * 10;
    }
    s.Orientation = landscape_->isChecked() ? 1 : 0;
    s.PaperSize = ChosenPaper();
    settings_ = s;
    QDialog::accept();
}
