// The viewer as a user drives it: opening files, paging with the keyboard, the zoom and
// page boxes, find and F3, the outline, links, page edits, save and the export menu.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <optional>

#include "export/export_filter.h"
#include "platform/errors.h"
#include "preview/preview_model.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "ui/file_dialogs.h"
#include "ui/localization.h"
#include "ui/main_form.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/qt_services.h"
#include "ui/search_dialog.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"
#include "viewer_fixture.h"

namespace {

class Viewer : public ViewerWindowTest {
  protected:
    // A scroll area takes its mouse input on its viewport, so clicks are sent there, while key
    // presses go to the workspace itself.
    static QWidget* Viewport(TvlmPreviewForm* f) { return f->Preview()->Workspace()->viewport(); }
};

// Builds the status text a form is expected to show: PageText(3, 5) gives "頁 3 / 5", and a window
// without pages shows zeros for both numbers.
QString PageText(int n, int count) {
    return QString::fromUtf8("頁 %1 / %2").arg(n).arg(count);
}

}  // namespace

TEST_F(Viewer, OpensFilesEachInItsOwnWindowAndKeepsGoingPastABrokenOne) {
    QString broken = WriteFile(dir_, "broken.vl3", "this is not a report");
    // Collects the messages raised from here on, so it has to exist before the files start to
    // load.
    ModalHand hand;
    main_.OpenFiles({links_, broken, dir_.filePath("missing.VL3")});
    // The files load on worker threads; their windows come in the order asked for.
    QTRY_VERIFY_WITH_TIMEOUT(!main_.Opening(), 10000);
    QList<QMdiSubWindow*> windows = main_.MdiArea()->subWindowList();
    // Three paths give two windows: the broken file leaves just a message, while the missing one
    // still gets a window.
    ASSERT_EQ(windows.size(), 2);
    ASSERT_EQ(hand.messages.size(), 1);
    EXPECT_TRUE(hand.messages[0].contains(QDir::toNativeSeparators(broken)))
        << hand.messages[0].toStdString();
    auto* first = qobject_cast<TvlmPreviewForm*>(windows[0]->widget());
    auto* missing = qobject_cast<TvlmPreviewForm*>(windows[1]->widget());
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8("預覽 links.vl3"));
    EXPECT_EQ(first->StatusText(), PageText(1, 5));
    // A missing file is an empty window, not an error; the last one opened is active.
    EXPECT_EQ(missing->windowTitle(), QString::fromUtf8("預覽 missing.VL3"));
    EXPECT_EQ(missing->StatusText(), PageText(0, 0));
    EXPECT_EQ(main_.MdiArea()->activeSubWindow(), windows[1]);
    EXPECT_TRUE(windows[1]->isMaximized());
    // Only the file that opened is offered again.
    EXPECT_EQ(main_.RecentFiles(), QStringList{QFileInfo(links_).absoluteFilePath()});
}

TEST_F(Viewer, DroppedReportFilesOpen) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(links_), QUrl::fromLocalFile(dir_.filePath("notes.txt"))});
    // The toolkit delivers drops only during a real drag; the handler gets the event here.
    struct DropTarget : TMainForm {
        using TMainForm::dragEnterEvent;
        using TMainForm::dropEvent;
    } target;
    // The handlers are called in the order of a real drag: the enter event offers the files, and
    // the drop event delivers them.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    target.dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    target.dropEvent(&drop);
    QTRY_VERIFY_WITH_TIMEOUT(!target.Opening(), 10000);
    // notes.txt does not exist, but a missing report would still have opened an empty window, so a
    // count of one shows that the file was passed over for its name.
    EXPECT_EQ(target.MdiArea()->subWindowList().size(), 1);
}

