/*
 * Searches a report's pages for a text or a number and prints the hits to standard output, either
 * as plain lines or as one JSON array. The options are checked and turned into a query before the
 * report is loaded, so a bad option fails without reading the file. Pages are then searched one at
 * a time in order, counted from 0 inside and from 1 in the output.
 */
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "preview/report_search.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// "LEFT..RIGHT" in screen pixels on the page.
std::pair<int32_t, int32_t> ParseColumn(const std::string& text) {
    // In "100..250" the dots are at 3, so the left number is the first 3 characters and the right
    // one starts at 5. Equal bounds pass; a right bound below the left is a usage error.
    const size_t dots = text.find("..");
    int32_t left = 0, right = 0;
    if (dots == std::string::npos || !plat::TryTextToInt(text.substr(0, dots), left) ||
        !plat::TryTextToInt(text.substr(dots + 2), right) || right < left)
        throw UsageError{vlmGet("cliColumnValue")};
    return {left, right};
}

std::string BoxJson(const plat::Rect& b) {
    return "[" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.right) +
           ", " + std::to_string(b.bottom) + "]";
}

std::string HitJson(const TvlmSearchHit& h) {
    std::string corners;
    for (const plat::Point& p : h.Corners)
        corners +=
            (corners.empty() ? "" : ", ") + ("[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]");
    // The match offsets count code points of the line, not bytes of the UTF-8 text beside them:
    // "12" in "é12" is [1, 3].
    return "{\"page\": " + std::to_string(h.Page + 1) + ", \"box\": " + BoxJson(h.Box) + ", \"corners\": [" +
           corners + "], \"run\": " + BoxJson(h.RunBox) +
           ", \"text\": " + JsonLiteral(plat::UnicodeToUtf8(h.Line)) + ", \"match\": [" +
           std::to_string(h.MatchStart) + ", " + std::to_string(h.MatchEnd) + "]}";
}

// The run's text with the match between guillemets (UTF-8).
std::string ContextText(const TvlmSearchHit& h) {
    const std::u32string_view line(h.Line);
    return plat::UnicodeToUtf8(line.substr(0, h.MatchStart)) + "«" +
           plat::UnicodeToUtf8(line.substr(h.MatchStart, h.MatchEnd - h.MatchStart)) + "»" +
           plat::UnicodeToUtf8(line.substr(h.MatchEnd));
}

}  // namespace

int CommandFind(const CliOptions& options) {
    options.AcceptOnly({"case", "from-page", "no-fold-width", "variants", "number", "column", "match-boxes",
                        "context", "json"});
    const bool number = options.Has("number");
    // With --number the expression comes from the option, so only the file is positional;
    // otherwise the search text is the second argument.
    if (options.positional.size() != (number ? 1u : 2u))
        throw UsageError{vlmGet(number ? "cliFindNumberArgs" : "cliFindArgs")};
    int32_t fromPage = 1;
    if (options.Has("from-page") && !plat::TryTextToInt(options.Get("from-page"), fromPage))
        throw UsageError{vlmGet("cliFromPageNeedsNumber")};
    TvlmSearchQuery query;
    if (number) {
        query.Number = TvlmNumberQuery::Parse(options.Get("number"));
        if (!query.Number) throw UsageError{vlmGet("cliNumberExpr")};
    } else {
        query.Text = plat::Utf8ToUnicode(options.positional[1]);
    }
    query.Options.CaseSensitive = options.Has("case");
    query.Options.FoldWidth = !options.Has("no-fold-width");
    query.Options.Variants = options.Has("variants");
    if (options.Has("column")) query.Column = ParseColumn(options.Get("column"));
    const bool json = options.Has("json"), context = options.Has("context");
    // One line per hit run with its box is what scripts have read so far; the match's own
    // box comes with --match-boxes, --context and --json.
    const bool perMatch = json || context || options.Has("match-boxes") || number;

    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    TvlmPreviewPages& pages = report->PreviewPages();
    TvlmReportSearch search(pages, query);
    bool first = true;
    if (json) std::printf("[");
    // --from-page 3 starts at index 2; 0 or -4 start at the first page, and a number past the end
    // finds nothing.
    for (int page = std::max(0, fromPage - 1); page < pages.Count(); ++page) {
        int lastRecord = -1;
        for (const TvlmSearchHit& h : search.SearchPage(page)) {
            if (json) {
                std::printf("%s\n  %s", first ? "" : ",", HitJson(h).c_str());
                first = false;
                continue;
            }
            // Only neighbouring hits are compared, so several matches in one run give one line as
            // long as they arrive together. The record number starts afresh on each page.
            if (!perMatch && h.Record == lastRecord) continue;
            lastRecord = h.Record;
            const plat::Rect& b = perMatch ? h.Box : h.RunBox;
            std::printf("%d %d %d %d %d", h.Page + 1, b.left, b.top, b.right, b.bottom);
            if (context) std::printf("\t%s", ContextText(h).c_str());
            std::printf("\n");
        }
    }
    // Without hits the output is "[]"; with hits the closing bracket gets its own line.
    if (json) std::printf("%s]\n", first ? "" : "\n");
    return 0;
}
