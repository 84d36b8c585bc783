// The print dialog and the printer properties dialog: what each control hands back on OK,
// what Cancel leaves, print to file, and the printer choice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"
#include "ui/file_dialogs.h"
#include "ui/print_dialog.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"

namespace {

// Two printers that print nothing: a laser printer with choices and a plain one.
class PrintDialogTest : public ::testing::Test {
  protected:
    // The printer list is global, reached through Printers(), so each test installs its own. The
    // second argument, 1, makes dotmatrix the current printer, and the printer choice test relies
    // on that.
    void SetUp() override {
        std::vector<std::unique_ptr<TvlmCustomPrinter>> list;
        for (const char* name : {"laser", "dotmatrix"}) {
            auto p = std::make_unique<TvlmVirtualPrinter>();
            p->Name = name;
            p->Port = std::string("room ") + name;
            list.push_back(std::move(p));
        }
        SetPrinters(std::make_unique<TvlmPrinters>(std::move(list), 1));
        // Only printer 0 gets resolutions and duplex. Printer 1 is left as constructed, and the
        // properties test needs it that way to find its duplex and resolution boxes disabled.
        Printers().At(0).Init();
        Printers().At(0).Resolutions = {{300, 300}, {600, 600}, {1200, 1200}};
        Printers().At(0).DuplexSupported = true;
    }
    // The list outlives the fixture object, so it is taken out here; otherwise the next test would
    // start with these printers.
    void TearDown() override {
        SetPrinters(nullptr);
        chooser_.reset();
    }
    // Empty unless a test emplaces one. While it is held, its handler answers in place of the save
    // dialog.
    std::optional<ScopedFileChooser> chooser_;

