// The text export's options dialog with its live preview, and the printer set-up dialog of
// raw text printing: what each control hands to the filter, Cancel, the page range, the
// preview following every change, init strings, templates and printing through the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <memory>
#include <optional>
#include <vector>

#include "export/export_filter.h"
#include "export/txt_export.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "printing/printer.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/file_dialogs.h"
#include "ui/printer_init_dialog.h"
#include "ui/qt_services.h"
#include "ui/txt_export_dialog.h"
#include "ui/txt_preview_text.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"

namespace {

// Two pages: a framed memo on each, with different texts.
std::string TwoPageReport() {
    // The text goes into an XML attribute as it is, so it must not hold quotes, & or <. Left 14
    // and the right edge 14 + 140 = 154 come out as columns 2 and 22 in the text, seven units to a
    // column.
    auto page = [](const std::string& text) {
        return "<TvlmReportPage Name=\"P\"><TvlmMemoView Name=\"M\" Left=\"14\" Top=\"10\" Width=\"140\" "
               "Height=\"40\" Frame.Typ=\"15\" Memo.Text=\"" +
               text + "\"/></TvlmReportPage>";
    };
    return "<?xml version=\"1.0\"?><preparedreport><previewpages>" + page("first page") +
           page("second page") + "</previewpages></preparedreport>";
}

// Answers the file dialogs: the name to give back (empty: cancel) and what was asked.
struct FileAnswer {
    QString name;
    // Kept in the order of asking, so a test can tell from its size that the save dialog was never
    // reached.
    std::vector<TvlmFileRequest> asked;
};

// The settings of a filter that a dialog may change.
struct Choices {
    // Of() fills these by position, so both lists must keep the same order; two bools swapped in
    // one of them would still compile.
    double scaleWidth, scaleHeight;
    bool borders, graph, pageBreaks, oem, emptyLines, leadSpaces, printAfter, previewOn;
    int fontSize;
    std::string pageRange, filename;
    bool currentPageOnly;
    bool operator==(const Choices&) const = default;
};
Choices Of(const TvlmTXTExport& f) {
    return {f.ScaleWidth,      f.ScaleHeight, f.Borders,    f.Pseudogrpahic,  f.PageBreaks,
            f.OEMCodepage,     f.EmptyLines,  f.LeadSpaces, f.PrintAfter,     f.PreviewOn,
            f.PreviewFontSize, f.PageRange,   f.Filename,   f.CurrentPageOnly};
}

// Each test gets a fresh report with two pages, a filter on it and a file chooser that answers
// without opening a dialog. Members are destroyed in reverse order, so the filter goes before the
// report it points to.
class TextDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        plat::MemoryStream s(TwoPageReport());
        report_.PreviewPages().LoadFromStream(s, false);
        filter_.SourceReport = &report_;
        // Takes the place of the file dialog as long as it exists: the request is noted and
        // answer_.name is given back, read at the time of the call, so a test may change it
        // between two questions.
        chooser_.emplace([this](QWidget*, const TvlmFileRequest& r) {
            answer_.asked.push_back(r);
            return answer_.name;
        });
    }
    void TearDown() override {
        chooser_.reset();
        // Saved settings would change every later text export of this process.
        plat::SettingsStore store;
        // This value is also the one the tests look for to tell whether settings were remembered,
        // so one left behind by an earlier test would mislead them.
        store.DeleteValue(TvlmTXTExport::kSettingsKey, "Borders");
        store.Save();
    }

    template <class T>
    static T* Child(QWidget& parent, const char* name) {
        // Searches the whole widget tree by object name and type. A wrong name or another type
        // gives null, and the failure names the control before the caller uses the pointer.
        T* w = parent.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Tick(QWidget& d, const char* name, bool on) { Child<QCheckBox>(d, name)->setChecked(on); }
    static QString PreviewText(QWidget& d) { return Child<QTextEdit>(d, "Preview")->toPlainText(); }

    QTemporaryDir dir_;
    TvlmReport report_;
    TvlmTXTExport filter_{true};
    FileAnswer answer_;
    std::optional<ScopedFileChooser> chooser_;
};

}  // namespace

