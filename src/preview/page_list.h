// Where the pages of a preview sit: one column, or two pages side by side, rows 10 pixels
// apart, each row centred in the window when it fits and 10 pixels from the left edge when
// it does not. Geometry is kept at zoom 1 and scaled on demand, in 64-bit pixels so that a
// report of millions of pages cannot overflow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TvlmPageRect {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool operator==(const TvlmPageRect&) const = default;
};

struct TvlmPageItem {
    int Column = 0;   // position in its row
    int Width = 0;    // pixels at zoom 1
    int Height = 0;   // pixels at zoom 1
    int64_t Top = 0;  // from the top of the layout at zoom 1
};

// Rounds half to even into 64 bits, saturating.
int64_t RoundPixels(double v);

class TvlmPageList {
  public:
    static constexpr int kGap = 10;
    // The sheet shown for an index outside the list (A4 at 96 dpi).
    static constexpr int kDefaultWidth = 794, kDefaultHeight = 1123;

    int Columns() const { return columns_; }
    // 1 or 2; clears the list.
    void SetColumns(int columns);
    void Clear();
    // Appends a page; sizes are clamped to 0..65535 like the stored 16-bit fields.
    void Add(int width, int height);
    int Count() const { return static_cast<int>(items_.size()); }
    const TvlmPageItem& Item(int index) const { return items_[static_cast<size_t>(index)]; }
    int64_t MaxRowWidth() const { return maxRowWidth_; }

    // Bounds of item index in layout pixels for a window clientWidth wide at zoom.
    TvlmPageRect PageBounds(int index, int clientWidth, double zoom) const;
    // The item at vertical offset y (binary search); -1 above the first page. The loose form
    // counts a page as reached once its top is within a fifth of its height below y.
    int PageAt(int64_t y, double zoom, bool loose) const;
    // Scroll ranges: widest row plus the gap, bottom of the last page plus the gap.
    int64_t HorzRange(double zoom) const;
    int64_t VertRange(int clientWidth, double zoom) const;

  private:
    int columns_ = 1;
    std::vector<TvlmPageItem> items_;
    int64_t maxRowWidth_ = 0;
    size_t lastRowStart_ = 0;
};
