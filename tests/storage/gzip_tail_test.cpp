#include "storage/gzip_tail.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "storage/gzip_compressor.h"
#include "support/test_support.h"

#ifndef VL3_SAMPLE_TOOL
#error "the storage tests run the sample-report generator (VL3_SAMPLE_TOOL)"
#endif

namespace {

constexpr size_t kNoFlush = std::string::npos;

struct Deflater {
    const char* name;
    int level;
    int memLevel;
    int strategy;
};

// What zlib makes of the same text at different settings: block sizes, block kinds and
// match lengths all change with them.
const Deflater kDeflaters[] = {
    {"level 1", 1, 8, Z_DEFAULT_STRATEGY}, {"level 6", 6, 8, Z_DEFAULT_STRATEGY},
    {"level 9", 9, 8, Z_DEFAULT_STRATEGY}, {"memLevel 1", 6, 1, Z_DEFAULT_STRATEGY},
    {"fixed codes", 6, 8, Z_FIXED},        {"stored", 0, 8, Z_DEFAULT_STRATEGY},
};

// Raw deflate data of content; with flushAt, a full flush there (no reference crosses it).
std::string RawDeflate(const std::string& content, const Deflater& d, size_t flushAt = kNoFlush) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, d.level, Z_DEFLATED, -MAX_WBITS, d.memLevel, d.strategy), Z_OK);
    std::string out(deflateBound(&z, content.size()) + 1024, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    if (flushAt != kNoFlush) {
        z.avail_in = static_cast<uInt>(flushAt);
        EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    }
    z.avail_in = static_cast<uInt>(content.size() - (flushAt == kNoFlush ? 0 : flushAt));
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A gzip file around raw deflate data, as this system writes it, with optional fields.
std::string GzipFile(const std::string& content, const std::string& deflated, uint8_t flags = 8) {
    const uint32_t adler = adler32(1, reinterpret_cast<const Bytef*>(content.data()), content.size());
    std::string f = {'\x1F', '\x8B', 8, static_cast<char>(flags)};
    for (int shift : {24, 16, 8, 0}) f += static_cast<char>(adler >> shift);
    f += std::string("\0\0", 2);
    if (flags & 4)
        f += std::string(
            "\x05\0"
            "extra",
            7);
    if (flags & 8) f += std::string("1.vl3\0", 6);
    if (flags & 16) f += std::string("a comment\0", 10);
    if (flags & 2) f += std::string("\x12\x34", 2);
    f += deflated;
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
    for (int i = 0; i < 4; ++i) f += static_cast<char>(crc >> (8 * i));
    for (int i = 0; i < 4; ++i) f += static_cast<char>(content.size() >> (8 * i));
    return f;
}

class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

  private:
    uint32_t state_;
};

// Report-like XML: pages of short difference elements with changing numbers, an outline,
// then the source pages and the dictionary that a viewer needs first.
std::string ReportText(int pages) {
    Random r(17);
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport><previewpages>";
    for (int p = 0; p < pages; ++p) {
        s += "<page" + std::to_string(p) + ">";
        for (int row = 0; row < 30; ++row)
            s += "<m3 x=\"" + std::to_string(17 + row) + ".50\" text=\"" + std::to_string(r.Below(1000000)) +
                 "\xB3\xF8\"/>";
        s += "</page" + std::to_string(p) + ">";
    }
    s += "</previewpages><outline>";
    for (int p = 0; p < pages; p += 5)
        s += "<item text=\"Page " + std::to_string(p) + "\" page=\"" + std::to_string(p) + "\"/>";
    s += "</outline><sourcepages><page1 Name=\"Page1\" PaperWidth=\"210\"><m3 Name=\"Memo3\" "
         "Font.Name=\"Arial\"/>"
         "</page1></sourcepages><dictionary><item Name=\"Total\" "
         "Value=\"Sum\"/></dictionary></preparedreport>";
    return s;
}

std::string RandomBytes(size_t n) {
    Random r(5);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(r.Next());
    return s;
}

std::string Repetitive(size_t n) {
    std::string s;
    while (s.size() < n) s += "<row a=\"1\" b=\"two\"/>";
    return s;
}

// Runs of one byte, some long, with noise between them.
std::string Runs(size_t n) {
    Random r(9);
    std::string s;
    while (s.size() < n) {
        s.append(1 + r.Below(r.Below(4) == 0 ? 20000 : 300), static_cast<char>(r.Next()));
        for (int k = r.Below(40); k > 0; --k) s += static_cast<char>(r.Next());
    }
    return s;
}

