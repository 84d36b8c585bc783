/*
 * Shows the dialogs that come before printing and carries the user's answers back into the
 * caller's options and the printer object. QtPrintingUi runs a dialog modally and copies values
 * out only once it is accepted; for the print dialog the order is Preset, exec, then ReadBack.
 * Picking a printer in the list makes it current in the shared Printers() object at once, so the
 * copy limit and the properties button work on that choice, and done() puts the former printer
 * back when the dialog is not accepted. The properties dialog keeps a reference to its printer and
 * writes to it only in Apply.
 */
#include "ui/print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/numbers.h"
#include "platform/ui_services.h"
#include "printing/print_messages.h"
#include "printing/printer.h"
#include "ui/file_dialogs.h"
#include "ui/localization.h"
#include "ui/qt_services.h"
#include "ui/toolbar_icons.h"

namespace {

// Looks up a caption under the print dialog's name. The properties dialog uses it too, so both
// dialogs take their OK and Cancel texts from the same entries.
QString Text(const char* componentProperty) {
    return LocalText("TvlmPrintDialog", componentProperty);
}

// Uses the widget's present size, so it has to run after the widget is resized. On a free area of
// 1920 x 1040 at the origin, a 477 x 263 window goes to 959 - 238 = 721 and 519 - 131 = 388.
// Without a primary screen the window stays where it is.
void CenterOnScreen(QWidget& w) {
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        w.move(area.center() - QPoint(w.width() / 2, w.height() / 2));
    }
}

// The printer list's entries: a printer picture 2 pixels from the left, the name 24 pixels
// from the left and a pixel down.
class PrinterItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws the row first with text and icon emptied, which leaves the background and
    // the selection, and the picture and name are then drawn on top at fixed places. Leaving
    // either in the option would draw it twice.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        o.icon = QIcon();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        QRect r = option.rect;
        // The picture is 16 pixels high and centred in the row: in a row of 18 it starts one pixel
        // down.
        ToolbarIcon(TvlmGlyph::Print)
            .paint(painter, QRect(r.left() + 2, r.top() + (r.height() - 16) / 2, 16, 16));
        // The view paints its rows with one painter, so the pen set here must not carry over to
        // the next row.
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(r.adjusted(24, 1, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        painter->restore();
    }
    // The extra 24 pixels make up for the indent that paint() gives the name. The minimum height
    // of 18 leaves a pixel above and below the 16-pixel picture.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width() + 24, std::max(s.height(), 18)};
    }
};

// A label that toggles a check box when clicked or double-clicked.
class ToggleLabel : public QLabel {
  public:
    ToggleLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
        // A shortcut key in the label's text, if it has one, then works on the box.
        setBuddy(box);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) box_->toggle();
    }
    // Qt reports the second press of a fast pair as a double-click instead of a press. Handling
    // both means two quick clicks toggle the box twice, as two slow ones do.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) box_->toggle();
    }

  private:
    // Not owned here: the box belongs to its own Qt parent and has to live as long as the label
    // can be clicked.
    QCheckBox* box_;
};

// Three numbered sheets: stacked 1-2-3 twice when collated, 1-1, 2-2, 3-3 when not.
QPixmap CopiesPicture(bool collated) {
    // The pixmap is made in device pixels but drawn in logical ones, so the picture stays sharp on
    // a scaled screen. At a ratio of 2 it holds 160 x 72 pixels and is still drawn as 80 x 36.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pm(QSize(80, 36) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    auto sheet = [&](int x, int y, int n) {
        // The half pixel puts the thin outline on pixel centres; on whole coordinates antialiasing
        // would spread it over two rows of pixels.
        QRectF r(x + 0.5, y + 0.5, 14, 18);
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, QString::number(n));
    };
    for (int group = 0; group < (collated ? 2 : 3); ++group) {
        // The steps keep the groups inside the 80-pixel width. Collated groups start at 0 and 40
        // and the last sheet ends near 40 + 12 + 14 = 66; the uncollated ones start at 0, 27 and
        // 54 and end near 54 + 6 + 14 = 74.
        int x0 = collated ? group * 40 : group * 27;
        // Counts down so that the rear sheet is drawn first and the front one covers it. Collated,
        // this draws 3, 2, 1 and leaves sheet 1 on top at the upper left.
        for (int k = 2; k >= 0; --k) {
            int n = collated ? k + 1 : group + 1;
            // Uncollated groups have two sheets, so k = 2 is skipped and both carry the group's
            // number.
            if (!collated && k > 1) continue;
            sheet(x0 + k * 6, 2 + k * 6, n);
        }
    }
    return pm;
}

