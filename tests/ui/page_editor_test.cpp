// The page editor as a user drives it: selecting, moving and sizing with the mouse and the
// keys, editing a memo's text in place, the property panel, undo and redo; then the edit
// page command of the preview storing the page, which survives a save and a reload; Cancel
// and closing leaving the pages alone; the templates shown read-only.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "objects/memo.h"
#include "objects/page.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/localization.h"
#include "ui/main_form.h"
#include "ui/page_editor.h"
#include "ui/page_editor_canvas.h"
#include "ui/page_editor_panel.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"

namespace {

// Two prepared pages built from one template: a band 40 units down holding a memo 20 units
// in, on a page with 10 mm margins.
std::string BandReportXml(const std::string& pageAttributes = "") {
    // Both prepared pages name the same template, page0, and give only what differs from it: t
    // sets the band's top and l the memo's left. The dictionary maps the short tags b1 and m1 to
    // the template's objects. The memo's height within the band comes from the template, so it
    // prints at 40 + 5 = 45. pageAttributes is pasted straight after a closing quote and must
    // start with a space.
    return "<?xml version=\"1.0\"?><preparedreport><previewpages>"
           "<page0><b1 t=\"40\"><m1 l=\"20\" x=\"Hello\"/></b1></page0>"
           "<page0><b1 t=\"40\"><m1 l=\"20\" x=\"Second\"/></b1></page0>"
           "</previewpages><sourcepages>"
           "<TvlmReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\" "
           "LeftMargin=\"10\" TopMargin=\"10\" RightMargin=\"10\" BottomMargin=\"10\"" +
           pageAttributes +
           ">"
           "<TvlmMasterData Name=\"MasterData1\" Left=\"0\" Top=\"40\" Width=\"718\" Height=\"30\">"
           "<TvlmMemoView Name=\"Memo1\" Left=\"20\" Top=\"5\" Width=\"200\" Height=\"20\" "
           "Memo.Text=\"[Field]\"/></TvlmMasterData></TvlmReportPage></sourcepages>"
           "<dictionary><b1 name=\"Page0.MasterData1\"/><m1 name=\"Page0.Memo1\"/></dictionary>"
           "</preparedreport>";
}

// The result is in the canvas's own pixels, ready for QTest's mouse calls. It holds only for the
// bounds at the time of the call, so ask again after a memo has moved or changed size.
QPoint CentreOf(TvlmPageEditorCanvas* canvas, const TvlmView& v) {
    TvlmEditorMapping m = canvas->Mapping();
    TvlmEditRect r = TvlmPageEditing::Bounds(v);
    return QPoint(int(m.ToDeviceX((r.Left + r.Right) / 2)), int(m.ToDeviceY((r.Top + r.Bottom) / 2)));
}

// Rounded to the nearest pixel, not cut off as in CentreOf: the press has to hit the sizing handle
// at the corner, a far smaller target than the memo's middle.
QPoint BottomRightOf(TvlmPageEditorCanvas* canvas, const TvlmView& v) {
    TvlmEditorMapping m = canvas->Mapping();
    TvlmEditRect r = TvlmPageEditing::Bounds(v);
    return QPoint(int(std::lround(m.ToDeviceX(r.Right))), int(std::lround(m.ToDeviceY(r.Bottom))));
}

// Moves through the halfway point first, so the canvas sees the pointer on its way and not just a
// jump to the end.
void Drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// Reaches objects that sit directly on the page, not those inside a band. The result is null when
// the object is no memo, so check it where the page's content is in doubt.
TvlmMemoView* MemoOf(TvlmReportPage* page, int index) {
    return dynamic_cast<TvlmMemoView*>(page->Objects(index));
}

// The editor alone, on a page built in code: no file, no viewer window.
class PageEditorWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        page_.LeftMargin = page_.TopMargin = 10;
        // The margins are set directly as fields, so the page's size is worked out again after
        // them.
        page_.RecomputeSize();
        for (int i = 0; i < 2; ++i) {
            auto memo = std::make_unique<TvlmMemoView>();
            // The memos span 20 to 170 and 220 to 370 across, both 30 to 70 down. The gap of 50
            // between them lets a click or a drag hit one without the other.
            memo->SetBounds(20 + 200 * i, 30, 150, 40);
            memo->Memo.SetText(i == 0 ? "left" : "right");
            page_.AddChild(std::move(memo));
        }
    }
    // The editors in the tests hold a pointer to this page and work on it in place. It outlives
    // them because they are locals of the test body.
    TvlmReportPage page_;
};

