// The page editor's figures on a data page of a generated report: making the flat copy the
// editor works on, drawing the whole sheet again (what every step of a drag costs), and
// for reference the preview's own drawing of the same page. The file comes from
// VL3_BENCH_FILE (a report of vl3-sample; its second page is a data page).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "objects/page.h"
#include "platform/bitmap.h"
#include "preview/page_editing.h"
#include "preview/page_image_cache.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

struct Loaded {
    TvlmGZipCompressor gzip;
    TvlmReport report;
};

TvlmPreviewPages* Pages(benchmark::State& state) {
    static std::unique_ptr<Loaded> loaded;
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (!path || !*path) {
        state.SkipWithError("set VL3_BENCH_FILE to a .vl3 file made by vl3-sample");
        return nullptr;
    }
    if (!loaded) {
        loaded = std::make_unique<Loaded>();
        loaded->report.EngineOptions.SilentMode = true;
        loaded->report.PreviewPages().LoadFromFile(path, true);
    }
    if (loaded->report.PreviewPages().Count() < 2) {
        state.SkipWithError("the report needs two pages");
        return nullptr;
    }
    return &loaded->report.PreviewPages();
}

void BM_EditorOpenCopy(benchmark::State& state) {
    TvlmPreviewPages* pages = Pages(state);
    if (!pages) return;
    for (auto _ : state) benchmark::DoNotOptimize(MakeEditablePage(*pages->GetPage(1)));
}

void BM_EditorRedrawSheet(benchmark::State& state) {
    TvlmPreviewPages* pages = Pages(state);
    if (!pages) return;
    std::unique_ptr<TvlmReportPage> page = MakeEditablePage(*pages->GetPage(1));
    TvlmPageEditing editing(*page);
    editing.SelectAll();
    editing.BeginDrag(0, 0);
    int step = 0;
    for (auto _ : state) {
        editing.DragTo(++step % 20, 0);
        benchmark::DoNotOptimize(RenderEditedPage(*page, 1.0, pages->Count()));
    }
    editing.CancelDrag();
}

void BM_PreviewDrawSamePage(benchmark::State& state) {
    TvlmPreviewPages* pages = Pages(state);
    if (!pages) return;
    for (auto _ : state) benchmark::DoNotOptimize(TvlmPageImageCache::Render(*pages, 1, 1.0, 1.0));
}

}  // namespace

BENCHMARK(BM_EditorOpenCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRedrawSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewDrawSamePage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
