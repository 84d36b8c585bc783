// Every file of the hostile corpus (made by make_hostile.py at build time) goes through what
// a user can do with it: open, page sizes, drawing, find, save and every export the command
// line offers. Each must answer with a result or a clear refusal; CTest's time-out per file
// guards against hangs, the sanitizer build against memory faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "export/export_filter.h"
#include "objects/page.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/recording_canvas.h"
#include "platform/stream.h"
#include "preview/page_finder.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"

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

// A refusal must say why in words, on one line a user can read.
void ExpectClearMessage(const std::string& what, const std::string& context) {
    EXPECT_FALSE(what.empty()) << context;
    EXPECT_LT(what.size(), 2000u) << context;
}

class TempFolder {
  public:
    TempFolder() {
        path_ = fs::temp_directory_path() / ("vl3 hostile " + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Opens a file as the command line does: load problems are a refusal too.
std::unique_ptr<TvlmReport> LoadReport(const std::string& path) {
    auto report = std::make_unique<TvlmReport>();
    report->EngineOptions.SilentMode = true;
    report->PreviewPages().LoadFromFile(path, true);
    if (!report->Errors().empty()) throw plat::Error(report->ErrorsText());
    return report;
}

class HostileCorpus : public testing::TestWithParam<std::string> {};

// Files that are refused as a whole: bombs, broken structure. Every other file opens.
bool RefusalExpected(const std::string& name) {
    return name.rfind("bomb_", 0) == 0 || name == "truncated_plain" || name == "bad_aliases";
}

TEST_P(HostileCorpus, AnswersEveryCommandWithAResultOrAReason) {
    const std::string path = std::string(VL3_HOSTILE_DIR) + "/" + GetParam() + ".vl3";
    TvlmGZipCompressor compressor;
    TempFolder temp;
    std::unique_ptr<TvlmReport> report;
    try {
        report = LoadReport(path);
    } catch (const plat::Error& e) {
        ExpectClearMessage(e.what(), "open");
        EXPECT_TRUE(RefusalExpected(GetParam())) << e.what();
        return;  // refused: nothing was built
    }
    EXPECT_FALSE(RefusalExpected(GetParam()));
    TvlmPreviewPages& pages = report->PreviewPages();
    const int count = pages.Count();
    const int tried = std::min(count, kPagesTried);

    // Page sizes of every page, as info lists them.
    for (int i = 0; i < count; ++i) {
        try {
            pages.PageSize(i);
        } catch (const plat::Error& e) {
            ExpectClearMessage(e.what(), "size of page " + std::to_string(i + 1));
        }
    }

    // Drawing: the whole sheet at zoom 1, as render does.
    for (int i = 0; i < tried; ++i) {
        try {
            auto [w, h] = pages.PageSize(i);
            plat::Bitmap sheet(std::clamp(w, 1, 2000), std::clamp(h, 1, 2000));
            std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
            pages.DrawPage(i, *canvas, 1, 1, 0, 0);
        } catch (const plat::Error& e) {
            ExpectClearMessage(e.what(), "draw page " + std::to_string(i + 1));
        }
    }

    // Find: every hit on the pages tried, up to a bound.
    try {
        TvlmPageFinder finder(pages);
        finder.FindText = U"x";
        int hits = 0;
        while (hits < kHitsWanted && finder.FindNext() && finder.FindPage < tried) ++hits;
    } catch (const plat::Error& e) {
        ExpectClearMessage(e.what(), "find");
    }

    // Save, and the saved file opens again with the same pages.
    const std::string saved = temp.File("saved.vl3");
    try {
        pages.SaveToFile(saved);
        std::unique_ptr<TvlmReport> again = LoadReport(saved);
        EXPECT_EQ(again->PreviewPages().Count(), count);
    } catch (const plat::Error& e) {
        ExpectClearMessage(e.what(), "save");
    }

    // Every export, on the first pages and once with a hostile page range.
    for (const char* format : {"txt", "html", "rtf", "xml", "xlsx", "pdf", "bmp", "jpeg", "tiff"}) {
        for (const char* range : {"1-3", "$80000000-1"}) {
            std::unique_ptr<TvlmCustomExportFilter> filter = CreateExportFilter(format);
            if (!filter) continue;  // not in this build
            TvlmXMLSerializer reader;
            reader.TextToProperties(
                "FileName=\"" + EscapeXMLText(temp.File(std::string("out.") + format)) + "\"", *filter);
            filter->PageRange = range;
            try {
                RunExport(pages, filter.get());
            } catch (const plat::Error& e) {
                ExpectClearMessage(e.what(), std::string("export ") + format);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCorpus, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(HostileCorpusFiles, AreThere) {
    EXPECT_GE(CorpusFiles().size(), 20u) << "make_hostile.py did not write the corpus to " << VL3_HOSTILE_DIR;
}

}  // namespace
