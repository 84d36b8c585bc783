/*
 * Checks that InflateEnd and ReadFileEnd give back the exact end of a text from its compressed
 * form, whatever the worker count, piece size or place asked for. Generators with fixed seeds make
 * the texts, Deflate compresses them with zlib, and Gzip wraps the result when a whole file is
 * needed. ExpectEnd then compares the answer and its statistics with the known text. Other tests
 * damage the data, limit the output or set the stop flag, and expect an empty optional instead of
 * a wrong text. The last test takes files from the sample generator and uses zlib's own inflation
 * as the reference.
 */
#include "storage/parallel_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "support/test_support.h"

#ifndef VL3_SAMPLE_TOOL
#error "the storage tests run the sample-report generator (VL3_SAMPLE_TOOL)"
#endif

namespace {

// The last three fields go straight to deflateInit2. Level 0 forces stored blocks, Z_FIXED rules
// out dynamic Huffman codes, and memLevel 1 shrinks zlib's symbol buffer, so the stream is cut
// into many short blocks.
struct Compression {
    const char* name;
    int level;
    int memLevel;
    int strategy;
};

// Block kinds, block sizes and match lengths all change with these.
const Compression kCompressions[] = {
    {"stored", 0, 8, Z_DEFAULT_STRATEGY},  {"level 1", 1, 8, Z_DEFAULT_STRATEGY},
    {"level 6", 6, 8, Z_DEFAULT_STRATEGY}, {"level 9", 9, 8, Z_DEFAULT_STRATEGY},
    {"fixed codes", 6, 8, Z_FIXED},        {"memLevel 1", 6, 1, Z_DEFAULT_STRATEGY},
};

// Raw deflate data; with syncFlush a sync flush after the text, leaving the stream open.
std::string Deflate(const std::string& text, const Compression& c, bool syncFlush = false) {
    // Negative window bits make zlib write raw deflate data, without a zlib or gzip wrapper around
    // it.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, c.level, Z_DEFLATED, -MAX_WBITS, c.memLevel, c.strategy), Z_OK);
    // deflateBound covers a single call with Z_FINISH; the extra 64 bytes leave room for the empty
    // stored block that a sync flush appends. The one deflate call below relies on this, as
    // nothing here enlarges the buffer.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH must report the end of the stream. A sync flush reports Z_OK, sets no final-block
    // bit and stops on a byte boundary, so another deflate stream can be appended directly.
    EXPECT_EQ(deflate(&z, syncFlush ? Z_SYNC_FLUSH : Z_FINISH), syncFlush ? Z_OK : Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A gzip file as this system writes it (a name, no other field), or with every optional
// header field.
std::string Gzip(const std::string& text, const std::string& deflated, bool allFields = false) {
    // The fourth byte holds the gzip flags: 0x08 is a name only, while 0x1E adds a header
    // checksum, an extra field and a comment. The lengths are passed because the literals contain
    // zero bytes: 10 + 2 + 3 + 6 + 5 + 2 = 28 and 10 + 6 = 16. The short literal is split before
    // "1.vl3" because a hex escape would otherwise take the digit 1 as its own.
    std::string f = allFields
                        ? std::string("\x1F\x8B\x08\x1E\0\0\0\0\0\x03\x03\0abc1.vl3\0note\0\x12\x34", 28)
                        : std::string(
                              "\x1F\x8B\x08\x08\0\0\0\0\0\x03"
                              "1.vl3\0",
                              16);
    f += deflated;
    const uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    // The gzip trailer is the CRC-32 of the uncompressed text and then its length, each as four
    // bytes with the lowest first.
    for (uint32_t v : {crc, static_cast<uint32_t>(text.size())})
        for (int i = 0; i < 4; ++i) f += static_cast<char>(v >> (8 * i));
    return f;
}

// A linear congruential generator that wraps modulo 2^32, so a given seed repeats the same
// sequence. The shift drops the lowest bits, which have very short periods in such a generator.
uint32_t Next(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state >> 9;
}

// The kinds of text a report file holds, and some it should not but may.
std::string ReportXml(size_t n) {
    // Tag names and x values recur on each page and give deflate matches, while the t numbers
    // vary. The length is tested only between pages, so the result is somewhat longer than n.
    uint32_t r = 3;
    std::string s = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    for (int page = 0; s.size() < n; ++page) {
        s += "<page" + std::to_string(page) + ">";
        for (int row = 0; row < 25; ++row)
            s += "<m" + std::to_string(row % 6) + " x=\"" + std::to_string(20 + row * 7) + ".25\" t=\"" +
                 std::to_string(Next(r) % 100000) + "\xA4\xA4\"/>";
        s += "</page" + std::to_string(page) + ">";
    }
    return s + "</previewpages><sourcepages/><dictionary/></preparedreport>";
}

// Bytes with almost nothing to match, which deflate at its usual settings tends to leave in stored
// blocks.
std::string Noise(size_t n) {
    uint32_t r = 11;
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(Next(r));
    return s;
}

// Runs of one letter, up to 70 long in about two cases of three and up to 40000 otherwise. The
// long ones exceed both deflate's longest match of 258 bytes and its window of 32768 bytes.
std::string LongRuns(size_t n) {
    uint32_t r = 5;
    std::string s;
    while (s.size() < n)
        s.append(1 + Next(r) % (Next(r) % 3 ? 70 : 40000), static_cast<char>('a' + Next(r) % 4));
    return s.substr(0, n);
}

// Takes noise, report text and runs in turn, so the statistics, and with them the block types,
// change within one stream. The last part is not trimmed, so the result can be longer than n.
std::string Mixed(size_t n) {
    std::string s;
    for (int k = 0; s.size() < n; ++k)
        s += k % 3 == 0 ? Noise(3000 + k) : k % 3 == 1 ? ReportXml(9000) : LongRuns(5000);
    return s;
}

struct Text {
    const char* name;
    std::string text;
};

// Built on the first call and shared by the tests that loop over it, since generating the texts is
// not free.
const std::vector<Text>& Texts() {
    static const std::vector<Text> texts = {{"report xml", ReportXml(400000)},
                                            {"noise", Noise(150000)},
                                            {"long runs", LongRuns(600000)},
                                            {"mixed", Mixed(300000)}};
    return texts;
}

// The length test has to come first: with a longer tail the unsigned subtraction would wrap
// around. An empty tail counts as a suffix.
bool IsSuffixOf(const std::string& tail, const std::string& text) {
    return tail.size() <= text.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// zlib's text of raw deflate data that must end in its last byte.
std::optional<std::string> ZlibText(const std::string& deflated) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
    // The whole text has to fit, because inflate is called just once. A text longer than both 1
    // MiB and 40 times the input ends without Z_STREAM_END and is treated as undecodable.
    std::string text(std::max<size_t>(1 << 20, 40 * deflated.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    const int rc = inflate(&z, Z_FINISH);
    // Input left over after the final block also counts as a failure, which matches what
    // InflateEnd is expected to refuse.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    text.resize(z.total_out);
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return text;
}

// Checks the call's answer against the text: exact, and reaching back to where asked.
void ExpectEnd(const std::string& deflated, const std::string& text, uint64_t back, unsigned workers,
               size_t minPiece) {
    InflateEndStats stats;
    // SIZE_MAX lifts the output limit and nullptr means there is no stop flag, so for sound data
    // an empty result can only be an error.
    const auto end = InflateEnd(deflated, back, SIZE_MAX, static_cast<uint32_t>(text.size()),
                                {workers, minPiece}, nullptr, &stats);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(IsSuffixOf(*end, text)) << end->size() << " of " << text.size();
    // The whole text must have been accounted for, even when only a short end of it was asked for.
    EXPECT_EQ(stats.produced, text.size());
    // First bit of the last "back" compressed bytes. With 1000 bytes and back 300 this is bit
    // 5600, and decoding may start there or earlier. A back beyond the data is clamped, giving bit
    // 0 and so forcing a start at the very beginning.
    const uint64_t tailBit = (deflated.size() - std::min<uint64_t>(back, deflated.size())) * 8;
    EXPECT_LE(stats.startBit, tailBit);
    if (back >= deflated.size()) {
        EXPECT_EQ(end->size(), text.size());
    }
}

TEST(ParallelInflateTest, EndIsExactForEveryKindOfTextAndCompression) {
    // Runs 4 texts, 6 compressions, 4 distances and 3 worker counts, 288 calls in all. The
    // distance is in compressed bytes, and 2^40 is more than any of the streams holds.
    for (const Text& t : Texts()) {
        for (const Compression& c : kCompressions) {
            const std::string deflated = Deflate(t.text, c);
            for (uint64_t back :
                 {uint64_t{1}, uint64_t{3000}, uint64_t{deflated.size() / 3}, uint64_t{1} << 40})
                for (unsigned workers : {1u, 2u, 7u}) {
                    SCOPED_TRACE(std::string(t.name) + ", " + c.name + ", back " + std::to_string(back) +
                                 ", " + std::to_string(workers) + " workers");
                    ExpectEnd(deflated, t.text, back, workers, 2048);
                }
        }
    }
}

// A stored block whose content is itself deflate data: the pieces that begin inside it
// find its blocks first, decode them cleanly and run on into the real stream.
TEST(ParallelInflateTest, FalseBlockStartsInsideStoredDataGiveTheExactEnd) {
    // The sync flush leaves this data without a final block, so a decoder that starts inside it is
    // not told to stop at its end. It also ends on a byte boundary, just where the real stream
    // continues.
    const std::string inner = Deflate(Mixed(160000), {"memLevel 1", 9, 1, Z_DEFAULT_STRATEGY}, true);
    // A stored block has a 16-bit length field, so the inner data must fit into one block.
    ASSERT_LT(inner.size(), 65536u);
    const std::string rest = ReportXml(200000);
    // Header of a stored block that is not the last: a zero byte, the length with its low byte
    // first, then the complement of that length. A size of 0x1234 would give 00 34 12 CB ED.
    std::string deflated = {'\0', static_cast<char>(inner.size() & 0xFF),
                            static_cast<char>(inner.size() >> 8), static_cast<char>(~inner.size() & 0xFF),
                            static_cast<char>((~inner.size() >> 8) & 0xFF)};
    deflated += inner + Deflate(rest, kCompressions[2]);
    // Stored content is copied and not decoded, so the right answer contains the inner data in its
    // compressed form.
    const std::string text = inner + rest;
    // Summed over all combinations, because no single piece size is required to hit a false start.
    // ExpectEnd keeps its statistics to itself, hence the second call in the loop.
    size_t redone = 0;
    for (size_t minPiece : {1000u, 4000u, 9000u, 30000u})
        for (uint64_t back : {uint64_t{100}, uint64_t{deflated.size() - 3000}, uint64_t{1} << 40}) {
            SCOPED_TRACE("pieces of " + std::to_string(minPiece) + ", back " + std::to_string(back));
            ExpectEnd(deflated, text, back, 3, minPiece);
            InflateEndStats stats;
            InflateEnd(deflated, back, SIZE_MAX, static_cast<uint32_t>(text.size()), {3, minPiece}, nullptr,
                       &stats);
            redone += stats.redone;
        }
    EXPECT_GT(redone, 0u);  // the false starts were taken, and caught
}

TEST(ParallelInflateTest, DamagedOrOversizedDataGivesNothingQuickly) {
    const std::string text = ReportXml(300000);
    const std::string deflated = Deflate(text, kCompressions[2]);
    const uint32_t size = static_cast<uint32_t>(text.size());
    const InflateSplit split{4, 4096};
    struct Case {
        const char* name;
        std::string data;
        uint32_t expectedSize;
        size_t maxOutput;
    };
    // Each entry breaks one condition. The lone byte 0x03 opens a final block with fixed codes and
    // leaves 5 bits, while the end-of-block code needs 7, so it fails although its expected length
    // of 0 would be right.
    const Case cases[] = {
        {"cut short", deflated.substr(0, deflated.size() - 100), size, SIZE_MAX},
        {"cut in the last byte", deflated.substr(0, deflated.size() - 1), size, SIZE_MAX},
        {"bytes after the end", deflated + "xyz", size, SIZE_MAX},
        {"wrong length", deflated, size + 1, SIZE_MAX},
        {"noise", Noise(200000), size, SIZE_MAX},
        {"more text than allowed", deflated, size, 1000},
        {"one byte", std::string(1, '\x03'), 0, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both a short end and the whole text are requested, so a fault has to be noticed wherever
        // decoding starts.
        for (uint64_t back : {uint64_t{500}, uint64_t{1} << 40})
            EXPECT_FALSE(InflateEnd(c.data, back, c.maxOutput, c.expectedSize, split).has_value());
    }
    // Just enough room, and an empty stream.
    const auto fits = InflateEnd(deflated, 1 << 30, text.size(), size, split);
    // The limit is inclusive: a maxOutput equal to the text's length is enough.
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(*fits, text);
    const auto empty = InflateEnd(Deflate("", kCompressions[2]), 10, 0, 0, split);
    // An empty text is a success that holds an empty string, distinct from the empty optional that
    // means failure.
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, "");
}

// Bits flipped anywhere: whatever zlib makes of the data, this gives its end or nothing.
TEST(ParallelInflateTest, DamagedDataAgreesWithZlib) {
    uint32_t r = 77;
    for (const Text& t : Texts()) {
        const std::string deflated = Deflate(t.text, kCompressions[5]);
        for (int k = 0; k < 12; ++k) {
            std::string damaged = deflated;
            const size_t at = Next(r) % damaged.size();
            // Flips a single bit. Raw deflate data has no checksum, so a changed literal can still
            // decode, only to a different text.
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (Next(r) % 8)));
            const std::optional<std::string> zlib = ZlibText(damaged);
            // When zlib can decode the damaged data, its length is the one passed in; with the
            // original length a sound decode could be refused merely for its size.
            const uint32_t size = static_cast<uint32_t>(zlib ? zlib->size() : t.text.size());
            SCOPED_TRACE(std::string(t.name) + ", byte " + std::to_string(at) +
                         (zlib ? ", zlib decodes it" : ""));
            const auto end = InflateEnd(damaged, 5000, SIZE_MAX, size, {3, 2048});
            EXPECT_EQ(end.has_value(), zlib.has_value());
            if (end && zlib) {
                EXPECT_TRUE(IsSuffixOf(*end, *zlib));
            }
        }
    }
}

// 40 MB of zeros in 40 KB: a few MB a block. The block that holds the requested end must
// fit in maxOutput; the whole text never does.
TEST(ParallelInflateTest, HighlyCompressedRunsAreBoundedByMaxOutput) {
    const std::string zeros(40u << 20, '\0');
    const std::string deflated = Deflate(zeros, kCompressions[3]);
    const uint32_t size = static_cast<uint32_t>(zeros.size());
    // The limit of 16 MiB is well under the 40 MiB text, so this succeeds only if the answer
    // starts at a late block.
    const auto end = InflateEnd(deflated, 200, 16u << 20, size, {4, 4096});
    ASSERT_TRUE(end.has_value());
    EXPECT_LE(end->size(), 16u << 20);
    EXPECT_EQ(end->find_first_not_of('\0'), std::string::npos);
    // 1000 bytes cannot hold even the block with the requested end, and the next call asks for all
    // 40 MiB under a 16 MiB limit.
    EXPECT_FALSE(InflateEnd(deflated, 200, 1000, size, {4, 4096}));
    EXPECT_FALSE(InflateEnd(deflated, 1 << 30, 16u << 20, size, {4, 4096}));
}

TEST(ParallelInflateTest, StopGivesNothing) {
    const std::string text = ReportXml(200000);
    // Set before the call, so with valid data the flag alone explains the empty result.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(InflateEnd(Deflate(text, kCompressions[2]), 100, SIZE_MAX,
                            static_cast<uint32_t>(text.size()), {3, 4096}, &stop));
}

class ParallelInflateFileTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) { return dir_.File(name); }
    testsupport::TempDir dir_;
};