// Answers the printing code's questions with modal windows. Each call blocks until its window
// closes, and false means the user did not agree.
class QtPrintingUi : public TvlmPrintingUi {
  public:
    // A cancelled dialog leaves the options untouched. The file name comes from done(), which
    // leaves it empty unless the user chose to print to a file, so a non-empty name also serves as
    // the print-to-file flag; ReadBack fills in the rest.
    bool RunPrintDialog(TvlmPrintDialogOptions& options) override {
        TvlmPrintDialog dialog(DialogParent());
        dialog.Preset(options);
        if (dialog.exec() != QDialog::Accepted) return false;
        options.PrintToFile = !dialog.PrintFileName().isEmpty();
        options.FileName = options.PrintToFile ? ToPath(dialog.PrintFileName()) : std::string();
        dialog.ReadBack(options);
        return true;
    }
    // Lists the warnings one to a line, then an empty line and the question whether to go on.
    bool ConfirmPrinting(const std::vector<std::string>& warnings) override {
        QStringList lines;
        for (const std::string& w : warnings) lines << FromAnsi(w);
        lines << QString() << ResText("prContinue");
        // A modal window that is already open becomes the parent, so that the message appears in
        // front of it and not behind.
        QWidget* parent =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : DialogParent();
        QMessageBox box(QMessageBox::Warning, ResText("prWarning"), lines.join('\n'), QMessageBox::NoButton,
                        parent);
        QPushButton* go = box.addButton(ResText("prPrintAnyway"), QMessageBox::AcceptRole);
        QPushButton* stop = box.addButton(ResText("pvCancel"), QMessageBox::RejectRole);
        // Enter cancels unless the user moves to the other button, so printing in spite of
        // warnings takes a deliberate choice.
        box.setDefaultButton(stop);
        box.exec();
        // Only the print button counts as a yes; closing the box with Escape or its frame gives
        // false as well.
        return box.clickedButton() == go;
    }
    // The printer is changed by Apply alone, after the dialog was accepted, so a cancelled dialog
    // leaves it as it was.
    bool PrinterProperties(TvlmCustomPrinter& printer) override {
        TvlmPrinterPropertiesDialog dialog(
            printer, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : DialogParent());
        if (dialog.exec() != QDialog::Accepted) return false;
        dialog.Apply();
        return true;
    }
};

}  // namespace

// ---- print dialog ----

