// Every file of the hostile corpus (made by make_hostile.py at build time) goes through what
// a user can do with it: open, page sizes, drawing, find, save and every export the command
// line offers. Each step gives a result, or a clear refusal where the table below says the
// file is to be refused; CTest's time-out per file guards against hangs, the sanitizer build
// against memory faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "export/export_filter.h"
#include "objects/page.h"
#include "pdf_image/export_formats.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/recording_canvas.h"
#include "platform/stream.h"
#include "preview/page_finder.h"
#include "preview/page_text.h"
#include "preview/table_selection.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Pages drawn and exported per file: enough to meet every kind of page the corpus has,
// few enough that a file of many pages stays quick.
constexpr int kPagesTried = 3;
// Find stops after this many hits: enough to walk several runs of every page tried.
constexpr int kHitsWanted = 200;

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(VL3_HOSTILE_DIR, ec))
        if (e.path().extension() == ".vl3") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The steps each file is to be refused, by name; every other step must succeed, so a file
// that opened before and starts failing is caught. Files named bomb_... are refused at open.
const std::map<std::string, std::set<std::string>>& Refusals() {
    static const std::map<std::string, std::set<std::string>> refusals = {
        {"bad_aliases", {"open"}},      // an alias names a page the file lacks
        {"truncated_plain", {"open"}},  // the XML stops part-way
        // Pages too large for a character grid.
        {"dmp_edges", {"export txt"}},
        {"edge_integers", {"export txt"}},
        {"odd_values", {"export txt"}},
        {"tall_underlines", {"export txt"}},
        {"wide_diagonal", {"export txt"}},
    };
    return refusals;
}

bool RefusalExpected(const std::string& file, const std::string& step) {
    if (step == "open" && file.rfind("bomb_", 0) == 0) return true;
    auto it = Refusals().find(file);
    return it != Refusals().end() && it->second.count(step) > 0;
}

// Runs one step of a file: it succeeds, or, where the table says so, it is refused with a
// message a user can read on one line. Returns whether it succeeded.
template <class Step>
bool Expect(const std::string& file, const std::string& step, Step&& run) {
    const bool refusal = RefusalExpected(file, step);
    try {
        run();
    } catch (const plat::Error& e) {
        const std::string what = e.what();
        EXPECT_TRUE(refusal) << step << " failed: " << what;
        EXPECT_FALSE(what.empty()) << step;
        EXPECT_LT(what.size(), 2000u) << step;
        return false;
    }
    EXPECT_FALSE(refusal) << step << " should have been refused";
    return true;
}

// Opens a file as the command line does: load problems are a refusal too.
std::unique_ptr<TvlmReport> LoadReport(const std::string& path) {
    auto report = std::make_unique<TvlmReport>();
    report->EngineOptions.SilentMode = true;
    report->PreviewPages().LoadFromFile(path, true);
    if (!report->Errors().empty()) throw plat::Error(report->ErrorsText());
    return report;
}

class HostileCorpus : public testing::TestWithParam<std::string> {};

TEST_P(HostileCorpus, AnswersEveryCommandWithAResultOrAReason) {
    const std::string file = GetParam();
    const std::string path = std::string(VL3_HOSTILE_DIR) + "/" + file + ".vl3";
    TvlmGZipCompressor compressor;
    testsupport::TempDir temp;
    std::unique_ptr<TvlmReport> report;
    if (!Expect(file, "open", [&] { report = LoadReport(path); })) return;  // refused: nothing was built
    TvlmPreviewPages& pages = report->PreviewPages();
    const int count = pages.Count();
    const int tried = std::min(count, kPagesTried);

    // Page sizes of every page, as info lists them.
    Expect(file, "sizes", [&] {
        for (int i = 0; i < count; ++i) pages.PageSize(i);
    });

    // Drawing: the whole sheet at zoom 1, as render does.
    Expect(file, "draw", [&] {
        for (int i = 0; i < tried; ++i) {
            auto [w, h] = pages.PageSize(i);
            plat::Bitmap sheet(std::clamp(w, 1, 2000), std::clamp(h, 1, 2000));
            std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
            pages.DrawPage(i, *canvas, 1, 1, 0, 0);
        }
    });

    // Find: every hit on the pages tried, up to a bound.
    Expect(file, "find", [&] {
        TvlmPageFinder finder(pages);
        finder.FindText = U"x";
        int hits = 0;
        while (hits < kHitsWanted && finder.FindNext() && finder.FindPage < tried) ++hits;
    });

    // The text for selection and copy, in all three forms text gives it.
    Expect(file, "text", [&] {
        std::vector<int> indexes;
        for (int i = 0; i < tried; ++i) {
            const TvlmPageText text = TvlmPageText::OfPage(pages, i);
            text.Text();
            text.LayoutText();
            if (text.Count() > 0) text.WordAt(text.Count() / 2), text.ObjectAt(0);
            indexes.push_back(i);
        }
        TvlmTableSelection::OfPages(pages, indexes, nullptr).Html();
    });

    // Save, and the saved file opens again with the same pages.
    Expect(file, "save", [&] {
        const std::string saved = temp.File("saved.vl3");
        pages.SaveToFile(saved);
        std::unique_ptr<TvlmReport> again = LoadReport(saved);
        EXPECT_EQ(again->PreviewPages().Count(), count);
    });

    // Every export, on the first pages and once with a hostile page range.
    for (const TvlmExportFormat& format : ExportFormats()) {
        for (const char* range : {"1-3", "$80000000-1"}) {
            std::unique_ptr<TvlmCustomExportFilter> filter = CreateExportFilter(format.Name);
            TvlmXMLSerializer reader;
            reader.TextToProperties(
                "FileName=\"" + EscapeXMLText(temp.File(std::string("out.") + format.Name)) + "\"", *filter);
            filter->PageRange = range;
            Expect(file, std::string("export ") + format.Name, [&] { RunExport(pages, filter.get()); });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCorpus, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(HostileCorpusFiles, AreThere) {
    EXPECT_GE(CorpusFiles().size(), 20u) << "make_hostile.py did not write the corpus to " << VL3_HOSTILE_DIR;
}

}  // namespace