// The whole way through the viewer: a report file opened in the main window, the editor started by
// its command, and the result read back from the report's pages.
class PageEditorInViewer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = WriteFile(dir_, "bands.vl3", BandReportXml());
        main_.resize(1000, 800);
        main_.show();
        form_ = main_.OpenVL3File(path_);
        ASSERT_NE(form_, nullptr);
        QApplication::processEvents();
    }
    // subWindowList returns a list of its own, so deleting the windows does not disturb the loop.
    void TearDown() override {
        // The windows go before the reports they show.
        for (QMdiSubWindow* w : main_.MdiArea()->subWindowList()) delete w;
    }
    TvlmPreviewPages& Pages() { return form_->Report().PreviewPages(); }

    // Declared before the main window and so destroyed after it: the report files exist as long as
    // a window may use them.
    QTemporaryDir dir_;
    QString path_;
    TMainForm main_;
    // Owned by its subwindow, so it is gone after TearDown; do not delete it here.
    TvlmPreviewForm* form_ = nullptr;
};

}  // namespace

TEST_F(PageEditorWindow, KeysAndPanelChangeTheSelectionAndUndoTakesItBack) {
    TvlmPageEditor editor({&page_}, false, 1);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    TvlmPageEditorCanvas* canvas = editor.Canvas();
    // These pointers are used again after the memos are deleted and brought back, so the test
    // relies on undo returning the same objects, not copies.
    TvlmMemoView* left = MemoOf(&page_, 0);
    TvlmMemoView* right = MemoOf(&page_, 1);
    // The sheet is the page's size at 100%.
    EXPECT_EQ(canvas->SheetRect().size(), QSize(794, 1123));

    canvas->setFocus();
    // Nothing is selected at first: one Tab takes the left memo, the next the right one.
    QTest::keyClick(canvas, Qt::Key_Tab);
    QTest::keyClick(canvas, Qt::Key_Tab);
    EXPECT_EQ(editor.Editing().Selection(), (std::vector<TvlmView*>{right}));
    QTest::keyClick(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor.Editing().Selection(), (std::vector<TvlmView*>{left}));
    // A plain arrow moves by one unit, 20 to 21; with Shift it sizes by one, 40 to 41. The two
    // count as separate undo steps below.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(left->Left(), 21);
    EXPECT_EQ(left->Height(), 41);

    TvlmPageEditorPanel* panel = editor.Panel();
    panel->FontSize()->setValue(14);
    panel->StyleButton(fsBold)->click();
    // ftBottom is a bit number, while the panel's button and Frame.Typ both go by the mask, hence
    // the shift.
    panel->FrameSide(1 << ftBottom)->click();
    {
        // Answers in place of the colour dialog while it is in scope; the braces end it before the
        // next picker takes over.
        ScopedColorPicker red([](const QColor&, QWidget*) { return QColor(255, 0, 0); });
        panel->FillColor()->click();
    }
    {
        ScopedColorPicker givenUp([](const QColor&, QWidget*) { return std::nullopt; });
        panel->FrameColor()->click();  // given up: nothing changes
    }
    EXPECT_EQ(left->Font().Size(), 14);
    EXPECT_EQ(left->Font().Style(), fsBold);
    EXPECT_EQ(left->Frame.Typ, 1 << ftBottom);
    // Colours are stored with red in the lowest byte, so QColor(255, 0, 0) becomes 0x0000FF.
    EXPECT_EQ(left->Color, 0x0000FF);
    EXPECT_EQ(left->Frame.Color, 0);
    // The right memo keeps its size 10: the panel writes to the selected memo alone.
    EXPECT_EQ(right->Font().Size(), 10);
    EXPECT_TRUE(editor.Modified());

    // Ctrl+A and Delete take both; each undo is one step back, in order.
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(page_.ObjectCount(), 0);
    editor.Action("UndoB")->trigger();
    EXPECT_EQ(page_.ObjectCount(), 2);
    // Seven steps were made: move, size, font size, bold, frame, fill, delete. The delete is
    // already undone; these four take back fill, frame, bold and font size. The colour that was
    // given up must not have made a step, or the count would be off by one.
    for (int i = 0; i < 4; ++i) editor.Action("UndoB")->trigger();
    EXPECT_EQ(left->Font().Size(), 10);
    EXPECT_EQ(panel->FontSize()->value(), 10);
    EXPECT_TRUE(editor.Action("RedoB")->isEnabled());
    editor.Action("RedoB")->trigger();
    EXPECT_EQ(left->Font().Size(), 14);
    // Font size again, then the height, then the move, which brings Left from 21 back to 20 and
    // empties the undo list.
    for (int i = 0; i < 3; ++i) editor.Action("UndoB")->trigger();
    EXPECT_EQ(left->Left(), 20);
    // Modified follows the undo position: with every step taken back the page counts as unchanged.
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(editor.Action("UndoB")->isEnabled());
}