TEST_F(Viewer, KeyboardAndPageBoxMoveThroughThePages) {
    TvlmPreviewForm* f = Open(links_);
    QWidget* ws = f->Preview()->Workspace();
    QTest::keyClick(ws, Qt::Key_End);
    EXPECT_EQ(f->StatusText(), PageText(5, 5));
    EXPECT_EQ(f->PageBox()->text(), "5");
    QTest::keyClick(ws, Qt::Key_Home);
    EXPECT_EQ(f->StatusText(), PageText(1, 5));
    QTest::keyClick(ws, Qt::Key_PageDown);
    // The positions build on each other: Home went back to the first page, Page Down reaches 300,
    // and Down adds 8 to make 308.
    EXPECT_EQ(ModelOf(f).VertPosition(), 300);
    QTest::keyClick(ws, Qt::Key_Down);
    EXPECT_EQ(ModelOf(f).VertPosition(), 308);
    // Setting the text does not move the view yet; the Return key is what makes the form read the
    // box.
    f->PageBox()->setText("3");
    QTest::keyClick(f->PageBox(), Qt::Key_Return);
    EXPECT_EQ(f->StatusText(), PageText(3, 5));
    ModalHand hand;
    f->PageBox()->setText("x");
    QTest::keyClick(f->PageBox(), Qt::Key_Return);
    // Text that is no number gives one message and leaves the view on page 3, which is why NextB
    // then arrives at page 4.
    EXPECT_EQ(hand.messages.size(), 1);
    EXPECT_EQ(ModelOf(f).PageNo(), 3);
    f->Action("NextB")->trigger();
    EXPECT_EQ(ModelOf(f).PageNo(), 4);
}

// Of the pages that come into view together, the first is drawn and on the screen before
// the others are drawn; they follow straight after, and then every page shows its text.
TEST_F(Viewer, TheFirstPageInViewIsShownBeforeTheOthersAreDrawn) {
    // The pages are made small so that three fit into the window together, and the large letters
    // leave enough dark pixels to count later.
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    for (int i = 0; i < 3; ++i)
        xml +=
            "<TvlmReportPage Name=\"P\" PaperWidth=\"100\" PaperHeight=\"50\" PaperSize=\"256\">"
            "<TvlmMemoView Left=\"20\" Top=\"20\" Width=\"300\" Height=\"60\" GroupIndex=\"0\" "
            "Font.Size=\"30\" "
            "Memo.Text=\"HHHH\"/></TvlmReportPage>";
    TvlmPreviewForm* f = Open(WriteFile(dir_, "short.vl3", xml + "</previewpages></preparedreport>"));
    ASSERT_NE(f, nullptr);
    TvlmPreviewWorkspace* ws = f->Preview()->Workspace();
    TvlmPreviewModel& m = ModelOf(f);
    const size_t inView = m.VisiblePages().size();
    ASSERT_EQ(inView, 3u);
    // Runs the event loop in steps of 10 ms until three pages are cached. It gives up after about
    // 5 seconds without failing, so the count is checked after each call.
    auto settle = [ws] {
        for (int waited = 0; ws->Cache().Count() < 3 && waited < 5000; waited += 10) QTest::qWait(10);
    };
    settle();
    EXPECT_EQ(ws->Cache().Count(), 3);

    ws->Cache().Clear();
    // repaint() paints at once, without going back to the event loop, so the cache shows what a
    // single paint draws: the first page alone. An update() would only queue the paint, and the
    // count would still be 0.
    ws->viewport()->repaint();
    EXPECT_EQ(ws->Cache().Count(), 1);
    settle();
    EXPECT_EQ(ws->Cache().Count(), 3);
    // The picture is in device pixels while the page bounds are in widget coordinates, so each
    // point is multiplied by the pixel ratio before it is read.
    const QImage shot = ws->viewport()->grab().toImage();
    for (const TvlmVisiblePage& v : m.VisiblePages()) {
        int ink = 0;
        // The bounds are drawn in by a few pixels so that the edges of the page do not count as
        // ink.
        for (int y = static_cast<int>(v.Bounds.top) + 2; y < static_cast<int>(v.Bounds.bottom) - 3; ++y)
            for (int x = static_cast<int>(v.Bounds.left) + 2; x < static_cast<int>(v.Bounds.right) - 3; ++x)
                ink += qGray(shot.pixel(QPoint(x, y) * ws->devicePixelRatioF())) < 100;
        EXPECT_GT(ink, 100) << "page " << v.Index + 1;
    }
}

