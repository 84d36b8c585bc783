/*
 * Runs two workers on one file: LoadFirstPage builds a report of the first page, LoadAll the whole
 * one. Both build without the lock, publish under mutex_ and then call Changed to tell the owner,
 * who collects with TakeFirstPage or TakeResult. Once LoadAll has published, the first page is
 * dropped and its worker told to stop. Stop only raises two flags; the destructor also waits for
 * both threads.
 */
#include "preview/background_load.h"

#include <algorithm>
#include <exception>
#include <new>

#include "platform/stream.h"
#include "preview/first_page_report.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

struct LoadStopped : std::exception {
    const char* what() const noexcept override { return "load stopped"; }
};

// The file as the load reads it, ending the load with LoadStopped once it is not wanted.
// It counts what it read, for the progress shown meanwhile.
class StoppableFile : public plat::FileStream {
  public:
    StoppableFile(const std::string& path, const std::atomic<bool>& stop, std::atomic<uint64_t>& read)
        : plat::FileStream(path, plat::FileStream::Mode::Read), stop_(stop), read_(read) {}
    size_t Read(void* buffer, size_t n) override {
        // The exception unwinds out of LoadFromStream into LoadAll, which does not look at the
        // flag itself while loading.
        if (stop_) throw LoadStopped();
        const size_t got = plat::FileStream::Read(buffer, n);
        read_ += got;
        return got;
    }

  private:
    const std::atomic<bool>& stop_;
    std::atomic<uint64_t>& read_;
};

}  // namespace

TvlmBackgroundLoad::Settings& TvlmBackgroundLoad::Defaults() {
    static Settings settings{kFirstPageMinFileSize, nullptr};
    return settings;
}

TvlmBackgroundLoad::TvlmBackgroundLoad(std::string fileName, bool firstPageOutline)
    : fileName_(std::move(fileName)), settings_(Defaults()), firstPageOutline_(firstPageOutline) {
    firstPageThread_ = std::thread([this] { LoadFirstPage(); });
    loadThread_ = std::thread([this] { LoadAll(); });
}

TvlmBackgroundLoad::~TvlmBackgroundLoad() {
    Stop();
    {
        // Nobody is left to tell.
        std::lock_guard lock(mutex_);
        changed_ = nullptr;
    }
    // Both threads use the members, so they must end before those are destroyed.
    if (firstPageThread_.joinable()) firstPageThread_.join();
    if (loadThread_.joinable()) loadThread_.join();
}

void TvlmBackgroundLoad::OnChange(std::function<void()> changed) {
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        changed_ = changed;
        // Read under the same lock that stores the callback, so no result slips between the two. A
        // worker that has published but not yet called Changed may still run the callback again
        // for the same result.
        now = finished_ || firstPage_;
    }
    if (now && changed) changed();
}

void TvlmBackgroundLoad::Stop() {
    stop_ = true;
    firstPageStop_ = true;
}

std::unique_ptr<TvlmReport> TvlmBackgroundLoad::TakeFirstPage() {
    std::lock_guard lock(mutex_);
    return std::move(firstPage_);
}

bool TvlmBackgroundLoad::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool TvlmBackgroundLoad::FinishedCleanly() const {
    std::lock_guard lock(mutex_);
    return finished_ && result_.report && result_.errors.empty();
}

double TvlmBackgroundLoad::Progress() const {
    const uint64_t size = fileSize_;
    // Bytes read twice count twice, hence the cap; 50 of 200 bytes give 0.25.
    return size == 0 ? 0.0 : std::min(1.0, static_cast<double>(bytesRead_) / static_cast<double>(size));
}

TvlmBackgroundLoad::Result TvlmBackgroundLoad::TakeResult() {
    std::lock_guard lock(mutex_);
    // Moves the report out, so FinishedCleanly turns false afterwards while Finished stays true.
    return std::move(result_);
}

void TvlmBackgroundLoad::Changed() {
    std::function<void()> changed;
    {
        std::lock_guard lock(mutex_);
        changed = changed_;
    }
    // Called without the lock, because the callback may call TakeFirstPage or TakeResult, which
    // lock the same mutex.
    if (changed) changed();
}

void TvlmBackgroundLoad::LoadFirstPage() {
    std::unique_ptr<TvlmReport> report =
        LoadFirstPageReport(fileName_, firstPageStop_,
                            {settings_.firstPageMinFileSize, kFirstPageMaxFileSize, firstPageOutline_});
    if (!report) return;
    {
        std::lock_guard lock(mutex_);
        // Too late: the whole report is there.
        if (finished_) return;
        firstPage_ = std::move(report);
    }
    Changed();
}

void TvlmBackgroundLoad::LoadAll() {
    Result result;
    // The hook runs outside the try: an exception leaving it would end the program.
    if (settings_.beforeWholeLoad) settings_.beforeWholeLoad(stop_);
    try {
        // Gzip files are what this load reads, whether or not the program holds a compressor
        // yet (a load started before the window is made).
        TvlmGZipCompressor gzip;
        auto report = std::make_unique<TvlmReport>();
        // The errors box is the window's to show, on its own thread.
        report->EngineOptions.SilentMode = true;
        result.existed = plat::FileExists(fileName_);
        if (result.existed) {
            StoppableFile file(fileName_, stop_, bytesRead_);
            fileSize_ = file.Size();
            report->PreviewPages().LoadFromStream(file, false);
        }
        report->EngineOptions.SilentMode = false;
        if (!report->Errors().empty()) result.errors = report->ErrorsBoxText();
        // Set last, so that a load that threw leaves report null, with the reason in error.
        result.report = std::move(report);
    } catch (const LoadStopped&) {
        result.error = LoadStopped().what();
    } catch (const std::bad_alloc&) {
        result.error = vlmGet("stLoadOutOfMemory");
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
        // Set under the lock LoadFirstPage also takes: its page was either stored before this and
        // is dropped below, or it sees finished_ and discards the page itself.
        finished_ = true;
        firstPageStop_ = true;
        // The first page is of no use any more.
        firstPage_.reset();
    }
    Changed();
}