bool IsSuffix(const std::string& text, const std::string& tail) {
    return tail.size() <= text.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Content {
    const char* name;
    std::string text;
};

const std::vector<Content>& Contents() {
    static const std::vector<Content> contents = {
        {"report XML", ReportText(1200)},
        {"random bytes", RandomBytes(700000)},
        {"repetitive", Repetitive(3000000)},
        {"runs", Runs(2000000)},
    };
    return contents;
}

TEST(InflateTailTest, KnownEndIsAnExactSuffixForEveryKindOfStream) {
    for (const Content& content : Contents()) {
        for (const Deflater& d : kDeflaters) {
            SCOPED_TRACE(std::string(content.name) + ", " + d.name);
            const std::string deflated = RawDeflate(content.text, d);
            for (size_t back : {size_t{100}, size_t{4096}, size_t{65536}, size_t{262144}, size_t{1} << 20}) {
                SCOPED_TRACE("back " + std::to_string(back));
                const size_t take = std::min(back, deflated.size());
                TailInflateStats stats;
                auto tail =
                    InflateTail(std::string_view(deflated).substr(deflated.size() - take), 64 << 20, &stats);
                EXPECT_FALSE(stats.budgetSpent);
                if (!tail) continue;
                EXPECT_TRUE(IsSuffix(content.text, *tail)) << tail->size() << " bytes";
                if (take == deflated.size() || d.strategy == Z_FIXED) continue;
                // Bytes that are neither copied nor coded are all known at once.
                if ((d.level == 0 || std::string(content.name) == "random bytes") && back >= 262144) {
                    EXPECT_GE(tail->size(), take / 2);
                }
            }
        }
    }
}

TEST(InflateTailTest, StartsFromTheDeflateStartWhenTheRegionReachesIt) {
    const std::string text = ReportText(50);
    const std::string deflated = RawDeflate(text, kDeflaters[1]);
    auto tail = InflateTail(deflated, 64 << 20);
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, text);
}

// Common phrases of report text are copies of copies reaching back before any start found
// in the middle, so only a full flush makes the end known; from it on, all of it is.
TEST(InflateTailTest, AFullFlushMakesEverythingAfterItKnown) {
    const std::string text = ReportText(1200);
    const size_t flushAt = text.rfind("</previewpages>");
    for (const Deflater& d : {kDeflaters[0], kDeflaters[1], kDeflaters[2], kDeflaters[3]}) {
        SCOPED_TRACE(d.name);
        const std::string deflated = RawDeflate(text, d, flushAt);
        for (size_t back : {size_t{16384}, size_t{131072}}) {
            auto tail = InflateTail(std::string_view(deflated).substr(deflated.size() - back), 64 << 20);
            ASSERT_TRUE(tail);
            EXPECT_TRUE(IsSuffix(text, *tail));
            EXPECT_GE(tail->size(), text.size() - flushAt);
        }
    }
}

// Small pieces each ended by a full flush: zlib codes most of them as fixed blocks, which
// are never a start but must decode exactly once decoding runs.
TEST(InflateTailTest, FixedBlocksDecodeExactlyAfterAStart) {
    const std::string text = ReportText(100);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string deflated(2 * text.size() + 4096, '\0');
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    constexpr size_t kPiece = 60;
    int fixedBlocks = 0;
    for (size_t at = 0; at < text.size(); at += kPiece) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()) + at);
        z.avail_in = static_cast<uInt>(std::min<size_t>(kPiece, text.size() - at));
        const size_t blockAt = z.total_out;
        const bool last = at + kPiece >= text.size();
        ASSERT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
        if ((static_cast<unsigned char>(deflated[blockAt]) >> 1 & 3) == 1) ++fixedBlocks;
    }
    deflated.resize(z.total_out);
    deflateEnd(&z);
    ASSERT_GT(fixedBlocks, 100);

    auto tail = InflateTail(std::string_view(deflated).substr(deflated.size() / 2), 64 << 20);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(IsSuffix(text, *tail));
    EXPECT_GE(tail->size(), text.size() / 3);
}

TEST(InflateTailTest, MaxOutputBoundsTheResult) {
    const std::string text = RandomBytes(300000);
    const std::string deflated = RawDeflate(text, kDeflaters[5]);
    const std::string_view region = std::string_view(deflated).substr(deflated.size() - 200000);
    for (size_t maxOutput :
         {size_t{0}, size_t{1}, size_t{100}, size_t{70000}, size_t{150000}, size_t{1} << 20}) {
        SCOPED_TRACE(maxOutput);
        auto tail = InflateTail(region, maxOutput);
        if (maxOutput >= (size_t{1} << 20)) {
            ASSERT_TRUE(tail);
        }
        if (!tail) continue;
        EXPECT_LE(tail->size(), maxOutput);
        EXPECT_TRUE(IsSuffix(text, *tail));
    }
}

