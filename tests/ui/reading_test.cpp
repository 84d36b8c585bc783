// Reading comforts in the viewer: copying a word, a page and a rectangle as a table to the
// clipboard, full screen left with Esc, night reading of the page area, and a report that
// reopens at the page it was left on.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "platform/codepage.h"
#include "preview/page_text.h"
#include "preview/thumbnail_worker.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/main_form.h"
#include "ui/outline_filter.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/reading_modes.h"
#include "ui/reload_watcher.h"
#include "ui/text_selection_tool.h"
#include "ui/thumbnail_panel.h"
#include "ui_test_support.h"

namespace {

// The text is converted to the current ANSI code page, so SetCodePage must have run first. Nothing
// is escaped for XML: the text must not contain quotes, ampersands or angle brackets.
std::string Memo(int left, int top, const std::string& utf8, int width = 100) {
    return "<TvlmMemoView Name=\"M\" Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
           "\" Width=\"" + std::to_string(width) + "\" Height=\"20\" Memo.Text=\"" + plat::Utf8ToAnsi(utf8) +
           "\"/>";
}

// Four identical pages, each with a total line above a table of two rows and two columns. Tests
// count on the page number of 4 and on the exact texts and positions.
std::string InvoiceXml() {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    for (int page = 0; page < 4; ++page) {
        xml += "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">";
        xml += Memo(20, 20, "合計 1,234.50 元", 300);
        const char* cells[2][2] = {{"品名", "金額"}, {"螺絲", "3,456.50"}};
        // Cells touch without gaps, 100 wide and 20 high: row 1, column 1 lands at left 120, top
        // 120.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) xml += Memo(20 + c * 100, 100 + r * 20, cells[r][c]);
        xml += "</TvlmReportPage>";
    }
    return xml + "</previewpages></preparedreport>";
}

class Reading : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before InvoiceXml, which encodes its texts with the code page set here.
        plat::SetCodePage(950);
        ASSERT_TRUE(dir_.isValid());
        report_ = WriteFile(dir_, "invoice.vl3", InvoiceXml());
        main_ = std::make_unique<TMainForm>();
        main_->resize(1000, 800);
        main_->show();
        // The tests click, grab pixels and ask for visibility, which needs a window that is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }
    // Opens the same file path each time, which the reopening test depends on. The QPointer turns
    // null once the form is destroyed, so callers assert it before use.
    QPointer<TvlmPreviewForm> Open() {
        QPointer<TvlmPreviewForm> form = main_->OpenVL3File(report_);
        QApplication::processEvents();
        QApplication::processEvents();
        return form;
    }
    // The client point over a character of page 1.
    static QPoint ClientOf(TvlmPreviewForm& form, char32_t ch) {
        TvlmPreviewModel& model = form.Preview()->Model();
        // PageNo counts from 1, while the page text and PageBounds take an index from 0.
        const TvlmPageText text = TvlmPageText::OfPage(*model.Pages(), model.PageNo() - 1);
        // The first match in the page's text wins. The character 4 therefore means the one in
        // 1,234.50, not the one in 3,456.50, while 6 occurs only in the latter.
        for (const TvlmPageChar& c : text.Chars())
            if (c.Char == ch) {
                const TvlmPageRect b = model.PageBounds(model.PageNo() - 1);
                // The middle of the character box is scaled by the zoom and then moved by the
                // page's corner. With a box from 20 to 30, zoom 1.5 and the page at 10, x is 25 *
                // 1.5 + 10 = 47.5, cut to 47.
                return {static_cast<int>(b.left + (c.Box.left + c.Box.right) / 2.0 * model.Zoom()),
                        static_cast<int>(b.top + (c.Box.top + c.Box.bottom) / 2.0 * model.Zoom())};
            }
        // The failure is recorded without stopping the test, and the caller goes on with the point
        // (0, 0).
        ADD_FAILURE() << "no such character";
        return {};
    }
    QTemporaryDir dir_;
    QString report_;
    // Declared after dir_, so it is destroyed first: the window is gone before the folder with its
    // report is removed.
    std::unique_ptr<TMainForm> main_;
};

}  // namespace