TEST_F(ParallelInflateFileTest, FilesOfEveryKind) {
    const std::string text = ReportXml(250000);
    const std::string gz = Gzip(text, Deflate(text, kCompressions[2]));
    plat::WriteWholeFile(Path("a.vl3"), gz);
    plat::WriteWholeFile(Path("fields.vl3"), Gzip(text, Deflate(text, kCompressions[1]), true));
    plat::WriteWholeFile(Path("plain.vl3"), text);
    plat::WriteWholeFile(Path("empty.vl3"), "");
    plat::WriteWholeFile(Path("trailing.vl3"), gz + "junk");
    // Twelve bytes are the fixed 10-byte header and "1.", so the name is never terminated and no
    // compressed data follows.
    plat::WriteWholeFile(Path("header.vl3"), gz.substr(0, 12));

    const auto whole = ReadFileEnd(Path("a.vl3"), 1 << 30, SIZE_MAX);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, text);
    const auto end = ReadFileEnd(Path("a.vl3"), 2000, SIZE_MAX);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(IsSuffixOf(*end, text));
    // The distance is counted in compressed bytes for a gzip file, so the text returned is longer
    // than 2000. For the plain file below, 300 means exactly 300 bytes of text.
    EXPECT_GT(end->size(), 2000u);

    EXPECT_EQ(ReadFileEnd(Path("fields.vl3"), 1 << 30, SIZE_MAX), text);

    EXPECT_EQ(ReadFileEnd(Path("plain.vl3"), 300, SIZE_MAX), text.substr(text.size() - 300));
    EXPECT_EQ(ReadFileEnd(Path("plain.vl3"), 1 << 30, SIZE_MAX), text);
    EXPECT_FALSE(ReadFileEnd(Path("plain.vl3"), 300, 299));
    // An empty file has a valid, empty end, whereas a missing file or a directory gives no value.
    EXPECT_EQ(ReadFileEnd(Path("empty.vl3"), 300, SIZE_MAX), "");
    EXPECT_FALSE(ReadFileEnd(Path("trailing.vl3"), 300, SIZE_MAX));
    EXPECT_FALSE(ReadFileEnd(Path("header.vl3"), 300, SIZE_MAX));
    EXPECT_FALSE(ReadFileEnd(Path("missing.vl3"), 300, SIZE_MAX));
    EXPECT_FALSE(ReadFileEnd(dir_.Path().string(), 300, SIZE_MAX));
}

