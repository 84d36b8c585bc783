// The cheap test find runs before drawing a page into a recording: whether any text run the
// page would draw could hold the needle. It reads the page's objects, not their layout: a
// memo's runs are pieces of its lines as the layout engine sees them (tags removed, the
// total-pages placeholder replaced), so a needle that is in none of those lines is in no run.
// Whatever it cannot see through (metafile pictures with text records of their own,
// subreport placeholders, classes it does not know) answers "maybe", and the page is drawn.
#pragma once

#include <string>
#include <string_view>

class TvlmReportPage;

class TvlmPageTextFilter {
  public:
    // needle as the search compares it: upper-cased unless the search is case-sensitive.
    TvlmPageTextFilter(std::u32string needle, bool caseSensitive, int totalPages);

    // False only when no text run drawn by the page can contain the needle.
    bool MayContain(TvlmReportPage& page) const;

  private:
    bool AsciiLineMayContain(std::string_view line) const;

    std::u32string needle_;
    bool asciiNeedle_ = false;
    std::string asciiBytes_;  // the needle as bytes when it is all ASCII
    bool caseSensitive_;
    int totalPages_;
    // Wrapping adds characters of its own: the "-" of a hyphenated word and the blank that
    // stands for an empty line. Needles made of those are never ruled out by the text.
    bool needsHyphen_ = false;
    bool onlyBlanks_ = false;
};
