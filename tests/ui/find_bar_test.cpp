// The find bar and its results panel as a user drives them: typing (after the input method
// commits), next and previous by key and button, where the hit stands, nothing found, Esc,
// the results streaming in with Cancel and clicks, and Ctrl+F still opening the dialog.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/codepage.h"
#include "preview/preview_model.h"
#include "ui/find_bar.h"
#include "ui/find_controller.h"
#include "ui/find_results_panel.h"
#include "ui/localization.h"
#include "ui/main_form.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/search_dialog.h"
#include "ui_test_support.h"

namespace {

std::string Memo(int left, int top, const std::string& utf8) {
    return "<TvlmMemoView Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
           "\" Width=\"300\" Height=\"20\" GroupIndex=\"0\" Memo.Text=\"" + plat::Utf8ToAnsi(utf8) + "\"/>";
}

// Five pages: "小計" twice on page 1 and once on page 3, "ＡＢＣ" on page 2; then, for the
// panel, many pages with one hit each.
std::string FindReportXml(int extraPages) {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    const std::string page =
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">";
    xml += page + Memo(100, 100, "小計 one") + Memo(100, 600, "two 小計") + "</TvlmReportPage>";
    xml += page + Memo(100, 100, "ＡＢＣ wide") + "</TvlmReportPage>";
    xml += page + Memo(100, 300, "小計 three") + "</TvlmReportPage>";
    xml += page + "</TvlmReportPage>" + page + "</TvlmReportPage>";
    for (int i = 0; i < extraPages; ++i)
        xml += page + Memo(100, 100, "many 多筆 " + std::to_string(i)) + "</TvlmReportPage>";
    return xml + "</previewpages></preparedreport>";
}

template <typename Condition>
bool WaitFor(Condition done, int ms = 10000) {
    for (int waited = 0; !done() && waited < ms; waited += 10) QTest::qWait(10);
    return done();
}

class FindBar : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::SetCodePage(950);
        ASSERT_TRUE(dir_.isValid());
        main_.resize(1100, 900);
        main_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
    }
    TvlmPreviewForm* Open(int extraPages = 0) {
        TvlmPreviewForm* f = main_.OpenVL3File(WriteFile(dir_, "find.vl3", FindReportXml(extraPages)));
        QApplication::processEvents();
        return f;
    }
    static TvlmFindController& Find(TvlmPreviewForm* f) { return *f->FindController(); }
    static QString Position(TvlmPreviewForm* f) { return Find(f).Bar()->PositionText(); }
    static bool Done(TvlmPreviewForm* f) { return !Find(f).Searching(); }
    static QString At(int current, int total) { return ResText("fdPosition").arg(current).arg(total); }

    QTemporaryDir dir_;
    TMainForm main_;
};

}  // namespace

TEST_F(FindBar, TypeStepForwardAndBackAndCloseWithEsc) {
    TvlmPreviewForm* f = Open();
    QWidget* ws = f->Preview()->Workspace();
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    TvlmFindBar* bar = Find(f).Bar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->Edit()->hasFocus());

    // Chinese text arrives as the input method's commit.
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromUtf8("小計"));
    QApplication::sendEvent(bar->Edit(), &typed);
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Position(f) == At(1, 3); })) << Position(f).toStdString();
    EXPECT_EQ(f->Preview()->Model().PageNo(), 1);
    QTest::keyClick(bar->Edit(), Qt::Key_Return);
    EXPECT_EQ(Position(f), At(2, 3));
    QTest::keyClick(bar->Edit(), Qt::Key_F3);
    EXPECT_EQ(Position(f), At(3, 3));
    EXPECT_EQ(f->PageBox()->text(), "3");  // the page box shows the hit's page
    QTest::keyClick(ws, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Position(f), At(2, 3));
    QTest::keyClick(bar->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Position(f), At(1, 3));
    QTest::mouseClick(bar->findChild<QToolButton*>("FindPriorB"), Qt::LeftButton);
    EXPECT_EQ(Position(f), At(3, 3));  // round from the first to the last
    QTest::mouseClick(bar->findChild<QToolButton*>("FindNextB"), Qt::LeftButton);
    EXPECT_EQ(Position(f), At(1, 3));

    // Full-width letters are found by half-width ones; nothing found says so.
    bar->Edit()->setText("abc");
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Position(f) == At(1, 1); })) << Position(f).toStdString();
    EXPECT_EQ(f->Preview()->Model().PageNo(), 2);
    bar->Edit()->setText("zzz");
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Position(f) == ResText("fdNotFound"); }));

    QTest::keyClick(bar->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(f->isVisible());  // the window stays
}

// The find box and the outline's filter box get their clear buttons when first shown (not
// while the report opens); the button empties the box, and the search with it.
TEST_F(FindBar, ClearButtonsComeWithTheBoxesAndEmptyThem) {
    TvlmPreviewForm* f = Open();
    QLineEdit* find = Find(f).Bar()->Edit();
    auto* filter = f->findChild<QLineEdit*>("OutlineFilterE");
    ASSERT_NE(filter, nullptr);
    for (QLineEdit* box : {find, filter})
        EXPECT_FALSE(box->isClearButtonEnabled()) << box->objectName().toStdString();

    Find(f).OpenBar();
    f->Action("OutlineB")->setChecked(true);
    QApplication::processEvents();
    for (QLineEdit* box : {find, filter}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isClearButtonEnabled());
        box->setText(QString::fromUtf8("小計"));
        QTest::qWait(300);  // the button fades in with the text
        QToolButton* clear = nullptr;
        for (QToolButton* b : box->findChildren<QToolButton*>())
            if (b->isVisible()) clear = b;
        ASSERT_NE(clear, nullptr);
        if (box == filter) {
            EXPECT_EQ(clear->accessibleName(), QString::fromUtf8("清除"));
        }
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_TRUE(box->text().isEmpty());
    }
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Position(f).isEmpty(); })) << Position(f).toStdString();
}

