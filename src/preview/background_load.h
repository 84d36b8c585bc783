// Loading a report file on worker threads, so that the window that asked stays live: the
// whole report, and meanwhile, for a large file, a report of its first page alone to show
// until the whole one is there. The reports are built off the window's thread and handed
// over complete; nothing the window uses is touched by the workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TvlmReport;

class TvlmBackgroundLoad {
  public:
    // Starts at once. The load limits in force now are the ones it uses. firstPageOutline:
    // the first page's report has the outline too (the window would show it).
    explicit TvlmBackgroundLoad(std::string fileName, bool firstPageOutline = false);
    // Stops the work and waits for the workers (they stop within a read).
    ~TvlmBackgroundLoad();
    TvlmBackgroundLoad(const TvlmBackgroundLoad&) = delete;
    TvlmBackgroundLoad& operator=(const TvlmBackgroundLoad&) = delete;

    const std::string& FileName() const { return fileName_; }

    // What every load started from now on does; tests change it.
    struct Settings {
        // Smaller files get no first page of their own.
        uint64_t firstPageMinFileSize;
        // Runs on the worker before the whole load starts (a test holds the load there,
        // until it is opened or the load stopped).
        std::function<void(const std::atomic<bool>& stop)> beforeWholeLoad;
    };
    static Settings& Defaults();

    // changed runs on a worker each time the first page or the result becomes available,
    // and at once, on the calling thread, when one already is.
    void OnChange(std::function<void()> changed);
    // The result is not wanted any more: the workers stop at their next read.
    void Stop();

    // The first page's report once it is there; null before, after it was taken, when the
    // file gives none (see LoadFirstPageReport) or once the whole report is there.
    std::unique_ptr<TvlmReport> TakeFirstPage();
    bool Finished() const;
    // Finished with a report and nothing to tell the user.
    bool FinishedCleanly() const;
    // How much of the file the whole load has read, 0 to 1.
    double Progress() const;

    struct Result {
        std::unique_ptr<TvlmReport> report;  // null when the load failed
        bool existed = false;                // a missing file gives an empty report
        std::string error;                   // why the load failed (report null)
        std::string errors;                  // the report's own errors box, when it has one
    };
    // The outcome, once Finished; taken once.
    Result TakeResult();

  private:
    void LoadFirstPage();
    void LoadAll();
    void Changed();

    const std::string fileName_;
    const Settings settings_;
    const bool firstPageOutline_;
    std::atomic<bool> stop_{false};
    // Also set once the whole report is there.
    std::atomic<bool> firstPageStop_{false};
    std::atomic<uint64_t> bytesRead_{0}, fileSize_{0};
    mutable std::mutex mutex_;
    std::function<void()> changed_;
    std::unique_ptr<TvlmReport> firstPage_;
    bool firstPageOffered_ = false;
    bool finished_ = false;
    Result result_;
    // Last: they start once everything they use exists.
    std::thread firstPageThread_, loadThread_;
};
