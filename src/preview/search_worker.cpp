/*
 * Runs searches one at a time on a background thread and keeps their hits until the caller takes
 * them. Start leaves a query in pending_ and wakes Run, which searches page by page and appends to
 * hits_; Take empties that list. The number in search_ tells results of the latest search from
 * those of a replaced one.
 */
#include "preview/search_worker.h"

#include "storage/preview_pages.h"
#include "storage/report.h"

TvlmSearchWorker::TvlmSearchWorker(Loader loader) : loader_(std::move(loader)), thread_([this] { Run(); }) {}

TvlmSearchWorker::~TvlmSearchWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        cancel_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

int TvlmSearchWorker::Start(TvlmSearchQuery query) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_ = true;  // the running search stops after its current page
    pending_ = std::move(query);
    ++search_;
    progress_ = Progress{};
    progress_.search = search_;
    progress_.running = true;
    hits_.clear();
    wake_.notify_all();
    return search_;
}

void TvlmSearchWorker::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    // search_ stays as it is, so hits of the page in work can still arrive after a cancel.
    cancel_ = true;
    pending_.reset();
    if (progress_.running) progress_.cancelled = true;
    progress_.running = false;
}

TvlmSearchWorker::Progress TvlmSearchWorker::Take(std::vector<TvlmSearchHit>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (TvlmSearchHit& h : hits_) out.push_back(std::move(h));
    hits_.clear();
    return progress_;
}

void TvlmSearchWorker::Run() {
    for (;;) {
        TvlmSearchQuery query;
        int search = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
            if (quit_) return;
            query = std::move(*pending_);
            pending_.reset();
            search = search_;
            // Cleared under the same lock that takes the query, so a later Start, Cancel or
            // destructor sets it again and stops this search.
            cancel_ = false;
        }
        // Drops changes from a replaced search: once Start has returned 4, whatever search 3 still
        // reports is ignored.
        auto report = [&](auto&& change) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (search == search_) change();
        };
        try {
            // Loaded without holding mutex_, so Start and Take do not wait for it. If loader_
            // throws, report_ stays null and the next search tries again.
            if (!report_) report_ = loader_();
            TvlmPreviewPages& pages = report_->PreviewPages();
            const int count = pages.Count();
            report([&] { progress_.pageCount = count; });
            TvlmReportSearch searching(pages, std::move(query));
            for (int i = 0; i < count && !cancel_; ++i) {
                std::vector<TvlmSearchHit> found = searching.SearchPage(i);
                report([&] {
                    for (TvlmSearchHit& h : found) hits_.push_back(std::move(h));
                    progress_.pagesDone = i + 1;
                });
            }
        } catch (const std::exception& e) {
            report([&] { progress_.error = e.what(); });
        }
        report([&] { progress_.running = false; });
    }
}
