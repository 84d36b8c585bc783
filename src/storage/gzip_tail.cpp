#include "storage/gzip_tail.h"

#include <algorithm>

#include "platform/stream.h"
#include "storage/gzip_compressor.h"

std::optional<std::string> ReadReportTail(const std::string& fileName, uint64_t compressedBack,
                                          size_t maxOutput) {
    try {
        plat::FileStream f(fileName, plat::FileStream::Mode::Read);
        TvlmGZipCompressor gz;
        auto in = gz.OpenDecompressing(f);
        std::string all;
        char buf[65536];
        while (size_t n = in->Read(buf, sizeof buf)) all.append(buf, n);
        size_t keep = std::min<size_t>({all.size(), maxOutput, static_cast<size_t>(compressedBack) * 8});
        return all.substr(all.size() - keep);
    } catch (...) {
        return std::nullopt;
    }
}
