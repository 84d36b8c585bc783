// The controls of the viewer and its dialogs as a desktop user expects them: typed zooms,
// the keys working at once after a file opens, exact captions and the toolkit's own texts
// in Chinese, the save dialog's proposed name, tab order and page-range checks in the
// export dialogs, a cancelled export saying what it left, page settings that leave no
// printable area, and the page editor keeping objects on the sheet.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "export/export_filter.h"
#include "export/html_export.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "preview/preview_model.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/app_setup.h"
#include "ui/export_options_dialog.h"
#include "ui/file_dialogs.h"
#include "ui/localization.h"
#include "ui/main_form.h"
#include "ui/page_editor.h"
#include "ui/page_editor_canvas.h"
#include "ui/page_settings_dialog.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/progress_window.h"
#include "ui/search_dialog.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"
#include "viewer_fixture.h"

namespace {

class ViewerControls : public ViewerWindowTest {
  protected:
    // Takes the test's file chooser away, then deletes its preview windows while main_ still
    // exists. subWindowList returns a copy of the list, so deleting a window does not disturb the
    // loop.
    void TearDown() override {
        chooser_.reset();
        for (QMdiSubWindow* w : main_.MdiArea()->subWindowList()) delete w;
    }
    // Empty until a test emplaces its own answer to the file dialogs.
    std::optional<ScopedFileChooser> chooser_;
};

// Stops the export loop once the given number of pages went out, as the Cancel button of
// the preview's message panel does.
class StoppingFilter : public TvlmCustomExportFilter {
  public:
    explicit StoppingFilter(int stopAfter) : TvlmCustomExportFilter(true), stopAfter_(stopAfter) {}
    // Pages are counted from 0 here: with stopAfter 2 the request is made at index 1, after the
    // second page. A stopAfter of 0 matches no page, and the export runs to its end.
    void EndPage(TvlmReportPage&, int index) override {
        if (index + 1 == stopAfter_) SourceReport->PreviewPages().StopRequested = true;
    }
    // Objects are dropped, as the tests need just the count of pages.
    void PutObject(TvlmComponent&) override {}

  private:
    int stopAfter_;
};

}  // namespace

TEST_F(ViewerControls, ZoomBoxTakesATypedNumberAndRefusesText) {
    TvlmPreviewForm* f = Open(links_);
    QComboBox* box = f->ZoomBox();
    QLineEdit* edit = box->lineEdit();
    struct Case {
        const char* typed;
        double zoom;  // what the preview then shows
        const char* shown;
        int errors;
    } cases[] = {{"120", 1.2, "120%", 0},
                 {"abc", 1.2, "120%", 1},
                 {"75%", 0.75, "75%", 0},
                 {"12,5", 0.25, "25%", 0}};  // below the least zoom
    // The rows share one form, so each starts from the zoom the row before it left: abc is refused
    // and the 120% stays. The comma counts as a decimal point: 12,5 is 0.125, which is raised to
    // 0.25, whereas a dropped comma would give 125%.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new hand for each row, so that messages counts the errors of this row alone.
        ModalHand hand;
        // The keys go where the desktop sends them: to the box that has the focus.
        box->setFocus();
        // The typed text has to replace the percentage already shown, not be added to it.
        edit->selectAll();
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(ModelOf(f).Zoom(), c.zoom);
        EXPECT_EQ(box->currentText(), c.shown);
        ASSERT_EQ(hand.messages.size(), c.errors) << hand.messages.join("|").toStdString();
        if (c.errors) {
            EXPECT_TRUE(hand.messages[0].startsWith(ResText("pvBadZoom")));
        }
        // The preview has the keys again.
        EXPECT_EQ(main_.focusWidget(), f->Preview()->Workspace());
    }
}