TvlmPrintDialog::TvlmPrintDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TvlmPrintDialog");
    setWindowTitle(Text("Caption"));

    auto* printerBox = new QGroupBox(Text("PrinterGB.Caption"), this);
    printerBox->setObjectName("PrinterGB");
    printerCombo_ = new QComboBox(printerBox);
    printerCombo_->setObjectName("PrinterCB");
    printerCombo_->setItemDelegate(new PrinterItemDelegate(printerCombo_));
    printerCombo_->setMinimumWidth(220);
    auto* propButton = new QPushButton(Text("PropButton.Caption"), printerBox);
    propButton->setObjectName("PropButton");
    auto* modelLabel = new QLabel(Text("ModelL.Caption"), printerBox);
    modelValue_ = new QLabel(printerBox);
    modelValue_->setObjectName("ModelValueL");
    auto* portLabel = new QLabel(Text("PortL.Caption"), printerBox);
    portValue_ = new QLabel(printerBox);
    portValue_->setObjectName("PortValueL");
    auto* stateLabel = new QLabel(Text("StateL.Caption"), printerBox);
    stateValue_ = new QLabel(printerBox);
    stateValue_->setObjectName("StateValueL");
    printToFile_ = new QCheckBox(Text("PrintToFileCB.Caption"), printerBox);
    printToFile_->setObjectName("PrintToFileCB");
    reverse_ = new QCheckBox(Text("ReverseCB.Caption"), printerBox);
    reverse_->setObjectName("ReverseCB");
    auto* printerGrid = new QGridLayout(printerBox);
    printerGrid->addWidget(printerCombo_, 0, 0, 1, 3);
    printerGrid->addWidget(propButton, 0, 3);
    printerGrid->addWidget(modelLabel, 1, 0);
    printerGrid->addWidget(modelValue_, 1, 1, 1, 2);
    printerGrid->addWidget(printToFile_, 1, 3);
    printerGrid->addWidget(portLabel, 2, 0);
    printerGrid->addWidget(portValue_, 2, 1, 1, 2);
    printerGrid->addWidget(reverse_, 2, 3);
    printerGrid->addWidget(stateLabel, 3, 0);
    printerGrid->addWidget(stateValue_, 3, 1, 1, 3);
    printerGrid->setColumnStretch(2, 1);

    // What Linux printers do for a whole document: sides, pages per sheet, fit, colour.
    auto* optionsBox = new QGroupBox(Text("OptionsGB.Caption"), this);
    optionsBox->setObjectName("OptionsGB");
    duplex_ = new QComboBox(optionsBox);
    duplex_->setObjectName("DuplexCB");
    // Each entry carries its TvlmJobChoices value as item data. Preset and ReadBack go by that
    // value, so the order and the translated texts can change without changing the result.
    for (auto [key, value] : {std::pair{"prDuplexReport", TvlmJobChoices::FollowReport},
                              {"prDuplexOneSided", TvlmJobChoices::OneSided},
                              {"prDuplexLongEdge", TvlmJobChoices::LongEdge},
                              {"prDuplexShortEdge", TvlmJobChoices::ShortEdge},
                              {"prDuplexPrinter", TvlmJobChoices::PrinterDefault}})
        duplex_->addItem(ResText(key), value);
    numberUp_ = new QComboBox(optionsBox);
    numberUp_->setObjectName("NumberUpCB");
    for (int n : {1, 2, 4}) numberUp_->addItem(QString::number(n), n);
    color_ = new QComboBox(optionsBox);
    color_->setObjectName("ColorCB");
    for (auto [key, value] : {std::pair{"prColorPrinter", TvlmJobChoices::DefaultColor},
                              {"prColorColor", TvlmJobChoices::Color},
                              {"prColorMonochrome", TvlmJobChoices::Monochrome}})
        color_->addItem(ResText(key), value);
    fit_ = new QCheckBox(Text("FitCB.Caption"), optionsBox);
    fit_->setObjectName("FitCB");
    auto* duplexLabel = new QLabel(Text("DuplexL.Caption"), optionsBox);
    duplexLabel->setBuddy(duplex_);
    auto* numberUpLabel = new QLabel(Text("NumberUpL.Caption"), optionsBox);
    numberUpLabel->setBuddy(numberUp_);
    auto* colorLabel = new QLabel(Text("ColorL.Caption"), optionsBox);
    colorLabel->setBuddy(color_);
    auto* optionsGrid = new QGridLayout(optionsBox);
    optionsGrid->addWidget(duplexLabel, 0, 0);
    optionsGrid->addWidget(duplex_, 0, 1);
    optionsGrid->addWidget(numberUpLabel, 0, 2);
    optionsGrid->addWidget(numberUp_, 0, 3);
    optionsGrid->addWidget(colorLabel, 1, 0);
    optionsGrid->addWidget(color_, 1, 1);
    optionsGrid->addWidget(fit_, 1, 2, 1, 2);
    optionsGrid->setColumnStretch(1, 1);

    auto* pagesBox = new QGroupBox(Text("PagesGB.Caption"), this);
    pagesBox->setObjectName("PagesGB");
    all_ = new QRadioButton(Text("AllRB.Caption"), pagesBox);
    all_->setObjectName("AllRB");
    current_ = new QRadioButton(Text("CurPageRB.Caption"), pagesBox);
    current_->setObjectName("CurPageRB");
    numbers_ = new QRadioButton(Text("PageNumbersRB.Caption"), pagesBox);
    numbers_->setObjectName("PageNumbersRB");
    pageNumbers_ = new QLineEdit(pagesBox);
    pageNumbers_->setObjectName("PageNumbersE");
    auto* note = new QLabel(Text("DescrL.Caption"), pagesBox);
    note->setObjectName("DescrL");
    note->setWordWrap(true);
    // Radio buttons with the same parent exclude each other, so from here on exactly one of the
    // three is checked. ReadBack relies on that when it takes page numbers as the remaining case.
    all_->setChecked(true);
    auto* pagesGrid = new QGridLayout(pagesBox);
    pagesGrid->addWidget(all_, 0, 0, 1, 2);
    pagesGrid->addWidget(current_, 1, 0, 1, 2);
    pagesGrid->addWidget(numbers_, 2, 0);
    pagesGrid->addWidget(pageNumbers_, 2, 1);
    pagesGrid->addWidget(note, 3, 0, 1, 2);
    pagesGrid->setRowStretch(4, 1);
    // Typing a range chooses it; choosing it puts the cursor where the range goes.
    pageNumbers_->installEventFilter(this);
    // Listens to clicked and not toggled: the setChecked in eventFilter emits no clicked, so
    // focusing the field does not lead back here.
    connect(numbers_, &QRadioButton::clicked, this, [this] { pageNumbers_->setFocus(); });

    auto* copiesBox = new QGroupBox(Text("CopiesGB.Caption"), this);
    copiesBox->setObjectName("CopiesGB");
    auto* copiesLabel = new QLabel(Text("CopiesL.Caption"), copiesBox);
    copies_ = new QLineEdit(QStringLiteral("1"), copiesBox);
    copies_->setObjectName("CopiesE");
    copies_->setMaximumWidth(60);
    copiesLabel->setBuddy(copies_);
    auto* up = new QToolButton(copiesBox);
    up->setObjectName("CopiesUpB");
    up->setArrowType(Qt::UpArrow);
    // Holding the arrow down repeats clicked, and so StepCopies.
    up->setAutoRepeat(true);
    auto* down = new QToolButton(copiesBox);
    down->setObjectName("CopiesDownB");
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    for (QToolButton* b : {up, down}) b->setFixedSize(16, 11);
    connect(up, &QToolButton::clicked, this, [this] { StepCopies(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepCopies(-1); });
    collatePicture_ = new QLabel(copiesBox);
    collatePicture_->setObjectName("CollateImage");
    collate_ = new QCheckBox(copiesBox);
    collate_->setObjectName("CollateCB");
    collate_->setChecked(true);
    auto* collateLabel = new ToggleLabel(Text("CollateL.Caption"), collate_, copiesBox);
    collateLabel->setObjectName("CollateL");
    // Preset may change the check mark too, and toggled then redraws the picture. The starting
    // state was set before this connection, which is why the picture is also drawn once by hand
    // below.
    connect(collate_, &QCheckBox::toggled, this, [this] { UpdateCollatePicture(); });
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(copiesLabel);
    copiesRow->addWidget(copies_);
    copiesRow->addLayout(arrows);
    copiesRow->addStretch();
    auto* collateRow = new QHBoxLayout;
    collateRow->addWidget(collatePicture_);
    collateRow->addWidget(collateLabel);
    collateRow->addWidget(collate_);
    collateRow->addStretch();
    auto* copiesLayout = new QVBoxLayout(copiesBox);
    copiesLayout->addLayout(copiesRow);
    copiesLayout->addLayout(collateRow);
    UpdateCollatePicture();

    auto* printLabel = new QLabel(Text("PrintL.Caption"), this);
    parity_ = new QComboBox(this);
    parity_->setObjectName("PrintPagesCB");
    // The position in this list is the value ReadBack stores in PrintPages: 0 for all pages, 1 for
    // odd, 2 for even. Reordering the entries would change what is printed.
    parity_->addItems({ResText("prAllPagesInRange"), ResText("prOddPages"), ResText("prEvenPages")});
    printLabel->setBuddy(parity_);

    auto* ok = new QPushButton(Text("OkB.Caption"), this);
    ok->setObjectName("OkB");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text("CancelB.Caption"), this);
    cancel->setObjectName("CancelB");
    // Both accept and reject end in the overridden done(), which makes the last checks and may
    // keep the dialog open.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(printLabel);
    bottom->addSpacing(11);
    bottom->addWidget(parity_);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* middle = new QHBoxLayout;
    middle->addWidget(pagesBox, 3);
    middle->addWidget(copiesBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(middle);
    layout->addWidget(optionsBox);
    layout->addLayout(bottom);

    // The list of printers, the current one chosen and made current again.
    TvlmPrinters& printers = Printers();
    // Rows are added in the order of the printer list, so a row number in the box is also a
    // printer index.
    for (int32_t i = 0; i < printers.Count(); ++i)
        printerCombo_->addItem(ToolbarIcon(TvlmGlyph::Print),
                               QString::fromStdString(printers.At(i).DisplayName()));
    // Kept for done(), and therefore read before anything in the dialog can change the current
    // printer.
    rememberedPrinter_ = printers.PrinterIndex();
    printerCombo_->setCurrentIndex(rememberedPrinter_);
    // Setting the index in code does not emit activated, so the printer's details are filled in by
    // this call. With no current printer the index is negative and ChoosePrinter returns at once.
    ChoosePrinter(rememberedPrinter_);
    connect(printerCombo_, &QComboBox::activated, this, [this](int i) { ChoosePrinter(i); });
    connect(propButton, &QPushButton::clicked, this, [] {
        // An exception must not travel out of a slot through Qt's event loop, so a failure is
        // shown as a message and the dialog stays open.
        try {
            Printers().Printer().PropertiesDlg();
        } catch (const std::exception& e) {
            plat::UiServices().ShowMessage(ToAnsi(ResText("mbError")), e.what(), plat::MessageKind::Error);
        }
    });
    parity_->setCurrentIndex(0);

    // At least 477 x 263, but larger where translated captions or the font need it: a hint of 520
    // x 240 gives 520 x 263.
    resize(std::max(477, sizeHint().width()), std::max(263, sizeHint().height()));
    CenterOnScreen(*this);
}

