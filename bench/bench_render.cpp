// Rendering one busy page of a generated report onto a bitmap at zoom 1 and 2, the way
// `vl3 render` does. The file comes from VL3_BENCH_FILE (bench/render_bench.sh makes one);
// the page from VL3_BENCH_PAGE (1-based, default 2: a data page full of rows).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

void BM_RenderPage(benchmark::State& state) {
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (!path || !*path) {
        state.SkipWithError("set VL3_BENCH_FILE to a .vl3 file (bench/render_bench.sh does)");
        return;
    }
    const char* pageEnv = std::getenv("VL3_BENCH_PAGE");
    int page = pageEnv ? std::atoi(pageEnv) : 2;
    double zoom = static_cast<double>(state.range(0));
    TvlmGZipCompressor compressor;
    TvlmReport report;
    report.EngineOptions.SilentMode = true;
    report.PreviewPages().LoadFromFile(path, true);
    if (page < 1 || page > report.PreviewPages().Count()) {
        state.SkipWithError("no such page");
        return;
    }
    auto [w, h] = report.PreviewPages().PageSize(page - 1);
    plat::Bitmap sheet(plat::Round32(w * zoom), plat::Round32(h * zoom));
    for (auto _ : state) {
        sheet.Fill(0xFFFFFFFF);
        auto canvas = plat::CreateBitmapCanvas(sheet);
        report.PreviewPages().DrawPage(page - 1, *canvas, zoom, zoom, 0, 0);
        benchmark::DoNotOptimize(sheet.Pixel(0, 0));
    }
    state.counters["pages_per_second"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_RenderPage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