TEST_F(ViewerControls, AnOpenedFileTakesTheKeysAtOnceAndAgainAfterADialog) {
    TvlmPreviewForm* f = Open(links_);
    QWidget* ws = f->Preview()->Workspace();
    EXPECT_EQ(QApplication::focusWidget(), ws);
    // Sent to whichever widget has the focus, not to ws by name, so the scroll also proves where
    // the keys go.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(ModelOf(f).VertPosition(), 300);
    {
        ModalHand hand;  // the find dialog is cancelled
        // Blocks until the hand, which has no handler here, rejects the dialog.
        f->Find();
    }
    QApplication::processEvents();
    // The focus the main window gives back when it is active again.
    EXPECT_EQ(main_.focusWidget(), ws);
    // A second window, as from the recent list, has the keys too.
    TvlmPreviewForm* second = Open(links_);
    EXPECT_EQ(QApplication::focusWidget(), second->Preview()->Workspace());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    // End goes to the last of the five pages. Had the first window kept the keys, this model would
    // still be on its old page.
    EXPECT_EQ(ModelOf(second).PageNo(), 5);
}

TEST_F(ViewerControls, CaptionsAreExactlyTheirOwnAndTheToolkitSpeaksChinese) {
    // The font belongs to the application, which all tests of the program share, so it is put back
    // right after the setup and before any check can fail.
    QFont font = QApplication::font();
    SetUpViewerApplication(*qApp);
    QApplication::setFont(font);
    // Nothing is appended to the captions: no display name of the application is set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(main_.windowTitle(), QString::fromUtf8("Velmar3 報表檔讀取工具"));
    TvlmSearchDialog find(&main_);
    EXPECT_EQ(find.windowTitle(), QString::fromUtf8("尋找文字"));
    TvlmPageSettingsForm settings(TvlmPageSettings{}, &main_);
    EXPECT_EQ(settings.windowTitle(), QString::fromUtf8("頁面設定"));

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("確定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
    // The text may go on after this word, for instance with an accelerator key, so its start is
    // enough.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")));
    // Asks the translator directly, which checks the file dialog's text without opening one.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("尋找於："));
}

TEST(ViewerFont, PrefersANotoChineseFaceElseTheProjectsOwn) {
    struct Case {
        QStringList installed;
        const char* face;
    } cases[] = {{{"DejaVu Sans", "Noto Sans CJK TC", "AR PL UMing TW"}, "Noto Sans CJK TC"},
                 {{"DejaVu Sans", "AR PL UMing TW"}, "AR PL UMing TW"},
                 {{}, "AR PL UMing TW"}};
    for (const Case& c : cases) {
        // The Noto face wins although it is not first in its list. With nothing installed the
        // fallback is named all the same, so a face is requested in every row.
        QFont f = ChooseUiFont(c.installed, 9.5);
        EXPECT_EQ(f.families(), QStringList{QString::fromUtf8(c.face)}) << c.face;
        EXPECT_DOUBLE_EQ(f.pointSizeF(), 9.5);
    }
}

TEST_F(ViewerControls, SaveProposesTheFileShownAndTheRecentListKeepsOnlyOpenedFiles) {
    QString broken = WriteFile(dir_, "broken.vl3", "not a report at all");
    ModalHand hand;
    // One file that does not exist, one that is no report, and the good one last: the two failures
    // must not keep it from opening. The hand closes any error boxes they raise.
    main_.OpenFiles({dir_.filePath("missing.vl3"), broken, links_});
    // Opening goes on in the event loop after OpenFiles returns, so the lists are not read before
    // it has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!main_.Opening(), 10000);
    // Settings of earlier tests may list more; these three were just tried.
    QStringList recent = main_.RecentFiles();
    ASSERT_FALSE(recent.isEmpty());
    // The newest entry comes first, and links_ was the last to open.
    EXPECT_EQ(recent.first(), QFileInfo(links_).absoluteFilePath());
    EXPECT_FALSE(recent.contains(QFileInfo(broken).absoluteFilePath()));
    EXPECT_FALSE(recent.contains(QFileInfo(dir_.filePath("missing.vl3")).absoluteFilePath()));
    auto* f = qobject_cast<TvlmPreviewForm*>(main_.MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(f, nullptr);
    TvlmFileRequest asked;
    // Stands in for the file dialog: it keeps the request for the checks below, and its empty path
    // means cancelled, so nothing is saved.
    chooser_.emplace([&asked](QWidget*, const TvlmFileRequest& r) {
        asked = r;
        return QString();  // cancelled
    });
    f->Save();
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.initialPath, QFileInfo(links_).absoluteFilePath());
    EXPECT_TRUE(asked.filter.contains("*.vl3"));
}

TEST_F(ViewerControls, ToolbarHasNoHideMenuAndShowTemplateSpeaksChinese) {
    TvlmPreviewForm* f = Open(links_);
    auto* bar = f->findChild<QToolBar*>("ToolBar");
    ASSERT_NE(bar, nullptr);
    // With this policy Qt hands right clicks to the bar itself instead of asking for a context
    // menu, through which a main window offers to hide its bars.
    EXPECT_EQ(bar->contextMenuPolicy(), Qt::PreventContextMenu);
    ASSERT_EQ(f->DesignerMenu()->actions().size(), 1);
    EXPECT_EQ(f->DesignerMenu()->actions()[0]->text(), QString::fromUtf8("顯示範本"));
    QWidget* designer = bar->widgetForAction(f->Action("DesignerB"));
    ASSERT_NE(designer, nullptr);
    // The release alone opens the menu, and the pop-up does not block, so the test can go on and
    // look at it.
    QTest::mouseRelease(designer, Qt::RightButton, {}, designer->rect().center());
    EXPECT_TRUE(f->DesignerMenu()->isVisible());
    // Must be closed first, or the check below would see the menu of this click.
    f->DesignerMenu()->hide();
    // The zoom box, watched for its keys, has no such pop-up.
    QTest::mouseRelease(f->ZoomBox(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f->DesignerMenu()->isVisible());
}

TEST_F(ViewerControls, WholePageShowsTheCurrentPageWholeAndZoomKeepsThePointUnderThePointer) {
    TvlmPreviewForm* f = Open(links_);
    TvlmPreviewModel& m = ModelOf(f);
    m.SetPageNo(2);
    m.SetVertPosition(m.VertPosition() + 400);  // half of page 2, then page 3
    f->Action("ZoomWholePageB")->trigger();
    // PageNo counts from 1 and PageBounds from 0, hence the minus one.
    TvlmPageRect b = m.PageBounds(m.PageNo() - 1);
    EXPECT_GE(b.top - m.VertPosition(), 0);
    EXPECT_LE(b.bottom - m.VertPosition(), m.ClientHeight());

    f->Action("Zoom100B")->trigger();
    m.SetPageNo(2);
    QWidget* viewport = f->Preview()->Workspace()->viewport();
    // Sideways a page that fits is centred, so only the height can keep the point.
    const QPoint at(viewport->width() / 2, 200);
    // Turns the pointer's place in the viewport into a place on page 2: adding the scroll position
    // gives document pixels, taking off the page's corner gives pixels on the page, and dividing
    // by the zoom makes the values before and after comparable.
    auto pagePoint = [&] {
        TvlmPageRect p = m.PageBounds(1);
        return QPointF((at.x() + m.HorzPosition() - p.left) / m.Zoom(),
                       (at.y() + m.VertPosition() - p.top) / m.Zoom());
    };
    QPointF before = pagePoint();
    // One notch of the wheel, 120 in Qt's units, with Ctrl held: one step from 100% to 125%.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_DOUBLE_EQ(m.Zoom(), 1.25);
    QPointF after = pagePoint();
    // For example, a point 200 pixels below the page's top lies 250 below it at 125%, so the view
    // must scroll 50 further to keep it under the pointer. The tolerance leaves room for rounding.
    EXPECT_NEAR(after.y(), before.y(), 1.0);
}

TEST_F(ViewerControls, OutlineFollowsThePageAndLinkHintsGoWithThePointer) {
    TvlmPreviewForm* f = Open(links_);
    f->Action("OutlineB")->trigger();
    QTreeWidget* tree = f->Preview()->OutlineTree();
    TvlmPreviewModel& m = ModelOf(f);
    // Goes forward, back, and on to a page without an entry. The entries start on pages 1, 1 and
    // 3, so pages 3, 1 and 5 must choose entries of pages 3, 1 and 3.
    for (int page : {3, 1, 5}) {
        m.SetPageNo(page);
        ASSERT_NE(tree->currentItem(), nullptr) << page;
        // The entry chosen is the last one that starts on or before the page.
        int entryPage = tree->currentItem()->data(0, Qt::UserRole).toInt() + 1;
        EXPECT_LE(entryPage, page);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int p = (*it)->data(0, Qt::UserRole).toInt() + 1;
            // No entry may start between the chosen one and the page. On page 5, choosing an entry
            // of page 1 would fail here, because Three starts on page 3.
            EXPECT_FALSE(p > entryPage && p <= page) << page;
        }
    }

    m.SetPageNo(2);
    TvlmPageRect b = m.PageBounds(1);
    QWidget* viewport = f->Preview()->Workspace()->viewport();
    // Page bounds are in document pixels, so the scroll position is taken off to get viewport
    // pixels. 85 down aims at the web link, whose memo has Top 80 and Height 20.
    QPoint link(static_cast<int>(b.left - m.HorzPosition()) + 10,
                static_cast<int>(b.top - m.VertPosition()) + 85);
    QTest::mouseMove(viewport, link);
    EXPECT_FALSE(f->HintText().isEmpty());
    // Sent by hand, as no real pointer leaves the viewport; the hint must go without another mouse
    // move.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_TRUE(f->HintText().isEmpty());
}

TEST_F(ViewerControls, ExportOptionsTabTopToBottomAndRefuseABadRangeWhileOpen) {
    TvlmPreviewForm* f = Open(links_);
    TvlmHTMLExport filter(true);
    filter.SourceReport = &f->Report();
    std::string fileName;
    // The dialog writes its results into filter and fileName, both declared before it so that they
    // outlive it.
    TvlmExportOptionsDialog dialog("TvlmHTMLExportDialog", filter, fileName, &main_);
    dialog.AddCheck("StylesCB", &filter.ExportStyles);
    dialog.AddCheck("PicturesCB", &filter.ExportPictures);

    QStringList order;
    int shown = 0;
    chooser_.emplace([&](QWidget*, const TvlmFileRequest&) { return dir_.filePath("out.html"); });
    // The hand's timer calls this again each time it finds the dialog on top. A bad range raises
    // an error box, the hand closes that on a later tick, and the next call types the next range:
    // 5-a is no range, 9 lies beyond the five pages, 2-3 is accepted.
    ModalHand hand([&](QDialog* d) {
        if (d != &dialog) return d->reject();
        ++shown;
        // The order is recorded before the page-numbers button is checked below; afterwards the
        // walk would list that button in place of AllRB.
        if (shown == 1) {
            // The focus chain from the first control, as Tab walks it.
            QWidget* first = d->findChild<QRadioButton*>("AllRB");
            QWidget* w = first;
            do {
                // Of a group of radio buttons, Tab stops at the chosen one only.
                auto* radio = qobject_cast<QRadioButton*>(w);
                if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty() &&
                    (!radio || radio->isChecked()))
                    order << w->objectName();
                // The chain is a ring, so the walk ends back at the first control; the limit of 20
                // names stops it if it does not get there.
                w = w->nextInFocusChain();
            } while (w && w != first && order.size() < 20);
        }
        auto* numbers = d->findChild<QRadioButton*>("PageNumbersRB");
        auto* edit = d->findChild<QLineEdit*>("PageNumbersE");
        numbers->setChecked(true);
        edit->setText(shown == 1 ? "5-a" : shown == 2 ? "9" : "2-3");
        // Clicked from the event loop: the error box it may raise must be answerable.
        QTimer::singleShot(0, d->findChild<QPushButton*>("OkB"), &QPushButton::click);
    });
    // 1 is QDialog::Accepted, returned by the third OK.
    EXPECT_EQ(dialog.Run(), 1);
    EXPECT_EQ(order.join(",").toStdString(), "AllRB,PageNumbersE,StylesCB,PicturesCB,OkB,CancelB");
    // Each bad range was answered with the dialog still open, then the good one went through.
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(hand.messages.size(), 2);
    EXPECT_TRUE(hand.messages[0].startsWith(ResText("pvBadRange")));
    EXPECT_TRUE(hand.messages[1].contains(QString::fromUtf8("報表共 5 頁")));
    EXPECT_EQ(filter.PageRange, "2-3");
    EXPECT_EQ(fileName, dir_.filePath("out.html").toStdString());
}

