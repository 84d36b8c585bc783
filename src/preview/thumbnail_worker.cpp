/*
 * Draws small page images on a background thread and keeps the recently used ones within a memory
 * budget. Want replaces the list of pages to draw, Run takes them one by one, and Find hands out a
 * finished image. images_ is ordered by use, with the latest at the front and removal from the
 * back; used_ must always match the bytes of the images in it. Loading and drawing happen outside
 * mutex_, so callers do not wait for a page.
 */
#include "preview/thumbnail_worker.h"

#include <algorithm>

#include "preview/page_image_cache.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

size_t Bytes(const plat::Bitmap& b) {
    return static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height()) * 4;
}

}  // namespace

// The width is held between 8 and 1000, so a request for 5 draws at 8.
TvlmThumbnailWorker::TvlmThumbnailWorker(Loader loader, int width, size_t budgetBytes)
    : loader_(std::move(loader)),
      width_(std::clamp(width, 8, 1000)),
      budget_(budgetBytes),
      thread_([this] { Run(); }) {}

// The join waits for a page being drawn to finish; pages still wanted are left undrawn.
TvlmThumbnailWorker::~TvlmThumbnailWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TvlmThumbnailWorker::Want(std::vector<int> pages) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Popped from the back: the first page asked for is drawn first.
    std::reverse(pages.begin(), pages.end());
    // Replaces the old list, so pages asked for earlier and not yet begun are forgotten.
    wanted_ = std::move(pages);
    wake_.notify_all();
}

// The caller must hold mutex_. Unlike Find, this leaves the order of use alone.
bool TvlmThumbnailWorker::HasLocked(int index) const {
    return std::any_of(images_.begin(), images_.end(), [index](const Entry& e) { return e.index == index; });
}

bool TvlmThumbnailWorker::Find(int index, plat::Bitmap& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = images_.begin(); it != images_.end(); ++it)
        if (it->index == index) {
            // splice relinks the entry without copying it, and the iterator stays valid for the
            // read below.
            images_.splice(images_.begin(), images_, it);
            out = it->image;
            return true;
        }
    return false;
}

int TvlmThumbnailWorker::Drawn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return drawn_;
}

size_t TvlmThumbnailWorker::BytesUsed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return used_;
}

void TvlmThumbnailWorker::Run() {
    for (;;) {
        int index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !wanted_.empty(); });
            if (quit_) return;
            index = wanted_.back();
            wanted_.pop_back();
            // After a failed load the wanted pages are still taken off the list, one by one, so
            // the thread goes back to waiting.
            if (failed_ || HasLocked(index)) continue;
        }
        plat::Bitmap image(1, 1, 0xFFFFFFFF);
        try {
            if (!report_) report_ = loader_();
            TvlmPreviewPages& pages = report_->PreviewPages();
            if (index < 0 || index >= pages.Count()) continue;
            std::pair<int, int> size = pages.PageSize(index);
            // Fits the page to width_ and to twice that in height. For a width_ of 100, a page of
            // 800 by 1200 gets zoom 0.125, while 800 by 4000 gets 0.05 and comes out 40 by 200.
            // The lower bound of 1.0 prevents division by zero.
            const double zoom = std::min(width_ / std::max(1.0, double(size.first)),
                                         2.0 * width_ / std::max(1.0, double(size.second)));
            image = TvlmPageImageCache::Render(pages, index, zoom, 1.0);
        } catch (const std::exception&) {
            // A copy that cannot be loaded draws no thumbnail at all: the panel shows the
            // page numbers on blank frames, and the window itself says what is wrong.
            std::lock_guard<std::mutex> lock(mutex_);
            // With the report loaded, the failure concerns this page alone, and a later Want tries
            // it again.
            if (!report_) failed_ = true;
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the move in the next line, which takes the image's contents away.
        used_ += Bytes(image);
        images_.push_front(Entry{index, std::move(image)});
        // The one just drawn stays even when it alone is over the budget.
        while (used_ > budget_ && images_.size() > 1) {
            used_ -= Bytes(images_.back().image);
            images_.pop_back();
        }
        ++drawn_;
    }
}
