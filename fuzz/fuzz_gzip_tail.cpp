// The end of a deflate stream decoded from a guessed start. The first byte chooses the
// settings, the rest is used twice:
// - as a region of raw deflate data: any result stays within maxOutput;
// - as text, compressed by zlib, of which the last bytes are the region: a result that
//   starts at one of the stream's real block starts (zlib's inflate lists them) must be
//   the exact end of the text, and a region that holds a real dynamic or stored block
//   start must give a result. A result from a start that is no real block start is the
//   false start the decoder's contract allows, and is not checked.
// The seeds in fuzz/corpus/gzip_tail are report-like texts after one settings character.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "storage/gzip_tail.h"

namespace {

constexpr size_t kMaxOutputs[] = {0, 1, 100, 4096, size_t{1} << 20, size_t{64} << 20};

std::string Deflate(std::string_view text, int level, int memLevel, int strategy) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, memLevel, strategy) != Z_OK) __builtin_trap();
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) __builtin_trap();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bit positions where the stream's blocks start, each with its block type.
std::set<std::pair<uint64_t, unsigned>> BlockStarts(const std::string& deflated) {
    std::set<std::pair<uint64_t, unsigned>> starts;
    if (deflated.empty()) return starts;
    starts.insert({0, (static_cast<uint8_t>(deflated[0]) >> 1) & 3});  // inflate stops after each block only
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) __builtin_trap();
    std::string sink(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    for (int rc = Z_OK; rc == Z_OK;) {
        z.next_out = reinterpret_cast<Bytef*>(sink.data());
        z.avail_out = static_cast<uInt>(sink.size());
        rc = inflate(&z, Z_BLOCK);
        // At a block header (bit 7) that is not past the final block (bit 6).
        if (rc == Z_OK && (z.data_type & 128) && !(z.data_type & 64)) {
            const uint64_t bit = uint64_t{z.total_in} * 8 - (z.data_type & 7);
            if (bit / 8 + 1 < deflated.size()) {
                uint32_t w = static_cast<uint8_t>(deflated[bit / 8]) |
                             static_cast<uint32_t>(static_cast<uint8_t>(deflated[bit / 8 + 1])) << 8;
                starts.insert({bit, (w >> (bit % 8 + 1)) & 3});
            }
        }
    }
    inflateEnd(&z);
    return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t settings = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    const size_t maxOutput = kMaxOutputs[settings % 6];
    if (auto tail = InflateTail(rest, maxOutput); tail && tail->size() > maxOutput) __builtin_trap();

    if (rest.empty()) return 0;
    const int level = (settings / 6) % 10;
    const int memLevel = settings & 128 ? 1 : 8;
    const std::string deflated = Deflate(rest, level, memLevel, Z_DEFAULT_STRATEGY);
    // Region lengths from a few bytes to the whole stream, chosen by the text's last byte.
    const size_t take = 1 + (static_cast<uint8_t>(rest.back()) * 97u) % deflated.size();
    const uint64_t offsetBits = uint64_t{deflated.size() - take} * 8;
    TailInflateStats stats;
    const auto tail =
        InflateTail(std::string_view(deflated).substr(deflated.size() - take), 64 << 20, &stats);

    const auto starts = BlockStarts(deflated);
    bool realStartInside = false;
    for (const auto& [bit, type] : starts)
        if (bit >= offsetBits && (type == 0 || type == 2)) realStartInside = true;
    if (realStartInside && !tail && !stats.budgetSpent) __builtin_trap();
    if (!tail) return 0;
    const bool fromRealStart = starts.count({offsetBits + stats.startBit, 0}) != 0 ||
                               starts.count({offsetBits + stats.startBit, 2}) != 0;
    if (fromRealStart &&
        (tail->size() > rest.size() || rest.compare(rest.size() - tail->size(), tail->size(), *tail) != 0))
        __builtin_trap();
    return 0;
}
