// What a user can do while an export, a print or a find runs: every command of the busy
// window waits, a close request cancels the work and closes the window once it has
// stopped, two windows can be busy at once, and the message panel is gone before the
// export's own end. The work calls the test between pages, as a click would arrive.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

#include "export/export_filter.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/main_form.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/search_dialog.h"
#include "ui/viewer_services.h"
#include "ui_test_support.h"

namespace {

// count A4 pages with one memo each; the last one holds lastText.
std::string PagesXml(int count, const std::string& lastText) {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    for (int i = 0; i < count; ++i) {
        std::string text = i + 1 == count ? lastText : "page " + std::to_string(i + 1);
        xml +=
            "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">"
            "<TvlmMemoView Left=\"100\" Top=\"100\" Width=\"200\" Height=\"20\" Memo.Text=\"" +
            text + "\"/></TvlmReportPage>";
    }
    return xml + "</previewpages></preparedreport>";
}

// An export that hands each page to the test before exporting it.
class ProbeExport : public TvlmCustomExportFilter {
  public:
    ProbeExport() : TvlmCustomExportFilter(true) { ShowDialog = false; }
    std::function<void(int)> onPage;
    std::function<void()> onEnd;
    std::vector<int> pages;
    bool ended = false;

    void BeginPage(TvlmReportPage&, int index) override {
        pages.push_back(index);
        if (onPage) onPage(index);
    }
    void PutObject(TvlmComponent&) override {}
    void EndExport() override {
        ended = true;
        if (onEnd) onEnd();
    }
};

class LongWork : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        report_ = WriteFile(dir_, "long.vl3", PagesXml(kPages, "needle"));
        main_.resize(1000, 800);
        main_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
    }
    void TearDown() override {
        printJob_.reset();
        TvlmPreviewForm::FindPacing() = {};
    }
    std::optional<ScopedPrintJob> printJob_;
    QPointer<TvlmPreviewForm> Open() {
        QPointer<TvlmPreviewForm> form = main_.OpenVL3File(report_);
        QApplication::processEvents();
        return form;
    }

    static constexpr int kPages = 40;
    QTemporaryDir dir_;
    QString report_;
    TMainForm main_;
};

const char* const kCommandButtons[] = {
    "PrintB",   "SaveB",     "ExportB",  "FindB",    "ZoomWholePageB", "Zoom100B", "Sep3", "PageSettingsB",
    "OutlineB", "HandToolB", "NewPageB", "DelPageB", "DesignerB",      "FirstB",   "Sep4", "LastB"};

}  // namespace

TEST_F(LongWork, EveryCommandWaitsAndCloseCancelsThenClosesAfterTheExport) {
    QPointer<TvlmPreviewForm> f = Open();
    ASSERT_TRUE(f);
    int printed = 0;
    printJob_.emplace([&printed](TvlmReport&, int) { ++printed; });
    ModalHand hand;
    ProbeExport inner, probe;
    bool panelAtEnd = true;
    probe.onPage = [&](int index) {
        if (index != 2) return;
        ASSERT_TRUE(f->Busy());
        for (const char* name : kCommandButtons) EXPECT_FALSE(f->Action(name)->isEnabled()) << name;
        // The tool bar, the keys and the commands themselves: none reaches the pages.
        for (const char* name : {"DelPageB", "NewPageB", "PrintB", "FindB"}) f->Action(name)->trigger();
        f->DeletePage();
        f->AddPage();
        f->Export(&inner);
        f->Print(false);
        EXPECT_FALSE(f->SaveAs(dir_.filePath("during.vl3")));
        f->Find();
        f->FindNext();
        f->PageSettings();
        f->EditPage();
        for (int key : {Qt::Key_P, Qt::Key_S, Qt::Key_F, Qt::Key_Plus})
            QTest::keyClick(f.data(), static_cast<Qt::Key>(key), Qt::ControlModifier);
        QTest::keyClick(f.data(), Qt::Key_F3);
        EXPECT_EQ(f->Report().PreviewPages().Count(), kPages);
        // Esc is the close button: the work stops after this page, the window stays till then.
        QTest::keyClick(f.data(), Qt::Key_Escape);
        EXPECT_TRUE(f);
        EXPECT_TRUE(f->Report().PreviewPages().StopRequested);
    };
    probe.onEnd = [&] { panelAtEnd = f->Preview()->MessageVisible(); };
    f->Export(&probe);
    EXPECT_EQ(probe.pages, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(probe.ended);
    EXPECT_FALSE(panelAtEnd);
    EXPECT_TRUE(inner.pages.empty());
    EXPECT_FALSE(inner.ended);
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("during.vl3")));
    EXPECT_TRUE(hand.messages.isEmpty()) << hand.messages.join("\n").toStdString();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->Busy());
    QTRY_VERIFY(f.isNull());
    EXPECT_TRUE(main_.MdiArea()->subWindowList().isEmpty());
}

