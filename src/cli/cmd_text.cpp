#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "preview/page_text.h"
#include "preview/table_selection.h"
#include "printing/page_range.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// The 0-based pages a range names, in the report's order, each once.
std::vector<int> SelectedPages(const std::string& range, int count) {
    std::vector<std::string> list;
    try {
        ParsePageRange(range, list, count);
    } catch (const plat::Error&) {
        throw UsageError{"--pages needs a page range such as 1,3,5-12"};
    }
    // Marked once each: a range over a long report stays linear.
    std::vector<bool> marked(static_cast<size_t>(count), list.empty());
    for (const std::string& number : list) {
        int32_t n = 0;
        if (plat::TryTextToInt(number, n) && n >= 1 && n <= count) marked[static_cast<size_t>(n - 1)] = true;
    }
    std::vector<int> pages;
    for (int i = 0; i < count; ++i)
        if (marked[static_cast<size_t>(i)]) pages.push_back(i);
    return pages;
}

void Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int CommandText(const CliOptions& options) {
    options.AcceptOnly({"pages", "layout", "tsv"});
    if (options.positional.size() != 1) throw UsageError{"text takes one FILE"};
    const bool layout = options.Has("layout"), tsv = options.Has("tsv");
    if (layout && tsv) throw UsageError{"--layout and --tsv do not go together"};
    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    TvlmPreviewPages& pages = report->PreviewPages();
    const std::vector<int> selected = SelectedPages(options.Get("pages"), pages.Count());
    if (tsv) {
        // A table per page, one after the other: memory stays that of one page however
        // long the report.
        for (int index : selected) Write(TvlmTableSelection::OfPages(pages, {index}, nullptr).Tsv());
        return 0;
    }
    // Pages are parted by a form feed, as text exports part them.
    bool first = true;
    for (int index : selected) {
        if (!first) Write("\f");
        first = false;
        const TvlmPageText text = TvlmPageText::OfPage(pages, index);
        if (layout) {
            Write(text.LayoutText());
        } else {
            std::string plain = text.Text();
            if (!plain.empty()) plain += '\n';
            Write(plain);
        }
    }
    return 0;
}
