// The exact end of a large compressed report at once. Pages refer to the source pages and
// the dictionary, which the file keeps last; inflating the whole file on one core takes
// half a second at 100,000 pages. This inflates the deflate data in pieces on worker
// threads: each piece after the first starts at a block it finds by looking, with the 32
// KiB before it unknown; a pass in order then checks that every piece began where the one
// before it ended (decoding again the few that did not) and fills in the unknown bytes
// from the piece before. The result is exact, not a guess.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The last part of the uncompressed text of a gzip file (at least the output of its last
// compressedBack compressed bytes), exact, found by inflating the whole stream in pieces
// on worker threads: for reading the end of a large report at once. Plain (not gzip)
// files: their last min(size, compressedBack) bytes. Nothing when the file cannot be read
// or decoded, when the result would pass maxOutput, or when stop was set. The length is
// checked against the gzip trailer; the CRC is not (it needs every byte in order, and the
// ordinary load checks the file's checksum anyway). Safe on any thread.
std::optional<std::string> ReadFileEnd(const std::string& fileName, uint64_t compressedBack, size_t maxOutput,
                                       const std::atomic<bool>* stop = nullptr);

// How InflateEnd splits its work: about two pieces a worker, none smaller than minPiece
// compressed bytes (except the short piece just before the requested end, which keeps the
// block that straddles it cheap to hold).
struct InflateSplit {
    unsigned workers = 1;
    size_t minPiece = size_t{256} << 10;
};

// What one InflateEnd call did, for tests and benchmarks.
struct InflateEndStats {
    size_t pieces = 0;
    size_t redone = 0;      // pieces decoded again in order: a false start, or none found
    uint64_t produced = 0;  // bytes of text in the stream
    uint64_t startBit = 0;  // where the returned text begins in deflate, in bits
};

// ReadFileEnd on raw deflate data in memory: the end of its text from a block start at or
// before the first of its last compressedBack bytes (most often less than 64 KiB before),
// when the whole of deflate is one deflate stream that ends in its last byte and whose
// length mod 2^32 is expectedSize.
std::optional<std::string> InflateEnd(std::string_view deflate, uint64_t compressedBack, size_t maxOutput,
                                      uint32_t expectedSize, const InflateSplit& split,
                                      const std::atomic<bool>* stop = nullptr,
                                      InflateEndStats* stats = nullptr);

// The split ReadFileEnd uses: the hardware's threads, at most 16.
InflateSplit DefaultInflateSplit();
