// Draws pages small on a thread of its own, for the thumbnails beside the outline. Like the
// search worker it works on a private copy of the report, loaded on that thread, so the
// window's pages and text engine are never touched off the window's thread. The window asks
// only for the thumbnails it shows; the drawn ones are kept within a byte budget, least
// recently used going first, so memory does not grow with the pages scrolled past.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bitmap.h"

class TvlmReport;

class TvlmThumbnailWorker {
  public:
    using Loader = std::function<std::unique_ptr<TvlmReport>()>;
    static constexpr size_t kDefaultBudget = 16u << 20;  // bytes of pixels, at most

    // Thumbnails are width pixels wide (a tall page no taller than twice that).
    TvlmThumbnailWorker(Loader loader, int width, size_t budgetBytes = kDefaultBudget);
    ~TvlmThumbnailWorker();
    TvlmThumbnailWorker(const TvlmThumbnailWorker&) = delete;
    TvlmThumbnailWorker& operator=(const TvlmThumbnailWorker&) = delete;

    // The pages (0-based) to draw, first ones first; replaces the pages asked for before,
    // which are no longer on screen.
    void Want(std::vector<int> pages);
    // Copies the thumbnail of a page into out when it is drawn.
    bool Find(int index, plat::Bitmap& out);
    // Grows by one with every thumbnail drawn, so that the window knows when to repaint.
    int Drawn();
    size_t BytesUsed();
    size_t Budget() const { return budget_; }
    int Width() const { return width_; }

  private:
    void Run();
    bool HasLocked(int index) const;

    struct Entry {
        int index;
        plat::Bitmap image;
    };
    Loader loader_;
    const int width_;
    const size_t budget_;
    std::unique_ptr<TvlmReport> report_;  // the thread's own copy; touched by the thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int> wanted_;
    std::list<Entry> images_;  // most recently used first
    size_t used_ = 0;
    int drawn_ = 0;
    bool quit_ = false;
    bool failed_ = false;  // the copy could not be loaded: nothing is drawn
    std::thread thread_;   // last: starts after everything it uses exists
};
