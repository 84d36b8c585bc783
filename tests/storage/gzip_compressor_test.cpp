/*
 * Checks the compressor's file format and both ways of using it: whole content through a working
 * stream with Compress and Decompress, and piece by piece through the streams of OpenCompressing
 * and OpenDecompressing. The format is gzip with the content's Adler-32 in the time field, so the
 * standard tool can read these files while its own files are refused until that field is replaced.
 * The tests pack generated content, compare the result with zlib or gzip, or damage it and require
 * both readers to refuse it. The last groups cover which compressor class is registered as
 * instances come and go, and where the working stream keeps its data.
 */
#include "storage/gzip_compressor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "support/test_support.h"

namespace {

// Report-like text with a stretch of noise in it, long enough to span several deflate
// blocks and several of the reader's input chunks.
std::string SampleContent(size_t size) {
    // The same size must give the same bytes on every call, because tests build the expected
    // content separately from the compressed one; hence the fixed seed.
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport>";
    uint32_t seed = 12345;
    for (int i = 0; s.size() < size; ++i) {
        s += "<page" + std::to_string(i) + " l=\"" + std::to_string(i * 37 % 1000) +
             "\" t=\"20\" w=\"300\" text=\"\xB3\xF8\xAA\xED &#13;&#10; line\"/>";
        // The first stretch of noise comes right after the first element, so even the samples of
        // 3000 bytes contain data that hardly compresses.
        if (i % 50 == 0) {
            for (int k = 0; k < 3000; ++k) {
                // Unsigned arithmetic wraps, which this generator depends on. The top byte is
                // taken because the low bits of such a generator repeat with short periods.
                seed = seed * 1103515245u + 12345u;
                s += static_cast<char>(seed >> 24);
            }
        }
    }
    // The loop overshoots, so the text is cut to the exact size, possibly inside an element. Size
    // 0 skips the loop and leaves an empty string; size 1 leaves "<".
    s.resize(size);
    return s;
}

// Gives the reference bytes used across these tests. The order matters: the template flag is set
// first, then the working stream is created, filled and compressed. Compress rewinds the working
// stream itself, so no Seek is needed after the write.
std::string Compress(const std::string& content, bool isTemplate = false) {
    TvlmGZipCompressor c;
    c.IsReportTemplate = isTemplate;
    c.CreateStream(false, "");
    c.Stream->Write(content);
    plat::MemoryStream out;
    c.Compress(out);
    return out.Data();
}

std::string Decompress(const std::string& file) {
    TvlmGZipCompressor c;
    c.CreateStream(false, "");
    plat::MemoryStream source(file);
    c.Decompress(source);
    // The working stream must be left at its beginning, so that a caller can read the content at
    // once.
    EXPECT_EQ(c.Stream->Position(), 0u);
    // The cast holds because CreateStream without a file cache makes a memory stream.
    return static_cast<plat::MemoryStream&>(*c.Stream).Data();
}

// Reads a decompressing stream to its end in pieces of the given size.
std::string ReadAllStreaming(const std::string& file, size_t piece) {
    // The compressor and the source are declared before the reader, so they are destroyed after it
    // and outlive it.
    TvlmGZipCompressor c;
    plat::MemoryStream source(file);
    auto reader = c.OpenDecompressing(source);
    std::string out;
    std::vector<char> buf(piece);
    for (;;) {
        // A read may return fewer bytes than asked for; only 0 means the end. A checksum error can
        // therefore surface as late as this last call, after all the content has been delivered.
        size_t got = reader->Read(buf.data(), buf.size());
        if (got == 0) break;
        out.append(buf.data(), got);
        // The position counts decompressed bytes, not bytes taken from the source.
        EXPECT_EQ(reader->Position(), out.size());
    }
    return out;
}

// Decodes through both entry points; each must give the same answer.
void ExpectRejected(const std::string& file, const std::string& what) {
    // Opening a streaming reader and reading it are both inside the second check, so it does not
    // matter which of the two throws.
    EXPECT_THROW(Decompress(file), plat::DecompressError) << what;
    EXPECT_THROW(ReadAllStreaming(file, 1000), plat::DecompressError) << what;
}

uint32_t Adler(const std::string& s) {
    // Adler-32 starts from 1, not 0, so empty content gives 1. The CRC below starts from 0 and
    // gives 0 for empty content.
    return static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}
uint32_t Crc(const std::string& s) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}
uint32_t BigEndian(const std::string& s, size_t at) {
    uint32_t v = 0;
    // The cast to an unsigned byte comes before the widening; a char of 0x80 or more could
    // otherwise be sign-extended and set all the higher bits. The bytes 00 00 00 01 give 1.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}
uint32_t LittleEndian(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Runs from the last byte down to the first, so the bytes 01 00 00 00 give 1. The test and
    // decrement in one expression let an unsigned index stop after 0.
    for (size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}
void PutBigEndian(std::string& s, size_t at, uint32_t v) {
    // Byte 0 takes the top eight bits (a shift of 24) and byte 3 the lowest. The four bytes are
    // overwritten in place, so the string must already reach to at + 4.
    for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * (3 - i)));
}

