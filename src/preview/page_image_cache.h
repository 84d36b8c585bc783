// Rendered pages for the screen, kept per zoom and device pixel ratio within a memory
// budget (least recently used go first), so that paging back and forth and repaints after
// scrolling do not draw the page again.
#pragma once

#include <cstddef>
#include <list>
#include <memory>

#include "platform/bitmap.h"

class TvlmPreviewPages;

class TvlmPageImageCache {
  public:
    static constexpr size_t kDefaultBudget = 256u << 20;  // bytes of pixels

    explicit TvlmPageImageCache(size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}

    // The image of page index drawn at zoom on a device with pixelRatio device pixels per
    // pixel; rendered on a miss. Never null: a page that cannot be drawn is a white sheet
    // (its problems go to the report's errors); one whose drawing fails with any error says so on
    // the sheet and in the errors. The pointer stays valid until the next call.
    const plat::Bitmap* Get(TvlmPreviewPages& pages, int index, double zoom, double pixelRatio);
    // Forgets every image (after the pages or their drawing changed).
    void Clear();
    size_t BytesUsed() const { return used_; }
    size_t Budget() const { return budget_; }
    int Count() const { return static_cast<int>(entries_.size()); }

    // Draws one page onto a new white bitmap of the sheet's size at that scale.
    static plat::Bitmap Render(TvlmPreviewPages& pages, int index, double zoom, double pixelRatio);

  private:
    struct Entry {
        int index;
        long long zoomKey;  // zoom x pixel ratio in millionths
        plat::Bitmap image;
    };
    std::list<Entry> entries_;  // most recently used first
    size_t budget_;
    size_t used_ = 0;
};
