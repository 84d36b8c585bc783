// Find over the page recordings: every text run a page draws is a record; a match anywhere
// in a run finds the whole run, and a search goes on after the last run found.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics_types.h"
#include "platform/recording_canvas.h"

class TvlmPageTextFilter;
class TvlmPreviewPages;

class TvlmPageFinder {
  public:
    explicit TvlmPageFinder(TvlmPreviewPages& pages);
    ~TvlmPageFinder();

    std::u32string FindText;
    bool CaseSensitive = false;
    int FindPage = 0;          // 0-based page the search continues on
    int LastFoundRecord = -1;  // record number of the last hit on FindPage
    bool Found = false;
    plat::Rect FoundBounds;  // device bounds of the found run at zoom 1, from the paper origin
    // Asked with the 0-based page index before each page is searched; false stops the
    // search there, with FindPage on that page, so that the next FindNext goes on from it.
    std::function<bool(int)> OnPage;

    // Searches from FindPage on; true when a run was found (FindPage is then its page).
    bool FindNext();
    // Forgets the kept recording and text test (after the pages changed).
    void Reset();

  private:
    // The text test of the current search, prepared once and kept while the needle, the
    // case rule and the pages stay the same (F3 through a long report asks again and again).
    TvlmPageTextFilter& Filter(const std::u32string& needle);

    TvlmPreviewPages& pages_;
    std::unique_ptr<TvlmPageTextFilter> filter_;
    std::u32string filterNeedle_;
    bool filterCaseSensitive_ = false;
    int filterPageCount_ = -1;
    std::unique_ptr<plat::RecordingCanvas> recording_;
    int recordingPage_ = -1;
};
