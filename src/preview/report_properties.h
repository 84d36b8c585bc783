// What the properties dialog tells about a report: its pages, the papers they use and the
// fonts its objects name, each with the face this machine draws it with (so that a user
// sees which name falls back to which installed face).
#pragma once

#include <string>
#include <vector>

class TvlmPreviewPages;

struct TvlmPaperUse {
    double WidthMM = 0, HeightMM = 0;
    int Pages = 0;
};

struct TvlmFontUse {
    std::string Name;     // as the report names it, UTF-8
    std::string DrawnAs;  // the family of the face chosen for it, UTF-8
};

struct TvlmReportProperties {
    // Pages looked at for papers and fonts: a very long report is sampled from its start.
    static constexpr int kPagesScanned = 2000;

    int PageCount = 0;
    int PagesScanned = 0;
    std::vector<TvlmPaperUse> Papers;  // in the order first met
    std::vector<TvlmFontUse> Fonts;    // sorted by name

    static TvlmReportProperties Of(TvlmPreviewPages& pages);
};