    // EXPECT_NE is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer. A missing control is reported by its object name and null
    // is returned.
    template <class T>
    static T* Find(QWidget& w, const char* name) {
        T* child = w.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

}  // namespace

TEST_F(PrintDialogTest, ControlsReadBackOnOk) {
    struct Case {
        const char* name;
        // Plays the user: it runs after the dialog is shown and before it is accepted.
        std::function<void(QWidget&)> set;
        TvlmPrintDialogOptions expected;
    };
    using Pages = TvlmPrintDialogOptions::Pages;
    // Builds the expected options from the six fields the loop compares. Job keeps its defaults
    // and is not compared here.
    auto expect = [](int copies, bool collate, Pages choice, const char* numbers, int parity, bool reverse) {
        TvlmPrintDialogOptions o;
        o.Copies = copies;
        o.Collate = collate;
        o.Choice = choice;
        o.PageNumbers = numbers;
        o.PrintPages = parity;
        o.Reverse = reverse;
        return o;
    };
    // The 3 copies and the range "2-4" in these rows come from the preset in the loop below. The
    // range text is expected back even when the choice is All or Current, so choosing other pages
    // must not wipe it.
    const Case cases[] = {
        {"untouched: the preset copies and range, all pages", [](QWidget&) {},
         expect(3, true, Pages::All, "2-4", 0, false)},
        {"current page, odd pages, reversed",
         [](QWidget& d) {
             d.findChild<QRadioButton*>("CurPageRB")->setChecked(true);
             // The list position is the value handed back: index 1 is expected as PrintPages 1,
             // and index 2 in the next row as 2.
             d.findChild<QComboBox*>("PrintPagesCB")->setCurrentIndex(1);
             d.findChild<QCheckBox*>("ReverseCB")->setChecked(true);
         },
         expect(3, true, Pages::Current, "2-4", 1, true)},
        {"typing a range chooses it; copies stepped and uncollated",
         [](QWidget& d) {
             auto* e = d.findChild<QLineEdit*>("PageNumbersE");
             // No radio button is touched in this row, yet Pages::Numbers is expected, so entering
             // the range has to move the choice by itself.
             e->setFocus();
             QApplication::processEvents();
             e->setText("1,3,5-12");
             // Two steps up and one down from the preset: 3, 4, 5, 4.
             d.findChild<QToolButton*>("CopiesUpB")->click();
             d.findChild<QToolButton*>("CopiesUpB")->click();
             d.findChild<QToolButton*>("CopiesDownB")->click();
             // Collate is switched by clicking a label, not a check box; one click takes it from
             // true to false.
             QTest::mouseClick(d.findChild<QLabel*>("CollateL"), Qt::LeftButton);
             d.findChild<QComboBox*>("PrintPagesCB")->setCurrentIndex(2);
         },
         expect(4, false, Pages::Numbers, "1,3,5-12", 2, false)},
        {"the up-down stops at one",
         [](QWidget& d) {
             d.findChild<QLineEdit*>("CopiesE")->setText("2");
             // The first click goes from 2 to 1 and the other four must leave it at 1.
             for (int i = 0; i < 5; ++i) d.findChild<QToolButton*>("CopiesDownB")->click();
         },
         expect(1, true, Pages::All, "2-4", 0, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvlmPrintDialog dialog;
        TvlmPrintDialogOptions preset;
        preset.Copies = 3;
        preset.PageNumbers = "2-4";
        dialog.Preset(preset);
        dialog.show();
        // Qt gives keyboard focus only within the active window, so without this the setFocus in
        // the range row would have no effect.
        QApplication::setActiveWindow(&dialog);
        // The dialog always opens on all pages and the whole range, whatever came before.
        EXPECT_TRUE(Find<QRadioButton>(dialog, "AllRB")->isChecked());
        EXPECT_EQ(Find<QComboBox>(dialog, "PrintPagesCB")->currentIndex(), 0);
        c.set(dialog);
        dialog.accept();
        // Calling accept does not guarantee acceptance, since the dialog can refuse or turn into a
        // cancel, as later tests show. ReadBack is only meaningful once this holds.
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        TvlmPrintDialogOptions got;
        dialog.ReadBack(got);
        EXPECT_EQ(got.Copies, c.expected.Copies);
        EXPECT_EQ(got.Collate, c.expected.Collate);
        EXPECT_EQ(got.Choice, c.expected.Choice);
        EXPECT_EQ(got.PageNumbers, c.expected.PageNumbers);
        EXPECT_EQ(got.PrintPages, c.expected.PrintPages);
        EXPECT_EQ(got.Reverse, c.expected.Reverse);
        EXPECT_TRUE(dialog.PrintFileName().isEmpty());
    }
}

TEST_F(PrintDialogTest, PrinterChoiceIsImmediateAndCancelPutsTheOldOneBack) {
    TvlmPrintDialog dialog;
    auto* combo = Find<QComboBox>(dialog, "PrinterCB");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);  // the current printer
    EXPECT_EQ(Find<QLabel>(dialog, "PortValueL")->text(), "room dotmatrix");
    combo->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to act as the user.
    emit combo->activated(0);
    EXPECT_EQ(Printers().PrinterIndex(), 0);
    EXPECT_EQ(Find<QLabel>(dialog, "ModelValueL")->text(), "laser");
    EXPECT_EQ(Find<QLabel>(dialog, "PortValueL")->text(), "room laser");
    // The global index already moved to 0 while the dialog was open, so cancelling has to restore
    // 1 actively.
    dialog.reject();
    EXPECT_EQ(Printers().PrinterIndex(), 1);

    TvlmPrintDialog again;
    auto* combo2 = Find<QComboBox>(again, "PrinterCB");
    combo2->setCurrentIndex(0);
    emit combo2->activated(0);
    again.accept();
    EXPECT_EQ(Printers().PrinterIndex(), 0);  // confirmed: the chosen printer stays
}

TEST_F(PrintDialogTest, PrintToFileAsksForANameWithThePrinterExtension) {
    QString askedTitle, askedFilter;
    QString answer = "/tmp/some dir/report.pdf";
    // The handler captures by reference: the test reads what was asked afterwards, and changing
    // answer later changes what the next dialog is told.
    chooser_.emplace([&](QWidget*, const TvlmFileRequest& request) {
        askedTitle = request.caption;
        askedFilter = QtNameFilter(request.filter);
        return answer;
    });
    {
        TvlmPrintDialog dialog;
        Find<QCheckBox>(dialog, "PrintToFileCB")->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The extension is replaced and not appended: report.pdf becomes report.prn, and the
        // folder with a space in its name is kept.
        EXPECT_EQ(dialog.PrintFileName(), "/tmp/some dir/report.prn");
        EXPECT_EQ(askedTitle, "Print To File");
        EXPECT_EQ(askedFilter, "Printer files (*.prn)");
    }
    answer.clear();  // the save dialog cancelled: the print is cancelled
    {
        TvlmPrintDialog dialog;
        Find<QCheckBox>(dialog, "PrintToFileCB")->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.PrintFileName().isEmpty());
    }
}

TEST_F(PrintDialogTest, ThroughThePrintingServiceCopiesMustBeANumber) {
    TvlmPrintDialogOptions options;
    options.Copies = 2;
    {
        // RunPrintDialog blocks until its dialog closes, so the hand must exist before the call.
        // Its function gets the open dialog and finishes it. The enclosing block ends this hand
        // before the next one is made.
        ModalHand hand([](QDialog* d) {
            d->findChild<QLineEdit*>("CopiesE")->setText("two");
            d->accept();
        });
        // The text "two" cannot become a number, and the conversion error travels out of the
        // service call to the caller.
        EXPECT_THROW(PrintingUi().RunPrintDialog(options), plat::ConversionError);
    }
    {
        ModalHand hand([](QDialog* d) { d->reject(); });
        EXPECT_FALSE(PrintingUi().RunPrintDialog(options));
        EXPECT_EQ(options.Copies, 2);
    }
}

TEST_F(PrintDialogTest, PropertiesSetThePrinterForTheDocumentsToCome) {
    TvlmCustomPrinter& laser = Printers().At(0);
    struct Case {
        const char* name;
        bool confirm;
        int32_t bin, duplex, dpi, paper;
        bool landscape;
    };
    // Both rows work on the same laser object, so the cancel row must come first: it expects the
    // values the printer starts with. DefPaper is read here, before any dialog has run.
    const Case cases[] = {
        {"cancel changes nothing", false, 7, 0, 600, laser.DefPaper, false},
        {"every choice taken", true, laser.Bins.back().Number, 3, 1200, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvlmPrinterPropertiesDialog dialog(laser);
        auto* paper = Find<QComboBox>(dialog, "PaperCB");
        // The paper is looked up by the number stored with the entry, so its place in the list
        // does not matter.
        paper->setCurrentIndex(paper->findData(11));  // A5
        Find<QComboBox>(dialog, "OrientationCB")->setCurrentIndex(1);
        auto* bin = Find<QComboBox>(dialog, "BinCB");
        bin->setCurrentIndex(bin->count() - 1);
        // Position and stored value differ here: index 2 is expected as ChosenDuplex 3.
        Find<QComboBox>(dialog, "DuplexCB")->setCurrentIndex(2);
        auto* resolution = Find<QComboBox>(dialog, "ResolutionCB");
        resolution->setCurrentIndex(resolution->count() - 1);
        if (c.confirm) {
            dialog.accept();
            // Confirming takes accept and then Apply on the dialog; the cancel row never calls
            // Apply.
            dialog.Apply();
        } else {
            dialog.reject();
        }
        EXPECT_EQ(laser.ChosenBin, c.bin);
        EXPECT_EQ(laser.ChosenDuplex, c.duplex);
        EXPECT_EQ(laser.DPIX, c.dpi);
        EXPECT_EQ(laser.DefPaper, c.paper);
        EXPECT_EQ(laser.DefOrientation, c.landscape);
    }
    // A printer that cannot print on both sides offers no choice of it.
    TvlmPrinterPropertiesDialog plain(Printers().At(1));
    EXPECT_FALSE(Find<QComboBox>(plain, "DuplexCB")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>(plain, "ResolutionCB")->isEnabled());
}

TEST_F(PrintDialogTest, DocumentOptionsAndTheCopiesThePrinterMakes) {
    TvlmCustomPrinter& laser = Printers().At(0);
    laser.MaxCopies = 5;
    laser.ColorChoice = true;
    laser.NumberUpChoices = {1, 2};
    // The dialog opens on the current printer, so laser and its limits must be in place before the
    // dialog is constructed.
    Printers().SetPrinterIndex(0);
    TvlmPrintDialog dialog;
    TvlmPrintDialogOptions preset;
    preset.Job.NumberUp = 2;
    dialog.Preset(preset);
    dialog.show();
    auto* numberUp = Find<QComboBox>(dialog, "NumberUpCB");
    EXPECT_EQ(numberUp->currentText(), "2");
    // Four pages per sheet is not among what this printer offers.
    auto* model = qobject_cast<QStandardItemModel*>(numberUp->model());
    // Single entries of a combo box can be disabled only through its item model, which for a plain
    // QComboBox is a QStandardItemModel.
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(2)->isEnabled());
    EXPECT_TRUE(Find<QComboBox>(dialog, "DuplexCB")->isEnabled());
    Find<QComboBox>(dialog, "DuplexCB")->setCurrentIndex(3);
    Find<QComboBox>(dialog, "ColorCB")->setCurrentIndex(2);
    Find<QCheckBox>(dialog, "FitCB")->setChecked(true);

    // Six copies of a printer that makes five: said at once, the dialog stays open.
    Find<QLineEdit>(dialog, "CopiesE")->setText("6");
    {
        // A hand without a function still deals with the message box, which would otherwise block
        // accept, and keeps its text in messages.
        ModalHand hand;
        dialog.accept();
        ASSERT_EQ(hand.messages.size(), 1);
        EXPECT_TRUE(hand.messages[0].contains(QString::fromUtf8("最多只能印 5 份")))
            << hand.messages[0].toStdString();
    }
    EXPECT_TRUE(dialog.isVisible());
    // The field still holds 6, above the limit, so stepping up has to bring it down to MaxCopies,
    // 5, and hold it there.
    for (int i = 0; i < 3; ++i) Find<QToolButton>(dialog, "CopiesUpB")->click();
    EXPECT_EQ(Find<QLineEdit>(dialog, "CopiesE")->text(), "5");  // the up-down stops there
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    TvlmPrintDialogOptions got;
    dialog.ReadBack(got);
    EXPECT_EQ(got.Copies, 5);
    EXPECT_EQ(got.Job.Duplex, TvlmJobChoices::ShortEdge);
    EXPECT_EQ(got.Job.ColorMode, TvlmJobChoices::Monochrome);
    EXPECT_EQ(got.Job.NumberUp, 2);
    EXPECT_TRUE(got.Job.Fit);
}
