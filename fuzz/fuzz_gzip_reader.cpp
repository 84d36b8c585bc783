// Arbitrary bytes through both ways of reading a prepared-report file: the whole-file
// Decompress and the streaming reader. Bad input may only end in plat::Error; the two
// ways must agree; whatever decodes must survive a compress/decompress round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/gzip_compressor.h"

namespace {

bool DecompressWhole(std::string_view bytes, std::string& out) {
    try {
        TvlmGZipCompressor c;
        c.CreateStream(false, "");
        plat::ViewStream source(bytes);
        c.Decompress(source);
        out = static_cast<plat::MemoryStream&>(*c.Stream).Data();
        return true;
    } catch (const plat::Error&) {
        return false;
    }
}

// Reads to the end, comparing with what Decompress gave when it succeeded (as it goes, so
// that a highly compressed input is not held twice). Returns whether the end was reached.
bool ReadStreaming(std::string_view bytes, const std::string* expected) {
    try {
        TvlmGZipCompressor c;
        plat::ViewStream source(bytes);
        auto reader = c.OpenDecompressing(source);
        // Read sizes vary with the input to cross the reader's internal buffering.
        std::string piece(1 + bytes.size() % 70001, '\0');
        size_t at = 0;
        for (;;) {
            size_t got = reader->Read(piece.data(), piece.size());
            if (got == 0) break;
            if (expected &&
                (at + got > expected->size() || expected->compare(at, got, piece.data(), got) != 0))
                __builtin_trap();
            at += got;
            if (reader->Position() != at) __builtin_trap();
        }
        if (expected && at != expected->size()) __builtin_trap();
        return true;
    } catch (const plat::Error&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string whole;
    bool wholeOk = DecompressWhole(bytes, whole);
    if (ReadStreaming(bytes, wholeOk ? &whole : nullptr) != wholeOk) __builtin_trap();

    if (wholeOk && whole.size() <= (1u << 20)) {
        TvlmGZipCompressor c;
        c.CreateStream(false, "");
        c.Stream->Write(whole);
        plat::MemoryStream file;
        c.Compress(file);
        std::string again;
        if (!DecompressWhole(file.Data(), again) || again != whole) __builtin_trap();
    }
    return 0;
}