TEST_F(Reading, WordPageAndTableGoToTheClipboard) {
    QPointer<TvlmPreviewForm> form = Open();
    ASSERT_TRUE(form);
    TvlmTextSelectionTool* tool = TvlmReadingModes::SelectionOf(*form);
    ASSERT_TRUE(tool);
    QWidget* viewport = form->Preview()->Workspace()->viewport();
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A double click on the total selects the number with its separators.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, ClientOf(*form, U'4'));
    // Mouse events go to the viewport, but keys go to the workspace itself.
    QTest::keyClick(form->Preview()->Workspace(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QString("1,234.50"));

    // A drag from the first character to the last of the line.
    clipboard->clear();
    const QPoint from = ClientOf(*form, U'合'), to = ClientOf(*form, U'元');
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // QTest::mouseMove cannot say that a button is held, so the move is built by hand: no button
    // changed, the left one down. The same is done for the table drag below.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_TRUE(tool->Copy());
    EXPECT_EQ(clipboard->text(), QString::fromUtf8("合計 1,234.50 元"));
    EXPECT_FALSE(tool->SelectionRects().empty());

    // Ctrl+A takes the page in reading order.
    QTest::keyClick(form->Preview()->Workspace(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Preview()->Workspace(), Qt::Key_C, Qt::ControlModifier);
    // Lines are joined by a newline, and the cells of one row by a space, unlike the tab the table
    // copy uses.
    EXPECT_EQ(clipboard->text(), QString::fromUtf8("合計 1,234.50 元\n品名 金額\n螺絲 3,456.50"));

    // Ctrl+drag around the small table: tab-separated text and an HTML table with the number.
    const QPoint a = ClientOf(*form, U'品') - QPoint(30, 8), b = ClientOf(*form, U'6') + QPoint(40, 8);
    // Control held at the press makes this a rectangle instead of a text selection. The corners
    // are pushed outwards because the points are character centres: 品 is the first character of
    // its cell, and ".50" still follows the 6.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, a);
    QMouseEvent drag(QEvent::MouseMove, QPointF(b), viewport->mapToGlobal(QPointF(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, b);
    // No copy key is pressed here: releasing the drag alone must fill the clipboard.
    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data);
    // The amount is handed over as a number, so 3,456.50 loses its separator and its trailing zero
    // and becomes 3456.5.
    EXPECT_EQ(data->text(), QString::fromUtf8("品名\t金額\n螺絲\t3456.5\n"));
    EXPECT_TRUE(data->html().contains("sdval=\"3456.5\"")) << data->html().toStdString();
    // The total line stands above the rectangle, so it must not leak into the table.
    EXPECT_FALSE(data->html().contains(QString::fromUtf8("合計")));
}

TEST_F(Reading, FullScreenLeftWithEscAndNightViewOnThePagesOnly) {
    QPointer<TvlmPreviewForm> form = Open();
    ASSERT_TRUE(form);
    TvlmReadingModes* modes = main_->ReadingModes();
    QTest::keyClick(form->Preview()->Workspace(), Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_TRUE(main_->isFullScreen());
    EXPECT_FALSE(main_->menuBar()->isVisible());
    // Without a name, findChild returns the first tool bar it meets in the form.
    EXPECT_FALSE(form->findChild<QToolBar*>()->isVisible());
    QTest::keyClick(form->Preview()->Workspace(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(main_->isFullScreen());
    EXPECT_TRUE(main_->menuBar()->isVisible());
    EXPECT_TRUE(form->findChild<QToolBar*>()->isVisible());
    // Leaving with Esc must also uncheck the action, or the menu would still show full screen as
    // on.
    EXPECT_FALSE(modes->FullScreenAction()->isChecked());

    // Paper beside the text: white by day, dark at night, white again after.
    QWidget* viewport = form->Preview()->Workspace()->viewport();
    // At zoom 1 the total occupies 20 to 40 and the table starts at 100, so 60 below a character
    // of the total is blank paper.
    const QPoint paper = ClientOf(*form, U'合') + QPoint(0, 60);
    // Grabs the viewport afresh on each call, so it sees the current mode. The image is in device
    // pixels, hence the factor: at a ratio of 2, the point (50, 90) is read at (100, 180).
    auto pixel = [&] { return viewport->grab().toImage().pixelColor(paper * viewport->devicePixelRatioF()); };
    EXPECT_EQ(pixel(), QColor(Qt::white));
    modes->NightAction()->trigger();
    EXPECT_EQ(pixel(), QColor(Qt::black));
    EXPECT_TRUE(form->Preview()->Workspace()->Cache().Night());
    modes->NightAction()->trigger();
    EXPECT_EQ(pixel(), QColor(Qt::white));
}

TEST_F(Reading, AReportReopensAtThePageItWasLeftOn) {
    QPointer<TvlmPreviewForm> form = Open();
    ASSERT_TRUE(form);
    form->Preview()->Model().SetZoom(1.5);
    form->Preview()->Model().SetPageNo(3);
    const bool outline = form->Preview()->OutlineVisible();
    // The outline is flipped from whatever it was, so that a form opening with its default state
    // cannot pass the check by chance.
    form->Action("OutlineB")->setChecked(!outline);
    main_->MdiArea()->closeAllSubWindows();
    // Lets the close run to its end before the same file is opened again.
    QApplication::processEvents();
    QPointer<TvlmPreviewForm> again = Open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Preview()->Model().PageNo(), 3);
    EXPECT_DOUBLE_EQ(again->Preview()->Model().Zoom(), 1.5);
    EXPECT_EQ(again->Preview()->OutlineVisible(), !outline);
    main_->MdiArea()->closeAllSubWindows();
}

TEST_F(Reading, PropertiesNameThePapersAndTheFontsWithTheirFaces) {
    QPointer<TvlmPreviewForm> form = Open();
    ASSERT_TRUE(form);
    QAction* properties = main_->ReadingModes()->PropertiesAction();
    ASSERT_TRUE(properties->isEnabled());
    QString pages, papers;
    int fonts = 0;
    QString face;
    // The properties dialog is modal, so trigger returns only after it closes. The hand copies the
    // texts into locals while the dialog is alive, and the checks run afterwards.
    ModalHand hand([&](QDialog* d) {
        pages = d->findChild<QLabel*>("PageCountL")->text();
        papers = d->findChild<QLabel*>("PapersL")->text();
        auto* tree = d->findChild<QTreeWidget*>("FontsTree");
        fonts = tree->topLevelItemCount();
        if (fonts > 0) face = tree->topLevelItem(0)->text(1);
        d->reject();
    });
    properties->trigger();
    EXPECT_EQ(pages, "4");
    // Pages of the same size share one entry with their count, here all four.
    EXPECT_EQ(papers, QString::fromUtf8("210.0 × 297.0 mm:4 頁"));
    EXPECT_EQ(fonts, 1);
    // The face depends on the fonts installed on the machine, so only its presence is checked.
    EXPECT_FALSE(face.isEmpty());
    main_->MdiArea()->closeAllSubWindows();
}

TEST_F(Reading, ARewrittenReportReloadsAtTheSamePageUnlessEditsAreKept) {
    QPointer<TvlmPreviewForm> form = Open();
    ASSERT_TRUE(form);
    auto* watcher = form->findChild<TvlmReloadWatcher*>("ReloadWatcher");
    ASSERT_TRUE(watcher);
    form->Preview()->Model().SetPageNo(3);
    // The report engine writes the report again with two more pages.
    std::string xml = InvoiceXml();
    // Cuts out the first page from its opening tag through the end of its closing tag: the
    // distance between the two finds plus the length of the closing tag.
    const std::string page =
        xml.substr(xml.find("<TvlmReportPage"), xml.find("</TvlmReportPage>") - xml.find("<TvlmReportPage") +
                                                    std::string("</TvlmReportPage>").size());
    // Two copies go in after the last page, making 4 + 2 = 6.
    xml.insert(xml.find("</previewpages>"), page + page);
    // The spy must be listening before the file is written, or the signal could be missed.
    QSignalSpy reloaded(watcher, &TvlmReloadWatcher::reloaded);
    WriteFile(dir_, "invoice.vl3", xml);
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_EQ(form->Report().PreviewPages().Count(), 6);
    EXPECT_EQ(form->Preview()->Model().PageNo(), 3);

    // With a page deleted and not saved, the user is asked; No keeps the window as it is.
    ModalHand hand;
    // Set before the file changes, since the question comes up by itself while the test waits.
    hand.answer = QMessageBox::No;
    form->DeletePage();
    ASSERT_TRUE(form->Modified());
    WriteFile(dir_, "invoice.vl3", InvoiceXml());
    // Nothing is signalled when the reload is refused, so the test waits a fixed time, three
    // settling periods, for the question to have come and gone.
    QTest::qWait(TvlmReloadWatcher::kSettleMs * 3);
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(hand.messages.size(), 1);
    // The file now has 4 pages. The 5 left from 6 after the deletion show that the window kept its
    // edited report.
    EXPECT_EQ(form->Report().PreviewPages().Count(), 5);
    main_->MdiArea()->closeAllSubWindows();
}

TEST(OutlineFilter, KeepsMatchesWithTheirParentsAndCopesWithDepth) {
    QTreeWidget tree;
    auto* a = new QTreeWidgetItem(&tree, {QString::fromUtf8("第一章")});
    auto* sub = new QTreeWidgetItem(a, {QString::fromUtf8("銷售 Total")});
    auto* other = new QTreeWidgetItem(a, {QString::fromUtf8("其他")});
    auto* b = new QTreeWidgetItem(&tree, {QString::fromUtf8("第二章")});
    // The lower-case filter must match "Total", so case is ignored. The first chapter does not
    // match itself and stays only because of its child.
    TvlmOutlineFilter::Filter(tree, "total");
    EXPECT_FALSE(a->isHidden());
    EXPECT_FALSE(sub->isHidden());
    EXPECT_TRUE(other->isHidden());
    EXPECT_TRUE(b->isHidden());
    TvlmOutlineFilter::Filter(tree, "");
    EXPECT_FALSE(other->isHidden());
    EXPECT_FALSE(b->isHidden());

    // An outline nested far deeper than any call stack would take.
    QTreeWidgetItem* deep = b;
    // Builds one chain of 20000 items under b and leaves deep at the innermost, "19999", the only
    // item that contains the filter text. Every item above it has to stay shown.
    for (int i = 0; i < 20000; ++i) deep = new QTreeWidgetItem(deep, {QString::number(i)});
    TvlmOutlineFilter::Filter(tree, "19999");
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(deep->isHidden());
}

TEST_F(Reading, ThumbnailClickGoesToItsPageAndScrollingStaysWithinTheBudget) {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    // Each page carries its own number, and there are enough of them to overflow the thumbnail
    // budget.
    for (int page = 0; page < 600; ++page)
        xml += "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">" +
               Memo(20, 20, "第 " + std::to_string(page + 1) + " 頁") + "</TvlmReportPage>";
    xml += "</previewpages></preparedreport>";
    QPointer<TvlmPreviewForm> form = main_->OpenVL3File(WriteFile(dir_, "long.vl3", xml));
    QApplication::processEvents();
    ASSERT_TRUE(form);
    auto* panel = form->findChild<TvlmThumbnailPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    QAction* show = main_->ReadingModes()->ThumbnailsAction();
    show->trigger();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->model()->rowCount(), 600);

    // The third thumbnail, once drawn, takes the window to page 3 and is marked current.
    const QRect third = panel->visualRect(panel->model()->index(2, 0));
    // A click outside the visible part would hit nothing, so the third thumbnail must be in view
    // without scrolling.
    ASSERT_TRUE(panel->viewport()->rect().contains(third.center()));
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(form->Preview()->Model().PageNo(), 3);
    EXPECT_EQ(panel->CurrentPage(), 3);
    plat::Bitmap image(1, 1, 0);
    // Find takes the page index from 0, so 2 is page 3. It succeeds only once the thumbnail is
    // drawn, and qWaitFor keeps events running meanwhile. The 1 by 1 bitmap is just a place for
    // the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Worker().Find(2, image); }, 5000));
    EXPECT_EQ(image.Width(), TvlmThumbnailPanel::kThumbWidth);

    // All 600 scrolled past (more than the budget holds): the drawn ones stay within it,
    // and what is drawn is what was on screen.
    TvlmThumbnailWorker& worker = panel->Worker();
    QScrollBar* bar = panel->verticalScrollBar();
    // Moves one viewport height at a time and waits for the thumbnail at mid-height, so drawing
    // keeps up with the scrolling and the budget is checked at every stop.
    for (int at = 0; at <= bar->maximum(); at += panel->viewport()->height()) {
        bar->setValue(at);
        const QModelIndex shown = panel->indexAt(QPoint(1, panel->viewport()->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return worker.Find(shown.row(), image); }, 5000)) << shown.row();
        EXPECT_LE(worker.BytesUsed(), worker.Budget());
    }
    // Everything drawn together would exceed the budget. Without this the checks in the loop could
    // hold simply because too little was drawn.
    EXPECT_GT(worker.Drawn() * size_t{TvlmThumbnailPanel::kThumbWidth * 136 * 4}, worker.Budget());
    // Row 2 was found earlier, so its absence now shows that old thumbnails are dropped.
    EXPECT_FALSE(worker.Find(2, image)) << "the first thumbnails went to make room";
    EXPECT_LE(worker.BytesUsed(), worker.Budget());

    show->trigger();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Reading, AScreenReaderReadsTheCurrentPagesText) {
    QPointer<TvlmPreviewForm> form = Open();
    ASSERT_TRUE(form);
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(form->Preview()->Workspace());
    ASSERT_TRUE(page);
    QAccessibleTextInterface* text = page->textInterface();
    ASSERT_TRUE(text);
    const QString all = text->text(0, text->characterCount());
    EXPECT_TRUE(all.contains(QString::fromUtf8("合計 1,234.50 元"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("螺絲"))) << all.toStdString();
    // The end offset is exclusive: 0 to 2 gives the first two characters, which open the total
    // line.
    EXPECT_EQ(text->text(0, 2), QString::fromUtf8("合計"));
}