// Meant to run before exec. The choice of pages, the odd or even selection and the reverse box are
// not set from the options; they keep the state the constructor gave them.
void TvlmPrintDialog::Preset(const TvlmPrintDialogOptions& options) {
    copies_->setText(QString::number(options.Copies));
    collate_->setChecked(options.Collate);
    pageNumbers_->setText(FromAnsi(options.PageNumbers));
    // findData gives -1 for a value that is not in the list, and the first entry is then taken. A
    // NumberUp of 6, for example, finds no match among 1, 2 and 4 and shows 1.
    auto choose = [](QComboBox* box, int value) { box->setCurrentIndex(std::max(0, box->findData(value))); };
    choose(duplex_, options.Job.Duplex);
    choose(numberUp_, options.Job.NumberUp);
    choose(color_, options.Job.ColorMode);
    fit_->setChecked(options.Job.Fit);
}

// Leaves PrintToFile and FileName alone, as RunPrintDialog sets those from the name that done()
// collected.
void TvlmPrintDialog::ReadBack(TvlmPrintDialogOptions& options) const {
    options.Collate = collate_->isChecked();
    if (all_->isChecked())
        options.Choice = TvlmPrintDialogOptions::Pages::All;
    else if (current_->isChecked())
        options.Choice = TvlmPrintDialogOptions::Pages::Current;
    else
        options.Choice = TvlmPrintDialogOptions::Pages::Numbers;
    // The typed range is handed back whichever button is checked; Choice tells whether it applies.
    options.PageNumbers = ToAnsi(pageNumbers_->text());
    options.PrintPages = parity_->currentIndex();
    options.Reverse = reverse_->isChecked();
    options.Job.Duplex = duplex_->currentData().toInt();
    options.Job.NumberUp = numberUp_->currentData().toInt();
    options.Job.ColorMode = color_->currentData().toInt();
    options.Job.Fit = fit_->isChecked();
    options.Copies = plat::TextToInt(copies_->text().toStdString());
}

