// The end of a prepared-report file's text without inflating all of it. Pages refer to the
// source pages and the dictionary, which the file keeps last; reading just the last part of
// a large compressed file lets the viewer draw the first page while the full load runs.
//
// The result is provisional: decoding from the middle of a deflate stream has to guess where
// a block starts, and a wrong guess that happens to decode cleanly to the end would give
// wrong bytes (very unlikely, never impossible). Callers show what they build from it only
// until the ordinary load, which checks everything, replaces it.
//
// What comes back depends on how the file was compressed. Report text repeats itself so
// much that its common phrases are copies of copies reaching back to the file's beginning;
// copied from before the start found, they stay unknown however far decoding goes, and the
// known end is a few bytes. Only a full flush (after which nothing refers to what came
// before) makes everything after it known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What one InflateTail call spent, for tests and benchmarks.
struct TailInflateStats {
    uint64_t tries = 0;        // block starts decoded from
    uint64_t work = 0;         // symbols read, table entries built, an eighth of the bytes decoded
    uint64_t startBit = 0;     // where the accepted decoding began, in bits from the region's start
    uint64_t decoded = 0;      // bytes it decoded, the unknown ones included
    bool budgetSpent = false;  // gave up because the work bound was reached
};

// Decodes the end of a raw deflate stream from region: the stream's last bytes, from any
// byte inside it to the byte that holds the end of its final block. The first bit at which
// a dynamic or stored block starts and from which every block decodes without error up to
// a final block ending in region's last byte (padding bits zero) is taken as the start.
// Back-references into the 32 KiB before that start give bytes nobody knows; the result is
// what was decoded after the last such byte (possibly empty), at most maxOutput bytes (a
// start that would give more is passed over). Nothing when no start works or the work
// bound (a multiple of region's size) runs out. Memory stays near the result's size, however
// much is decoded. Safe on any bytes, on any thread.
std::optional<std::string> InflateTail(std::string_view region, size_t maxOutput,
                                       TailInflateStats* stats = nullptr);

// The known end of the text of a prepared-report file, read from the file's last
// compressedBack bytes (and its header) only:
// - a plain file: its last min(size, compressedBack, maxOutput) bytes;
// - a gzip file: the deflate data within compressedBack bytes of the trailer, inflated
//   normally when that reaches the deflate start, through InflateTail otherwise.
// Nothing when the file cannot be read, is not a gzip layout this system reads, or the tail
// cannot be decoded within maxOutput; this is an optimisation and never an error the user
// sees. A larger compressedBack helps when it reaches a full flush or the deflate start.
std::optional<std::string> ReadReportTail(const std::string& fileName, uint64_t compressedBack,
                                          size_t maxOutput);