TEST_F(PageEditorWindow, ClosingWithChangesAsksWhetherToKeepThem) {
    // A result of -1 is neither Accepted nor Rejected, so it shows that Cancel left the dialog
    // without any result.
    struct Case {
        QMessageBox::StandardButton answer;
        bool stillOpen;
        int result;
    } cases[] = {{QMessageBox::Yes, false, QDialog::Accepted},
                 {QMessageBox::No, false, QDialog::Rejected},
                 {QMessageBox::Cancel, true, -1}};
    for (const Case& c : cases) {
        TvlmPageEditor editor({&page_}, false, 1);
        editor.show();
        editor.Editing().SelectAll();
        editor.Editing().MoveSelection(5, 0);
        bool asked = false;
        // reject() does not return until the question is answered, so the click is queued
        // beforehand and runs inside the box's own event loop. If no box comes up, asked stays
        // false and the test fails instead of hanging.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            asked = true;
            box->button(c.answer)->click();
        });
        editor.setResult(-1);
        editor.reject();  // what Esc and the title bar's close do
        EXPECT_TRUE(asked);
        EXPECT_EQ(editor.isVisible(), c.stillOpen) << c.answer;
        EXPECT_EQ(editor.result(), c.result) << c.answer;
        // The three cases share page_, so the move by 5 is taken back before the next editor opens
        // on it.
        editor.Editing().Undo();
    }
}

TEST_F(PageEditorWindow, MouseSelectsMovesAndSizesAndEscLeavesATextEditUnchanged) {
    TvlmPageEditor editor({&page_}, false, 1);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    TvlmPageEditorCanvas* canvas = editor.Canvas();
    TvlmMemoView* left = MemoOf(&page_, 0);
    TvlmMemoView* right = MemoOf(&page_, 1);

    // A rubber band from the empty sheet over both memos selects them.
    QPoint a = CentreOf(canvas, *left), b = CentreOf(canvas, *right);
    // The band starts 25 left of the left memo and 20 above it, and ends in the middle of the
    // right one. Neither memo lies wholly inside it, so touching is enough to select.
    Drag(canvas, QPoint(a.x() - 100, a.y() - 40), QPoint(b.x(), b.y() + 5));
    EXPECT_EQ(editor.Editing().Selection().size(), 2u);
    // Dragging one of them moves both, by whole units.
    Drag(canvas, a, a + QPoint(15, 25));
    // The drag of 15 by 25 pixels gives 20 + 15 = 35 across and 30 + 25 = 55 down.
    EXPECT_EQ(left->Left(), 35);
    EXPECT_EQ(right->Top(), 55);
    // A click selects one alone; its corner handle sizes it.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, CentreOf(canvas, *right));
    EXPECT_EQ(editor.Editing().Selection(), (std::vector<TvlmView*>{right}));
    // The corner is worked out afresh because the memo has moved. Dragging it by -50 and 10 turns
    // 150 by 40 into 100 by 50, while the left edge stays at 220 + 15 = 235.
    Drag(canvas, BottomRightOf(canvas, *right), BottomRightOf(canvas, *right) + QPoint(-50, 10));
    EXPECT_EQ(right->Width(), 100);
    EXPECT_EQ(right->Height(), 50);
    EXPECT_EQ(right->Left(), 235);

    QTest::mouseDClick(canvas, Qt::LeftButton, {}, CentreOf(canvas, *right));
    ASSERT_NE(canvas->TextEditor(), nullptr);
    // The text box shows the text without the closing line break that Memo.Text() ends with.
    EXPECT_EQ(canvas->TextEditor()->toPlainText(), "right");
    QTest::keyClicks(canvas->TextEditor(), "gone");
    QTest::keyClick(canvas->TextEditor(), Qt::Key_Escape);
    EXPECT_EQ(canvas->TextEditor(), nullptr);
    EXPECT_EQ(right->Memo.Text(), "right\r\n");
}

