#include <cstdio>

#include "cli/cli.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "preview/page_finder.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

int CommandFind(const CliOptions& options) {
    options.AcceptOnly({"case", "from-page"});
    if (options.positional.size() != 2) throw UsageError{"find takes FILE and TEXT"};
    int32_t fromPage = 1;
    if (options.Has("from-page") && !plat::TryTextToInt(options.Get("from-page"), fromPage))
        throw UsageError{"--from-page needs a page number"};
    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    TvlmPageFinder finder(report->PreviewPages());
    finder.FindText = plat::Utf8ToUnicode(options.positional[1]);
    finder.CaseSensitive = options.Has("case");
    finder.FindPage = std::max(0, fromPage - 1);
    while (finder.FindNext()) {
        const plat::Rect& b = finder.FoundBounds;
        std::printf("%d %d %d %d %d\n", finder.FindPage + 1, b.left, b.top, b.right, b.bottom);
    }
    return 0;
}