TEST_F(ViewerControls, ACancelledExportSaysHowMuchTheFileHolds) {
    TvlmPreviewForm* f = Open(links_);
    // The note about a cancelled export is a box that stays open after Export returns, so it is
    // looked for among the main window's children and no ModalHand is needed. Closed boxes may
    // still be children, hence the test for visibility.
    auto notes = [this] {
        QStringList texts;
        for (QMessageBox* box : main_.findChildren<QMessageBox*>())
            if (box->isVisible()) texts << box->text();
        return texts;
    };
    StoppingFilter stops(2);
    f->Export(&stops);
    EXPECT_EQ(notes(), QStringList{ResText("pvExportCancelled").arg(2).arg(5)});
    // The first note must be gone, or it would be counted against the complete export that
    // follows.
    for (QMessageBox* box : main_.findChildren<QMessageBox*>()) box->close();
    QApplication::processEvents();
    StoppingFilter runsThrough(0);
    f->Export(&runsThrough);
    EXPECT_TRUE(notes().isEmpty());  // a complete export says nothing
    EXPECT_FALSE(ModelOf(f).Locked());
}

TEST_F(ViewerControls, PageSettingsRefuseMarginsThatLeaveNoPrintableArea) {
    TvlmPageSettings a4;
    a4.PaperSize = 9;
    TvlmPageSettingsForm dialog(a4, &main_);
    auto* paper = dialog.findChild<QComboBox*>("PaperCB");
    // The first entry is the custom size, so a count above 2 means at least two named papers.
    EXPECT_EQ(paper->itemText(0), ResText("prCustomPaper"));
    EXPECT_GT(paper->count(), 2);
    EXPECT_EQ(paper->currentData().toInt(), 9);
    // The dialog is not shown yet, and isVisible would be false for both pictures. isVisibleTo
    // tells whether they would show along with it.
    EXPECT_TRUE(dialog.findChild<QLabel*>("PortraitImage")->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QLabel*>("LandscapeImage")->isVisibleTo(&dialog));
    dialog.findChild<QRadioButton*>("LandscapeRB")->setChecked(true);
    EXPECT_TRUE(dialog.findChild<QLabel*>("LandscapeImage")->isVisibleTo(&dialog));
    // Landscape swaps the sides of A4: the width goes from 21.00 to 29.70 cm.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("WidthE")->text(), "29.70");

    dialog.show();
    ModalHand hand;
    // A left margin of 30 cm is wider than the 29.70 cm sheet, so accept must complain and leave
    // the dialog open.
    dialog.findChild<QLineEdit*>("LeftE")->setText("30");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(hand.messages.size(), 1);
    EXPECT_TRUE(hand.messages[0].contains("29.70")) << hand.messages[0].toStdString();
    dialog.findChild<QLineEdit*>("LeftE")->setText("2");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    // The fields take centimetres and the settings hold millimetres, so the 2 typed above comes
    // back as 20.
    EXPECT_EQ(dialog.Settings().LeftMargin, 20);
    EXPECT_EQ(dialog.Settings().Orientation, 1);
}

