// vl3-sample: writes the sample prepared report (see sample_report.h) to a .VL3 file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "sample_listing.h"
#include "sample_report.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

const char* const kUsage =
    "Usage: vl3-sample OUT.vl3 [--pages N] [--listing] [--plain]\n"
    "\n"
    "Builds a deterministic sample prepared report through the report-building operations\n"
    "and saves it as OUT.vl3 (gzip-compressed unless --plain is given).\n"
    "\n"
    "  --pages N   number of pages (default 12, at least 1): a cover, N-2 data pages of 20\n"
    "              rows each, and a dot-matrix listing as the last page\n"
    "  --listing   a ledger instead: every page a header and 30 rows of six memos, each\n"
    "              stored as a short difference (about 17 bytes an element)\n"
    "  --plain     write the XML uncompressed\n"
    "  --help      show this text\n";

// Accepts a whole number from 1 to 10000000 and leaves pages untouched otherwise. "12x" fails
// because strtol stops at the x, and "abc" because nothing was read. A number too large for a long
// comes back as its limit, which the range check turns away.
bool ParsePages(const char* text, int& pages) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 10000000) return false;
    pages = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sample::Options options;
    bool plain = false, listing = false;
    std::string out;
    // Options and the file name may come in any order. A wrong command line ends with 2, a failed
    // build or save with 1.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--plain") {
            plain = true;
        } else if (arg == "--listing") {
            listing = true;
        } else if (arg == "--pages") {
            if (i + 1 >= argc || !ParsePages(argv[i + 1], options.pages)) {
                std::fputs("vl3-sample: --pages needs a whole number from 1 to 10000000\n", stderr);
                return 2;
            }
            // The number was read from the next argument, so it is skipped; otherwise it would be
            // taken as the output file.
            ++i;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "vl3-sample: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (out.empty()) {
            out = arg;
        } else {
            std::fputs("vl3-sample: only one output file can be given\n", stderr);
            return 2;
        }
    }
    // An empty argument also ends up here, since it leaves the name empty.
    if (out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    try {
        // While a compressor exists, every save of prepared pages is compressed.
        std::unique_ptr<TvlmGZipCompressor> gzip;
        if (!plain) gzip = std::make_unique<TvlmGZipCompressor>();
        TvlmReport report;
        if (listing) {
            // A listing takes just the page count, while the sample report gets the whole set of
            // options.
            sample::BuildListing(report, options.pages);
            report.PreviewPages().SaveToFile(out);
        } else {
            sample::SampleReport sample(options);
            sample.Build(report);
            report.PreviewPages().SaveToFile(out);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vl3-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
