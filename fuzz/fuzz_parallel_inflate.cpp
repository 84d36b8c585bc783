// Arbitrary deflate data through the parallel inflate, small pieces so that even short
// inputs are split, against zlib inflating the same data whole: where zlib decodes all of
// it, the result must be the end of zlib's text; where it does not, there must be none.
// The first two bytes choose the workers, the piece size and how far back to read.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/parallel_inflate.h"

namespace {

// Larger texts are not compared: zlib's buffer would cost more than the run is worth.
constexpr size_t kMaxText = 2u << 20;

// zlib's text when the data is one raw deflate stream ending in its last byte.
std::optional<std::string> ZlibText(std::string_view data, bool& tooLarge) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::string text(kMaxText, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    const int rc = inflate(&z, Z_FINISH);
    tooLarge = rc == Z_BUF_ERROR && z.avail_out == 0;
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    text.resize(z.total_out);
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const InflateSplit split{1u + data[0] % 4, size_t{64} << ((data[0] >> 2) % 8)};
    const uint64_t back = uint64_t{1} << (data[1] % 20);
    const std::string_view deflate(reinterpret_cast<const char*>(data) + 2, size - 2);

    bool tooLarge = false;
    const std::optional<std::string> zlib = ZlibText(deflate, tooLarge);
    if (tooLarge) return 0;
    const uint32_t length = zlib ? static_cast<uint32_t>(zlib->size()) : 0;
    const std::optional<std::string> end = InflateEnd(deflate, back, SIZE_MAX, length, split);
    if (end.has_value() != zlib.has_value()) __builtin_trap();
    if (end &&
        (end->size() > zlib->size() || zlib->compare(zlib->size() - end->size(), end->size(), *end) != 0))
        __builtin_trap();
    return 0;
}