TEST_F(FindBar, SearchesOnlyWhatTheInputMethodCommitted) {
    TvlmPreviewForm* f = Open();
    Find(f).OpenBar();
    QLineEdit* edit = Find(f).Bar()->Edit();
    QInputMethodEvent composing(QString::fromUtf8("ㄒㄧㄠˇ"), {});
    QApplication::sendEvent(edit, &composing);
    QTest::qWait(150);
    EXPECT_TRUE(Find(f).Hits().empty());
    EXPECT_TRUE(Position(f).isEmpty());
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("小計"));
    QApplication::sendEvent(edit, &commit);
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Position(f) == At(1, 3); })) << Position(f).toStdString();
}

TEST_F(FindBar, ResultsStreamInGoWhereClickedAndStopOnCancel) {
    TvlmPreviewForm* f = Open(400);
    Find(f).OpenBar();
    TvlmFindResultsPanel* panel = Find(f).Panel();
    Find(f).Bar()->Edit()->setText(QString::fromUtf8("多筆"));
    // The first hits are listed (and shown) while the rest of the report is searched.
    ASSERT_TRUE(WaitFor([&] { return panel->List()->count() > 0; }));
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(WaitFor([&] { return Done(f); }));
    EXPECT_EQ(panel->List()->count(), 400);
    EXPECT_EQ(panel->CountText(), ResText("fdResultsDone").arg(400));
    EXPECT_TRUE(panel->List()->item(9)->text().contains(QString::fromUtf8("【多筆】")));

    QListWidget* list = panel->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    EXPECT_EQ(Find(f).Current(), 3);
    EXPECT_EQ(f->Preview()->Model().PageNo(), 5 + 3 + 1);

    // A changed query cancels the running one; Cancel stops where the search got to.
    Find(f).Bar()->Edit()->setText(QString::fromUtf8("many"));
    // Typing is gathered for a moment before it becomes a query; Cancel is offered once
    // the new search runs (a quick one may have ended by then).
    WaitFor([&] { return panel->CancelButton()->isEnabled(); }, 2000);
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Done(f); }));
    const int listed = list->count();
    QTest::qWait(100);
    EXPECT_EQ(list->count(), listed);
    EXPECT_LE(listed, 400);
    EXPECT_FALSE(panel->CancelButton()->isEnabled());
}

// The highlight covers the matched characters of a memo turned by a quarter: a tall strip
// inside the memo, where the page beside it stays white.
TEST_F(FindBar, HighlightFollowsTextTurnedByAQuarter) {
    const std::string page =
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">";
    TvlmPreviewForm* f =
        main_.OpenVL3File(WriteFile(dir_, "turned.vl3",
                                    "<?xml version=\"1.0\"?><preparedreport><previewpages>" + page +
                                        "<TvlmMemoView Left=\"100\" Top=\"40\" Width=\"40\" Height=\"400\" "
                                        "GroupIndex=\"0\" Rotation=\"90\" "
                                        "Font.Size=\"16\" Memo.Text=\"turned words "
                                        "here\"/></TvlmReportPage></previewpages></preparedreport>"));
    QApplication::processEvents();
    Find(f).OpenBar();
    Find(f).Bar()->Edit()->setText("words");
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Find(f).Hits().size() == 1; }));
    const TvlmSearchHit& hit = Find(f).Hits()[0];
    EXPECT_GT(hit.Box.Height(), 2 * hit.Box.Width());
    QWidget* viewport = f->Preview()->Workspace()->viewport();
    viewport->repaint();
    const QImage shot = viewport->grab().toImage();
    const TvlmPageRect box = f->Preview()->Model().ClientBox(hit.Page, hit.Box);
    auto meanBlue = [&](int left, int top, int right, int bottom) {
        double sum = 0;
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++n) sum += qBlue(shot.pixel(x, y));
        return n ? sum / n : 0.0;
    };
    const int l = static_cast<int>(box.left), t = static_cast<int>(box.top);
    const int r = static_cast<int>(box.right), b = static_cast<int>(box.bottom);
    ASSERT_TRUE(shot.rect().contains(QRect(l, t, 3 * (r - l), b - t)));
    EXPECT_LT(meanBlue(l, t, r, b), 180);                          // tinted orange
    EXPECT_GT(meanBlue(r + (r - l), t, r + 2 * (r - l), b), 250);  // the page beside it
}

TEST_F(FindBar, CtrlFStillOpensTheDialogWhoseSearchFillsThePanel) {
    TvlmPreviewForm* f = Open();
    bool dialog = false;
    ModalHand hand([&](QDialog* d) {
        if (auto* s = qobject_cast<TvlmSearchDialog*>(d)) {
            dialog = true;
            s->findChild<QLineEdit*>("FindE")->setText(QString::fromUtf8("小計"));
            d->accept();
        }
    });
    QWidget* ws = f->Preview()->Workspace();
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(f->Preview()->Model().Found());
    ASSERT_TRUE(WaitFor([&] { return Done(f) && Find(f).Panel()->List()->count() == 3; }));
    EXPECT_TRUE(Find(f).Panel()->isVisible());
    EXPECT_FALSE(Find(f).Bar()->isVisible());
    // F3 goes on with the dialog's search, as it always has.
    QTest::keyClick(ws, Qt::Key_F3);
    EXPECT_EQ(f->Preview()->Model().FoundPage(), 0);
    QTest::keyClick(ws, Qt::Key_F3);
    EXPECT_EQ(f->Preview()->Model().FoundPage(), 2);
}
