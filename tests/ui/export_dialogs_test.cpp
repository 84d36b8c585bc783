// The export options dialogs as a user answers them: what each control gives the filter on
// OK, that Cancel (in the dialog or in the save dialog) leaves the filter alone, the page
// range group, the save dialog's filter and extension, and the progress window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "export/export_filter.h"
#include "export/html_export.h"
#include "export/rtf_export.h"
#include "export/xlsx_export.h"
#include "export/xml_export.h"
#include "pdf_image/image_export.h"
#include "pdf_image/pdf_export.h"
#include "platform/errors.h"
#include "platform/ui_services.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/export_options_dialog.h"
#include "ui/localization.h"
#include "ui/progress_window.h"
#include "ui/qt_services.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"

namespace {

// A dialog under test: its class, a fresh filter, and the filter's check-box properties by
// the name of the box that shows them.
struct DialogCase {
    // The key ExportDialogs().Run looks the dialog up by; the three image cases share one.
    const char* dialogClass;
    // Makes a new filter on each call, so no case starts with settings left by another.
    std::function<std::unique_ptr<TvlmCustomExportFilter>()> make;
    // The pointers lead into the filter passed in and are valid only while it lives. Tests read
    // the state before and after a run through the same pointers.
    std::function<std::vector<std::pair<const char*, bool*>>(TvlmCustomExportFilter&)> checks;
    // Returns a reference, so a test can set the name before a run as well as read it afterwards.
    std::function<std::string&(TvlmCustomExportFilter&)> fileName;
    // The filter as Qt shows it, in UTF-8, without the "|*.ext" part of the resource text.
    const char* qtFilter;
    // Includes the dot, so it can be appended both to a file name and to "|*".
    const char* defaultExt;
};

// A reference dynamic_cast throws std::bad_cast on a mismatch, so a case paired with the wrong
// filter class fails at once instead of touching the wrong fields.
template <class F>
F& As(TvlmCustomExportFilter& f) {
    return dynamic_cast<F&>(f);
}

// Positions matter: other tests take index 4 for PDF and 5, 6 and 7 for BMP, JPEG and TIFF. A case
// inserted before those shifts them, so add new ones at the end or adjust the indexes.
std::vector<DialogCase> Dialogs() {
    return {
        {"TvlmHTMLExportDialog", [] { return std::make_unique<TvlmHTMLExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& h = As<TvlmHTMLExport>(f);
             return {{"StylesCB", &h.ExportStyles},       {"PicturesCB", &h.ExportPictures},
                     {"PicsSameCB", &h.PicsInSameFolder}, {"FixWidthCB", &h.FixedWidth},
                     {"NavigatorCB", &h.Navigator},       {"MultipageCB", &h.Multipage},
                     {"MozillaCB", &h.MozillaFrames},     {"OpenAfterCB", &h.OpenAfterExport}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmHTMLExport>(f).FileName; },
         "HTML 檔 (*.html)", ".html"},
        {"TvlmRTFExportDialog", [] { return std::make_unique<TvlmRTFExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& r = As<TvlmRTFExport>(f);
             return {{"PicturesCB", &r.ExportPictures},
                     {"PageBreaksCB", &r.ExportPageBreaks},
                     {"WCB", &r.Wysiwyg},
                     {"OpenCB", &r.OpenAfterExport}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmRTFExport>(f).FileName; },
         "RTF 檔 (*.rtf)", ".rtf"},
        {"TvlmXMLExportDialog", [] { return std::make_unique<TvlmXMLExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& x = As<TvlmXMLExport>(f);
             return {{"StylesCB", &x.ExportStyles},
                     {"PageBreaksCB", &x.ExportPageBreaks},
                     {"WCB", &x.Wysiwyg},
                     {"OpenExcelCB", &x.OpenExcelAfterExport}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmXMLExport>(f).FileName; },
         "XML Excel 檔 (*.xls)", ".xls"},
        {"TvlmXLSExportDialog", [] { return std::make_unique<TvlmXLSExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& x = As<TvlmXLSExport>(f);
             return {{"StylesCB", &x.ExportStyles},
                     {"PicturesCB", &x.ExportPictures},
                     {"MergeCB", &x.MergeCells},
                     {"WCB", &x.Wysiwyg},
                     {"OpenExcelCB", &x.OpenExcelAfterExport}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmXLSExport>(f).FileName; },
         "Excel 檔 (*.xlsx)", ".xlsx"},
        {"TvlmPDFExportDialog", [] { return std::make_unique<TvlmPDFExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& p = As<TvlmPDFExport>(f);
             return {{"CompressedCB", &p.Compressed},
                     {"EmbeddedFontsCB", &p.EmbeddedFonts},
                     {"OpenAfterCB", &p.OpenAfterExport}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmPDFExport>(f).FileName; },
         "Adobe PDF 檔 (*.pdf)", ".pdf"},
        {"TvlmIMGExportDialog", [] { return std::make_unique<TvlmBMPExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             // Cast to the common base of the image filters, since the shared dialog sets the
             // properties declared there.
             auto& i = As<TvlmCustomImageExport>(f);
             return {{"CropCB", &i.CropImages}, {"MonochromeCB", &i.Monochrome}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmCustomImageExport>(f).FileName; },
         "BMP 圖 (*.bmp)", ".bmp"},
        {"TvlmIMGExportDialog", [] { return std::make_unique<TvlmJPEGExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& i = As<TvlmCustomImageExport>(f);
             return {{"CropCB", &i.CropImages}, {"MonochromeCB", &i.Monochrome}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmCustomImageExport>(f).FileName; },
         "Jpeg 圖 (*.jpg)", ".jpg"},
        {"TvlmIMGExportDialog", [] { return std::make_unique<TvlmTIFFExport>(true); },
         [](TvlmCustomExportFilter& f) -> std::vector<std::pair<const char*, bool*>> {
             auto& i = As<TvlmCustomImageExport>(f);
             return {{"CropCB", &i.CropImages}, {"MonochromeCB", &i.Monochrome}};
         },
         [](TvlmCustomExportFilter& f) -> std::string& { return As<TvlmCustomImageExport>(f).FileName; },
         "Tiff 圖 (*.tif)", ".tif"},
    };
}

// Answers the save dialog with a fixed name (empty = Cancel) and keeps what it was asked.
class SaveAnswer {
  public:
    // The chooser is installed for the lifetime of this object, so construct it before the dialog
    // runs.
    explicit SaveAnswer(QString answer) : answer_(std::move(answer)) {
        chooser_.emplace([this](QWidget*, const TvlmFileRequest& r) {
            ++asked;
            request = r;
            return answer_;
        });
    }
    // The chooser's lambda holds this, so a copied object would still record into the original.
    SaveAnswer(const SaveAnswer&) = delete;
    SaveAnswer& operator=(const SaveAnswer&) = delete;

    // Zero after a run proves that the save dialog was not reached.
    int asked = 0;
    // The latest request; it stays default-made while asked is 0.
    TvlmFileRequest request;

  private:
    QString answer_;
    // Declared last and so destroyed first, before the answer and the request its lambda uses.
    std::optional<ScopedFileChooser> chooser_;
};

// Finds a control by object name and type. A missing one is recorded as a failure under its name
// and null is returned, because EXPECT does not leave the function.
template <class W>
W* Child(QDialog* d, const char* name) {
    W* w = d->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs the installed dialog of the case; handle sets the controls and closes the dialog.
int RunDialog(const DialogCase& c, TvlmCustomExportFilter& filter, std::function<void(QDialog*)> handle) {
    // Lets handle run once. If the hand meets a dialog again, for example because OK was refused,
    // it is rejected, so the modal loop ends instead of holding up the test.
    bool handled = false;
    ModalHand hand([&](QDialog* d) {
        if (handled) return d->reject();
        handled = true;
        handle(d);
    });
    // Blocks until the dialog is closed. The tests expect 1 when OK and a file name were given,
    // and 2 when either dialog was cancelled.
    return ExportDialogs().Run(c.dialogClass, filter);
}

// Each box is checked in both directions: the property must set the box, and the flipped box must
// set the property.
TEST(ExportDialogs, OkCopiesEveryControlAndTheChosenFile) {
    for (const DialogCase& c : Dialogs()) {
        SCOPED_TRACE(c.qtFilter);
        std::unique_ptr<TvlmCustomExportFilter> filter = c.make();
        // Alternate values, so that a box wired to the wrong property shows.
        std::vector<std::pair<const char*, bool*>> checks = c.checks(*filter);
        // Even positions start true and odd ones false. For PDF that is Compressed on,
        // EmbeddedFonts off and OpenAfterExport on; after the flip it must be off, on, off.
        for (size_t i = 0; i < checks.size(); ++i) *checks[i].second = i % 2 == 0;
        // An old range that must give way to the typed "2-3".
        filter->PageRange = "7";
        // The answer has no extension, so the default one must be added; the folder name has a
        // blank.
        SaveAnswer save("/tmp/out folder/result");
        int result = RunDialog(c, *filter, [&](QDialog* d) {
            for (size_t i = 0; i < checks.size(); ++i) {
                QCheckBox* box = Child<QCheckBox>(d, checks[i].first);
                // Child has already recorded the failure; going on lets the other boxes be checked
                // too.
                if (!box) continue;
                EXPECT_EQ(box->isChecked(), i % 2 == 0) << checks[i].first << " starts from its property";
                box->setChecked(!box->isChecked());
            }
            // The range group opens on all pages whatever the filter held before.
            EXPECT_TRUE(Child<QRadioButton>(d, "AllRB")->isChecked());
            // No radio button is clicked here: typing alone has to move the choice away from
            // AllRB, or "2-3" would not reach the filter.
            QTest::keyClicks(Child<QLineEdit>(d, "PageNumbersE"), "2-3");
            Child<QPushButton>(d, "OkB")->click();
        });
        EXPECT_EQ(result, 1);
        // The pointers still lead into the live filter, which now has to show the opposite
        // pattern.
        for (size_t i = 0; i < checks.size(); ++i)
            EXPECT_EQ(*checks[i].second, i % 2 != 0) << checks[i].first;
        EXPECT_EQ(filter->PageRange, "2-3");
        EXPECT_FALSE(filter->CurrentPageOnly);
        // For the HTML case this is "/tmp/out folder/result.html".
        EXPECT_EQ(c.fileName(*filter), std::string("/tmp/out folder/result") + c.defaultExt);
        // The request carries the resource form, description and pattern split by a bar, as in
        // "RTF 檔 (*.rtf)|*.rtf".
        EXPECT_EQ(save.request.filter, QString::fromUtf8(c.qtFilter) + "|*" + c.defaultExt);
        // The description already names the pattern, so the Qt form is the description alone.
        EXPECT_EQ(QtNameFilter(save.request.filter), QString::fromUtf8(c.qtFilter));
        EXPECT_EQ(save.request.defaultExt, c.defaultExt);
    }
}

// Changes every listed box and the page choice, then cancels at one of two points. A value written
// to the filter before the file name is known would show in the second round.
TEST(ExportDialogs, CancelInTheDialogOrTheSaveDialogChangesNothing) {
    for (const DialogCase& c : Dialogs()) {
        for (bool inSaveDialog : {false, true}) {
            SCOPED_TRACE(std::string(c.qtFilter) + (inSaveDialog ? " / save dialog" : " / options dialog"));
            std::unique_ptr<TvlmCustomExportFilter> filter = c.make();
            std::vector<std::pair<const char*, bool*>> checks = c.checks(*filter);
            // Holds values, not pointers, because the pointers in checks would follow any change
            // made by the dialog.
            std::vector<bool> before;
            for (auto& [name, field] : checks) before.push_back(*field);
            filter->PageRange = "4";
            // A name set beforehand serves twice: it must survive the Cancel and be offered by the
            // save dialog.
            c.fileName(*filter) = "/old/name.out";
            SaveAnswer save(QString{});
            int result = RunDialog(c, *filter, [&](QDialog* d) {
                for (auto& [name, field] : checks)
                    if (auto* box = d->findChild<QCheckBox*>(name)) box->setChecked(!box->isChecked());
                Child<QRadioButton>(d, "CurPageRB")->setChecked(true);
                // OkB leads on to the save dialog, where the empty answer cancels; CancelB ends
                // the run before that.
                Child<QPushButton>(d, inSaveDialog ? "OkB" : "CancelB")->click();
            });
            // The caller gets the same result for both ways of cancelling.
            EXPECT_EQ(result, 2);
            // Shows which way was taken: the options dialog's own Cancel must not ask for a file.
            EXPECT_EQ(save.asked, inSaveDialog ? 1 : 0);
            for (size_t i = 0; i < checks.size(); ++i)
                EXPECT_EQ(*checks[i].second, before[i]) << checks[i].first;
            EXPECT_EQ(filter->PageRange, "4");
            EXPECT_FALSE(filter->CurrentPageOnly);
            EXPECT_EQ(c.fileName(*filter), "/old/name.out");
            // The last run's name is what the save dialog proposes.
            if (inSaveDialog) {
                EXPECT_EQ(save.request.initialPath, "/old/name.out");
            }
        }
    }
}

TEST(ExportDialogs, PageRangeGroupGivesAllCurrentOrTypedPages) {
    struct Case {
        // Null when no radio button is clicked and the typing has to make the choice.
        const char* radio;
        const char* typed;
        bool currentOnly;
        const char* range;
    } cases[] = {
        {"AllRB", "", false, ""},
        {"CurPageRB", "", true, ""},
        {"PageNumbersRB", "1,3,5-12", false, "1,3,5-12"},
        // Text typed and then another choice made: the text does not count.
        {"AllRB", "5", false, ""},
        {"CurPageRB", "5", true, ""},
        // Typing alone chooses the numbers.
        {nullptr, "2", false, "2"},
    };
    // Index 4 is the PDF case. It is copied because the vector returned by Dialogs() is gone after
    // this statement.
    const DialogCase pdf = Dialogs()[4];
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.radio ? k.radio : "typed") + " " + k.typed);
        TvlmPDFExport filter(true);
        // Starts as the opposite of the expected value, so a dialog that leaves the field alone
        // fails.
        filter.CurrentPageOnly = !k.currentOnly;
        // No case expects "99", so an untouched range shows too.
        filter.PageRange = "99";
        SaveAnswer save("/tmp/r.pdf");
        int result = RunDialog(pdf, filter, [&](QDialog* d) {
            // Typing comes before the radio button because it chooses the numbers by itself. With
            // "5" and AllRB the later click must win and leave the range empty; the other order
            // would end on the numbers.
            QTest::keyClicks(Child<QLineEdit>(d, "PageNumbersE"), k.typed);
            if (k.radio) Child<QRadioButton>(d, k.radio)->setChecked(true);
            Child<QPushButton>(d, "OkB")->click();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(filter.CurrentPageOnly, k.currentOnly);
        EXPECT_EQ(filter.PageRange, k.range);
    }
}

// Reads the texts from the open dialog and compares them with literals, so a missing or wrongly
// assigned line is noticed. The dialog is then rejected, so the run's result does not matter here.
TEST(ExportDialogs, TextsComeFromTheDialogsLines) {
    const DialogCase pdf = Dialogs()[4];
    TvlmPDFExport filter(true);
    SaveAnswer save(QString{});
    RunDialog(pdf, filter, [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("匯出到 PDF"));
        EXPECT_EQ(Child<QGroupBox>(d, "GroupPageRange")->title(), QString::fromUtf8(" 頁數範圍 "));
        EXPECT_EQ(Child<QGroupBox>(d, "GroupOptions")->title(), QString::fromUtf8(" 匯出設定 "));
        EXPECT_EQ(Child<QRadioButton>(d, "PageNumbersRB")->text(), QString::fromUtf8("頁:"));
        EXPECT_EQ(Child<QLabel>(d, "DescrL")->text(),
                  QString::fromUtf8("輸入頁數/文件範圍，並以逗號分隔(例如:1,3,5-12)"));
        EXPECT_EQ(Child<QCheckBox>(d, "EmbeddedFontsCB")->text(), QString::fromUtf8("嵌進字型"));
        QPushButton* ok = Child<QPushButton>(d, "OkB");
        EXPECT_EQ(ok->text(), QString::fromUtf8("確定"));
        // The default button is the one Enter presses.
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(Child<QPushButton>(d, "CancelB")->text(), QString::fromUtf8("取消"));
        d->reject();
    });
}

TEST(ExportDialogs, TableFiltersAndTheirDialogsAgreeOnTheSaveFilter) {
    // The filters answer the command line with the same filter the dialog offers.
    TvlmHTMLExport html(true);
    TvlmRTFExport rtf(true);
    TvlmXMLExport xml(true);
    TvlmXLSExport xls(true);
    // Pointers to the common base let one loop ask filters of four classes; the filters above
    // outlive the array.
    std::pair<const char*, TvlmTableExportFilter*> cases[] = {{"TvlmHTMLExportDialog", &html},
                                                              {"TvlmRTFExportDialog", &rtf},
                                                              {"TvlmXMLExportDialog", &xml},
                                                              {"TvlmXLSExportDialog", &xls}};
    for (auto& [cls, filter] : cases) {
        // Compares the whole resource text, pattern included, with what the filter answers.
        EXPECT_EQ(LocalText(cls, "SaveDialog1.Filter"), QString::fromStdString(filter->SaveDialogFilter()))
            << cls;
        EXPECT_EQ(LocalText(cls, "SaveDialog1.DefaultExt").toStdString(), filter->DefaultExtension()) << cls;
    }
}

// First runs the three image filters through the shared dialog, then feeds the JPEG one a quality
// that does not parse.
TEST(ExportDialogs, ImageQualityIsForJpegOnlyAndMustBeAWholeNumber) {
    std::vector<DialogCase> all = Dialogs();
    // The positions of BMP, JPEG and TIFF in Dialogs().
    for (int i : {5, 6, 7}) {
        const DialogCase& c = all[static_cast<size_t>(i)];
        SCOPED_TRACE(c.qtFilter);
        std::unique_ptr<TvlmCustomExportFilter> filter = c.make();
        auto& image = As<TvlmCustomImageExport>(*filter);
        // Differs from the 90 a new JPEG filter has, so the field must be showing this filter's
        // value.
        image.JPEGQuality = 55;
        // Asked of the filter, so the test checks that dialog and filter agree on who has a
        // quality.
        const bool jpeg = image.QualityEnabled();
        SaveAnswer save("/tmp/img");
        int result = RunDialog(c, *filter, [&](QDialog* d) {
            QLineEdit* quality = Child<QLineEdit>(d, "QualityE");
            EXPECT_EQ(quality->text(), "55");
            EXPECT_EQ(quality->isEnabled(), jpeg);
            // For the others the disabled field keeps 55, which must come back unchanged.
            if (jpeg) quality->setText("70");
            Child<QPushButton>(d, "OkB")->click();
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(image.JPEGQuality, jpeg ? 70 : 55);
        // The request made by this dialog leaves the overwrite question switched off.
        EXPECT_FALSE(save.request.confirmOverwrite);
    }

    // A quality that is no number is refused and the dialog stays for the user to mend it.
    TvlmJPEGExport jpeg(true);
    SaveAnswer save("/tmp/img.jpg");
    // 0 is the first visit of the hand, 1 means OK was clicked with a bad number, 2 means the
    // dialog was met again and closed.
    int phase = 0;
    QStringList messages;
    {
        // RunDialog is not used because it rejects a dialog on the second visit, and here that
        // second visit is what has to be observed.
        ModalHand hand([&](QDialog* d) {
            if (phase == 0) {
                // Begins with a digit, so a parser that stops at the first bad character would
                // wrongly take it as 8.
                Child<QLineEdit>(d, "QualityE")->setText("8x");
                // Moved on before the queued click runs, so the next visit takes the other branch.
                phase = 1;
                // Clicked outside the hand's own tick, so that the hand can answer the
                // error box the click brings up.
                QTimer::singleShot(0, Child<QPushButton>(d, "OkB"), &QPushButton::click);
            } else if (phase == 1) {  // the error box is answered and the dialog is still up
                phase = 2;
                d->reject();
            }
        });
        EXPECT_EQ(ExportDialogs().Run("TvlmIMGExportDialog", jpeg), 2);
        // Copied out because the hand ends with this block.
        messages = hand.messages;
    }
    // Reaching 2 proves that the dialog was still open after the error box.
    EXPECT_EQ(phase, 2);
    // Exactly one message, converted from code-page text before it is compared.
    EXPECT_EQ(messages, QStringList{FromAnsi(plat::InvalidIntegerMessage("8x"))});
    // The value a new filter starts with, so the refused text changed nothing.
    EXPECT_EQ(jpeg.JPEGQuality, 90);
    // A bad quality stops OK before a file name is asked for.
    EXPECT_EQ(save.asked, 0);
}

// Checks two text rules without opening an options dialog: turning a resource filter into Qt's
// form, and completing a chosen name with the default extension.
TEST(ExportDialogs, SaveFilterAndDefaultExtension) {
    // Resource text is description and pattern in turn, split by bars. Qt wants ";;" between
    // entries and blanks between patterns, so "*.bmp;*.jpg" becomes "(*.bmp *.jpg)". A description
    // that already holds its pattern does not get it twice.
    struct Case {
        const char* resource;
        const char* qt;
    } filters[] = {
        {"BMP 圖 (*.bmp)|*.bmp", "BMP 圖 (*.bmp)"},
        {"Pictures|*.bmp;*.jpg", "Pictures (*.bmp *.jpg)"},
        {"A (*.a)|*.a|B|*.b", "A (*.a);;B (*.b)"},
        {"", ""},
    };
    for (const Case& c : filters)
        EXPECT_EQ(QtNameFilter(QString::fromUtf8(c.resource)), QString::fromUtf8(c.qt)) << c.resource;

    // The extension is added only when the file name has none. "/d/report." gives "/d/report.pdf"
    // without a double dot, ".PDF" and ".txt" stay, and the dot in folder "/d.x" does not count.
    // An empty name stays empty, so a Cancel is not turned into a file called ".pdf".
    struct Name {
        const char* chosen;
        const char* result;
    } names[] = {
        {"/d/report", "/d/report.pdf"},     {"/d/report.", "/d/report.pdf"},
        {"/d/report.PDF", "/d/report.PDF"}, {"/d/report.txt", "/d/report.txt"},
        {"/d.x/report", "/d.x/report.pdf"}, {"", ""},
    };
    for (const Name& n : names) {
        // Installed anew for each name; ChooseFile gets its answer from here and then completes
        // it.
        SaveAnswer save(n.chosen);
        TvlmFileRequest request;
        request.defaultExt = ".pdf";
        EXPECT_EQ(ChooseFile(nullptr, request), n.result) << n.chosen;
    }
}

// ---- the progress window ----

TEST(ProgressWindow, StartShowsWhatWasAskedAndCancelStopsTheRun) {
    TvlmProgress window;
    EXPECT_FALSE(window.CancelRequested());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(323, 109));

    // The arguments are the maximum, the message, whether Cancel is shown and whether the bar is
    // shown.
    window.StartProgress(10, QString::fromUtf8("請稍候"), true, true);
    QLabel* label = window.findChild<QLabel*>("LMessage");
    QPushButton* cancel = window.findChild<QPushButton*>("CancelBtn");
    QProgressBar* bar = window.findChild<QProgressBar*>("Bar");
    // ASSERT ends the test here, since the lines below use the pointers.
    ASSERT_TRUE(label && cancel && bar);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(label->text(), QString::fromUtf8("請稍候"));
    // The label's place above the bar; without the bar it is expected at 35.
    EXPECT_EQ(label->y(), 15);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->geometry(), QRect(16, 41, 289, 17));
    window.SetPosition(4);
    // Tick moves on by one from the position set: 4 becomes 5.
    window.Tick();
    EXPECT_EQ(window.Position(), 5);

    // A click both records the request and hides the window.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(window.CancelRequested());
    EXPECT_FALSE(window.isVisible());

    // Started again, it forgets the Cancel; without a bar the label moves to the middle,
    // and with no Cancel button Escape does not stop anything.
    window.StartProgress(0, "x", false, false);
    EXPECT_FALSE(window.CancelRequested());
    // The same label as in the first run, since the window keeps its child widgets between starts.
    EXPECT_EQ(label->y(), 35);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.CancelRequested());
    // Escape must not close the window either, as it would an ordinary dialog.
    EXPECT_TRUE(window.isVisible());
}

// The window has no frame to drag it by, so a press on its label has to move it. The events go to
// the label, the widget under the pointer.
TEST(ProgressWindow, DraggedByItsClientArea) {
    TvlmProgress window;
    window.StartProgress(5, "drag", true, true);
    const QPoint before = window.pos();
    QWidget* label = window.findChild<QLabel*>("LMessage");
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand to state the held button: for a move, button is NoButton while buttons holds
    // LeftButton. The global point is worked out before the window moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), label->mapToGlobal(QPointF(45, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the event may live on the stack and the position can be
    // checked right after.
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(45, 25));
    // From (5,5) to (45,25) the pointer travels (40,20), and the window has to travel as far.
    EXPECT_EQ(window.pos(), before + QPoint(40, 20));
}

// One window serves nested runs, so the service has to remember the outer run's message, maximum
// and Cancel button while the inner one is shown.
TEST(ProgressWindow, ServiceGivesTheOuterProgressBackAfterAnInnerOne) {
    TvlmProgressService service;
    // The HTML export's progress, then the matrix's own while it prepares.
    service.Start(3, "outer", true, true);
    service.SetPosition(1);
    // Differs from the outer run in message, maximum and Cancel button, so anything not restored
    // shows below.
    service.Start(11, "inner", false, true);
    EXPECT_EQ(service.Window().MessageText(), "inner");
    EXPECT_FALSE(service.Window().CancelButtonShown());
    // Ends the inner run. The window is hidden at this point, and the outer run returns with its
    // next SetPosition.
    service.Hide();
    EXPECT_FALSE(service.Window().isVisible());
    EXPECT_FALSE(service.CancelRequested());
    // Brings back the outer state: message "outer", maximum 3, Cancel shown and position 2.
    service.SetPosition(2);
    EXPECT_TRUE(service.Window().isVisible());
    EXPECT_EQ(service.Window().MessageText(), "outer");
    EXPECT_TRUE(service.Window().CancelButtonShown());
    EXPECT_EQ(service.Window().Maximum(), 3);
    EXPECT_EQ(service.Window().Position(), 2);

    // A Cancel holds until the run hides the window, and not into the next run.
    QTest::mouseClick(service.Window().findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    // The request is held by the service after the click, so a loop that polls later still sees
    // it.
    EXPECT_TRUE(service.CancelRequested());
    service.Hide();
    EXPECT_FALSE(service.CancelRequested());

    // Phases that replace each other end with the last Hide: nothing comes back.
    service.Start(5, "rows", true, true);
    // Started without a Hide for "rows", as phases in sequence do; two Hides follow for the two
    // starts.
    service.Start(5, "columns", true, true);
    service.Hide();
    EXPECT_FALSE(service.CancelRequested());
    service.Hide();
    EXPECT_FALSE(service.Window().isVisible());
}

// ---- opening the result ----

class RecordingUi : public plat::UiServiceProvider {
  public:
    // Keeps a reference, so the vector must outlive the provider.
    explicit RecordingUi(std::vector<std::string>& opened) : opened_(opened) {}
    // Reports success without starting a program, so the test sees the path and no viewer opens.
    bool OpenDocument(const std::string& path) override {
        opened_.push_back(path);
        return true;
    }

  private:
    std::vector<std::string>& opened_;
};

// Exports a real report once without and once with the open option for each case, and checks which
// path reaches the desktop service.
TEST(ExportDialogs, OpenAfterExportHandsTheResultToTheDesktop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two pages, so that the multipage HTML case has more than one page to write.
    const std::string report =
        "<?xml version=\"1.0\"?><preparedreport><previewpages>"
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">"
        "<TvlmMemoView Name=\"M1\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"20\" Memo.Text=\"one\"/>"
        "</TvlmReportPage>"
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">"
        "<TvlmMemoView Name=\"M1\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"20\" Memo.Text=\"two\"/>"
        "</TvlmReportPage></previewpages></preparedreport>";
    TvlmReport owner;
    owner.PreviewPages().LoadFromFile(ToPath(WriteFile(dir, "r.vl3", report)), true);
    const std::string base = ToPath(dir.path()) + "/out";

    struct Case {
        std::function<std::unique_ptr<TvlmCustomExportFilter>(bool open)> make;
        std::string expected;  // empty: nothing is opened even when asked
    };
    // Sets what the table filters share and returns the pointer, so the caller can go on to the
    // open option. It is generic because that option is OpenAfterExport in some classes and
    // OpenExcelAfterExport in others.
    auto table = [](auto* f, const std::string& name) {
        f->FileName = name;
        f->ShowProgress = false;
        return f;
    };
    // The lambdas hold base and table by reference; both are declared earlier and outlive this
    // vector.
    std::vector<Case> cases = {
        {[&](bool open) {
             auto f = std::make_unique<TvlmHTMLExport>(true);
             table(f.get(), base + ".html")->OpenAfterExport = open;
             return f;
         },
         base + ".html"},
        {[&](bool open) {
             auto f = std::make_unique<TvlmHTMLExport>(true);
             table(f.get(), base + "m.html")->OpenAfterExport = open;
             // With separate pages, the file to open is the first page, "outm.files/1.html", and
             // not the name given to the filter.
             f->Multipage = true;
             return f;
         },
         base + "m.files/1.html"},
        {[&](bool open) {
             auto f = std::make_unique<TvlmRTFExport>(true);
             table(f.get(), base + ".rtf")->OpenAfterExport = open;
             return f;
         },
         base + ".rtf"},
        {[&](bool open) {
             auto f = std::make_unique<TvlmXMLExport>(true);
             table(f.get(), base + ".xls")->OpenExcelAfterExport = open;
             return f;
         },
         base + ".xls"},
        {[&](bool open) {
             auto f = std::make_unique<TvlmXLSExport>(true);
             table(f.get(), base + ".xlsx")->OpenExcelAfterExport = open;
             return f;
         },
         base + ".xlsx"},
        {[&](bool open) {
             auto f = std::make_unique<TvlmPDFExport>(true);
             f->FileName = base + ".pdf";
             f->OpenAfterExport = open;
             return f;
         },
         base + ".pdf"},
    };
    std::vector<std::string> opened;
    // Replaces the desktop service until the end of the test. Declared after opened, so it is
    // destroyed before the vector its provider writes to.
    ScopedService<plat::UiServiceProvider> recording(std::make_unique<RecordingUi>(opened));
    for (const Case& c : cases) {
        for (bool open : {false, true}) {
            SCOPED_TRACE(c.expected + (open ? " asked" : " not asked"));
            // Emptied for each run, so a path from the run before cannot satisfy the check.
            opened.clear();
            std::unique_ptr<TvlmCustomExportFilter> filter = c.make(open);
            // Without this the export would bring up its options dialog, and no hand is here to
            // answer it.
            filter->ShowDialog = false;
            EXPECT_NO_THROW(RunExport(owner.PreviewPages(), filter.get()));
            // The expected path is a byte string, and decodeName turns it into a QString by Qt's
            // rule for file names.
            EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(c.expected))));
            // Comparing whole vectors also catches a second opening or a wrong path, not just a
            // missing one.
            EXPECT_EQ(opened, open ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
        }
    }
}

}  // namespace
