/*
 * Runs the dialog for paper, size, orientation and margins, and for whether they apply to this
 * page or to all. The constructor fills the boxes from the given settings and only then connects
 * the signals. From then on a chosen paper or orientation rewrites the size boxes, and a typed
 * size switches the paper to custom, with updating_ keeping one from setting off the other. The
 * settings hold millimetres and the boxes show centimetres, so values are divided by ten on the
 * way in and multiplied on the way out. Only accept changes settings_, after all its checks.
 */
#include "ui/page_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/paper_table.h"
#include "preview/preview_numbers.h"
#include "printing/printer.h"
#include "ui/localization.h"

namespace {

constexpr const char* kCls = "TvlmPageSettingsForm";
constexpr int kCustom = 256;

// The papers offered: the custom size first, then the current printer's papers, or every
// paper of the table when no printer can be asked.
std::vector<TvlmPrinterItem> PaperChoices() {
    // The custom entry must stay first: SizeTyped selects it as index 0, and the constructor falls
    // back on that index for an unknown paper.
    std::vector<TvlmPrinterItem> out{{ToAnsi(ResText("prCustomPaper")), kCustom}};
    std::vector<TvlmPrinterItem> papers;
    try {
        papers = Printers().Printer().Papers;
    } catch (const std::exception&) {
    }
    // Reached with an empty list both when asking the printer threw and when the printer names no
    // papers.
    if (papers.empty())
        for (const TPaperInfo& row : PaperTable())
            papers.push_back({PaperDisplayName(row.Number), row.Number});
    // A printer may list the custom number itself; skipping it keeps that entry from appearing
    // twice.
    for (const TvlmPrinterItem& p : papers)
        if (p.Number != kCustom) out.push_back(p);
    return out;
}

// A sheet with a folded corner and lines of text, upright or on its side.
QPixmap OrientationPicture(bool landscape) {
    const QSize size = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the outline clear of the pixmap's edge. Upright, the sheet runs from 1.5 to
    // 30.5 across and from 1.5 to 42.5 down.
    const QRectF sheet(1.5, 1.5, size.width() - 3, size.height() - 3);
    const double fold = 8;
    QPolygonF outline{sheet.topLeft(), QPointF(sheet.right() - fold, sheet.top()),
                      QPointF(sheet.right(), sheet.top() + fold), sheet.bottomRight(), sheet.bottomLeft()};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(outline);
    p.drawPolyline(QPolygonF{QPointF(sheet.right() - fold, sheet.top()),
                             QPointF(sheet.right() - fold, sheet.top() + fold),
                             QPointF(sheet.right(), sheet.top() + fold)});
    p.setPen(QPen(QColor(0x40, 0x60, 0xA0), 1.5));
    // The lines start 4 below the fold and stop short of the lower edge. Upright they lie at 13.5,
    // 18.5, 23.5, 28.5 and 33.5; on its side the sheet has room for the first three.
    for (double y = sheet.top() + fold + 4; y < sheet.bottom() - 4; y += 5)
        p.drawLine(QPointF(sheet.left() + 4, y), QPointF(sheet.right() - 4, y));
    return pixmap;
}

QLineEdit* Edit(QGridLayout* grid, int row, int col, const QString& label, const char* name,
                QWidget* parent) {
    // One call fills three grid columns: label, box and unit. That is why the second box of a row
    // starts at column 3 and the paper list spans six columns.
    grid->addWidget(new QLabel(label, parent), row, col);
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(70);
    grid->addWidget(e, row, col + 1);
    grid->addWidget(new QLabel("cm", parent), row, col + 2);
    return e;
}

// A printer paper the table does not know: the printer's own size for it.
bool PrinterPaperSize(int number, bool landscape, double& w, double& h) {
    try {
        TvlmCustomPrinter& printer = Printers().Printer();
        // A negative index means that the printer does not have this paper, so it is not asked for
        // the size.
        if (printer.PaperIndex(number) < 0) return false;
        // The size can be read only after this call has given the printer the paper and the
        // orientation. The orientation is part of the request, so the caller does not swap the
        // sides as it does for a size from the table.
        printer.SetViewParams(number, 0, 0, landscape ? 1 : 0);
        w = printer.PaperWidth;
        h = printer.PaperHeight;
        // A size of zero counts as not known, and the caller then treats the paper like a custom
        // one.
        return w > 0 && h > 0;
    } catch (const std::exception&) {
        return false;
    }
}

QString Cm(double mm) {
    // The settings' millimetres become the centimetres of the boxes: 210 is shown as 21.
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
    for (const TvlmPrinterItem& item : PaperChoices()) paper_->addItem(FromAnsi(item.Name), item.Number);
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
    // Only the picture of the chosen orientation shows, beside the two choices.
    portraitPicture_ = new QLabel(orientBox);
    portraitPicture_->setObjectName("PortraitImage");
    portraitPicture_->setPixmap(OrientationPicture(false));
    portraitPicture_->setToolTip(ResText("psPortrait"));
    landscapePicture_ = new QLabel(orientBox);
    landscapePicture_->setObjectName("LandscapeImage");
    landscapePicture_->setPixmap(OrientationPicture(true));
    landscapePicture_->setToolTip(ResText("psLandscape"));
    for (QLabel* picture : {portraitPicture_, landscapePicture_}) {
        picture->setFixedSize(48, 48);
        picture->setAlignment(Qt::AlignCenter);
    }
    auto* choices = new QVBoxLayout;
    choices->addWidget(portrait_);
    choices->addWidget(landscape_);
    ol->addWidget(portraitPicture_);
    ol->addWidget(landscapePicture_);
    ol->addLayout(choices, 1);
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
    // The slot is virtual, so the OK button runs this class's accept with its checks, not the
    // plain one of QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    updating_ = true;
    // The paper is looked up by its number, kept as item data. One that is not in the list shows
    // as custom, and the size boxes still get the stored size.
    int at = paper_->findData(settings.PaperSize);
    paper_->setCurrentIndex(at >= 0 ? at : 0);
    width_->setText(Cm(settings.PaperWidth));
    height_->setText(Cm(settings.PaperHeight));
    (settings.Orientation == 1 ? landscape_ : portrait_)->setChecked(true);
    left_->setText(Cm(settings.LeftMargin));
    top_->setText(Cm(settings.TopMargin));
    right_->setText(Cm(settings.RightMargin));
    bottom_->setText(Cm(settings.BottomMargin));
    ShowOrientationPicture();
    updating_ = false;

    // Connected only after the boxes are filled. Earlier, selecting the stored paper or
    // orientation could replace the stored size with the paper's standard one.
    connect(paper_, &QComboBox::currentIndexChanged, this, &TvlmPageSettingsForm::PaperOrOrientationChosen);
    // A change of orientation toggles both buttons, one off and one on. Acting only on the one
    // switched on runs the update once.
    connect(portrait_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) PaperOrOrientationChosen();
    });
    connect(landscape_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) PaperOrOrientationChosen();
    });
    // textEdited comes only from the user's typing, not from setText, so the sizes written for a
    // chosen paper do not switch the list to custom.
    connect(width_, &QLineEdit::textEdited, this, &TvlmPageSettingsForm::SizeTyped);
    connect(height_, &QLineEdit::textEdited, this, &TvlmPageSettingsForm::SizeTyped);
}