// The reports this system writes, in both sample layouts, against zlib's whole text.
TEST_F(ParallelInflateFileTest, SampleReportsEndExactly) {
    struct Sample {
        const char* args;
        const char* file;
    };
    for (const Sample& s :
         {Sample{"--pages 400", "report.vl3"}, Sample{"--listing --pages 150", "listing.vl3"}}) {
        SCOPED_TRACE(s.args);
        const std::string path = Path(s.file);
        ASSERT_EQ(
            std::system(
                ("'" + std::string(VL3_SAMPLE_TOOL) + "' '" + path + "' " + s.args + " >/dev/null").c_str()),
            0);
        const std::string file = plat::ReadWholeFile(path);
        // 18 bytes are the fixed gzip header of 10 and the trailer of 8.
        ASSERT_GT(file.size(), 18u);
        ASSERT_EQ(file.substr(0, 4), std::string("\x1F\x8B\x08\x08", 4));
        // The name is the only optional field, so the compressed data begins after the first zero
        // byte from offset 10. With a five-letter name the zero is at 15 and the data starts at
        // 16.
        const size_t start = file.find('\0', 10) + 1;
        const std::string deflated = file.substr(start, file.size() - 8 - start);
        // 64 MiB for a single inflate call; a longer sample would fail the Z_STREAM_END assertion
        // below.
        std::string text(1u << 26, '\0');
        uLongf textSize = text.size();
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
        z.avail_in = static_cast<uInt>(deflated.size());
        z.next_out = reinterpret_cast<Bytef*>(text.data());
        z.avail_out = static_cast<uInt>(textSize);
        ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        text.resize(z.total_out);
        inflateEnd(&z);

        for (uint64_t back : {uint64_t{64}, uint64_t{20000}, uint64_t{deflated.size() / 2}})
            for (unsigned workers : {1u, 2u, 7u}) {
                SCOPED_TRACE("back " + std::to_string(back) + ", " + std::to_string(workers) + " workers");
                ExpectEnd(deflated, text, back, workers, 8192);
            }
        const auto end = ReadFileEnd(path, 20000, SIZE_MAX);
        ASSERT_TRUE(end.has_value());
        EXPECT_TRUE(IsSuffixOf(*end, text));
        EXPECT_NE(end->find("</dictionary></preparedreport>"), std::string::npos);
    }
}

}  // namespace