// What a zlib stream writer makes of the content at this level: 2-byte header, deflate
// data, Adler-32 trailer.
std::string ZlibFormat(const std::string& content, int level) {
    // compress2 needs room for the worst case and then stores the real length in len, to which the
    // buffer is cut below.
    uLongf len = compressBound(content.size());
    std::string out(len, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                        reinterpret_cast<const Bytef*>(content.data()), content.size(), level),
              Z_OK);
    out.resize(len);
    return out;
}

using testsupport::TempDir;

// Runs a shell command and returns what it printed on standard output.
std::string RunCapture(const std::string& command, int* status) {
    // On success the status is the raw result of pclose, 0 when the command exited with 0; it is
    // -1 if the command could not be started. Output is appended by length, so binary data with
    // zero bytes survives.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    *status = pclose(p);
    return out;
}

// ---------------------------------------------------------------------------------------

TEST(GZipLayout, HeaderNameChecksumsAndDeflateDataAsAZlibWriterMakesThem) {
    // The level is the one zlib must be given to produce the same deflate data: templates are
    // packed at level 9, other reports at the default level. The flag also decides the stored
    // name.
    struct Case {
        bool isTemplate;
        int level;
        const char* name;
        size_t size;
    } cases[] = {
        {false, Z_DEFAULT_COMPRESSION, "1.vl3", 300000},
        {false, Z_DEFAULT_COMPRESSION, "1.vl3", 1},
        {true, 9, "1.vlt", 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.size));
        std::string content = SampleContent(c.size);
        std::string file = Compress(content, c.isTemplate);
        std::string zlib = ZlibFormat(content, c.level);

        // The header takes 16 bytes: 10 fixed ones and the five-letter name with its terminating
        // zero. The trailer takes 8, for the CRC and the length.
        ASSERT_GT(file.size(), 16u + 8u);
        EXPECT_EQ(file.substr(0, 4), std::string("\x1F\x8B\x08\x08", 4));
        // The time field holds the zlib trailer's bytes: the Adler-32, high byte first.
        EXPECT_EQ(file.substr(4, 4), zlib.substr(zlib.size() - 4));
        EXPECT_EQ(BigEndian(file, 4), Adler(content));
        EXPECT_EQ(file.substr(8, 2), std::string("\0\0", 2));
        // Six characters are compared so that the terminating zero of the name is included.
        EXPECT_EQ(file.substr(10, 6), std::string(c.name, 6));
        // Both sides are reduced to the bare deflate data: 16 + 8 = 24 bytes come off the gzip
        // file, 2 + 4 = 6 off the zlib form.
        EXPECT_EQ(file.substr(16, file.size() - 24), zlib.substr(2, zlib.size() - 6));
        EXPECT_EQ(LittleEndian(file, file.size() - 8), Crc(content));
        EXPECT_EQ(LittleEndian(file, file.size() - 4), content.size());
    }
}