// Bytes no deflate writer made: no result (nothing could be trusted), no crash, and the
// work stays within a small multiple of the input.
TEST(InflateTailTest, HostileRegionsGiveNothingQuickly) {
    const std::string deflated = RawDeflate(ReportText(300), kDeflaters[1]);
    struct Case {
        const char* name;
        std::string region;
    };
    std::vector<Case> cases = {
        {"truncated", deflated.substr(deflated.size() / 2, deflated.size() / 2 - 3)},
        {"garbage", RandomBytes(1 << 20)},
        {"one byte", std::string(1, '\x05')},
    };
    for (char c : {'\x00', '\xFF', '\x55', '\xAA', '\x04', '\x0D', '\x7F'})
        cases.push_back({"repeated byte", std::string(1 << 20, c)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(static_cast<unsigned char>(c.region[0])));
        TailInflateStats stats;
        EXPECT_FALSE(InflateTail(c.region, 64 << 20, &stats));
        EXPECT_LT(stats.work, 16 * c.region.size() + (1 << 20));
    }
}

// Deflate bits, least significant first; Huffman codes go most significant bit first.
class BitWriter {
  public:
    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    void Bit(int b) {
        if (used_ % 8 == 0) bytes_ += '\0';
        bytes_.back() = static_cast<char>(bytes_.back() | (b << (used_ % 8)));
        ++used_;
    }
    std::string bytes_;
    size_t used_ = 0;
};

// A block of copies of 258 bytes at distance 1, two bits each, and no literal: all of it
// comes from the unknown window. Memory stays small (only the last 32 KiB are kept) and the
// work bound ends it inside the block.
TEST(InflateTailTest, ABombOfUnknownCopiesStopsAtTheWorkBound) {
    BitWriter w;
    w.Bits(0, 1);   // not final
    w.Bits(2, 2);   // dynamic
    w.Bits(29, 5);  // 286 literal/length codes
    w.Bits(0, 5);   // one distance code
    w.Bits(14, 4);  // 18 code-length code lengths
    // In the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: symbols 0, 1, 2 and 18 get
    // two bits each (codes 00, 01, 10, 11).
    for (int len : {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) w.Bits(len, 3);
    const auto zeros = [&w](int n) {
        while (n > 0) {
            const int run = std::min(n, 138);
            w.Code(3, 2);
            w.Bits(run - 11, 7);
            n -= run;
        }
    };
    w.Code(2, 2);  // literal 0: two bits
    zeros(255);
    w.Code(2, 2);  // end of block: two bits
    zeros(28);
    w.Code(1, 2);  // length 258: one bit
    w.Code(1, 2);  // distance 1: one bit
    // Codes: length 258 is 0, literal 0 is 10, end of block 11; distance 1 is 0.
    for (int i = 0; i < 1 << 20; ++i) w.Code(0, 2);
    const std::string region = w.Bytes();

    TailInflateStats stats;
    auto tail = InflateTail(region, 64 << 20, &stats);
    EXPECT_FALSE(tail);
    EXPECT_TRUE(stats.budgetSpent);
    EXPECT_LT(stats.work, 64 * region.size() + (9 << 20));
}

// One small block, repeated: every copy is a block start that decodes cleanly to the end.
// A start that failed is never decoded again, so this stays linear.
TEST(InflateTailTest, ManyValidBlockStartsStayLinear) {
    std::string words;
    Random r(3);
    while (words.size() < 3000) words += "word" + std::to_string(r.Below(5000)) + " ";
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string block(8192, '\0');
    z.next_in = reinterpret_cast<Bytef*>(words.data());
    z.avail_in = static_cast<uInt>(words.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = static_cast<uInt>(block.size());
    ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);  // a non-final block, then an empty stored one
    block.resize(z.total_out);
    deflateEnd(&z);
    ASSERT_EQ(static_cast<unsigned char>(block[0]) >> 1 & 3, 2u) << "expected a dynamic block";

    std::string region;
    for (int i = 0; i < 3000; ++i) region += block;
    TailInflateStats stats;
    // Without a final block only a start just before the closing empty stored block can end
    // cleanly (the last bit of an end-of-block code read as a final-block flag), and it
    // decodes nothing.
    auto none = InflateTail(region, 64 << 20, &stats);
    EXPECT_TRUE(!none || none->empty()) << none->size();
    EXPECT_FALSE(stats.budgetSpent);
    EXPECT_LT(stats.work, 8 * region.size());

    region += std::string("\x03\x00", 2);  // a final fixed block holding nothing
    auto tail = InflateTail(region, 64 << 20, &stats);
    ASSERT_TRUE(tail);
    std::string all;
    for (int i = 0; i < 3000; ++i) all += words;
    EXPECT_EQ(*tail, all);
}

// ---------------------------------------------------------------------------------------
// Files

class ReadReportTailTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir_ / name;
        plat::WriteWholeFile(path, bytes);
        return path;
    }
    testsupport::TempDir dir_;
};

