// Rendered pages for the screen, kept for the current zoom and device pixel ratio within a
// memory budget (least recently used go first), so that paging back and forth and repaints
// after scrolling do not draw the page again. Once told the screen's size, the budget is
// what a few screens around the current page need, so memory does not grow with the pages
// looked at; images of another zoom are dropped as soon as one of the new zoom is drawn.
#pragma once

#include <cstddef>
#include <list>
#include <memory>

#include "platform/bitmap.h"

class TvlmPreviewPages;

class TvlmPageImageCache {
  public:
    static constexpr size_t kDefaultBudget = 256u << 20;  // bytes of pixels, at most
    // Screens of pixels kept around the current one, and images of the size last drawn kept
    // at least (the pages on screen, and the ones before and after them).
    static constexpr size_t kScreensKept = 3;
    static constexpr size_t kImagesKept = 4;

    explicit TvlmPageImageCache(size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}

    // The screen area the pages are shown in, in pixels, and its device pixel ratio; 0 by 0
    // goes back to the whole budget.
    void SetScreen(int width, int height, double pixelRatio);

    // The image of page index drawn at zoom on a device with pixelRatio device pixels per
    // pixel; rendered on a miss. Never null: a page that cannot be drawn is a white sheet
    // (its problems go to the report's errors); one whose drawing fails with any error says so on
    // the sheet and in the errors. The pointer stays valid until the next call.
    const plat::Bitmap* Get(TvlmPreviewPages& pages, int index, double zoom, double pixelRatio);
    // Whether Get would answer from the cache, without drawing.
    bool Has(int index, double zoom, double pixelRatio) const;
    // Forgets every image (after the pages or their drawing changed).
    void Clear();
    // Night reading for the images from now on (see night_view.h); a change forgets them.
    void SetNight(bool night);
    bool Night() const { return night_; }
    size_t BytesUsed() const { return used_; }
    // The budget in force: the screens and images kept, within the fixed budget.
    size_t Budget() const;
    int Count() const { return static_cast<int>(entries_.size()); }

    // Draws one page onto a new white bitmap of the sheet's size at that scale.
    static plat::Bitmap Render(TvlmPreviewPages& pages, int index, double zoom, double pixelRatio);

  private:
    static long long ZoomKey(double zoom, double pixelRatio);

    struct Entry {
        int index;
        long long zoomKey;  // zoom x pixel ratio in millionths
        plat::Bitmap image;
    };
    std::list<Entry> entries_;  // most recently used first
    size_t budget_;
    size_t screenBytes_ = 0;  // device pixels of the screen area, 4 bytes each; 0 = not known
    size_t lastImageBytes_ = 0;
    size_t used_ = 0;
    bool night_ = false;
};