TEST(GZipLayout, EmptyContentIsAValidFileOfNothing) {
    // Empty content still gets a full header, a deflate stream and a trailer, so a reader can tell
    // it from a file cut short.
    std::string file = Compress("");
    EXPECT_EQ(BigEndian(file, 4), 1u);  // Adler-32 of nothing
    EXPECT_EQ(LittleEndian(file, file.size() - 8), 0u);
    EXPECT_EQ(LittleEndian(file, file.size() - 4), 0u);
    EXPECT_EQ(Decompress(file), "");
    EXPECT_EQ(ReadAllStreaming(file, 10), "");

    TvlmGZipCompressor c;  // no working stream at all compresses as empty content
    plat::MemoryStream out;
    c.Compress(out);
    EXPECT_EQ(out.Data(), file);
}

TEST(GZipLayout, WrittenAtTheDestinationsPositionAndPatchedThere) {
    std::string content = SampleContent(5000);
    TvlmGZipCompressor c;
    c.CreateStream(false, "");
    c.Stream->Write(content);
    c.Stream->Seek(123);  // Compress takes the working stream from its beginning
    plat::MemoryStream out(std::string("PREFIX"));
    // Puts the position right after the six bytes of PREFIX. The Adler-32 is known only once all
    // content has been read, so the time field is filled in afterwards, counted from this
    // position; at absolute offset 4 it would overwrite part of the prefix.
    out.Seek(6);
    c.Compress(out);
    EXPECT_EQ(out.Data(), "PREFIX" + Compress(content));
    // After going back to patch the header, Compress must return to the end, or a later write to
    // the destination would overwrite the file.
    EXPECT_EQ(out.Position(), out.Size());
}

TEST(GZipInterop, StandardToolRestoresContentAndName) {
    TempDir dir;
    for (size_t size : {size_t{0}, size_t{700000}}) {
        std::string content = SampleContent(size);
        std::string gz = dir.File("report.gz");
        plat::WriteWholeFile(gz, Compress(content));

        int status = 0;
        std::string out = RunCapture("gzip -dc < '" + gz + "'", &status);
        EXPECT_EQ(status, 0);
        // Comparing inside EXPECT_TRUE keeps a failure from dumping 700000 bytes into the log; the
        // message gives the sizes instead.
        EXPECT_TRUE(out == content) << "gzip -dc gave " << out.size() << " bytes for " << size;

        // -N restores the stored name.
        ASSERT_EQ(std::system(("cd '" + dir.Path().string() + "' && gzip -dNf report.gz").c_str()), 0);
        ASSERT_TRUE(plat::FileExists(dir.File("1.vl3")));
        EXPECT_TRUE(plat::ReadWholeFile(dir.File("1.vl3")) == content);
        // A file left from this round would let the next round's existence check pass without gzip
        // having restored anything.
        plat::DeleteFileIfExists(dir.File("1.vl3"));
    }
}

