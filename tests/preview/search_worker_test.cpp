// The search thread: hits of the latest search only, in page order, a new search cancelling
// the running one, Cancel stopping it, and a copy that cannot be made reported as an error.
#include "preview/search_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

TvlmSearchQuery Text(const char32_t* text) {
    TvlmSearchQuery q;
    q.Text = text;
    return q;
}

// Takes until the search is over; the hits of that search.
std::vector<TvlmSearchHit> Finish(TvlmSearchWorker& w, TvlmSearchWorker::Progress& last) {
    std::vector<TvlmSearchHit> hits;
    for (int i = 0; i < 5000; ++i) {
        last = w.Take(hits);
        if (!last.running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    last = w.Take(hits);
    return hits;
}

}  // namespace

TEST(SearchWorker, ListsTheLatestSearchInPageOrderAndStopsOnCancel) {
    plat::SetCodePage(950);
    const std::string xml = testsupport::RowPagesXml(300);
    TvlmSearchWorker worker([xml] { return testsupport::ReportFromXml(xml); });

    worker.Start(Text(U"row"));
    const int second = worker.Start(Text(U"total"));  // cancels the first
    TvlmSearchWorker::Progress p;
    const auto hits = Finish(worker, p);
    EXPECT_EQ(p.search, second);
    EXPECT_TRUE(p.error.empty());
    EXPECT_EQ(p.pagesDone, 300);
    ASSERT_EQ(hits.size(), 300u);
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].Page, static_cast<int>(i));
        EXPECT_EQ(hits[i].Line.substr(hits[i].MatchStart, 5), U"total");
    }

    worker.Start(Text(U"row"));
    worker.Cancel();
    const auto cancelled = Finish(worker, p);
    EXPECT_FALSE(p.running);
    EXPECT_LE(cancelled.size(), 300u);
}

TEST(SearchWorker, ACopyThatCannotBeMadeIsTheSearchsError) {
    TvlmSearchWorker worker([]() -> std::unique_ptr<TvlmReport> { throw plat::FileError("gone"); });
    worker.Start(Text(U"x"));
    TvlmSearchWorker::Progress p;
    EXPECT_TRUE(Finish(worker, p).empty());
    EXPECT_EQ(p.error, "gone");
    EXPECT_FALSE(p.running);
}
