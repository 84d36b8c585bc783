// Find's figures on a large report (VL3_BENCH_FILE; bench/find_bench.sh makes a 10,000-page
// one): the window's search thread against the command line's loop over the same pages.
//   BM_FirstHit/worker    query to the first hit handed to the window, the thread's copy
//                         loaded (the bar loads it when it opens)           goal <= 100 ms
//   BM_AllHits/direct     every hit of "硬碟" (about two a page), as vl3 find runs
//   BM_AllHits/worker     the same through the thread, polled as the window polls
//                                                                          goal <= 1.5x direct
//   BM_NoHit/direct, /worker  a text that is nowhere                     goal: the same
// Wall-clock times: the thread's figures include waiting for it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "preview/report_search.h"
#include "preview/search_worker.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

TvlmGZipCompressor gzip;

std::unique_ptr<TvlmReport> Load() {
    auto report = std::make_unique<TvlmReport>();
    report->EngineOptions.SilentMode = true;
    report->PreviewPages().LoadFromFile(std::getenv("VL3_BENCH_FILE"), true);
    return report;
}

bool HaveFile(benchmark::State& state) {
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (path && *path) return true;
    state.SkipWithError("set VL3_BENCH_FILE to a .vl3 file (bench/find_bench.sh does)");
    return false;
}

TvlmSearchQuery Query(const char32_t* text) {
    TvlmSearchQuery q;
    q.Text = text;
    return q;
}

// One worker per process with its copy loaded, as after the bar was opened. It is never
// destroyed: at exit the libraries' own statics may already be gone.
TvlmSearchWorker& Worker() {
    static TvlmSearchWorker& worker = *new TvlmSearchWorker(Load);
    static bool warm = [] {
        worker.Start(Query(U"不存在的字"));
        std::vector<TvlmSearchHit> none;
        while (worker.Take(none).running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }();
    (void)warm;
    return worker;
}

// Polls like the window's timer (every 30 ms) until done or until the first hit.
size_t RunWorker(const char32_t* text, bool firstOnly) {
    TvlmSearchWorker& w = Worker();
    w.Start(Query(text));
    std::vector<TvlmSearchHit> hits;
    for (;;) {
        const TvlmSearchWorker::Progress p = w.Take(hits);
        if (firstOnly && !hits.empty()) {
            w.Cancel();
            return hits.size();
        }
        if (!p.running) return hits.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(firstOnly ? 1 : 30));
    }
}

size_t RunDirect(TvlmReport& report, const char32_t* text) {
    TvlmPreviewPages& pages = report.PreviewPages();
    TvlmReportSearch search(pages, Query(text));
    size_t n = 0;
    for (int i = 0; i < pages.Count(); ++i) n += search.SearchPage(i).size();
    return n;
}

void BM_FirstHit_worker(benchmark::State& state) {
    if (!HaveFile(state)) return;
    Worker();
    for (auto _ : state) benchmark::DoNotOptimize(RunWorker(U"小計", true));
}

void BM_AllHits_direct(benchmark::State& state) {
    if (!HaveFile(state)) return;
    auto report = Load();
    size_t hits = 0;
    for (auto _ : state) hits = RunDirect(*report, U"硬碟");
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_AllHits_worker(benchmark::State& state) {
    if (!HaveFile(state)) return;
    size_t hits = 0;
    Worker();
    for (auto _ : state) hits = RunWorker(U"硬碟", false);
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_NoHit_direct(benchmark::State& state) {
    if (!HaveFile(state)) return;
    auto report = Load();
    for (auto _ : state) benchmark::DoNotOptimize(RunDirect(*report, U"不存在的字"));
}

void BM_NoHit_worker(benchmark::State& state) {
    if (!HaveFile(state)) return;
    Worker();
    for (auto _ : state) benchmark::DoNotOptimize(RunWorker(U"不存在的字", false));
}

}  // namespace

BENCHMARK(BM_FirstHit_worker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AllHits_direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AllHits_worker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_NoHit_direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NoHit_worker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