TEST(GZipInterop, FilesOfTheStandardToolAreRefusedUnlessTheTimeFieldIsTheAdler) {
    TempDir dir;
    std::string content = SampleContent(20000);
    std::string plain = dir.File("pages.vl3");
    plat::WriteWholeFile(plain, content);
    // The options vary the header: by default the tool stores the name and time of the file, while
    // -n leaves both out. The zero time of -n is refused as well, since it is not the Adler-32 of
    // this content.
    for (const char* options : {"", "-n", "-9 -N"}) {
        SCOPED_TRACE(options);
        int status = 0;
        std::string file = RunCapture("gzip -c " + std::string(options) + " '" + plain + "'", &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(file.substr(0, 2), "\x1F\x8B");
        ExpectRejected(file, "time field holds a time stamp");

        // The same file with the checksum where this system keeps it reads fine, whatever
        // name the tool stored.
        PutBigEndian(file, 4, Adler(content));
        EXPECT_TRUE(Decompress(file) == content);
        EXPECT_TRUE(ReadAllStreaming(file, 4096) == content);
    }
}

TEST(GZipReader, PlainDataPassesThroughFromTheBeginning) {
    // Covers content too short to hold the two magic bytes, the first magic byte alone, and the
    // two in the wrong order. None of these may be taken for compressed data.
    for (std::string content : {std::string(), std::string("<"), std::string("\x1F"),
                                std::string("\x8B\x1F..."), SampleContent(200000)}) {
        SCOPED_TRACE(content.size());
        EXPECT_TRUE(Decompress(content) == content);
        EXPECT_TRUE(ReadAllStreaming(content, 777) == content);
    }

    // The sniff looks at the current position, but plain data is copied whole.
    TvlmGZipCompressor c;
    c.CreateStream(false, "");
    plat::MemoryStream source(std::string("<preparedreport/>"));
    source.Seek(5);
    // At position 5 the sniff sees "ar", which is not the magic, and the copy then starts at byte
    // 0. Copying from the current position would have given "aredreport/>".
    c.Decompress(source);
    EXPECT_EQ(static_cast<plat::MemoryStream&>(*c.Stream).Data(), "<preparedreport/>");
}

TEST(GZipReader, RoundTripsThroughBothForms) {
    std::string content = SampleContent(1 << 20);
    std::string file = Compress(content);
    EXPECT_TRUE(Decompress(file) == content);
    // Read sizes below, at and above the reader's own chunk.
    for (size_t piece :
         {size_t{1}, size_t{1000}, size_t{65535}, size_t{65536}, size_t{1 << 20}, size_t{3 << 20}}) {
        SCOPED_TRACE(piece);
        EXPECT_TRUE(ReadAllStreaming(file, piece) == content);
    }
}

TEST(GZipReader, TruncationAnywhereIsAnError) {
    // The sample is kept small because every shorter length is decoded twice, once by each reader.
    std::string file = Compress(SampleContent(3000));
    // One byte is too short to be recognised as compressed and passes as plain data.
    for (size_t len = 2; len < file.size(); ++len) ExpectRejected(file.substr(0, len), std::to_string(len));
}

TEST(GZipReader, CorruptionNeverYieldsWrongContent) {
    std::string content = SampleContent(3000);
    std::string file = Compress(content);
    // Damage to the time field or the deflate data is caught by inflate or by the checksum;
    // the few bits the inflater never looks at (padding) may change harmlessly.
    size_t rejected = 0;
    // False means that decoding succeeded with wrong content, the one outcome not allowed. An
    // exception of another type is not caught and fails the test.
    auto rightOrRefused = [&](auto decode, const std::string& bad) {
        try {
            return decode(bad) == content;
        } catch (const plat::DecompressError&) {
            ++rejected;
            return true;
        }
    };
    // Damage to the first two bytes would turn the file into plain data, which is passed through
    // rather than refused, so the loop starts at the time field. It stops before the 8-byte
    // trailer.
    for (size_t at = 4; at < file.size() - 8; ++at) {
        if (at >= 8 && at < 16) continue;  // XFL, OS and the name are not checked
        // Flips the lowest bit, the highest bit and then all bits of the byte.
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::string bad = file;
            bad[at] = static_cast<char>(bad[at] ^ mask);
            EXPECT_TRUE(rightOrRefused(Decompress, bad)) << "byte " << at << " mask " << int{mask};
            EXPECT_TRUE(rightOrRefused([](const std::string& f) { return ReadAllStreaming(f, 500); }, bad))
                << "byte " << at << " mask " << int{mask};
        }
    }
    // Without this the test would also pass if no damage were ever noticed.
    EXPECT_GT(rejected, 0u);
}

