// One search over a report, page by page: the hits of a text (through the matcher, on the
// page recording, with the boxes of the matched characters) or of a number query (on the
// text objects of the page, read as the workbook export reads them), optionally only in
// one column. The command line lists them, the viewer's results panel streams them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics_types.h"
#include "preview/number_query.h"
#include "preview/text_matcher.h"

class TvlmPageTextFilter;
class TvlmPreviewPages;
namespace plat {
class RecordingCanvas;
}

struct TvlmSearchQuery {
    std::u32string Text;
    TvlmMatchOptions Options;
    std::optional<TvlmNumberQuery> Number;  // a number search instead of the text
    // Only hits whose box overlaps [ColumnLeft, ColumnRight) horizontally (device pixels at
    // zoom 1 from the paper's left edge), when set.
    std::optional<std::pair<int32_t, int32_t>> Column;
};

struct TvlmSearchHit {
    int Page = 0;                          // 0-based
    int Record = 0;                        // the text run in the page recording, or the object for numbers
    plat::Rect Box;                        // the match, device pixels at zoom 1 from the paper origin
    std::array<plat::Point, 4> Corners{};  // the match's strip as drawn (turned with the text)
    plat::Rect RunBox;                     // the whole run, or the object
    std::u32string Line;                   // the run's text (or the object's), for context
    size_t MatchStart = 0, MatchEnd = 0;   // the match inside Line
};

class TvlmReportSearch {
  public:
    // Throws plat::FileError when variants are asked for and their data is missing.
    TvlmReportSearch(TvlmPreviewPages& pages, TvlmSearchQuery query);
    ~TvlmReportSearch();

    const TvlmSearchQuery& Query() const { return query_; }
    // Every hit on one page, in drawing order. Builds (and draws) the page only when the
    // cheaper tests cannot rule it out.
    std::vector<TvlmSearchHit> SearchPage(int index);

  private:
    std::vector<TvlmSearchHit> NumberHits(int index);
    bool InColumn(const plat::Rect& r) const;

    TvlmPreviewPages& pages_;
    TvlmSearchQuery query_;
    std::unique_ptr<TvlmTextMatcher> matcher_;
    std::unique_ptr<TvlmPageTextFilter> filter_;
};