TEST_F(PageEditorInViewer, EditedPageIsStoredAndSurvivesSaveAndReload) {
    // A page that has not been edited is stored under its template's short name.
    ASSERT_EQ(Pages().PagesElement()->Items(0)->Name(), "page0");
    bool ran = false;
    ModalHand hand([&](QDialog* d) {
        auto* editor = qobject_cast<TvlmPageEditor*>(d);
        // Any other dialog, or a second editor, is turned away so that the command can return and
        // the test go on.
        if (!editor || ran) return d->reject();
        ran = true;
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(editor);
        // A failed ASSERT in here leaves the lambda only; the checks after the command still run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        TvlmPageEditorCanvas* canvas = editor->Canvas();
        TvlmReportPage& page = editor->Editing().Page();
        // The band is gone; its memo sits on the page where it printed.
        ASSERT_EQ(page.ObjectCount(), 1);
        auto* memo = MemoOf(&page, 0);
        ASSERT_NE(memo, nullptr);
        // The band's position is added in: 0 + 20 across and 40 + 5 down.
        EXPECT_EQ(memo->Left(), 20);
        EXPECT_EQ(memo->Top(), 45);
        QPoint c = CentreOf(canvas, *memo);
        Drag(canvas, c, c + QPoint(30, 10));
        // The first drag brought the memo to 50, 55; this one sizes it from 200 by 20 to 220 by
        // 40.
        Drag(canvas, BottomRightOf(canvas, *memo), BottomRightOf(canvas, *memo) + QPoint(20, 20));
        QTest::keyClick(canvas, Qt::Key_Return);
        ASSERT_NE(canvas->TextEditor(), nullptr);
        // With everything selected, the committed text replaces "Hello" instead of joining it.
        canvas->TextEditor()->selectAll();
        // Chinese text arrives through the input method as committed text.
        QInputMethodEvent ime;
        ime.setCommitString(QString::fromUtf8("新的文字"));
        QApplication::sendEvent(canvas->TextEditor(), &ime);
        // Ctrl+Return closes the text box and keeps the text, the counterpart of Esc, which drops
        // it.
        QTest::keyClick(canvas->TextEditor(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(FromAnsi(memo->Memo.Text()), QString::fromUtf8("新的文字\r\n"));
        // Undo twice: the text and the size go back; redo brings both again.
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo->Memo.Text(), "Hello\r\n");
        EXPECT_EQ(memo->Width(), 200);
        // The move was an earlier step than the two undone, so it still stands.
        EXPECT_EQ(memo->Left(), 50);
        // Redo runs forward: Ctrl+Y brings the size back, then Ctrl+Shift+Z the text. Both keys
        // are tried on purpose, as both mean redo.
        QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(memo->Width(), 220);
        editor->findChild<QPushButton*>("OkB")->click();
    });
    form_->Action("DesignerB")->trigger();
    ASSERT_TRUE(ran);
    // The edited page is now written out in full and no longer refers to the template; its
    // neighbour still does.
    EXPECT_EQ(Pages().PagesElement()->Items(0)->Name(), "TvlmReportPage");
    EXPECT_EQ(Pages().PagesElement()->Items(1)->Name(), "page0");

    QString saved = dir_.filePath("edited.vl3");
    form_->SaveAs(saved);
    TvlmReport reloaded;
    reloaded.PreviewPages().LoadFromFile(ToPath(saved), true);
    ASSERT_EQ(reloaded.PreviewPages().Count(), 2);
    TvlmReportPage* page = reloaded.PreviewPages().GetPage(0);
    ASSERT_EQ(page->ObjectCount(), 1);
    auto* memo = MemoOf(page, 0);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Left(), 50);
    EXPECT_EQ(memo->Top(), 55);
    EXPECT_EQ(memo->Width(), 220);
    EXPECT_EQ(memo->Height(), 40);
    EXPECT_EQ(FromAnsi(memo->Memo.Text()), QString::fromUtf8("新的文字\r\n"));
    EXPECT_EQ(page->LeftMargin, 10);
    // The other page is still built from its template.
    auto* other = dynamic_cast<TvlmMemoView*>(reloaded.PreviewPages().GetPage(1)->Objects(0)->Objects(0));
    ASSERT_NE(other, nullptr);
    // This memo is reached through its band, whereas on the edited page it sits directly on the
    // page.
    EXPECT_EQ(other->Memo.Text(), "Second\r\n");
}

