// The text of one page as a reader sees it: every character the page draws, with its box,
// in reading order across objects (lines top to bottom, left to right within a line), so
// that a drag selects what the eye follows and a copy breaks lines where the page does.
// Built from the page recording; coordinates are the recording's device pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics_types.h"

namespace plat {
class RecordingCanvas;
}
class TvlmPreviewPages;

struct TvlmPageChar {
    char32_t Char = 0;
    plat::Rect Box;
    int32_t Object = 0;  // which object drew it, in drawing order
    int32_t Line = 0;    // reading line of the page
    // A blank goes before this character when the text is written out: it starts a
    // further piece of its line, apart from the piece before it.
    bool GapBefore = false;
};

// A range of characters in reading order, First to Last inclusive; empty when First > Last.
struct TvlmTextRange {
    int32_t First = 0, Last = -1;
    bool Empty() const { return First > Last; }
};

class TvlmPageText {
  public:
    TvlmPageText() = default;
    explicit TvlmPageText(const plat::RecordingCanvas& recording);
    // Draws the page into a recording at 96 dpi, zoom 1, from the paper's corner.
    static TvlmPageText OfPage(TvlmPreviewPages& pages, int index);

    const std::vector<TvlmPageChar>& Chars() const { return chars_; }
    int32_t Count() const { return static_cast<int32_t>(chars_.size()); }
    int32_t LineCount() const { return lineCount_; }

    // The character under a point, or the nearest on the nearest line; -1 on an empty page.
    int32_t CharAt(plat::Point p) const;
    // From one point to another, as a drag selects: every character between them in
    // reading order, both ends included.
    TvlmTextRange RangeBetween(plat::Point from, plat::Point to) const;
    // The word around a character (a number with its separators, "1,234.50", is one word).
    TvlmTextRange WordAt(int32_t index) const;
    // Every character the same object drew.
    TvlmTextRange ObjectAt(int32_t index) const;
    TvlmTextRange All() const { return {0, Count() - 1}; }

    // UTF-8, a line feed where a line ends, a blank between the pieces of a line.
    std::string Text(TvlmTextRange range) const;
    std::string Text() const { return Text(All()); }
    // The page as a grid of fixed-width columns: pieces keep their places with blanks
    // (wide characters take two columns), lines end without trailing blanks.
    std::string LayoutText() const;
    // The boxes of a range, one per line piece, for drawing a selection.
    std::vector<plat::Rect> Boxes(TvlmTextRange range) const;

  private:
    std::vector<TvlmPageChar> chars_;
    int32_t lineCount_ = 0;
};