TEST_F(TextDialogs, OkHandsEveryControlToTheFilter) {
    answer_.name = dir_.filePath("out");
    TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
    d.show();
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("匯出到純文字 (點陣式印表機)"));
    Tick(d, "CB_PageBreaks", false);
    // The code page has to be ticked before box drawing is chosen below, since RB_Graph is
    // disabled without it.
    Tick(d, "CB_OEM", true);
    Tick(d, "CB_EmptyLines", false);
    Tick(d, "CB_LeadSpaces", false);
    Tick(d, "CB_PrintAfter", true);
    Tick(d, "CB_Save", false);
    Child<QRadioButton>(d, "RB_Graph")->setChecked(true);
    // Percent in the dialog, a factor in the filter: 150 becomes 1.5 and 80 becomes 0.8.
    Child<QSpinBox>(d, "E_ScaleX")->setValue(150);
    Child<QSpinBox>(d, "E_ScaleY")->setValue(80);
    // Typing also selects the page numbers button, so the range counts without choosing it first.
    QTest::keyClicks(Child<QLineEdit>(d, "E_Range"), "2");
    QTest::mouseClick(Child<QPushButton>(d, "OkB"), Qt::LeftButton);

    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(answer_.asked.size(), 1u);
    EXPECT_TRUE(answer_.asked[0].save);
    EXPECT_EQ(QtNameFilter(answer_.asked[0].filter), QString::fromUtf8("文字檔 (點陣式印表機)(*.prn)"));
    // The name typed without an extension gets the filter's.
    EXPECT_EQ(filter_.Filename, dir_.filePath("out.prn").toStdString());
    EXPECT_EQ(filter_.PageRange, "2");
    EXPECT_FALSE(filter_.CurrentPageOnly);
    EXPECT_FALSE(filter_.PageBreaks);
    EXPECT_TRUE(filter_.OEMCodepage);
    EXPECT_FALSE(filter_.EmptyLines);
    EXPECT_FALSE(filter_.LeadSpaces);
    EXPECT_TRUE(filter_.PrintAfter);
    // One radio button sets two settings: box drawing means borders and graph together, plain
    // frames mean borders alone.
    EXPECT_TRUE(filter_.Borders);
    EXPECT_TRUE(filter_.Pseudogrpahic);
    EXPECT_DOUBLE_EQ(filter_.ScaleWidth, 1.5);
    EXPECT_DOUBLE_EQ(filter_.ScaleHeight, 0.8);
    // Without the tick nothing was remembered.
    EXPECT_FALSE(plat::SettingsStore().ValueExists(TvlmTXTExport::kSettingsKey, "Borders"));
}

TEST_F(TextDialogs, FrameChoicesAndTheOemCodePage) {
    struct Case {
        const char* radio;
        bool oem;
        bool borders, graph;
    };
    // The last case has to be box drawing: the dialogs after the loop open on what it left in the
    // filter.
    const Case cases[] = {
        {"RB_NoneFrames", false, false, false},
        {"RB_Simple", false, true, false},
        {"RB_Graph", true, true, true},
    };
    answer_.name = dir_.filePath("out.prn");
    for (const Case& c : cases) {
        TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
        Tick(d, "CB_Save", false);
        Tick(d, "CB_OEM", c.oem);
        Child<QRadioButton>(d, c.radio)->setChecked(true);
        d.accept();
        EXPECT_EQ(filter_.Borders, c.borders) << c.radio;
        EXPECT_EQ(filter_.Pseudogrpahic, c.graph) << c.radio;
    }
    // Box drawing exists only in the OEM code page: without it the choice falls back to the
    // plain frames, and a filter set to box drawing opens on them.
    TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
    auto* graph = Child<QRadioButton>(d, "RB_Graph");
    EXPECT_TRUE(graph->isChecked());
    Tick(d, "CB_OEM", false);
    EXPECT_FALSE(graph->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(d, "RB_Simple")->isChecked());
    // The first dialog was never accepted, so the filter still asks for box drawing; only its code
    // page is taken away here.
    filter_.OEMCodepage = false;
    TvlmTXTExportDialog again(filter_, &report_.PreviewPages());
    EXPECT_FALSE(Child<QRadioButton>(again, "RB_Graph")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(again, "RB_Simple")->isChecked());
}