TEST_F(LongWork, CommandsComeBackAfterTheWorkAndAPrintClosesLikeAnExport) {
    QPointer<TvlmPreviewForm> f = Open();
    ProbeExport probe;
    f->Export(&probe);
    EXPECT_EQ(probe.pages.size(), static_cast<size_t>(kPages));
    for (const char* name : kCommandButtons) EXPECT_TRUE(f->Action(name)->isEnabled()) << name;
    f->Action("DelPageB")->trigger();
    EXPECT_EQ(f->Report().PreviewPages().Count(), kPages - 1);

    int deletedDuringPrint = -1;
    printJob_.emplace([&](TvlmReport& report, int) {
        f->Action("DelPageB")->trigger();
        deletedDuringPrint = kPages - 1 - report.PreviewPages().Count();
        f->CloseWindow();
    });
    ModalHand hand;
    hand.answer = QMessageBox::Discard;  // the page deleted above is not kept
    f->Print(false);
    EXPECT_EQ(deletedDuringPrint, 0);
    QTRY_VERIFY(f.isNull());
    EXPECT_EQ(hand.messages.size(), 1);  // the question about the deleted page, asked after the print
}

TEST_F(LongWork, TwoReportsBusyAtOnceAndTheMainWindowClosedDuringBoth) {
    QPointer<TvlmPreviewForm> a = Open(), b = Open();
    ProbeExport first, second;
    // The second window's export starts from an event of the first one's.
    first.onPage = [&](int index) {
        if (index == 1) b->Export(&second);
    };
    second.onPage = [&](int index) {
        if (index != 3) return;
        EXPECT_TRUE(a->Busy());
        EXPECT_TRUE(b->Busy());
        main_.close();
        EXPECT_TRUE(main_.isVisible());
        EXPECT_TRUE(a && b);
    };
    a->Export(&first);
    EXPECT_EQ(second.pages, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(first.pages, (std::vector<int>{0, 1}));
    EXPECT_TRUE(first.ended && second.ended);
    QTRY_VERIFY(a.isNull() && b.isNull());
    QTRY_VERIFY(!main_.isVisible());
}

TEST_F(LongWork, ALongFindShowsHowFarItGotAndStopsOnCancel) {
    // Every page of this find lets events through and shows the panel.
    TvlmPreviewForm::FindPacing() = {0, 0};
    QPointer<TvlmPreviewForm> f = Open();
    TvlmPreview* preview = f->Preview();
    auto* panel = preview->findChild<QWidget*>("MessagePanel");
    ASSERT_TRUE(panel);
    // The user presses Cancel as soon as the panel comes up.
    QString shown;
    bool printOff = false;
    struct OnShow : QObject {
        std::function<void()> run;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) run();
            return false;
        }
    } onShow;
    onShow.run = [&] {
        shown = panel->findChild<QLabel*>()->text();
        printOff = !f->Action("PrintB")->isEnabled();
        panel->findChild<QPushButton*>("CancelButton")->click();
    };
    panel->installEventFilter(&onShow);
    ModalHand hand([](QDialog* d) {
        d->findChild<QLineEdit*>("FindE")->setText("needle");
        d->accept();
    });
    f->Find();
    panel->removeEventFilter(&onShow);
    EXPECT_EQ(shown, QString::fromUtf8("正在尋找... 頁 1 / %1").arg(kPages));
    EXPECT_TRUE(printOff);
    EXPECT_FALSE(preview->Model().Found());
    EXPECT_FALSE(preview->MessageVisible());
    EXPECT_FALSE(f->Busy());
    // F3 goes on from where the find stopped.
    f->FindNext();
    EXPECT_TRUE(preview->Model().Found());
    EXPECT_EQ(preview->Model().FoundPage(), kPages - 1);
    EXPECT_TRUE(hand.messages.isEmpty());
}