TEST_F(Viewer, ZoomBoxTakesNumbersAndModesAndShowsTheRealZoom) {
    TvlmPreviewForm* f = Open(links_);
    QComboBox* box = f->ZoomBox();
    box->lineEdit()->setFocus();
    // The old text is selected so that typing replaces it instead of adding to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "150");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    // The box takes percent and the model keeps a factor, so 150 becomes 1.5; the box then puts
    // the percent sign back.
    EXPECT_DOUBLE_EQ(ModelOf(f).Zoom(), 1.5);
    EXPECT_EQ(box->currentText(), "150%");
    box->setCurrentIndex(6);
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the signal
    // is sent by hand.
    emit box->activated(6);
    QApplication::processEvents();
    EXPECT_EQ(ModelOf(f).ZoomMode(), zmPageWidth);
    // After a mode is chosen the box shows the zoom that came out of it, not the name of the mode.
    EXPECT_TRUE(box->currentText().endsWith("%")) << box->currentText().toStdString();
    f->Action("Zoom100B")->trigger();
    EXPECT_EQ(box->currentText(), "100%");
    f->Action("Zoom50B")->trigger();
    // This button also changes the layout: the pages now stand in two columns.
    EXPECT_EQ(ModelOf(f).PageList().Columns(), 2);
}

TEST_F(Viewer, FindThenF3MovesThroughTheHits) {
    TvlmPreviewForm* f = Open(links_);
    // Find() does not return until its dialog is closed, so the answer is set up beforehand. The
    // cast leaves other dialogs alone.
    ModalHand hand([](QDialog* d) {
        if (auto* s = qobject_cast<TvlmSearchDialog*>(d)) {
            s->findChild<QLineEdit*>("FindE")->setText("abc");
            d->accept();
        }
    });
    f->Find();
    EXPECT_TRUE(ModelOf(f).Found());
    // FoundPage() counts from 0, unlike PageNo() and the status text, which start at 1.
    EXPECT_EQ(ModelOf(f).FoundPage(), 0);
    QWidget* ws = f->Preview()->Workspace();
    ws->setFocus();
    // The second hit is on the same page, so only its lower position tells it from the first.
    int firstTop = static_cast<int>(ModelOf(f).Highlight(0).top);
    QTest::keyClick(ws, Qt::Key_F3);
    EXPECT_EQ(ModelOf(f).FoundPage(), 0);
    EXPECT_GT(ModelOf(f).Highlight(0).top, firstTop);
    QTest::keyClick(ws, Qt::Key_F3);
    // The page with index 1 has no hit, so the search goes from index 0 straight to index 2, the
    // third page.
    EXPECT_EQ(ModelOf(f).FoundPage(), 2);
    QTest::keyClick(ws, Qt::Key_F3);
    EXPECT_FALSE(ModelOf(f).Found());
    EXPECT_TRUE(hand.messages.isEmpty());  // the end of the report is silent
}

TEST_F(Viewer, OutlineItemsGoToTheirPlace) {
    TvlmPreviewForm* f = Open(links_);
    f->Action("OutlineB")->trigger();
    QTreeWidget* tree = f->Preview()->OutlineTree();
    // The click below needs the place of an item on the screen, so the tree has to be showing
    // first.
    ASSERT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    QTreeWidgetItem* three = tree->topLevelItem(1);
    // visualItemRect() is measured in the tree's viewport, so the click is sent there and not to
    // the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(three).center());
    EXPECT_EQ(ModelOf(f).PageNo(), 3);
    EXPECT_EQ(f->StatusText(), PageText(3, 5));
}