TEST_F(TextDialogs, CancelHereOrInTheSaveDialogChangesNothing) {
    // A value that differs from what the dialog opens with, as its range starts empty. Handing
    // over the controls by mistake would show up.
    filter_.PageRange = "1";
    const Choices before = Of(filter_);
    // The first round uses the Cancel button; the second presses OK and the empty name cancels the
    // save dialog. Both must end as rejected.
    for (bool cancelSave : {false, true}) {
        answer_.name = cancelSave ? QString() : dir_.filePath("x.prn");
        TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
        d.show();
        Tick(d, "CB_PageBreaks", false);
        Tick(d, "CB_OEM", true);
        Tick(d, "CB_PrintAfter", true);
        Child<QRadioButton>(d, "RB_NoneFrames")->setChecked(true);
        Child<QSpinBox>(d, "E_ScaleX")->setValue(300);
        // Opens the preview, which renders with the changed controls; the filter must show no
        // trace of that, nor of the preview being on.
        Child<QPushButton>(d, "BtnPreview")->click();
        QTest::mouseClick(Child<QPushButton>(d, cancelSave ? "OkB" : "CancelB"), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected) << cancelSave;
        EXPECT_TRUE(Of(filter_) == before) << cancelSave;
    }
    EXPECT_EQ(answer_.asked.size(), 1u);
    EXPECT_FALSE(plat::SettingsStore().ValueExists(TvlmTXTExport::kSettingsKey, "Borders"));
}

TEST_F(TextDialogs, PageRangeGroup) {
    answer_.name = dir_.filePath("out.prn");
    // The range always opens on every page, whatever the last run used.
    filter_.PageRange = "2";
    TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
    d.show();
    Tick(d, "CB_Save", false);
    auto* all = Child<QRadioButton>(d, "AllRB");
    auto* numbers = Child<QRadioButton>(d, "PageNumbersRB");
    auto* range = Child<QLineEdit>(d, "E_Range");
    EXPECT_TRUE(all->isChecked());
    EXPECT_TRUE(range->text().isEmpty());
    EXPECT_FALSE(Child<QLabel>(d, "DescrL")->text().isEmpty());

    // Typing a range chooses it; ranges the export would refuse keep the dialog open.
    for (const char* bad : {"x", "1-a", "7-9"}) {
        // "x" is no number, "1-a" has a broken end, and "7-9" is well formed but lies outside a
        // report of two pages.
        range->clear();
        QTest::keyClicks(range, bad);
        EXPECT_TRUE(numbers->isChecked());
        // Has to exist before accept(), because the message box is modal and would otherwise wait
        // for a user.
        ModalHand hand;
        d.accept();
        EXPECT_EQ(hand.messages.size(), 1) << bad;
        EXPECT_TRUE(d.isVisible()) << bad;
    }
    // The range is checked before the save dialog: three refusals, no question asked.
    EXPECT_TRUE(answer_.asked.empty());

    // Text left in the box counts only while its button is chosen.
    all->setChecked(true);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // "7-9" is still in the box, yet with the all-pages button chosen it is neither refused nor
    // handed over, and the old "2" is cleared too.
    EXPECT_EQ(filter_.PageRange, "");
    TvlmTXTExportDialog d2(filter_, &report_.PreviewPages());
    Tick(d2, "CB_Save", false);
    QTest::keyClicks(Child<QLineEdit>(d2, "E_Range"), "2, 1");
    d2.accept();
    EXPECT_EQ(filter_.PageRange, "2, 1");
}

