// Opening a file while the viewer stays live: a large file's first page shows in a window
// that does nothing but show it until the whole report takes its place; closing that window,
// or the program, while the file loads drops the load and asks nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "preview/background_load.h"
#include "preview/preview_model.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/main_form.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui_test_support.h"
#include "viewer_fixture.h"

#ifndef VL3_SAMPLE_TOOL
#error "the opening tests run the sample-report generator (VL3_SAMPLE_TOOL)"
#endif

namespace {

// Holds every whole load at its start until opened; first pages for files of any size.
class LoadGate {
  public:
    LoadGate() : saved_(TvlmBackgroundLoad::Defaults()) {
        TvlmBackgroundLoad::Defaults() = {0, [this](const std::atomic<bool>& stop) {
                                              std::unique_lock lock(mutex_);
                                              while (!open_ && !stop)
                                                  opened_.wait_for(lock, std::chrono::milliseconds(5));
                                          }};
    }
    ~LoadGate() {
        Open();
        TvlmBackgroundLoad::Defaults() = saved_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    TvlmBackgroundLoad::Settings saved_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class Opening : public ViewerWindowTest {
  protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        sample_ = dir_.filePath("sample.vl3");
        ASSERT_EQ(QProcess::execute(VL3_SAMPLE_TOOL, {sample_, "--pages", "30"}), 0);
    }
    TvlmPreviewForm* OnlyWindow() {
        QList<QMdiSubWindow*> windows = main_.MdiArea()->subWindowList();
        return windows.size() == 1 ? qobject_cast<TvlmPreviewForm*>(windows[0]->widget()) : nullptr;
    }
    QString sample_;
};

}  // namespace

TEST_F(Opening, FirstPageShowsUntilTheWholeReportTakesItsPlace) {
    LoadGate gate;
    main_.OpenFiles({sample_});
    QTRY_VERIFY_WITH_TIMEOUT(OnlyWindow() != nullptr, 10000);
    QPointer<TvlmPreviewForm> first = OnlyWindow();
    EXPECT_TRUE(first->Loading());
    EXPECT_TRUE(main_.Opening());
    EXPECT_EQ(first->StatusText(), QString::fromUtf8("載入檔案..."));
    EXPECT_EQ(first->Report().PreviewPages().Count(), 1);
    EXPECT_TRUE(first->parentWidget()->isMaximized());
    // Nothing but closing works on it: tool bar, keys, page turns.
    EXPECT_FALSE(first->Action("PrintB")->isEnabled());
    EXPECT_FALSE(first->Action("FindB")->isEnabled());
    QTest::keyClick(first->Preview()->Workspace(), Qt::Key_PageDown);
    EXPECT_EQ(first->Preview()->Model().PageNo(), 1);

    gate.Open();
    QTRY_VERIFY_WITH_TIMEOUT(!main_.Opening(), 10000);
    QTRY_VERIFY(first.isNull());
    TvlmPreviewForm* whole = OnlyWindow();
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(whole->Loading());
    EXPECT_EQ(whole->StatusText(), QString::fromUtf8("頁 1 / 30"));
    // Maximized in deed, not only in name: as large as the area.
    EXPECT_TRUE(whole->parentWidget()->isMaximized());
    EXPECT_EQ(whole->parentWidget()->size(), main_.MdiArea()->viewport()->size());
    EXPECT_EQ(main_.MdiArea()->activeSubWindow()->widget(), whole);
    EXPECT_TRUE(main_.RecentFiles().contains(QFileInfo(sample_).absoluteFilePath()));
}

TEST_F(Opening, ClosingTheFirstPageDropsTheLoad) {
    ModalHand hand;
    {
        LoadGate gate;
        main_.OpenFiles({sample_});
        QTRY_VERIFY_WITH_TIMEOUT(OnlyWindow() != nullptr, 10000);
        OnlyWindow()->CloseWindow();
        QTRY_VERIFY(main_.MdiArea()->subWindowList().isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!main_.Opening(), 10000);
    QApplication::processEvents();
    EXPECT_TRUE(main_.MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(hand.messages.isEmpty()) << hand.messages.join("\n").toStdString();
}

TEST_F(Opening, TheProgramClosesWhileAFileLoads) {
    LoadGate gate;
    auto* main = new TMainForm;
    QPointer<TMainForm> alive = main;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
    main->OpenFiles({sample_});
    QTRY_VERIFY_WITH_TIMEOUT(!main->MdiArea()->subWindowList().isEmpty(), 10000);
    // The load is held: the window goes at once all the same, and its load with it.
    EXPECT_TRUE(main->close());
    QTRY_VERIFY(alive.isNull());
}

TEST_F(Opening, BoxesOfFilesOpenedAtStartWaitForTheWindow) {
    const QString broken = WriteFile(dir_, "broken.vl3", "not a report");
    ModalHand hand;
    {
        // Not shown yet: the report that loaded opens, the box waits.
        TMainForm early;
        early.HoldBoxesUntilShown();
        early.OpenFiles({sample_, broken});
        QTRY_VERIFY_WITH_TIMEOUT(early.MdiArea()->subWindowList().size() == 1, 10000);
        QTest::qWait(100);
        EXPECT_TRUE(hand.messages.isEmpty());
        EXPECT_TRUE(early.Opening());
        early.ShowAtStart();
        QTRY_VERIFY_WITH_TIMEOUT(!early.Opening(), 10000);
        ASSERT_EQ(hand.messages.size(), 1);
        EXPECT_TRUE(hand.messages[0].contains(QDir::toNativeSeparators(broken)));
    }
    // A window that never shows and holds nothing back still tells.
    hand.messages.clear();
    TMainForm hidden;
    hidden.OpenFiles({broken});
    QTRY_VERIFY_WITH_TIMEOUT(!hidden.Opening(), 10000);
    EXPECT_EQ(hand.messages.size(), 1);
}
