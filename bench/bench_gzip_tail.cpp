// Reading the end of a large compressed report from its last bytes (ReadReportTail), for
// several amounts of compressed data read back from the end. The file comes from
// VL3_BENCH_FILE (make one with `vl3-sample FILE --pages 100000`).
//
// Counters: known_bytes is the end of the text the call returned, sourcepages 1 when that
// holds the start of the source pages (what the viewer needs to draw a page), decoded the
// bytes decoded from the start found (known or not).
//
// BM_TailAfterFlush decodes the same text's end as it would be written with a full flush
// just before the source pages (no back-reference crosses it); it compresses the last
// 32 MB of the file's text once before timing.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "storage/gzip_tail.h"

namespace {

const char* BenchFile(benchmark::State& state) {
    const char* path = std::getenv("VL3_BENCH_FILE");
    if (!path || !*path) state.SkipWithError("set VL3_BENCH_FILE to a .vl3 file");
    return path;
}

bool HasSourcePages(const std::optional<std::string>& tail) {
    return tail && tail->find("<sourcepages") != std::string::npos;
}

void BM_ReadReportTail(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    const uint64_t back = static_cast<uint64_t>(state.range(0)) << 10;
    std::optional<std::string> tail;
    for (auto _ : state) {
        tail = ReadReportTail(path, back, 256 << 20);
        benchmark::DoNotOptimize(tail);
    }
    state.counters["known_bytes"] = tail ? static_cast<double>(tail->size()) : -1;
    state.counters["sourcepages"] = HasSourcePages(tail);
}
BENCHMARK(BM_ReadReportTail)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string InflateFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), {});
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    std::string text;
    std::string piece(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(file.data());
    z.avail_in = static_cast<uInt>(file.size());
    for (int rc = Z_OK; rc == Z_OK;) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = static_cast<uInt>(piece.size());
        rc = inflate(&z, Z_NO_FLUSH);
        text.append(piece.data(), piece.size() - z.avail_out);
    }
    inflateEnd(&z);
    return text;
}

// Raw deflate of text with a full flush at flushAt, as zlib's default level writes it.
std::string DeflateWithFlush(const std::string& text, size_t flushAt) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 1024, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(flushAt);
    deflate(&z, Z_FULL_FLUSH);
    z.avail_in = static_cast<uInt>(text.size() - flushAt);
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void BM_TailAfterFlush(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    static const std::string deflated = [path] {
        std::string text = InflateFile(path);
        if (text.size() > (32u << 20)) text.erase(0, text.size() - (32u << 20));
        const size_t at = text.rfind("<sourcepages");
        return at == std::string::npos ? std::string() : DeflateWithFlush(text, at);
    }();
    const size_t back = static_cast<size_t>(state.range(0)) << 10;
    if (deflated.size() <= back) {
        state.SkipWithError("no source pages, or too little text for this much back");
        return;
    }
    TailInflateStats stats;
    std::optional<std::string> tail;
    for (auto _ : state) {
        tail = InflateTail(std::string_view(deflated).substr(deflated.size() - back), 256 << 20, &stats);
        benchmark::DoNotOptimize(tail);
    }
    state.counters["known_bytes"] = tail ? static_cast<double>(tail->size()) : -1;
    state.counters["sourcepages"] = HasSourcePages(tail);
    state.counters["decoded"] = static_cast<double>(stats.decoded);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stats.decoded));
}
BENCHMARK(BM_TailAfterFlush)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding from the middle as files are written today, in memory, with the decoding rate.
void BM_InflateTail(benchmark::State& state) {
    const char* path = BenchFile(state);
    if (!path) return;
    static const std::string file = [path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    const size_t back = static_cast<size_t>(state.range(0)) << 10;
    if (file.size() < back + 64) {
        state.SkipWithError("file smaller than the tail asked for");
        return;
    }
    const std::string_view region = std::string_view(file).substr(file.size() - 8 - back, back);
    TailInflateStats stats;
    std::optional<std::string> tail;
    for (auto _ : state) {
        tail = InflateTail(region, 256 << 20, &stats);
        benchmark::DoNotOptimize(tail);
    }
    state.counters["known_bytes"] = tail ? static_cast<double>(tail->size()) : -1;
    state.counters["decoded"] = static_cast<double>(stats.decoded);
    state.counters["tries"] = static_cast<double>(stats.tries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stats.decoded));
}
BENCHMARK(BM_InflateTail)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