TEST_F(TextDialogs, PreviewPanelGrowsTheDialogAndFollowsEveryChange) {
    TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
    d.show();
    // Position and width are measured below, so the window has to be on the screen before x is
    // taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* panel = Child<QWidget>(d, "Panel2");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(d.width(), 277);
    const int x = d.x();

    Child<QPushButton>(d, "BtnPreview")->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(d.width(), 631);
    // Half of the growth goes to the left: (631 - 277) / 2 = 177, so the dialog stays centred.
    EXPECT_EQ(d.x(), x - 177);

    auto* width = Child<QLabel>(d, "PgWidth");
    auto* height = Child<QLabel>(d, "PgHeight");
    QString text = PreviewText(d);
    EXPECT_TRUE(text.contains("first page")) << text.toStdString();
    // The frame starts at column 2: two blanks, a corner, 19 dashes and a corner make 23
    // characters.
    EXPECT_TRUE(text.contains("\n  +---")) << text.toStdString();
    // The memo spans columns 2 to 22: the longest line has 23 characters.
    EXPECT_TRUE(width->text().contains("23")) << width->text().toStdString();
    const QString lines = height->text();

    auto line = [](const char* left, const char* middle, int n, const char* right) {
        return QString::fromUtf8(left) + QString::fromUtf8(middle).repeated(n) + QString::fromUtf8(right);
    };
    // Every change renders again: each one below changes what the page looks like.
    struct Step {
        const char* what;
        std::function<void()> act;
        QString expect;
    };
    // The steps build on each other and their order counts. Without leading blanks the frame
    // starts its line; box drawing brings back the frame that the step before removed; at half the
    // scale the 19 dashes shrink to 9; the page step comes last, since an earlier one looks for
    // the first page's text.
    const Step steps[] = {
        {"lead spaces", [&] { Tick(d, "CB_LeadSpaces", false); }, "\n" + line("+", "-", 19, "+")},
        {"no frames", [&] { Child<QRadioButton>(d, "RB_NoneFrames")->setChecked(true); }, "\nfirst page"},
        {"box drawing",
         [&] {
             Tick(d, "CB_OEM", true);
             Child<QRadioButton>(d, "RB_Graph")->setChecked(true);
         },
         line("┌", "─", 19, "┐")},
        {"scale", [&] { Child<QSpinBox>(d, "E_ScaleX")->setValue(50); }, line("┌", "─", 9, "┐")},
        {"page", [&] { Child<QSpinBox>(d, "EPage")->setValue(2); }, "second"},
    };
    for (const Step& s : steps) {
        const QString before = PreviewText(d);
        s.act();
        const QString after = PreviewText(d);
        EXPECT_NE(after, before) << s.what;
        EXPECT_TRUE(after.contains(s.expect)) << s.what << "\n" << after.toStdString();
    }
    Tick(d, "CB_EmptyLines", false);
    EXPECT_NE(height->text(), lines);

    // Zoom changes only the font, within its limits.
    auto* preview = Child<QTextEdit>(d, "Preview");
    const int size = preview->font().pointSize();
    Child<QToolButton>(d, "ToolButton1")->click();
    EXPECT_EQ(preview->font().pointSize(), size + 1);
    // Zoom goes one point a click between 2 and 30, a span of 28, so 40 clicks reach either end
    // from anywhere and the extra ones must do nothing.
    for (int i = 0; i < 40; ++i) Child<QToolButton>(d, "ToolButton1")->click();
    EXPECT_EQ(preview->font().pointSize(), 30);
    for (int i = 0; i < 40; ++i) Child<QToolButton>(d, "ToolButton2")->click();
    EXPECT_EQ(preview->font().pointSize(), 2);

    // Closing gives the 177 pixels back on the left, so opening and closing the panel does not
    // make the window wander.
    Child<QPushButton>(d, "BtnPreview")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(d.width(), 277);
    EXPECT_EQ(d.x(), x);
}

TEST_F(TextDialogs, ChangeArrivingDuringARenderingIsShownRightAfter) {
    TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
    d.show();
    Child<QPushButton>(d, "BtnPreview")->click();
    // The rendering lets pending events through; this one changes the scale meanwhile.
    auto* scale = Child<QSpinBox>(d, "E_ScaleX");
    // No event loop runs between here and the next line, so the timer waits until the rendering
    // started by that tick lets events through.
    QTimer::singleShot(0, &d, [scale] { scale->setValue(50); });
    Tick(d, "CB_LeadSpaces", false);
    // The test never runs the event loop itself, so 50 here proves that the change came in during
    // the tick's rendering; otherwise the check below would say nothing about it.
    ASSERT_EQ(scale->value(), 50);
    // At scale 50 the frame has 9 dashes; the result of the first rendering alone would show 19.
    const QString frame = "\n+" + QString(9, '-') + "+";
    EXPECT_TRUE(PreviewText(d).contains(frame)) << PreviewText(d).toStdString();
}

