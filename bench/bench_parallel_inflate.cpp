// The exact end of a large report (what the viewer needs for its first page) from the
// parallel inflate, next to zlib inflating the whole file on one core. The file comes from
// VL3_BENCH_FILE: `vl3-sample FILE --pages 100000` is the size that matters.
#include <benchmark/benchmark.h>
#include <zlib.h>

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

// zlib alone over the whole file, into a reused buffer: the one-core way to the same end.
void BM_ZlibWhole(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), {});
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
}
BENCHMARK(BM_ZlibWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
