// The exact end of a large report (what the viewer needs for its first page) from the
// parallel inflate (bench_load's BM_Inflate is zlib on one core over the same file). The file comes from
// VL3_BENCH_FILE: `vl3-sample FILE --pages 100000` is the size that matters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/parallel_inflate.h"

namespace {

const char* BenchFile(benchmark::State& state) {
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (!path || !*path) state.SkipWithError("set VL3_BENCH_FILE to a compressed .vl3 file");
    return path;
}

// The file's last compressed megabyte (state.range(0) bytes) made text, reading the file
// included, as the viewer asks for it.
void BM_ReadFileEnd(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    size_t text = 0;
    for (auto _ : state) {
        const auto end = ReadFileEnd(path, static_cast<uint64_t>(state.range(0)), size_t{1} << 30);
        if (!end) {
            state.SkipWithError("ReadFileEnd gave nothing");
            return;
        }
        text = end->size();
        benchmark::DoNotOptimize(end->data());
    }
    state.counters["end_bytes"] = static_cast<double>(text);
    state.counters["workers"] = DefaultInflateSplit().workers;
}
BENCHMARK(BM_ReadFileEnd)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