TEST(GZipReader, MalformedHeadersAndFramingAreErrors) {
    std::string good = Compress("<preparedreport/>");
    std::string deflate = good.substr(16, good.size() - 24);
    std::string trailer = good.substr(good.size() - 8);
    // Each file starts with the two magic bytes, so none can pass as plain data; even those two
    // bytes alone must be refused. Strings containing zero bytes are built with an explicit
    // length, because a plain literal would end at the first zero.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"magic only", "\x1F\x8B"},
        {"not deflate", std::string("\x1F\x8B\x07", 3) + good.substr(3)},
        {"name without end", good.substr(0, 15) + "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"name reaching into the trailer", good.substr(0, 10) + "abcdefghij" + std::string(8, '\0')},
        {"no name flag: the name is taken as data", good.substr(0, 3) + '\0' + good.substr(4)},
        {"extra field is not recognised",
         good.substr(0, 3) + '\x0C' + good.substr(4, 6) + std::string("\x02\x00XY", 4) + good.substr(10)},
        {"data between the deflate end and the trailer", good.substr(0, good.size() - 8) + "!" + trailer},
        {"two members one after the other", good + good},
        {"deflate stream that never ends",
         good.substr(0, 16) + deflate.substr(0, deflate.size() - 1) + trailer},
    };
    for (const Case& c : cases) ExpectRejected(c.file, c.what);
}

TEST(GZipStreams, CompressingInAnyPiecesGivesTheBytesOfCompress) {
    std::string content = SampleContent(400000);
    std::string expected = Compress(content);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{100000}, content.size()}) {
        SCOPED_TRACE(piece);
        // No working stream is created here: the compressing stream writes straight to the
        // destination, which must outlive it.
        TvlmGZipCompressor c;
        plat::MemoryStream dest;
        auto writer = c.OpenCompressing(dest);
        if (piece == 1) {
            // One byte at a time is slow; do it for a prefix only and the rest at once.
            for (size_t i = 0; i < 20000; ++i) writer->Write(&content[i], 1);
            writer->Write(content.data() + 20000, content.size() - 20000);
        } else {
            // The last piece is shorter when the size does not divide evenly: 400000 bytes in
            // pieces of 7 leave 6 for the end.
            for (size_t at = 0; at < content.size(); at += piece)
                writer->Write(content.data() + at, std::min(piece, content.size() - at));
        }
        EXPECT_EQ(writer->Position(), content.size());
        // The trailer and the Adler-32 need the whole content, so the destination can be compared
        // only after this call. Writing is refused from here on.
        FinishCompressing(*writer);
        FinishCompressing(*writer);  // finishing twice writes nothing more
        EXPECT_TRUE(dest.Data() == expected);
        EXPECT_THROW(writer->Write("x"), plat::FileError);
    }
}

TEST(GZipStreams, CompressingStreamIsWriteOnlyAndInOrder) {
    TvlmGZipCompressor c;
    plat::MemoryStream dest;
    auto writer = c.OpenCompressing(dest);
    writer->Write("abc");
    char b;
    EXPECT_THROW(writer->Read(&b, 1), plat::FileError);
    // Three bytes have been written, so this seek stays in place and is allowed. Going back to 0
    // would mean rewriting data that is already compressed.
    EXPECT_NO_THROW(writer->Seek(3));
    EXPECT_THROW(writer->Seek(0), plat::FileError);
    plat::MemoryStream other;
    // Only a stream from OpenCompressing can be finished; any other kind is refused rather than
    // ignored.
    EXPECT_THROW(FinishCompressing(other), plat::FileError);
}

