/*
 * Lays report pages out in one or two columns at zoom 1 and answers geometry questions at any
 * zoom. Add places each page relative to the one before it, so pages must be added in display
 * order, and changing the columns empties the list because the stored rows would no longer fit.
 * PageBounds, PageAt and the scroll ranges only read the unscaled positions and multiply by the
 * zoom, so zooming needs no new layout.
 */
#include "preview/page_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

int64_t RoundPixels(double v) {
    constexpr double kLimit = 4.0e18;
    // llrint has no defined result for NaN or for values beyond 64 bits, so both are caught first.
    // The limit is below half the int64 maximum, so two saturated results can still be added.
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return static_cast<int64_t>(kLimit);
    if (v <= -kLimit) return -static_cast<int64_t>(kLimit);
    return std::llrint(v);  // the default rounding mode rounds halves to even
}

void TvlmPageList::SetColumns(int columns) {
    columns_ = std::clamp(columns, 1, 2);
    Clear();
}

void TvlmPageList::Clear() {
    items_.clear();
    maxRowWidth_ = 0;
    lastRowStart_ = 0;
}

void TvlmPageList::Add(int width, int height) {
    TvlmPageItem item;
    item.Width = std::clamp(width, 0, 65535);
    item.Height = std::clamp(height, 0, 65535);
    if (items_.empty()) {
        item.Top = kGap;
        lastRowStart_ = 0;
    } else if (items_.back().Column < columns_ - 1) {
        item.Column = items_.back().Column + 1;
        item.Top = items_.back().Top;
    } else {
        int tallest = 0;
        // The next row starts below the tallest page of the finished one: heights 1123 and 794 at
        // Top 10 put the third page at 10 + 1123 + 10 = 1143.
        for (size_t i = lastRowStart_; i < items_.size(); ++i) tallest = std::max(tallest, items_[i].Height);
        item.Top = items_.back().Top + tallest + kGap;
        lastRowStart_ = items_.size();
    }
    items_.push_back(item);
    int64_t rowWidth = 0;
    for (size_t i = lastRowStart_; i < items_.size(); ++i) rowWidth += items_[i].Width + kGap;
    maxRowWidth_ = std::max(maxRowWidth_, rowWidth);
}

namespace {

int64_t RowLeft(int clientWidth, double zoom, double rowWidth) {
    // A client width of 1000 and a row of 794 at zoom 1 give a left edge of 103.
    return clientWidth >= zoom * rowWidth ? RoundPixels((clientWidth - zoom * rowWidth) / 2) : 10;
}

}  // namespace

TvlmPageRect TvlmPageList::PageBounds(int index, int clientWidth, double zoom) const {
    TvlmPageRect r;
    if (index < 0 || index >= Count()) {
        r.left = RowLeft(clientWidth, zoom, kDefaultWidth);
        r.top = RoundPixels(zoom * kGap);
        r.right = r.left + RoundPixels(zoom * kDefaultWidth);
        r.bottom = r.top + RoundPixels(zoom * kDefaultHeight);
        return r;
    }
    const TvlmPageItem& item = Item(index);
    double rowWidth = item.Width, offset = 0;
    if (columns_ >= 2) {
        // Column is the distance to the row's first page, so no search for the row start is
        // needed.
        size_t first = static_cast<size_t>(index - item.Column);
        rowWidth = items_[first].Width;
        for (size_t i = first + 1; i < items_.size() && items_[i].Column > 0; ++i)
            rowWidth += items_[i].Width + kGap;
        for (size_t i = first; i < static_cast<size_t>(index); ++i) offset += items_[i].Width + kGap;
    }
    r.left = RowLeft(clientWidth, zoom, rowWidth) + RoundPixels(zoom * offset);
    r.top = RoundPixels(zoom * static_cast<double>(item.Top));
    r.right = r.left + RoundPixels(zoom * item.Width);
    r.bottom = r.top + RoundPixels(zoom * item.Height);
    return r;
}

int TvlmPageList::PageAt(int64_t y, double zoom, bool loose) const {
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const TvlmPageItem& item = Item(mid);
        int64_t d = loose ? RoundPixels(zoom * item.Height / 5) : 0;
        // The strict form ends on the last item whose scaled top is at or above y, or on -1 if
        // there is none.
        if (static_cast<double>(y + d) >= zoom * static_cast<double>(item.Top))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return hi;
}

int64_t TvlmPageList::HorzRange(double zoom) const {
    return (items_.empty() ? 0 : RoundPixels(zoom * static_cast<double>(maxRowWidth_))) + kGap;
}

int64_t TvlmPageList::VertRange(int clientWidth, double zoom) const {
    return (items_.empty() ? 0 : PageBounds(Count() - 1, clientWidth, zoom).bottom) + kGap;
}
