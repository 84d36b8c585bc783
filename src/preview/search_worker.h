// Searches a report on a thread of its own, so that the window never waits for a search.
// The thread works on a private copy of the report: its own prepared pages, page cache and
// text engine, loaded on that thread (from the file, or from a snapshot of edited pages).
// Nothing the window uses is touched off its thread, so nothing needs locking but the list
// of hits handed over. A new search cancels the running one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "preview/report_search.h"

class TvlmReport;

class TvlmSearchWorker {
  public:
    // Makes the thread's copy of the report; runs on the thread, once, before the first
    // search. An exception's message is reported as the search's error.
    using Loader = std::function<std::unique_ptr<TvlmReport>()>;

    explicit TvlmSearchWorker(Loader loader);
    ~TvlmSearchWorker();
    TvlmSearchWorker(const TvlmSearchWorker&) = delete;
    TvlmSearchWorker& operator=(const TvlmSearchWorker&) = delete;

    // Starts a search from the first page, cancelling the running one; returns its number.
    int Start(TvlmSearchQuery query);
    void Cancel();

    struct Progress {
        int search = 0;  // the search these figures are of
        int pagesDone = 0, pageCount = 0;
        bool running = false;
        bool cancelled = false;
        std::string error;  // UTF-8
    };
    // Moves the hits found since the last call (of the latest search) into out.
    Progress Take(std::vector<TvlmSearchHit>& out);

  private:
    void Run();

    Loader loader_;
    std::unique_ptr<TvlmReport> report_;  // the thread's own copy; touched by the thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TvlmSearchQuery> pending_;
    int search_ = 0;
    bool quit_ = false;
    std::atomic<bool> cancel_{false};
    Progress progress_;
    std::vector<TvlmSearchHit> hits_;
    std::thread thread_;  // last: starts after everything it uses exists
};
