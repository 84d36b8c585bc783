// The thumbnail thread: only the pages asked for are drawn, at the width asked, and however
// many pages are scrolled past, the drawn ones never take more than the budget.
#include "preview/thumbnail_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/codepage.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

// Waits until the worker has drawn count thumbnails in all.
bool WaitDrawn(TvlmThumbnailWorker& w, int count) {
    for (int i = 0; i < 5000 && w.Drawn() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return w.Drawn() >= count;
}

}  // namespace

TEST(ThumbnailWorker, DrawsOnlyThePagesAskedForWithinTheBudget) {
    plat::SetCodePage(950);
    const std::string xml = testsupport::RowPagesXml(200);
    constexpr size_t kBudget = 100'000;  // about ten thumbnails 40 pixels wide
    TvlmThumbnailWorker worker([xml] { return testsupport::ReportFromXml(xml); }, 40, kBudget);

    int asked = 0;
    for (int first = 0; first < 200; first += 5) {
        worker.Want({first, first + 1, first + 2, first + 3, first + 4});
        asked += 5;
        ASSERT_TRUE(WaitDrawn(worker, asked)) << first;
        EXPECT_LE(worker.BytesUsed(), kBudget) << first;
    }
    EXPECT_EQ(worker.Drawn(), 200);

    plat::Bitmap image(1, 1, 0);
    ASSERT_TRUE(worker.Find(199, image));
    EXPECT_EQ(image.Width(), 40);
    EXPECT_GT(image.Height(), 40);
    EXPECT_FALSE(worker.Find(0, image)) << "the first pages went to make room";

    // A page already drawn is not drawn again; one out of the report is never drawn.
    worker.Want({199, 5000, -1});
    worker.Want({198});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(worker.Drawn(), 200);
}

TEST(ThumbnailWorker, ACopyThatCannotBeLoadedDrawsNothing) {
    TvlmThumbnailWorker worker([]() -> std::unique_ptr<TvlmReport> { throw std::runtime_error("gone"); }, 40);
    worker.Want({0, 1});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    plat::Bitmap image(1, 1, 0);
    EXPECT_FALSE(worker.Find(0, image));
    EXPECT_EQ(worker.Drawn(), 0);
}