TEST(GZipStreams, DecompressingStreamSeeksOnlyInPlaceOrBackToTheStart) {
    std::string content = SampleContent(300000);
    std::string file = Compress(content);
    TvlmGZipCompressor c;
    plat::MemoryStream source(file);
    auto reader = c.OpenDecompressing(source);
    // The largest value stands for an unknown size, so callers must not use it to allocate a
    // buffer.
    EXPECT_EQ(reader->Size(), UINT64_MAX);  // not known before the end
    std::string head(1000, '\0');
    reader->ReadExact(head.data(), head.size());
    EXPECT_EQ(head, content.substr(0, 1000));
    EXPECT_NO_THROW(reader->Seek(1000));
    // Skipping forward is refused even though it could be done by reading, and so is going back to
    // anywhere but the start.
    EXPECT_THROW(reader->Seek(2000), plat::FileError);
    EXPECT_THROW(reader->Seek(10), plat::FileError);
    EXPECT_THROW(reader->Write("x"), plat::FileError);

    // Going back to the start begins decompression afresh, so the source itself must be able to
    // seek back.
    reader->Seek(0);
    EXPECT_EQ(reader->Position(), 0u);
    std::string all(content.size(), '\0');
    reader->ReadExact(all.data(), all.size());
    EXPECT_TRUE(all == content);
    // ReadExact stops at the last content byte without asking for more, so the end and the
    // checksum have not necessarily been checked yet. Draining does this, and afterwards the size
    // is known.
    DrainAndVerify(*reader);
    EXPECT_EQ(reader->Size(), content.size());
    EXPECT_EQ(reader->Position(), content.size());
}

TEST(GZipStreams, ChecksumIsVerifiedBeforeTheEndIsReported) {
    std::string content = SampleContent(100000);
    std::string file = Compress(content);
    // Flips a single bit of the stored Adler-32. The deflate data stays intact, so only the
    // comparison at the end can notice it.
    PutBigEndian(file, 4, Adler(content) ^ 1);
    TvlmGZipCompressor c;
    plat::MemoryStream source(file);
    auto reader = c.OpenDecompressing(source);
    std::string got(50000, '\0');
    reader->ReadExact(got.data(), got.size());  // the content itself arrives in order
    EXPECT_THROW(DrainAndVerify(*reader), plat::DecompressError);
}

TEST(GZipStreams, ReadsFromAFileSourceAtAnOffset) {
    TempDir dir;
    std::string content = SampleContent(500000);
    std::string path = dir.File("embedded.bin");
    plat::WriteWholeFile(path, "HEADER" + Compress(content));
    plat::FileStream source(path, plat::FileStream::Mode::Read);
    // Skips the six bytes of HEADER; the compressed file is expected at the source's current
    // position, not at its beginning.
    source.Seek(6);
    TvlmGZipCompressor c;
    auto reader = c.OpenDecompressing(source);
    plat::MemoryStream out;
    out.CopyFrom(*reader);
    EXPECT_TRUE(out.Data() == content);
}

// ---------------------------------------------------------------------------------------

class OtherCompressor : public TvlmCustomCompressor {
  public:
    // The base is given this class's factory, whose address CompressorClass() reports while the
    // instance is the current one. The tests tell the classes apart by comparing these addresses.
    OtherCompressor() : TvlmCustomCompressor(&Create) {}
    static std::unique_ptr<TvlmCustomCompressor> Create() { return std::make_unique<OtherCompressor>(); }
    void Decompress(plat::Stream&) override {}
    void Compress(plat::Stream&) override {}
    std::unique_ptr<plat::Stream> OpenDecompressing(plat::Stream&) override { return nullptr; }
    std::unique_ptr<plat::Stream> OpenCompressing(plat::Stream&) override { return nullptr; }
};

TEST(CompressorClassTest, TemporaryInstancesLeaveItAsItWas) {
    TvlmCompressorClass before = CompressorClass();
    {
        auto main = std::make_unique<TvlmGZipCompressor>();
        ASSERT_EQ(CompressorClass(), &TvlmGZipCompressor::Create);
        for (int i = 0; i < 3; ++i) {
            // Calls the registered factory. The temporary instance registers itself as well and
            // goes away at the end of each round, which must not unregister the main one.
            auto temp = CompressorClass()();
            EXPECT_NE(dynamic_cast<TvlmGZipCompressor*>(temp.get()), nullptr);
        }
        EXPECT_EQ(CompressorClass(), &TvlmGZipCompressor::Create);
        {
            OtherCompressor other;
            EXPECT_EQ(CompressorClass(), &OtherCompressor::Create);
        }
        EXPECT_EQ(CompressorClass(), &TvlmGZipCompressor::Create);
    }
    EXPECT_EQ(CompressorClass(), before);
}

