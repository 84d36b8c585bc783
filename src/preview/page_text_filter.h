// The cheap test find runs before drawing a page into a recording: whether any text run the
// page would draw could hold the needle. It reads the page's objects, not their layout: a
// memo's runs are pieces of its lines as the layout engine sees them (tags removed, the
// total-pages placeholder replaced), so a needle that is in none of those lines is in no run.
// Whatever it cannot see through (metafile pictures with text records of their own,
// subreport placeholders, classes it does not know) answers "maybe", and the page is drawn.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TvlmCustomMemoView;
class TvlmTextMatcher;
class TvlmPreviewPages;
class TvlmReportPage;

class TvlmPageTextFilter {
  public:
    // needle as the search compares it: upper-cased unless the search is case-sensitive.
    TvlmPageTextFilter(std::u32string needle, bool caseSensitive, int totalPages);
    // The same for a needle compared through a matcher (width, variants, number grouping);
    // the matcher must outlive the filter.
    TvlmPageTextFilter(const TvlmTextMatcher& matcher, int totalPages);

    // False only when no text run drawn by the page can contain the needle. With
    // anySettings, also when its memos switched tags or expressions on or off.
    bool MayContain(TvlmReportPage& page, bool anySettings = false) const;

    // A cheaper test still, on the bytes a page was loaded from, without building it: a
    // page whose stored text lacks the needle (and anything that could make it appear)
    // draws no match, as long as no source page can show it. Prepare once per search.
    void PrepareStoredTextTest(TvlmPreviewPages& pages);
    bool RuledOutByStoredText(TvlmPreviewPages& pages, int index) const;

  private:
    bool AsciiLineMayContain(std::string_view line) const;
    bool TextMayContain(const std::u32string& text) const;
    bool StoredBytesHold(std::string_view bytes) const;
    bool PrepareStoredAlternatives();
    bool MemoMayContain(const TvlmCustomMemoView& memo, bool expressions, bool tagsOn) const;

    std::u32string needle_;
    bool asciiNeedle_ = false;
    std::string asciiBytes_;  // the needle as bytes when it is all ASCII
    bool caseSensitive_;
    int totalPages_;
    // Wrapping adds characters of its own: the "-" of a hyphenated word and the blank that
    // stands for an empty line. Needles made of those are never ruled out by the text.
    bool needsHyphen_ = false;
    bool onlyBlanks_ = false;
    bool storedTest_ = false;
    std::string storedNeedle_;  // the needle as the file stores it (ANSI bytes)
    const TvlmTextMatcher* matcher_ = nullptr;
    // With a matcher: for each needle character the byte forms the file may store it in
    // (either width, either case), and whether a grouping separator may follow it.
    std::vector<std::vector<std::string>> storedAlternatives_;
    std::vector<bool> separatorAfter_;
    std::vector<std::string> separators_;
    std::array<bool, 256> firstBytes_{};  // bytes the first character's forms start with
};