TEST_F(ReadReportTailTest, GzipHeadersOfEveryFieldGiveTheWholeTextWhenBackReachesTheStart) {
    const std::string text = ReportText(40);
    const std::string deflated = RawDeflate(text, kDeflaters[1]);
    for (uint8_t flags : {0, 8, 4 | 8, 16, 2, 4 | 8 | 16 | 2}) {
        SCOPED_TRACE(static_cast<int>(flags));
        const std::string path = Write("f.vl3", GzipFile(text, deflated, flags));
        EXPECT_EQ(ReadReportTail(path, UINT64_MAX, 64 << 20), text);
        EXPECT_EQ(ReadReportTail(path, deflated.size(), 64 << 20), text);
        EXPECT_FALSE(ReadReportTail(path, UINT64_MAX, text.size() - 1)) << "more than maxOutput";
    }
}

TEST_F(ReadReportTailTest, PlainFilesGiveTheirLastBytes) {
    const std::string text = ReportText(40);
    const std::string path = Write("plain.vl3", text);
    EXPECT_EQ(ReadReportTail(path, 1000, 64 << 20), text.substr(text.size() - 1000));
    EXPECT_EQ(ReadReportTail(path, 1000, 10), text.substr(text.size() - 10));
    EXPECT_EQ(ReadReportTail(path, UINT64_MAX, 64 << 20), text);
    EXPECT_EQ(ReadReportTail(Write("one.vl3", "<"), 100, 100), "<");
    EXPECT_EQ(ReadReportTail(Write("empty.vl3", ""), 100, 100), "");
}

TEST_F(ReadReportTailTest, FilesItCannotReadGiveNothing) {
    const std::string text = ReportText(40);
    const std::string good = GzipFile(text, RawDeflate(text, kDeflaters[1]));
    std::string notDeflate = good;
    notDeflate[2] = 7;
    std::string reservedFlag = good;
    reservedFlag[3] = static_cast<char>(8 | 0x20);
    std::string unendedName = good.substr(0, 16);
    unendedName[15] = 'x';
    const std::pair<const char*, std::string> cases[] = {
        {"not deflate", notDeflate},
        {"reserved flag", reservedFlag},
        {"name without its end", unendedName},
        {"header only", good.substr(0, 20)},
        {"cut short", good.substr(0, good.size() - 100)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadReportTail(Write("bad.vl3", bytes), UINT64_MAX, 64 << 20));
    }
    EXPECT_FALSE(ReadReportTail(dir_ / "missing.vl3", 1000, 1000));
    EXPECT_FALSE(ReadReportTail(dir_.Path().string(), 1000, 1000)) << "a folder";
}

// The generator's report read back from its end: whatever comes back is exactly the end of
// what the ordinary reader gives.
TEST_F(ReadReportTailTest, TheSampleReportsEndIsExact) {
    const std::string path = dir_ / "sample.vl3";
    ASSERT_EQ(std::system(("'" + std::string(VL3_SAMPLE_TOOL) + "' '" + path + "' --pages 600").c_str()), 0);
    TvlmGZipCompressor gzip;
    gzip.CreateStream(false, "");
    plat::FileStream file(path, plat::FileStream::Mode::Read);
    gzip.Decompress(file);
    const std::string text = static_cast<plat::MemoryStream&>(*gzip.Stream).Data();
    for (uint64_t back : {uint64_t{1024}, uint64_t{65536}, uint64_t{262144}, UINT64_MAX}) {
        SCOPED_TRACE(back);
        auto tail = ReadReportTail(path, back, 64 << 20);
        if (back == UINT64_MAX) {
            ASSERT_TRUE(tail);
            EXPECT_EQ(*tail, text);
        }
        if (tail) {
            EXPECT_TRUE(IsSuffix(text, *tail)) << tail->size() << " bytes";
        }
    }
}

}  // namespace