TEST_F(Viewer, LinksFollowPagesAndOnlySafeAddressesLeaveThroughTheDesktop) {
    TvlmPreviewForm* f = Open(links_);
    // The desktop's handlers, as the viewer installed them at start-up, get the address.
    UrlRecorder desktop;
    // The schemes that must be refused are caught too: if one got through, it would show up in the
    // recorder instead of starting a program.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
    TvlmPreviewModel& m = ModelOf(f);
    // Clicks at a height within page 2. It returns to that page first, because an earlier link may
    // have moved the view. PageBounds() counts from 0, hence the 1, and the scroll position is
    // taken off to get viewport coordinates. click(80) presses 85 below the top of the page and 10
    // in from its left edge.
    auto click = [&](int top) {
        m.SetPageNo(2);
        TvlmPageRect b = m.PageBounds(1);
        QPoint at(static_cast<int>(b.left - m.HorzPosition()) + 10,
                  static_cast<int>(b.top - m.VertPosition()) + top + 5);
        // The pointer is moved there before the press, as a real mouse would be; the hint text
        // checked below follows the link under it.
        QTest::mouseMove(Viewport(f), at);
        QTest::mouseClick(Viewport(f), Qt::LeftButton, {}, at);
    };
    ModalHand hand;
    click(80);
    click(200);
    EXPECT_EQ(desktop.opened, (QStringList{"https://example.com/", "mailto:someone@example.com"}));
    EXPECT_EQ(f->HintText(), "mailto:someone@example.com");
    EXPECT_TRUE(hand.messages.isEmpty());
    // Each of these links gives one message, in the order clicked, and the recorder stays at the
    // two addresses it already had.
    for (int top : {120, 240, 280}) click(top);
    EXPECT_EQ(desktop.opened.size(), 2);
    ASSERT_EQ(hand.messages.size(), 3);
    EXPECT_TRUE(hand.messages[0].contains("file:///etc/passwd"));
    EXPECT_TRUE(hand.messages[1].contains("javascript:alert(1)"));
    EXPECT_TRUE(hand.messages[2].contains("notes/page.html"));
    // Links to a page inside the report move the view and do not involve the desktop: the one at
    // the top goes to page 4, the next to page 3.
    click(0);
    EXPECT_EQ(m.PageNo(), 4);
    click(40);
    EXPECT_EQ(m.PageNo(), 3);
    // A page link that is no number is the conversion error, and the view stays.
    hand.messages.clear();
    m.SetPageNo(2);
    // Taken after going to page 2, since click() goes there too; a position from page 3 would
    // differ even if the link did nothing.
    int64_t top = m.VertPosition();
    click(160);
    EXPECT_EQ(m.VertPosition(), top);
    ASSERT_EQ(hand.messages.size(), 1);
    EXPECT_TRUE(hand.messages[0].startsWith(QString::fromUtf8("無法跳到連結指定的頁面")))
        << hand.messages[0].toStdString();
    EXPECT_TRUE(hand.messages[0].contains(FromAnsi(plat::InvalidIntegerMessage("x"))));
    // The handlers hold for the whole process, so they are removed while the recorder they point
    // to still exists.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(Viewer, PagesAreAddedAndDeletedAtTheCurrentPage) {
    TvlmPreviewForm* f = Open(links_);
    TvlmPreviewModel& m = ModelOf(f);
    m.SetPageNo(2);
    f->Action("NewPageB")->trigger();
    EXPECT_EQ(m.PageCount(), 6);
    // The total grows to 6 but the current page number stays at 2.
    EXPECT_EQ(f->StatusText(), PageText(2, 6));
    f->Action("DelPageB")->trigger();
    EXPECT_EQ(m.PageCount(), 5);
    // Deleting the second-to-last page moves back by one.
    m.SetPageNo(4);
    f->Action("DelPageB")->trigger();
    EXPECT_EQ(m.PageCount(), 4);
    EXPECT_EQ(m.PageNo(), 3);
    // Six deletions meet four pages: the first three each remove one, and the others change
    // nothing.
    for (int i = 0; i < 6; ++i) f->Action("DelPageB")->trigger();
    EXPECT_EQ(m.PageCount(), 1);  // the last page stays
}

