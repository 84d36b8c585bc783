// Opening a large prepared report, next to plain inflating of the same file, so that the
// cost of building the document shows apart from the cost of gzip itself. The file comes
// from VL3_BENCH_FILE (bench/load_bench.sh makes one with vl3-sample).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "objects/page.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

const char* BenchFile(benchmark::State& state) {
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (!path || !*path) state.SkipWithError("set VL3_BENCH_FILE to a .vl3 file (bench/load_bench.sh does)");
    return path;
}

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What `gzip -dc` does, without the process and the pipe: inflate into a reused buffer.
void BM_Inflate(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    std::string file = ReadAll(path);
    std::vector<unsigned char> out(1 << 20);
    uint64_t total = 0;
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 16 + MAX_WBITS);
        z.next_in = reinterpret_cast<Bytef*>(file.data());
        z.avail_in = static_cast<uInt>(file.size());
        int rc = Z_OK;
        total = 0;
        while (rc == Z_OK) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            total += out.size() - z.avail_out;
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            state.SkipWithError("not a gzip file");
            return;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["xml_bytes"] = static_cast<double>(total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the file as the viewer does: the report, its prepared pages, LoadFromFile.
void BM_Load(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    TvlmGZipCompressor gzip;
    int pages = 0;
    std::chrono::duration<double, std::milli> closing{0};
    for (auto _ : state) {
        auto report = std::make_unique<TvlmReport>();
        report->EngineOptions.SilentMode = true;
        report->PreviewPages().LoadFromFile(path, true);
        pages = report->PreviewPages().Count();
        if (!report->Errors().empty()) {
            state.SkipWithError(report->ErrorsText().c_str());
            return;
        }
        // Freeing the document is what the user waits for when closing, not when opening;
        // it is reported on its own.
        state.PauseTiming();
        auto t0 = std::chrono::steady_clock::now();
        report.reset();
        closing += std::chrono::steady_clock::now() - t0;
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["close_ms"] = closing.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building page objects from a loaded report, past the 50-page cache so each is rebuilt.
void BM_GetPage(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    TvlmGZipCompressor gzip;
    TvlmReport report;
    report.EngineOptions.SilentMode = true;
    report.PreviewPages().LoadFromFile(path, true);
    TvlmPreviewPages& pages = report.PreviewPages();
    const int count = pages.Count();
    if (count == 0) {
        state.SkipWithError("the report has no pages");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pages.GetPage(index));
        index = (index + 97) % count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