TEST_F(TextDialogs, SavedSettingsOpenTheNextDialog) {
    answer_.name = dir_.filePath("out.prn");
    {
        TvlmTXTExportDialog d(filter_, &report_.PreviewPages());
        d.show();
        Tick(d, "CB_LeadSpaces", false);
        Tick(d, "CB_OEM", true);
        Child<QRadioButton>(d, "RB_Graph")->setChecked(true);
        Child<QSpinBox>(d, "E_ScaleY")->setValue(125);
        Child<QPushButton>(d, "BtnPreview")->click();
        Child<QToolButton>(d, "ToolButton1")->click();
        // Ticked from the start; without it accept() would store nothing and the second filter
        // would have nothing to load.
        ASSERT_TRUE(Child<QCheckBox>(d, "CB_Save")->isChecked());
        d.accept();
    }
    const int fontSize = filter_.PreviewFontSize;
    // A separate filter: all it knows of the first dialog has to come through the settings store.
    TvlmTXTExport next(true);
    next.SourceReport = &report_;
    next.LoadSettings();
    EXPECT_FALSE(next.LeadSpaces);
    EXPECT_TRUE(next.OEMCodepage);
    EXPECT_TRUE(next.Pseudogrpahic);
    EXPECT_DOUBLE_EQ(next.ScaleHeight, 1.25);
    EXPECT_TRUE(next.PreviewOn);
    EXPECT_EQ(next.PreviewFontSize, fontSize);
    TvlmTXTExportDialog d(next, &report_.PreviewPages());
    d.show();
    EXPECT_TRUE(d.PreviewShown());
    EXPECT_EQ(Child<QTextEdit>(d, "Preview")->font().pointSize(), fontSize);
    EXPECT_TRUE(PreviewText(d).contains(QString::fromUtf8("┌")));
}

TEST_F(TextDialogs, ExportRunsThroughTheDialogAndWritesTheChosenPages) {
    answer_.name = dir_.filePath("pages.prn");
    filter_.UseSavedProps = false;
    // Gets each modal dialog as it opens, since RunExport does not return before the dialog is
    // closed. One with another name is rejected, so the run ends instead of waiting.
    ModalHand hand([](QDialog* dialog) {
        if (dialog->objectName() != "TvlmTXTExportDialog") return dialog->reject();
        dialog->findChild<QCheckBox*>("CB_Save")->setChecked(false);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("E_Range"), "2");
        dialog->accept();
    });
    ASSERT_TRUE(RunExport(report_.PreviewPages(), &filter_));
    std::string written;
    {
        QFile f(answer_.name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        written = f.readAll().toStdString();
    }
    EXPECT_NE(written.find("second page"), std::string::npos);
    EXPECT_EQ(written.find("first page"), std::string::npos);
    EXPECT_TRUE(hand.messages.isEmpty());
}