bool TvlmPageSettingsForm::AllPages() const {
    return allPages_->isChecked();
}

int TvlmPageSettingsForm::ChosenPaper() const {
    // The paper's number comes from the item data; the index depends on which papers the printer
    // offers.
    return paper_->currentData().toInt();
}

void TvlmPageSettingsForm::ShowOrientationPicture() {
    portraitPicture_->setVisible(!landscape_->isChecked());
    landscapePicture_->setVisible(landscape_->isChecked());
}

void TvlmPageSettingsForm::PaperOrOrientationChosen() {
    ShowOrientationPicture();
    // The guard stops the call that SizeTyped causes by selecting the custom entry. Without it, a
    // size still being typed could be turned while the user is at it.
    if (updating_) return;
    updating_ = true;
    bool landscape = landscape_->isChecked();
    int n = ChosenPaper();
    double w = 0, h = 0;
    // The size is sought in the table first, then from the printer. A custom paper, or one that
    // neither knows, keeps the size in the boxes.
    if (n != kCustom && PaperLookup(n, w, h)) {
        // Turns the sheet when its longer side does not fit the orientation. A paper of 210 by 297
        // in landscape has w > h false, so the sides are swapped and the boxes show 29.7 and 21.
        if ((w > h) != landscape) std::swap(w, h);
        width_->setText(Cm(w));
        height_->setText(Cm(h));
    } else if (n != kCustom && PrinterPaperSize(n, landscape, w, h)) {
        width_->setText(Cm(w));
        height_->setText(Cm(h));
    } else {
        // A custom size turns with the orientation.
        std::optional<double> cw = ParseDimension(width_->text().toStdString());
        std::optional<double> ch = ParseDimension(height_->text().toStdString());
        // Both values are centimetres already, so they are exchanged without the factor of ten: 10
        // by 15 becomes 15 by 10 in landscape. If either box cannot be read, both stay as typed,
        // and accept reports the error later.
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
    // Index 0 is the custom entry. Selecting it sends currentIndexChanged, which updating_ keeps
    // from rewriting the size being typed.
    paper_->setCurrentIndex(0);
    updating_ = false;
}

void TvlmPageSettingsForm::accept() {
    // All work is done on a copy, so each early return below leaves settings_ as it was and the
    // dialog open.
    TvlmPageSettings s = settings_;
    // Every box is read before anything is written, so a typing error changes nothing.
    std::pair<QLineEdit*, double*> fields[] = {{width_, &s.PaperWidth},  {height_, &s.PaperHeight},
                                               {left_, &s.LeftMargin},   {top_, &s.TopMargin},
                                               {right_, &s.RightMargin}, {bottom_, &s.BottomMargin}};
    // The pairs are copied, but they hold pointers, so a write through target still lands in s.
    for (auto [edit, target] : fields) {
        std::optional<double> v = ParseDimension(edit->text().toStdString());
        // The limits are in centimetres, as typed. Zero passes here, which margins need; a sheet
        // width or height of zero is refused by the margin checks below, since 0 >= 0.
        if (!v || *v < 0 || *v > 1000) {
            QMessageBox::critical(
                this, ResText("mbError"),
                ResText("psBadNumber") + "\n" + FromAnsi(plat::InvalidFloatMessage(ToAnsi(edit->text()))));
            edit->setFocus();
            edit->selectAll();
            return;
        }
        *target = *v * 10;
    }
    // Margins that meet or cross would push everything off the sheet.
    auto cm = [](double mm) { return QString::fromStdString(DimensionText(mm / 10)); };
    // Equal is refused too: margins of 100 and 110 on a sheet 210 wide leave nothing between them.
    // Both sides are in millimetres here, and cm turns them back for the message.
    if (s.LeftMargin + s.RightMargin >= s.PaperWidth) {
        QMessageBox::critical(
            this, ResText("mbError"),
            ResText("psNoPrintableWidth").arg(cm(s.LeftMargin + s.RightMargin), cm(s.PaperWidth)));
        left_->setFocus();
        left_->selectAll();
        return;
    }
    // The same rule from top to bottom. It is tested second, so when both directions fail the user
    // sees the message about the width first.
    if (s.TopMargin + s.BottomMargin >= s.PaperHeight) {
        QMessageBox::critical(
            this, ResText("mbError"),
            ResText("psNoPrintableHeight").arg(cm(s.TopMargin + s.BottomMargin), cm(s.PaperHeight)));
        top_->setFocus();
        top_->selectAll();
        return;
    }
    s.Orientation = landscape_->isChecked() ? 1 : 0;
    s.PaperSize = ChosenPaper();
    // The one place where the dialog's result is stored; after a cancel the settings are still
    // those given to the constructor.
    settings_ = s;
    QDialog::accept();
}
