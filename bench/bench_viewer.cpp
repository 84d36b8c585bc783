// The viewer's figures on a large report, without the window system: from a loaded report
// to the first page's image, a page turn at 100 % (a page not drawn before), a zoom change
// and scrolling frame by frame through 100 pages, all through the preview model and the
// page image cache the window paints from. The file comes from VL3_BENCH_FILE
// (bench/viewer_bench.sh makes a 10,000-page one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "preview/page_image_cache.h"
#include "preview/preview_model.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

struct Loaded {
    TvlmGZipCompressor gzip;
    TvlmReport report;
};

// One load per process: the benchmarks measure what comes after it.
Loaded* Report(benchmark::State& state) {
    static std::unique_ptr<Loaded> loaded;
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (!path || !*path) {
        state.SkipWithError("set VL3_BENCH_FILE to a .vl3 file (bench/viewer_bench.sh does)");
        return nullptr;
    }
    if (!loaded) {
        loaded = std::make_unique<Loaded>();
        loaded->report.EngineOptions.SilentMode = true;
        loaded->report.PreviewPages().LoadFromFile(path, true);
    }
    if (loaded->report.PreviewPages().Count() == 0) {
        state.SkipWithError("the report has no pages");
        return nullptr;
    }
    return loaded.get();
}

// Draws what the window would: every visible page's image.
void Paint(TvlmPreviewModel& model, TvlmPageImageCache& cache) {
    for (const TvlmVisiblePage& v : model.VisiblePages())
        benchmark::DoNotOptimize(cache.Get(*model.Pages(), v.Index, model.Zoom(), 1.0));
}

// A preview window of 1260 x 800 pixels on the report, with its page images.
struct Window {
    explicit Window(Loaded& l) {
        model.SetClientSize(1260, 800);
        model.Init(&l.report.PreviewPages());
    }
    void Paint() { ::Paint(model, cache); }
    TvlmPreviewModel model;
    TvlmPageImageCache cache;
};

void BM_FirstPage(benchmark::State& state) {
    Loaded* l = Report(state);
    if (!l) return;
    for (auto _ : state) Window(*l).Paint();
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);

void BM_PageTurn(benchmark::State& state) {
    Loaded* l = Report(state);
    if (!l) return;
    Window w(*l);
    TvlmPreviewModel& model = w.model;
    for (auto _ : state) {
        if (model.PageNo() >= model.PageCount()) model.First();
        model.Next();
        w.Paint();
    }
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond);

void BM_ZoomChange(benchmark::State& state) {
    Loaded* l = Report(state);
    if (!l) return;
    Window w(*l);
    TvlmPreviewModel& model = w.model;
    TvlmPageImageCache& cache = w.cache;
    model.SetPageNo(5);
    const double zooms[] = {0.75, 1.5, 1.0, 2.0};
    int i = 0;
    for (auto _ : state) {
        cache.Clear();  // a zoom not seen before
        model.SetZoom(zooms[i++ % 4]);
        w.Paint();
    }
}
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMillisecond);

// One frame of smooth scrolling: 40 pixels further, the pages in view painted.
void BM_ScrollFrame(benchmark::State& state) {
    Loaded* l = Report(state);
    if (!l) return;
    Window w(*l);
    TvlmPreviewModel& model = w.model;
    TvlmPageImageCache& cache = w.cache;
    int64_t end = model.PageBounds(std::min(model.PageCount() - 1, 100)).top;
    for (auto _ : state) {
        if (model.VertPosition() >= end) model.SetVertPosition(0);
        model.SetVertPosition(model.VertPosition() + 40);
        w.Paint();
    }
    state.counters["cache_MB"] = static_cast<double>(cache.BytesUsed()) / (1 << 20);
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