TEST(CompressorClassTest, FreeingOutOfOrderFollowsTheLiveInstances) {
    TvlmCompressorClass before = CompressorClass();
    // Two live instances are freed in the order they were created, not in reverse. Restoring a
    // class remembered at construction would bring back that of the freed main instance.
    auto main = std::make_unique<TvlmGZipCompressor>();
    auto other = std::make_unique<OtherCompressor>();
    main.reset();  // the main window's compressor goes first while another one still exists
    EXPECT_EQ(CompressorClass(), &OtherCompressor::Create);
    other.reset();
    EXPECT_EQ(CompressorClass(), before);  // and not the class of the freed main compressor
}

// ---------------------------------------------------------------------------------------

TEST(WorkingStream, FileCacheUsesATemporaryFileThatGoesWithTheCompressor) {
    TempDir dir;
    std::string content = SampleContent(200000);
    std::string file = Compress(content);
    std::string firstTemp;
    {
        TvlmGZipCompressor c;
        c.CreateStream(true, dir.Path().string());
        firstTemp = c.TempFile;
        ASSERT_FALSE(firstTemp.empty());
        // A search limited to position 0 is a test for the prefix: the temporary file must lie in
        // the given folder.
        EXPECT_EQ(firstTemp.rfind(dir.Path().string() + "/vl", 0), 0u) << firstTemp;
        EXPECT_TRUE(plat::FileExists(firstTemp));

        c.CreateStream(true, dir.Path().string());  // a new working stream replaces the old file
        EXPECT_FALSE(plat::FileExists(firstTemp));
        std::string temp = c.TempFile;

        plat::MemoryStream source(file);
        c.Decompress(source);
        EXPECT_EQ(c.Stream->Position(), 0u);
        // The file is read from disk while the compressor still holds it open, so the content must
        // have reached the file by the time Decompress returns.
        EXPECT_TRUE(plat::ReadWholeFile(temp) == content);

        // Decompressing again replaces the content rather than writing over its start.
        plat::MemoryStream shorter(Compress("short"));
        c.Decompress(shorter);
        EXPECT_EQ(plat::ReadWholeFile(temp), "short");

        plat::MemoryStream again;
        c.Compress(again);
        EXPECT_EQ(again.Data(), Compress("short"));
        // Carries the second file's name out of the block, where the compressor and its file are
        // gone.
        firstTemp = temp;
    }
    EXPECT_FALSE(plat::FileExists(firstTemp));
}

TEST(WorkingStream, TemplatesAndNoFileCacheStayInMemory) {
    for (bool isTemplate : {false, true}) {
        TvlmGZipCompressor c;
        c.IsReportTemplate = isTemplate;
        // The file cache is requested only in the template round, to show that a template stays in
        // memory regardless.
        c.CreateStream(/*useFileCache=*/isTemplate, "");
        EXPECT_TRUE(c.TempFile.empty());
        EXPECT_NE(dynamic_cast<plat::MemoryStream*>(c.Stream.get()), nullptr);
    }
    // Decompressing replaces what a memory stream held.
    TvlmGZipCompressor c;
    c.CreateStream(false, "");
    // The old content is longer than the new, so a tail of x characters would show if the stream
    // were only overwritten from its start.
    c.Stream->Write(std::string(1000, 'x'));
    plat::MemoryStream source(Compress("abc"));
    c.Decompress(source);
    EXPECT_EQ(static_cast<plat::MemoryStream&>(*c.Stream).Data(), "abc");
}

}  // namespace