// A limit of zero or less counts as not stated and gives 9999, which is also the ceiling for
// larger limits: 99 stays 99, 0 becomes 9999 and 20000 becomes 9999. The index is tested first so
// that no printer is asked for when none is current.
int TvlmPrintDialog::MaxCopies() const {
    TvlmPrinters& printers = Printers();
    int32_t limit = printers.PrinterIndex() >= 0 ? printers.Printer().MaxCopies : 0;
    return limit > 0 ? std::min(limit, 9999) : 9999;
}

// Every way of closing passes through here. An acceptance can still be held back by too many
// copies or turned into a rejection by a cancelled file choice, so the base class is called last,
// with the final result.
void TvlmPrintDialog::done(int result) {
    if (result == QDialog::Accepted) {
        // More copies than the printer makes is said here, while the number can be changed.
        int32_t copies = 0;
        // A number equal to the limit passes: with a limit of 99, 99 closes the dialog and 100
        // brings the message.
        if (plat::TryTextToInt(copies_->text().toStdString(), copies) && copies > MaxCopies()) {
            QString text = FromAnsi(PrintText("prTooManyCopies", {printerCombo_->currentText().toStdString(),
                                                                  std::to_string(MaxCopies())}));
            plat::UiServices().ShowMessage(ToAnsi(ResText("mbError")), ToAnsi(text),
                                           plat::MessageKind::Error);
            copies_->setFocus();
            copies_->selectAll();
            // Returning without calling QDialog::done keeps the dialog open, with the number
            // selected for retyping.
            return;
        }
        // A confirmed dialog starts from no file; printing to a file needs its name.
        printFileName_.clear();
        if (printToFile_->isChecked()) {
            TvlmFileRequest request;
            request.caption = ResText("prPrintToFileTitle");
            request.filter = ResText("prPrintToFileFilter");
            request.defaultExt = QStringLiteral(".prn");
            QString name = ChooseFile(this, request);
            if (name.isEmpty()) {
                // Giving up the file choice cancels the whole dialog, since going on would send
                // the job to the printer instead of a file.
                result = QDialog::Rejected;
            } else {
                QFileInfo info(name);
                // The last suffix is replaced, whatever it was: "out.txt" has 7 characters and a
                // suffix of 3, so the first 3 are kept and the result is "out.prn". "a.tar.gz"
                // becomes "a.tar.prn", and "out" becomes "out.prn".
                QString base =
                    info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
                printFileName_ = base + QStringLiteral(".prn");
            }
        }
    }
    // A separate test and not an else, because the file choice above may just have turned the
    // acceptance into a rejection.
    if (result != QDialog::Accepted) {
        printFileName_.clear();
        // Leaving the dialog any other way puts the printer back that was current before.
        TvlmPrinters& printers = Printers();
        // The remembered index is negative if no printer was current, and it is checked against
        // the present count before use. Nothing is set when that printer is still the current one.
        if (rememberedPrinter_ >= 0 && rememberedPrinter_ < printers.Count() &&
            printers.PrinterIndex() != rememberedPrinter_)
            printers.SetPrinterIndex(rememberedPrinter_);
    }
    QDialog::done(result);
}