TEST(TxtPreviewText, CellsFollowThePrintedBytes) {
    struct Case {
        const char* name;
        std::string printed;
        std::u32string shown;
        // One entry for each shown character: the number of screen cells, which follows the bytes
        // it took in the printed line.
        std::vector<int> cells;
    };
    // In the first case \xb3 is one byte and one cell, while \xa4\xa4 and \xa4\xe5 are two bytes
    // and two cells each, so frame, two characters, blank and frame give 1, 2, 2, 1, 1. A byte
    // that did not decode and a character with no printed byte left count as one cell.
    const Case cases[] = {
        {"frame beside Chinese", "\xb3\xa4\xa4\xa4\xe5 \xb3", U"│中文 │", {1, 2, 2, 1, 1}},
        // The same characters typed in the text are double-byte characters of the code page.
        {"box drawing in the text", "\xa2\x78\xa2\x77\xb3", U"│─│", {2, 2, 1}},
        {"byte that did not decode", "\x81 a", U"\uFFFD a", {1, 1, 1}},
        {"screen line longer than the printed one", "ab", U"abc", {1, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(PreviewCells(c.printed, c.shown), c.cells) << c.name;
}

TEST(TxtPreviewText, HugePagesShowWhatCanBeReadAndMarkTheRest) {
    TvlmTXTPreview shown;
    for (int i = 0; i < 6000; ++i) {
        const std::string line = i == 0 ? std::string(3000, 'x') : "row " + std::to_string(i);
        shown.Text += line + "\r\n";
        shown.Display += line + "\n";
    }
    QTextEdit box;
    ShowTxtPreview(box, shown, QFont("Monospace", 10));
    QTextDocument* doc = box.document();
    // 5000 of the 6000 lines are shown, plus one block with the mark. Block numbers start at 0, so
    // block 4999 is the last real row.
    ASSERT_EQ(doc->blockCount(), 5001);
    EXPECT_EQ(doc->findBlockByNumber(0).text(), QString(2000, 'x') + QString::fromUtf8("…"));
    EXPECT_EQ(doc->findBlockByNumber(4999).text(), "row 4999");
    EXPECT_EQ(doc->lastBlock().text(), QString::fromUtf8("…"));
}

TEST_F(TextDialogs, PreviewLinesUpFramesBesideChineseText) {
    // 中文 inside a frame: two characters, four cells, whatever widths the font has.
    plat::MemoryStream s(
        "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage Name=\"P\">"
        "<TvlmMemoView Name=\"M\" Width=\"49\" Height=\"20\" Frame.Typ=\"15\" "
        "Memo.Text=\"\xa4\xa4\xa4\xe5\"/>"
        "</TvlmReportPage></previewpages></preparedreport>");
    TvlmReport chinese;
    chinese.PreviewPages().LoadFromStream(s, false);
    filter_.OEMCodepage = true;
    filter_.Pseudogrpahic = true;
    filter_.PreviewOn = true;
    TvlmTXTExportDialog d(filter_, &chinese.PreviewPages());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* preview = Child<QTextEdit>(d, "Preview");
    const QStringList lines = preview->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromUtf8("┌──────┐"));
    // The frame is 6 cells wide inside: the two characters take 4, two blanks fill the rest.
    EXPECT_EQ(lines[1], QString::fromUtf8("│中文  │"));
    // The right-hand edge of each of the three rows.
    std::vector<int> edges;
    for (int row = 0; row < 3; ++row) {
        QTextBlock block = preview->document()->findBlockByNumber(row);
        QTextCursor c(block);
        c.movePosition(QTextCursor::EndOfBlock);
        // At the end of the block the cursor stands right after the frame character, so its left
        // side is the row's right edge in pixels.
        edges.push_back(preview->cursorRect(c).left());
    }
    EXPECT_NEAR(edges[1], edges[0], 1);
    EXPECT_NEAR(edges[2], edges[0], 1);
    // Rows follow each other without gaps, so vertical lines join up.
    QTextCursor first(preview->document()->findBlockByNumber(0)),
        second(preview->document()->findBlockByNumber(1));
    // The distance between two row tops is the height of a row; more than about the font's size
    // would leave a gap in the vertical lines.
    EXPECT_LE(preview->cursorRect(second).top() - preview->cursorRect(first).top(),
              QFontInfo(preview->font()).pixelSize() + 1);
}

// ---- printer set-up ----

namespace {

// A printer that keeps its raw documents.
class RawPrinter : public TvlmVirtualPrinter {
  public:
    explicit RawPrinter(std::string name) { Name = std::move(name); }
    // Each document gets its own entry with the title set at that moment. BeginRAWDoc has to come
    // before WriteRAWDoc, which appends to the last entry.
    void BeginRAWDoc() override { docs.push_back({Title, {}}); }
    void WriteRAWDoc(const std::string& bytes) override { docs.back().second += bytes; }
    void EndRAWDoc() override {}
    std::vector<std::pair<std::string, std::string>> docs;
};

class PrinterInit : public TextDialogs {
  protected:
    void SetUp() override {
        TextDialogs::SetUp();
        std::vector<std::unique_ptr<TvlmCustomPrinter>> list;
        for (const char* name : {"Dots", "Lines"}) {
            auto p = std::make_unique<RawPrinter>(name);
            // The pointer is kept before ownership moves into the list; it may be used only while
            // that list is installed, that is until TearDown.
            printers_.push_back(p.get());
            list.push_back(std::move(p));
        }
        SetPrinters(std::make_unique<TvlmPrinters>(std::move(list), 0));
    }
    void TearDown() override {
        SetPrinters(nullptr);
        textPrinting_.reset();
        TextDialogs::TearDown();
    }
    std::optional<ScopedService<TvlmTextPrinting>> textPrinting_;
    static void ChooseType(QWidget& d, int index) {
        Child<QComboBox>(d, "ComboBox1")->setCurrentIndex(index);
    }
    // The dialog stores the change at once in the commands of the printer type chosen at that
    // time, so ChooseType has to come first.
    static void TickCommand(QWidget& d, int row, bool on) {
        Child<QListWidget>(d, "CheckListBox1")->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static std::vector<bool> Ticks(const TvlmPrinterType& type) {
        std::vector<bool> out;
        for (const TvlmInitCommand& c : type.Commands) out.push_back(c.Checked);
        return out;
    }

    std::vector<RawPrinter*> printers_;
};

// Kept apart from what follows because a hex escape takes in all hex digits after it: "\x1bE"
// would be read as one character, not as escape and E.
const std::string kEsc = "\x1b";

}  // namespace

// The expected init string is put together from pieces: its zero byte needs std::string(1, '\0'),
// because a literal would end at it.
TEST_F(PrinterInit, TickedCommandsPrinterAndCopiesOnOk) {
    TvlmPrnInit d(filter_);
    d.show();
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("列印"));
    auto* printer = Child<QComboBox>(d, "CB1");
    ASSERT_EQ(printer->count(), 2);
    EXPECT_EQ(printer->currentText(), "Dots");
    EXPECT_FALSE(printer->itemIcon(0).isNull());
    auto* types = Child<QComboBox>(d, "ComboBox1");
    ASSERT_EQ(types->count(), 4);
    EXPECT_EQ(types->currentText(), "NONE");
    EXPECT_EQ(Child<QListWidget>(d, "CheckListBox1")->count(), 0);

    ChooseType(d, 1);
    auto* list = Child<QListWidget>(d, "CheckListBox1");
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(5)->text(), "Bold");
    TickCommand(d, 5, true);
    printer->setCurrentIndex(1);
    EXPECT_EQ(Printers().PrinterIndex(), 1);  // at once, as the user picks it
    Child<QSpinBox>(d, "E1")->setValue(3);
    QTest::mouseClick(Child<QPushButton>(d, "OkB"), Qt::LeftButton);

    EXPECT_EQ(filter_.SelectedPrinterType, 1);
    EXPECT_EQ(filter_.Copies, 3);
    EXPECT_EQ(Printers().PrinterIndex(), 1);
    // Unticked commands send their "off" sequence where they have one.
    EXPECT_EQ(filter_.InitString,
              "\x12" + kEsc + "G" + kEsc + "5" + kEsc + "W" + std::string(1, '\0') + kEsc + "P");
}

TEST_F(PrinterInit, CancelKeepsTypeAndCopiesAndGivesThePrinterBack) {
    filter_.SelectedPrinterType = 3;
    std::vector<bool> before = Ticks(filter_.PrinterTypes[3]);
    TvlmPrnInit d(filter_);
    d.show();
    EXPECT_EQ(Child<QComboBox>(d, "ComboBox1")->currentIndex(), 3);
    // Ticked while type 3 is still chosen, so it lands in that type's commands before the type
    // changes.
    TickCommand(d, 0, true);
    ChooseType(d, 2);
    Child<QComboBox>(d, "CB1")->setCurrentIndex(1);
    Child<QSpinBox>(d, "E1")->setValue(7);
    QTest::mouseClick(Child<QPushButton>(d, "CancelB"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(filter_.SelectedPrinterType, 3);
    // A click is stored as it is made; Cancel keeps the type, copies and printer as they were.
    before[0] = true;
    EXPECT_EQ(Ticks(filter_.PrinterTypes[3]), before);
    EXPECT_EQ(filter_.Copies, 1);
    EXPECT_EQ(Printers().PrinterIndex(), 0);
}

TEST_F(PrinterInit, TemplateSavedAndLoadedBack) {
    answer_.name = dir_.filePath("hp");
    {
        TvlmPrnInit d(filter_);
        ChooseType(d, 2);
        TickCommand(d, 0, true);
        TickCommand(d, 3, true);
        Child<QPushButton>(d, "Button2")->click();
    }
    ASSERT_EQ(answer_.asked.size(), 1u);
    EXPECT_TRUE(answer_.asked[0].save);
    EXPECT_EQ(QtNameFilter(answer_.asked[0].filter), QString::fromUtf8("印表機初始化樣版 (*.vpi)"));
    const QString saved = dir_.filePath("hp.vpi");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first line is the index of the type, then comes one True or False for each of its six
    // commands; rows 0 and 3 were ticked.
    EXPECT_EQ(file.readAll().toStdString(), "2\r\nTrue\r\nFalse\r\nFalse\r\nTrue\r\nFalse\r\nFalse\r\n");

    // A fresh filter takes type and ticks from the template.
    TvlmTXTExport other(true);
    answer_.name = saved;
    TvlmPrnInit d(other);
    Child<QPushButton>(d, "Button1")->click();
    EXPECT_FALSE(answer_.asked.back().save);
    EXPECT_EQ(Child<QComboBox>(d, "ComboBox1")->currentIndex(), 2);
    auto* list = Child<QListWidget>(d, "CheckListBox1");
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(3)->checkState(), Qt::Checked);
    d.accept();
    EXPECT_EQ(other.SelectedPrinterType, 2);
    EXPECT_EQ(Ticks(other.PrinterTypes[2]), (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_EQ(other.InitString.substr(0, 2), kEsc + "E");

    // A file that is no template is reported and changes nothing.
    answer_.name = WriteFile(dir_, "bad.vpi", "HP\r\nTrue\r\n");
    TvlmPrnInit d2(other);
    ModalHand hand;
    Child<QPushButton>(d2, "Button1")->click();
    EXPECT_EQ(hand.messages.size(), 1);
    EXPECT_EQ(Child<QComboBox>(d2, "ComboBox1")->currentIndex(), 2);
    EXPECT_EQ(Child<QListWidget>(d2, "CheckListBox1")->item(0)->checkState(), Qt::Checked);
}

TEST_F(PrinterInit, PrintingAfterTheExportAsksThenSendsTheFileRaw) {
    textPrinting_.emplace(MakeQtTextPrinting());
    // Without the options dialog the printer set-up is the only one to open, so the count must end
    // at 1. Range and file name have to be given here instead.
    filter_.ShowDialog = false;
    filter_.PrintAfter = true;
    filter_.PageRange = "1";
    filter_.Filename = dir_.filePath("print.prn").toStdString();
    int asked = 0;
    {
        ModalHand hand([&](QDialog* dialog) {
            ++asked;
            ASSERT_EQ(dialog->objectName(), "TvlmPrnInit");
            dialog->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
            dialog->findChild<QListWidget*>("CheckListBox1")->item(0)->setCheckState(Qt::Checked);
            dialog->findChild<QComboBox*>("CB1")->setCurrentIndex(1);
            dialog->findChild<QSpinBox*>("E1")->setValue(2);
            dialog->accept();
        });
        ASSERT_TRUE(RunExport(report_.PreviewPages(), &filter_));
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(printers_[0]->docs.empty());
    // Two copies arrive as two documents, each with the init string in front. "Dots" stays empty
    // because the second printer was picked.
    ASSERT_EQ(printers_[1]->docs.size(), 2u);
    for (const auto& [title, data] : printers_[1]->docs) {
        EXPECT_EQ(title, filter_.Filename);
        EXPECT_EQ(data.substr(0, 2), kEsc + "@");  // "Reset" ticked
        EXPECT_NE(data.find("first page"), std::string::npos);
    }
    // Printing consumes the file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(filter_.Filename)));

    // Cancel prints nothing and keeps the file.
    ModalHand cancel([](QDialog* dialog) { dialog->reject(); });
    // The export itself succeeds and writes the file anew; cancelling only skips the printing, so
    // the count of documents stays at 2.
    ASSERT_TRUE(RunExport(report_.PreviewPages(), &filter_));
    EXPECT_EQ(printers_[1]->docs.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(filter_.Filename)));
}