TEST_F(PageEditorInViewer, CancelAndClosingWithoutChangesLeaveThePagesAlone) {
    int opened = 0;
    ModalHand hand([&](QDialog* d) {
        auto* editor = qobject_cast<TvlmPageEditor*>(d);
        if (!editor) return d->reject();
        ++opened;
        if (opened == 1) {
            // Changed, then Cancel: nothing is kept and nothing is asked.
            editor->Editing().SelectAll();
            editor->Editing().MoveSelection(10, 0);
            editor->findChild<QPushButton*>("CancelB")->click();
        } else {
            // Unchanged, then closed.
            editor->close();
        }
    });
    form_->Action("DesignerB")->trigger();
    form_->Action("DesignerB")->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(hand.messages.isEmpty());
    EXPECT_EQ(Pages().PagesElement()->Items(0)->Name(), "page0");
    // Still 20 and not 30: the move made before Cancel never reached the report's page.
    EXPECT_EQ(Pages().GetPage(0)->Objects(0)->Objects(0)->Left(), 20);
}

TEST_F(PageEditorInViewer, TemplatesOpenReadOnlyFromTheDesignerButtonsMenu) {
    auto* button = qobject_cast<QToolButton*>(
        form_->findChild<QToolBar*>("ToolBar")->widgetForAction(form_->Action("DesignerB")));
    ASSERT_NE(button, nullptr);
    bool looked = false;
    ModalHand hand([&](QDialog* d) {
        auto* viewer = qobject_cast<TvlmPageEditor*>(d);
        if (!viewer) return d->reject();
        looked = true;
        TvlmPageEditing& e = viewer->Editing();
        EXPECT_TRUE(e.ReadOnly());
        EXPECT_EQ(e.Page().Name(), "Page1");
        // The template's band and memo are there as the template has them.
        ASSERT_EQ(e.Views().size(), 1u);
        TvlmView* memo = e.Views()[0];
        // The band is kept here, so the position on the page is the band's 40 plus the memo's own
        // 5.
        EXPECT_EQ(memo->AbsTop(), 45);
        QTest::mouseClick(viewer->Canvas(), Qt::LeftButton, {}, CentreOf(viewer->Canvas(), *memo));
        // Selecting still works when read-only; the move and the delete that follow must do
        // nothing.
        EXPECT_EQ(e.Selection().size(), 1u);
        QTest::keyClick(viewer->Canvas(), Qt::Key_Right);
        QTest::keyClick(viewer->Canvas(), Qt::Key_Delete);
        EXPECT_FALSE(viewer->Modified());
        EXPECT_FALSE(viewer->Panel()->FontSize()->isEnabled());
        viewer->findChild<QPushButton*>("CloseB")->click();
    });
    QTest::mouseClick(button, Qt::RightButton);
    QMenu* menu = form_->DesignerMenu();
    ASSERT_TRUE(menu->isVisible());
    menu->findChild<QAction*>("ShowTemplateItem")->trigger();
    menu->hide();
    EXPECT_TRUE(looked);
    // Read from the report's own template, to show that the arrow key did not shift it there
    // either.
    const TvlmComponent* memo = Pages().SourcePages()[0]->FindObject("Memo1");
    EXPECT_EQ(memo->Left(), 20);
    EXPECT_EQ(Pages().PagesElement()->Items(0)->Name(), "page0");
}

TEST_F(PageEditorInViewer, MirroredPagesAreEditedAsTheyPrintAndKeepTheirMargins) {
    TvlmPreviewForm* form = main_.OpenVL3File(
        WriteFile(dir_, "mirrored.vl3", BandReportXml(" RightMargin=\"25\" MirrorMargins=\"1\"")));
    ASSERT_NE(form, nullptr);
    // SetPageNo counts from 1, so this is the second page, the one whose margins are swapped;
    // GetPage(1) below is the same page counted from 0.
    form->Preview()->Model().SetPageNo(2);
    double shownLeft = 0;
    ModalHand hand([&](QDialog* d) {
        auto* editor = qobject_cast<TvlmPageEditor*>(d);
        if (!editor) return d->reject();
        shownLeft = editor->Editing().Page().LeftMargin;
        editor->Editing().SelectAll();
        editor->Editing().MoveSelection(0, 5);
        editor->findChild<QPushButton*>("OkB")->click();
    });
    form->Action("DesignerB")->trigger();
    // The template's margins are 10 left and 25 right; on this page the editor shows them swapped,
    // as they print.
    EXPECT_EQ(shownLeft, 25);
    TvlmReportPage* stored = form->Report().PreviewPages().GetPage(1);
    // Stored unswapped: the mirroring is applied when the page is shown, and swapped values would
    // be turned round a second time.
    EXPECT_EQ(stored->LeftMargin, 10);
    EXPECT_EQ(stored->RightMargin, 25);
    // The memo printed at 45 and was moved down by 5.
    EXPECT_EQ(stored->Objects(0)->Top(), 50);
}
