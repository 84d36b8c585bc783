#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

#include "cli/cli.h"
#include "export/export_filter.h"
#include "export/services.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"

namespace {

// The progress line on a terminal: pages done out of the pages selected.
class TerminalProgress : public TvlmExportProgress {
  public:
    void Hide() override {
        if (shown_) std::fputs("\n", stderr);
        shown_ = false;
    }
    void Page(int page, int total) {
        std::fprintf(
            stderr, "\rvl3: %s",
            plat::AnsiToUtf8(plat::Text("cliExportProgress", {std::to_string(page), std::to_string(total)}))
                .c_str());
        std::fflush(stderr);
        shown_ = true;
    }

  private:
    bool shown_ = false;
};

}  // namespace

int CommandExport(const CliOptions& options) {
    options.AcceptOnly({"pages", "current", "set"});
    if (options.positional.size() != 3) throw UsageError{vlmGet("cliExportArgs")};
    const std::string& format = options.positional[0];
    std::unique_ptr<TvlmCustomExportFilter> filter = CreateExportFilter(format);
    if (!filter) throw UsageError{plat::Text("cliUnknownFormat", {plat::Utf8ToAnsi(format)})};
    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[1]);
    TvlmPreviewPages& pages = report->PreviewPages();

    // Published filter properties by name, read exactly as a file's attributes are.
    TvlmXMLSerializer reader;
    std::string attributes = "FileName=\"" + EscapeXMLText(options.positional[2]) + "\"";
    std::string fileName = options.positional[2];
    for (const auto& [name, value] : options.named) {
        if (name != "set") continue;
        size_t eq = value.find('=');
        if (eq == std::string::npos || eq == 0) throw UsageError{vlmGet("cliSetNeedsValue")};
        std::string prop = value.substr(0, eq);
        if (!filter->ClassInfo().FindProp(prop))
            throw UsageError{plat::Text("cliNoProperty", {plat::Utf8ToAnsi(format), plat::Utf8ToAnsi(prop)})};
        attributes += " " + prop + "=\"" + EscapeXMLText(value.substr(eq + 1)) + "\"";
        // Property names match without regard to case ("Filename" of the text export too).
        if (plat::AnsiSameText(prop, "FileName")) fileName = value.substr(eq + 1);
    }
    // A filter without a file name ends its run silently (the dialogs' cancel); on the
    // command line that would be a success that wrote nothing.
    if (fileName.empty()) throw UsageError{vlmGet("cliExportNeedsFile")};
    reader.TextToProperties(attributes, *filter);
    if (!reader.Errors.empty()) throw UsageError{reader.Errors.front()};
    if (options.Has("pages")) filter->PageRange = options.Get("pages");
    if (options.Has("current")) {
        int32_t n = 0;
        if (!plat::TryTextToInt(options.Get("current"), n)) throw UsageError{vlmGet("cliCurrentNeedsNumber")};
        if (n < 1 || n > pages.Count())
            throw UsageError{plat::Text("cliCurrentNotAPage", {plat::Utf8ToAnsi(options.Get("current")),
                                                               std::to_string(pages.Count())})};
        filter->CurrentPageOnly = true;
        pages.CurPreviewPage = n;
    }
    // The progress line lives on this stack frame; the installed progress only forwards to
    // it, and the guard takes both away on every path out, errors included.
    TerminalProgress terminal;
    struct Forward : TvlmExportProgress {
        TerminalProgress& to;
        explicit Forward(TerminalProgress& t) : to(t) {}
        void Hide() override { to.Hide(); }
    };
    ScopedService<TvlmExportProgress> forward(std::make_unique<Forward>(terminal));
    struct ProgressScope {
        TvlmPreviewPages& pages;
        ~ProgressScope() { pages.PageProgressEvent = nullptr; }
    } scope{pages};
    if (!options.quiet && isatty(STDERR_FILENO))
        pages.PageProgressEvent = [&terminal, &pages](int page) { terminal.Page(page, pages.Count()); };
    RunExport(pages, filter.get());
    return 0;
}