bool TvlmPrintDialog::eventFilter(QObject* watched, QEvent* event) {
    // Clicking into the field and reaching it with the Tab key both arrive as FocusIn. The event
    // is only observed and goes on to the base class, so the field gets its focus as usual.
    if (watched == pageNumbers_ && event->type() == QEvent::FocusIn) numbers_->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

// Called for the starting printer and for each one the user picks. It changes the shared current
// printer right away, and done() undoes that if the dialog is not accepted.
void TvlmPrintDialog::ChoosePrinter(int index) {
    TvlmPrinters& printers = Printers();
    if (index < 0 || index >= printers.Count()) return;
    printers.SetPrinterIndex(index);
    TvlmCustomPrinter& p = printers.At(index);
    modelValue_->setText(QString::fromStdString(p.DisplayName()));
    portValue_->setText(FromAnsi(p.Port));
    stateValue_->setText(QString::fromStdString(p.StateText()));
    duplex_->setEnabled(p.DuplexSupported);
    color_->setEnabled(p.ColorChoice);
    // A printer that names its choices of pages per sheet offers only those.
    for (int i = 0; i < numberUp_->count(); ++i) {
        int n = numberUp_->itemData(i).toInt();
        // An empty list of choices means no restriction, and one page per sheet is offered in any
        // case. A printer that names only 2 leaves 1 and 2 enabled and greys out 4.
        bool offered =
            p.NumberUpChoices.empty() || n == 1 ||
            std::find(p.NumberUpChoices.begin(), p.NumberUpChoices.end(), n) != p.NumberUpChoices.end();
        // Single entries can be disabled only through the standard item model, which a combo box
        // has by default; with another kind of model nothing is greyed out.
        if (auto* model = qobject_cast<QStandardItemModel*>(numberUp_->model()))
            model->item(i)->setEnabled(offered);
    }
}

void TvlmPrintDialog::StepCopies(int delta) {
    int32_t n = 1;
    // Text that is no number counts as 1, whatever the failed call left in n, so an arrow also
    // repairs a bad entry: "abc" and the up arrow give 2.
    if (!plat::TryTextToInt(copies_->text().toStdString(), n)) n = 1;
    // Keeps the result between 1 and the current printer's limit: down from 1 stays at 1, and with
    // a limit of 99 an entry of 250 becomes 99 on either arrow.
    n = std::clamp(n + delta, 1, MaxCopies());
    copies_->setText(QString::number(n));
}

void TvlmPrintDialog::UpdateCollatePicture() {
    collatePicture_->setPixmap(CopiesPicture(collate_->isChecked()));
}

// ---- printer properties ----

TvlmPrinterPropertiesDialog::TvlmPrinterPropertiesDialog(TvlmCustomPrinter& printer, QWidget* parent)
    : QDialog(parent), printer_(printer) {
    setObjectName("TvlmPrinterPropertiesDialog");
    setWindowTitle(QString::fromStdString(printer.DisplayName()) + QString::fromUtf8(" - 內容"));
    paper_ = new QComboBox(this);
    paper_->setObjectName("PaperCB");
    for (const TvlmPrinterItem& item : printer.Papers) paper_->addItem(FromAnsi(item.Name), item.Number);
    // A default paper that is not in the list gives a negative index, and the first paper is shown
    // instead. The paper source below is handled the same way.
    paper_->setCurrentIndex(std::max(0, printer.PaperIndex(printer.DefPaper)));
    orientation_ = new QComboBox(this);
    orientation_->setObjectName("OrientationCB");
    // The order matters: Apply passes the position on as the orientation, with 0 for portrait and
    // 1 for landscape.
    orientation_->addItems({QString::fromUtf8("直向"), QString::fromUtf8("橫向")});
    orientation_->setCurrentIndex(printer.DefOrientation ? 1 : 0);
    source_ = new QComboBox(this);
    source_->setObjectName("BinCB");
    for (const TvlmPrinterItem& item : printer.Bins) source_->addItem(FromAnsi(item.Name), item.Number);
    source_->setCurrentIndex(std::max(0, printer.BinIndex(printer.ChosenBin)));
    duplex_ = new QComboBox(this);
    duplex_->setObjectName("DuplexCB");
    // The item data is the number that Apply stores in ChosenDuplex. A stored number other than
    // these three shows the first entry.
    duplex_->addItem(QString::fromUtf8("依報表"), 0);
    duplex_->addItem(QString::fromUtf8("雙面 (長邊翻頁)"), 2);
    duplex_->addItem(QString::fromUtf8("雙面 (短邊翻頁)"), 3);
    duplex_->setCurrentIndex(std::max(0, duplex_->findData(printer.ChosenDuplex)));
    duplex_->setEnabled(printer.DuplexSupported);
    resolution_ = new QComboBox(this);
    resolution_->setObjectName("ResolutionCB");
    auto dpiText = [](int32_t x, int32_t y) {
        return x == y ? QStringLiteral("%1 dpi").arg(x) : QStringLiteral("%1 x %2 dpi").arg(x).arg(y);
    };
    // A copy, because the current resolution may be added to it and the printer's own list must
    // stay as it is.
    std::vector<std::pair<int32_t, int32_t>> resolutions = printer.Resolutions;
    std::pair<int32_t, int32_t> now{printer.DPIX, printer.DPIY};
    // Putting the current resolution in front when the list lacks it guarantees that the search
    // below finds it. With 300 x 300 and 600 x 600 listed and 1200 x 600 in use, the box shows
    // "1200 x 600 dpi" first and selects it.
    if (std::find(resolutions.begin(), resolutions.end(), now) == resolutions.end())
        resolutions.insert(resolutions.begin(), now);
    for (auto [x, y] : resolutions) resolution_->addItem(dpiText(x, y), QPoint(x, y));
    resolution_->setCurrentIndex(
        static_cast<int>(std::find(resolutions.begin(), resolutions.end(), now) - resolutions.begin()));
    // With a single entry there is nothing to choose, so the box only shows the value.
    resolution_->setEnabled(resolutions.size() > 1);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("紙張大小:"), paper_);
    form->addRow(QString::fromUtf8("方向:"), orientation_);
    form->addRow(QString::fromUtf8("紙張來源:"), source_);
    form->addRow(QString::fromUtf8("雙面列印:"), duplex_);
    form->addRow(QString::fromUtf8("解析度:"), resolution_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text("OkB.Caption"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkB");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text("CancelB.Caption"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelB");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Writes the choices into the printer that was given to the constructor, which must still exist.
// QtPrintingUi calls it only after the dialog was accepted.
void TvlmPrinterPropertiesDialog::Apply() {
    TvlmCustomPrinter& p = printer_;
    int32_t paper = paper_->currentData().toInt();
    int32_t orientation = orientation_->currentIndex();
    // A custom paper keeps the size it has; a listed paper brings its own.
    p.SetViewParams(paper, p.PaperWidth, p.PaperHeight, orientation);
    // The defaults are copied from the printer's own fields and not from the list, so
    // SetViewParams has to come first; otherwise the previous paper would be saved as the default.
    p.DefPaper = p.Paper;
    p.DefPaperWidth = p.PaperWidth;
    p.DefPaperHeight = p.PaperHeight;
    p.DefOrientation = orientation == 1;
    p.ChosenBin = source_->currentData().toInt();
    p.ChosenDuplex = duplex_->currentData().toInt();
    QPoint dpi = resolution_->currentData().toPoint();
    // Item data that holds no point reads as 0, 0. The test then keeps the printer's present
    // resolution instead of storing zeros.
    if (dpi.x() > 0 && dpi.y() > 0) {
        p.DPIX = dpi.x();
        p.DPIY = dpi.y();
    }
}

// The caller owns the returned object and sees only the interface, as the class itself is local to
// this source.
std::unique_ptr<TvlmPrintingUi> MakeQtPrintingUi() {
    return std::make_unique<QtPrintingUi>();
}