TEST(PageEditorSheet, ObjectsStayOnTheSheetAndOnlyTextHasAFont) {
    TvlmReportPage page;
    page.LeftMargin = page.TopMargin = 10;
    // The margins were set directly, so the page's size has to be worked out again before objects
    // are placed.
    page.RecomputeSize();
    auto memo = std::make_unique<TvlmMemoView>();
    memo->SetBounds(20, 30, 150, 40);
    memo->Memo.SetText("text");
    // AddChild takes over the ownership; these plain pointers stay good as long as the page does.
    TvlmMemoView* text = memo.get();
    page.AddChild(std::move(memo));
    auto picture = std::make_unique<TvlmPictureView>();
    picture->SetBounds(300, 30, 100, 100);
    TvlmPictureView* image = picture.get();
    page.AddChild(std::move(picture));

    // The editor works on the page through a pointer, so the page is declared first and outlives
    // it.
    TvlmPageEditor editor({&page}, false, 1);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    TvlmPageEditing& e = editor.Editing();
    TvlmEditRect sheet = e.Sheet();
    // Object positions count from the corner inside the margins, so the paper begins at a negative
    // place: 10 mm at 3.77953 pixels per mm gives -37.7953.
    EXPECT_NEAR(sheet.Left, -10 * 3.77953, 1e-9);

    // Dragging and the keys both stop with a strip of the object still on the paper.
    TvlmPageEditorCanvas* canvas = editor.Canvas();
    TvlmEditorMapping m = canvas->Mapping();
    // The middle of the memo: 20 + 150 / 2 = 95 across and 30 + 40 / 2 = 50 down.
    QPoint from(int(m.ToDeviceX(95)), int(m.ToDeviceY(50)));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, from);
    ASSERT_EQ(e.Selection(), (std::vector<TvlmView*>{text}));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(-300, 0));
    // Pulls far beyond the upper left corner of the sheet, where the memo would be lost without
    // the stop.
    QTest::mouseMove(canvas, QPoint(0, from.y() - 2000));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(0, from.y() - 2000));
    TvlmEditRect r = TvlmPageEditing::Bounds(*text);
    // At the left and top it is the far edges that must stay on the paper, at the right and bottom
    // the near ones. The 1 allows for rounding.
    EXPECT_GE(r.Right, sheet.Left + TvlmPageEditing::kKeepOnSheet - 1);
    EXPECT_GE(r.Bottom, sheet.Top + TvlmPageEditing::kKeepOnSheet - 1);
    e.MoveSelection(5000, 5000);
    r = TvlmPageEditing::Bounds(*text);
    EXPECT_LE(r.Left, sheet.Right - TvlmPageEditing::kKeepOnSheet + 1);
    EXPECT_LE(r.Top, sheet.Bottom - TvlmPageEditing::kKeepOnSheet + 1);
    // One step takes back MoveSelection, the other the whole drag: its two mouse moves count as a
    // single change, so the memo is at 20 again.
    e.Undo();
    e.Undo();
    EXPECT_EQ(text->Left(), 20);

    auto* fontGroup = editor.findChild<QGroupBox*>("FontGB");
    ASSERT_NE(fontGroup, nullptr);
    e.Select(image);
    // Select was called on the editing object itself, so the canvas's signal is sent by hand to
    // make the editor refresh its panel.
    emit canvas->selectionChanged();
    EXPECT_FALSE(fontGroup->isEnabled());
    e.Select(text);
    emit canvas->selectionChanged();
    EXPECT_TRUE(fontGroup->isEnabled());
}