TEST_F(Viewer, SaveKeepsTheReportExtensionAsWrittenAndAsksBeforeReplacingAnotherFile) {
    TvlmPreviewForm* f = Open(links_);
    // The report has 5 pages, so the extra one makes 6, the number that tells a newly saved copy
    // from the original.
    f->Action("NewPageB")->trigger();
    EXPECT_TRUE(f->Modified());
    // Opens a saved file in a window of its own and counts its pages. The -1 for a file that gives
    // no window can't match a real count.
    auto pagesIn = [this](const QString& name) {
        ModalHand hand;
        TvlmPreviewForm* saved = Open(dir_.filePath(name));
        return saved ? ModelOf(saved).PageCount() : -1;
    };
    // Another extension becomes ".vl3".
    EXPECT_TRUE(f->SaveAs(dir_.filePath("copy.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("copy.txt")));
    EXPECT_EQ(pagesIn("copy.vl3"), 6);
    EXPECT_FALSE(f->Modified());
    EXPECT_FALSE(ModelOf(f).Locked());
    // The report extension in capitals stays: the file chosen (and confirmed) is the one written.
    WriteFile(dir_, "UP.VL3", "old");
    EXPECT_TRUE(f->SaveAs(dir_.filePath("UP.VL3")));
    EXPECT_EQ(pagesIn("UP.VL3"), 6);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("UP.vl3")));
    // A name that turns into an existing file asks first; "No" keeps that file.
    WriteFile(dir_, "out.vl3", "keep me");
    {
        ModalHand hand;
        hand.answer = QMessageBox::No;
        // A refused replacement counts as not saved, so SaveAs() returns false. The question names
        // out.vl3, the file at risk, and not the out.txt that was asked for.
        EXPECT_FALSE(f->SaveAs(dir_.filePath("out.txt")));
        ASSERT_EQ(hand.messages.size(), 1);
        EXPECT_TRUE(hand.messages[0].contains("out.vl3"));
    }
    // Read as plain bytes, because the content is not a report that could be opened.
    QFile kept(dir_.filePath("out.vl3"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // Closed before the next save replaces the file, as an open file can block that on some
    // systems.
    kept.close();
    {
        ModalHand hand;
        hand.answer = QMessageBox::Yes;
        EXPECT_TRUE(f->SaveAs(dir_.filePath("out.txt")));
    }
    EXPECT_EQ(pagesIn("out.vl3"), 6);
    // A name typed without an extension in the dialog gets the report one.
    {
        // Stands in for the file dialog. Save() asks for a name here even though the form has been
        // saved before.
        ScopedFileChooser plain([this](QWidget*, const TvlmFileRequest&) { return dir_.filePath("plain"); });
        EXPECT_TRUE(f->Save());
    }
    EXPECT_EQ(pagesIn("plain.vl3"), 6);
}

TEST_F(Viewer, ClosingWithUnsavedPageEditsAsksToSaveThem) {
    // The pointer turns null when the form is deleted. That happens some time after CloseWindow(),
    // so the test waits for it instead of checking at once.
    QPointer<TvlmPreviewForm> f = Open(links_);
    {
        ModalHand hand;
        f->CloseWindow();
        QTRY_VERIFY(f.isNull());
        EXPECT_TRUE(hand.messages.isEmpty());  // nothing changed, nothing asked
    }
    // The first form is gone, so the edit needs a new one.
    f = Open(links_);
    f->Action("DelPageB")->trigger();
    {
        ModalHand hand;
        hand.answer = QMessageBox::Cancel;
        f->CloseWindow();
        QApplication::processEvents();
        EXPECT_TRUE(f);
        EXPECT_EQ(hand.messages, QStringList{QString::fromUtf8("報表的頁面已經變更。\n要儲存變更嗎?")});
    }
    {
        // Answering "Save" leads on to the choice of a file name, so the chooser must be in place
        // before the window is closed.
        ScopedFileChooser kept(
            [this](QWidget*, const TvlmFileRequest&) { return dir_.filePath("kept.vl3"); });
        ModalHand hand;
        hand.answer = QMessageBox::Save;
        f->CloseWindow();
        QTRY_VERIFY(f.isNull());
    }
    TvlmPreviewForm* kept = Open(dir_.filePath("kept.vl3"));
    ASSERT_TRUE(kept);
    // One of the 5 pages was deleted, so 4 shows that the edit reached the file before the window
    // went away.
    EXPECT_EQ(ModelOf(kept).PageCount(), 4);
    // Closing the main window asks as well; "Cancel" keeps the program open.
    QPointer<TvlmPreviewForm> g = Open(links_);
    g->AddPage();
    {
        ModalHand hand;
        hand.answer = QMessageBox::Cancel;
        main_.close();
        EXPECT_TRUE(main_.isVisible());
        EXPECT_TRUE(g);
        hand.answer = QMessageBox::Discard;
        main_.close();
        EXPECT_FALSE(main_.isVisible());
        // One question for each attempt to close: the window with kept.vl3 has no changes and adds
        // none.
        EXPECT_EQ(hand.messages.size(), 2);
    }
}

TEST_F(Viewer, ExportMenuListsTheFiltersInOrderAndRunsOne) {
    TvlmPreviewForm* f = Open(links_);
    QList<QAction*> items = f->ExportMenu()->actions();
    const std::vector<TvlmCustomExportFilter*>& filters = ExportFilterList().Items();
    // Compared before the loop, which uses one index for both the menu and the filter list.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(filters.size()));
    ASSERT_GE(items.size(), 5);
    for (size_t i = 0; i < filters.size(); ++i)
        EXPECT_EQ(items[static_cast<qsizetype>(i)]->text(), FromAnsi(filters[i]->Description()) + "...");
    // The toolkit's own save dialog, driven from a timer, sometimes never sees the accept on
    // the offscreen platform; the options dialog is answered in its place, as the save
    // dialog would answer it.
    struct SaveAs : TvlmExportDialogs {
        // The path is set by the test beforehand; the class name is recorded by Run() and checked
        // afterwards.
        std::string path;
        std::string dialogClass;
        int Run(const std::string& cls, TvlmCustomExportFilter& filter) override {
            dialogClass = cls;
            // Sets the file name through the same property text a stored report uses. The path
            // sits inside quotes there, so its special characters have to be escaped.
            TvlmXMLSerializer().TextToProperties("FileName=\"" + EscapeXMLText(path) + "\"", filter);
            return 1;
        }
    };
    QString pdf = dir_.filePath("out.pdf");
    auto saveAs = std::make_unique<SaveAs>();
    saveAs->path = pdf.toStdString();
    // Ownership passes to the scoped service below, so this plain pointer is good only until the
    // reset; dialogClass is read before that.
    SaveAs* answered = saveAs.get();
    std::optional<ScopedService<TvlmExportDialogs>> answering;
    answering.emplace(std::move(saveAs));
    ModalHand hand;
    // Relies on the PDF filter being the last in the list.
    items.last()->trigger();  // PDF
    EXPECT_EQ(answered->dialogClass, "TvlmPDFExportDialog");
    answering.reset();
    // A failed export leaves no file, so the collected messages are printed to give the reason.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << hand.messages.join("\n").toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_FALSE(ModelOf(f).Locked());
}

TEST_F(Viewer, ButtonsFollowThePreviewOptions) {
    TvlmPreviewForm* f = Open(links_);
    EXPECT_FALSE(f->Action("OpenB")->isVisible());
    EXPECT_TRUE(f->Action("PrintB")->isVisible());
    EXPECT_TRUE(f->Action("DesignerB")->isEnabled());
    EXPECT_TRUE(f->Action("HandToolB")->isChecked());

    TvlmReport report;
    // Each button is one bit, at the position given by its pb value; the masks switch off zoom,
    // outline and page setup.
    report.PreviewOptions.Buttons = 2045 & ~(1 << pbZoom) & ~(1 << pbOutline) & ~(1 << pbPageSetup);
    report.PreviewOptions.AllowEdit = false;
    // Built straight on the report, without the main window. The report is declared first, so it
    // outlives the form.
    TvlmPreviewForm bare(report);
    bare.show();
    // The list includes separators, which are hidden along with the buttons.
    for (const char* name :
         {"ZoomWholePageB", "Zoom100B", "Sep1", "Sep3", "Sep2", "OutlineB", "PageSettingsB"})
        EXPECT_FALSE(bare.Action(name)->isVisible()) << name;
    EXPECT_TRUE(bare.Action("FirstB")->isVisible());
    // Forbidding edits greys these actions out, whereas the cleared bits above hide theirs.
    EXPECT_FALSE(bare.Action("NewPageB")->isEnabled());
    EXPECT_FALSE(bare.Action("DesignerB")->isEnabled());
}