TEST_F(ViewerControls, ARestoredPreviewWindowHasItsDesignedSize) {
    TvlmPreviewForm* f = Open(links_);
    auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    sub->showNormal();
    QApplication::processEvents();
    // The form inside is measured, not the sub-window, whose frame adds to the size.
    EXPECT_EQ(f->size(), QSize(741, 584));
}

TEST(ExportProgressWindow, StaysWhereTheUserMovedItThroughThePhasesOfAnExport) {
    TvlmProgressService service;
    service.Start(10, "rows", true, true);
    TvlmProgress* first = &service.Window();
    // Moves the window as a user would, away from where Start placed it.
    first->move(first->pos() + QPoint(120, -80));
    QPoint moved = first->pos();
    service.Hide();  // one phase ends, the next begins
    service.Start(5, "columns", true, true);
    // The same window object serves both phases, and a second Start must not place it anew.
    EXPECT_EQ(&service.Window(), first);
    EXPECT_EQ(service.Window().pos(), moved);
    EXPECT_FALSE(service.CancelRequested());
    // Cancels during the second phase. Hide has to clear the request, or the next run would begin
    // as already cancelled.
    service.Window().SetCancelRequested(true);
    service.Hide();
    EXPECT_FALSE(service.CancelRequested());  // a Cancel ends with its run
}
