#include "storage/gzip_compressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/c_handles.h"
#include "platform/errors.h"
#include "platform/temp_file.h"
#include "storage/resources.h"

namespace {

// Large enough that inflate runs its fast path almost all the time and the per-call
// overhead of the source stream disappears; small enough that a reader costs little.
constexpr size_t kInChunk = 1 << 17;
constexpr size_t kOutChunk = 1 << 16;
// zlib counts in 32-bit unsigned ints; one call never gets more than this.
constexpr size_t kMaxZlibSpan = 1u << 30;

constexpr uint8_t kId1 = 0x1F;
constexpr uint8_t kId2 = 0x8B;
constexpr uint8_t kDeflate = 8;
constexpr uint8_t kFlagName = 8;
constexpr size_t kTrailerSize = 8;  // CRC-32 and size, never part of the deflate data
constexpr size_t kFixedHeaderSize = 10;

[[noreturn]] void Fail(const std::string& why) {
    throw plat::DecompressError(vlmGet("gzDecompressFailed") + " (" + why + ")");
}

std::string ZlibReason(int rc, const z_stream& z) {
    if (rc == Z_MEM_ERROR) return vlmGet("gzOutOfMemory");
    if (z.msg) return z.msg;
    return plat::Text("gzZlibError", {std::to_string(rc)});
}

// ---------------------------------------------------------------------------------------
// Reading

class GzipReader : public plat::Stream {
  public:
    explicit GzipReader(plat::Stream& source) : source_(source), origin_(source.Position()) { Start(); }
    ~GzipReader() override = default;
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    size_t Read(void* buffer, size_t n) override;
    void Write(const void*, size_t) override { throw plat::FileError(vlmGet("plStreamWrite")); }
    using Stream::Write;
    uint64_t Position() const override { return plain_ ? source_.Position() : delivered_; }
    void Seek(uint64_t position) override;
    uint64_t Size() const override;

  private:
    void Start();
    void ParseHeader();
    uint8_t HeaderByte();
    // Reads the next piece of the deflate data into the input buffer; false when none is left.
    bool Refill();
    // Fills out completely unless the content ends first; returns how much it wrote, 0 only
    // at the (verified) end.
    size_t Inflate(uint8_t* out, size_t cap);
    void Verify();
    void EndInflate() { z_.Reset(); }

    plat::Stream& source_;
    const uint64_t origin_;
    bool plain_ = false;

    uint64_t limit_ = 0;      // where the deflate data ends in source
    uint64_t sourcePos_ = 0;  // source position after the bytes read into in_
    std::vector<uint8_t> in_;
    const uint8_t* inNext_ = nullptr;
    size_t inAvail_ = 0;

    plat::InflateStream z_;
    bool done_ = false;
    uint32_t expectedAdler_ = 0;
    uLong adler_ = 1;
    uint64_t produced_ = 0;

    std::vector<uint8_t> out_;  // staging for reads smaller than a chunk
    size_t outPos_ = 0;
    size_t outLen_ = 0;
    uint64_t delivered_ = 0;
};

void GzipReader::Start() {
    EndInflate();
    plain_ = false;
    done_ = false;
    adler_ = adler32(0, nullptr, 0);
    produced_ = delivered_ = 0;
    outPos_ = outLen_ = 0;
    inAvail_ = 0;

    uint8_t magic[2] = {0, 0};
    source_.Seek(origin_);
    size_t got = source_.Read(magic, 2);
    source_.Seek(origin_);
    if (got < 2 || magic[0] != kId1 || magic[1] != kId2) {
        // Not compressed: the whole source is the content.
        plain_ = true;
        source_.Seek(0);
        return;
    }
    ParseHeader();
    int rc = z_.Start([](z_stream* z) { return inflateInit2(z, -MAX_WBITS); });
    if (rc != Z_OK) Fail(ZlibReason(rc, *z_));
}

void GzipReader::ParseHeader() {
    uint64_t size = source_.Size();
    if (size < origin_ + kFixedHeaderSize + kTrailerSize) Fail(vlmGet("gzTruncated"));
    limit_ = size - kTrailerSize;
    sourcePos_ = origin_;
    if (in_.empty()) in_.resize(kInChunk);

    uint8_t header[kFixedHeaderSize];
    for (uint8_t& b : header) b = HeaderByte();
    if (header[2] != kDeflate) Fail(vlmGet("gzNotDeflate"));
    // The time field is where this system's writer keeps the content's Adler-32, most
    // significant byte first as in a zlib trailer; nothing else is accepted.
    expectedAdler_ = (uint32_t{header[4]} << 24) | (uint32_t{header[5]} << 16) | (uint32_t{header[6]} << 8) |
                     uint32_t{header[7]};
    if (header[3] & kFlagName) {
        while (HeaderByte() != 0) {
        }
    }
}

uint8_t GzipReader::HeaderByte() {
    if (inAvail_ == 0 && !Refill()) Fail(vlmGet("gzTruncated"));
    --inAvail_;
    return *inNext_++;
}

bool GzipReader::Refill() {
    if (sourcePos_ >= limit_) return false;
    size_t want = static_cast<size_t>(std::min<uint64_t>(in_.size(), limit_ - sourcePos_));
    size_t got = source_.Read(in_.data(), want);
    if (got == 0) Fail(vlmGet("gzTruncated"));
    sourcePos_ += got;
    inNext_ = in_.data();
    inAvail_ = got;
    return true;
}

size_t GzipReader::Inflate(uint8_t* out, size_t cap) {
    if (done_ || cap == 0) return 0;
    cap = std::min(cap, kMaxZlibSpan);
    z_->next_out = out;
    z_->avail_out = static_cast<uInt>(cap);
    for (;;) {
        if (inAvail_ == 0) Refill();
        z_->next_in = const_cast<Bytef*>(inNext_);
        z_->avail_in = static_cast<uInt>(inAvail_);
        uint8_t* from = z_->next_out;
        int rc = inflate(z_.get(), Z_NO_FLUSH);
        inNext_ = z_->next_in;
        inAvail_ = z_->avail_in;
        size_t made = static_cast<size_t>(z_->next_out - from);
        adler_ = adler32_z(adler_, from, made);
        produced_ += made;
        if (rc == Z_STREAM_END) {
            Verify();
            return cap - z_->avail_out;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) Fail(ZlibReason(rc, *z_));
        if (z_->avail_out == 0) return cap;
        // inflate stops short of filling the output only when it has used up its input.
        if (inAvail_ == 0 && sourcePos_ >= limit_) Fail(vlmGet("gzEndedEarly"));
    }
}

void GzipReader::Verify() {
    // The deflate data must run exactly up to the trailer; anything between is not ours.
    if (inAvail_ != 0 || sourcePos_ != limit_) Fail(vlmGet("gzTrailingData"));
    if (static_cast<uint32_t>(adler_) != expectedAdler_) Fail(vlmGet("gzChecksum"));
    done_ = true;
    EndInflate();
}

size_t GzipReader::Read(void* buffer, size_t n) {
    if (plain_) return source_.Read(buffer, n);
    auto* dst = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < n) {
        if (outPos_ < outLen_) {
            size_t take = std::min(n - total, outLen_ - outPos_);
            std::memcpy(dst + total, out_.data() + outPos_, take);
            outPos_ += take;
            total += take;
            continue;
        }
        if (done_) break;
        size_t want = n - total;
        if (want >= kOutChunk) {
            // Big reads go straight into the caller's buffer: one copy less.
            size_t got = Inflate(dst + total, want);
            if (got == 0) break;
            total += got;
        } else {
            if (out_.empty()) out_.resize(kOutChunk);
            outPos_ = 0;
            outLen_ = Inflate(out_.data(), out_.size());
            if (outLen_ == 0) break;
        }
    }
    delivered_ += total;
    return total;
}

void GzipReader::Seek(uint64_t position) {
    if (plain_) {
        source_.Seek(position);
        return;
    }
    if (position == delivered_) return;
    if (position != 0) throw plat::FileError(vlmGet("gzReadInOrder"));
    Start();
}

uint64_t GzipReader::Size() const {
    if (plain_) return source_.Size();
    // Until the end has been read the size is unknown; the largest value keeps readers that
    // bound their reads by Size() reading until Read returns 0.
    return done_ ? produced_ : UINT64_MAX;
}

// ---------------------------------------------------------------------------------------
// Writing

class GzipWriter : public plat::Stream {
  public:
    GzipWriter(plat::Stream& dest, int level, const std::string& name);
    ~GzipWriter() override = default;
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    size_t Read(void*, size_t) override { throw plat::FileError(vlmGet("plStreamRead")); }
    void Write(const void* buffer, size_t n) override;
    using Stream::Write;
    uint64_t Position() const override { return size_; }
    void Seek(uint64_t position) override {
        if (position != size_) throw plat::FileError(vlmGet("gzWrittenInOrder"));
    }
    uint64_t Size() const override { return size_; }

    void Finish();

  private:
    void Deflate(int flush);
    void CheckUsable() const {
        if (state_ != State::Open) throw plat::FileError(vlmGet("gzStreamClosed"));
    }

    enum class State { Open, Finished, Broken };
    plat::Stream& dest_;
    uint64_t start_;
    plat::DeflateStream z_;
    std::vector<uint8_t> out_;
    uLong adler_ = adler32(0, nullptr, 0);
    uLong crc_ = crc32(0, nullptr, 0);
    uint64_t size_ = 0;
    State state_ = State::Open;
};

GzipWriter::GzipWriter(plat::Stream& dest, int level, const std::string& name)
    : dest_(dest), start_(dest.Position()), out_(kOutChunk) {
    // Raw deflate with zlib's default window and memory: the same bytes a zlib stream
    // writer produces between its header and trailer.
    int rc = z_.Start([level](z_stream* z) {
        return deflateInit2(z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    });
    if (rc != Z_OK) throw plat::FileError(plat::Text("gzCompressFailed", {ZlibReason(rc, *z_)}));
    // The time field stays zero until Finish knows the Adler-32.
    const uint8_t header[kFixedHeaderSize] = {kId1, kId2, kDeflate, kFlagName, 0, 0, 0, 0, 0, 0};
    dest_.Write(header, sizeof header);
    dest_.Write(name.c_str(), name.size() + 1);
}

void GzipWriter::Deflate(int flush) {
    for (;;) {
        z_->next_out = out_.data();
        z_->avail_out = static_cast<uInt>(out_.size());
        int rc = deflate(z_.get(), flush);
        if (rc == Z_STREAM_ERROR) {
            state_ = State::Broken;
            throw plat::FileError(plat::Text("gzCompressFailed", {ZlibReason(rc, *z_)}));
        }
        size_t made = out_.size() - z_->avail_out;
        if (made) dest_.Write(out_.data(), made);
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z_->avail_out != 0) return;
    }
}

void GzipWriter::Write(const void* buffer, size_t n) {
    CheckUsable();
    auto* p = static_cast<const uint8_t*>(buffer);
    try {
        while (n > 0) {
            size_t piece = std::min(n, kMaxZlibSpan);
            adler_ = adler32_z(adler_, p, piece);
            crc_ = crc32_z(crc_, p, piece);
            z_->next_in = const_cast<Bytef*>(p);
            z_->avail_in = static_cast<uInt>(piece);
            Deflate(Z_NO_FLUSH);
            size_ += piece;
            p += piece;
            n -= piece;
        }
    } catch (...) {
        state_ = State::Broken;
        throw;
    }
}

void GzipWriter::Finish() {
    if (state_ == State::Finished) return;
    CheckUsable();
    try {
        z_->next_in = nullptr;
        z_->avail_in = 0;
        Deflate(Z_FINISH);
        uint8_t trailer[kTrailerSize];
        for (int i = 0; i < 4; ++i) {
            trailer[i] = static_cast<uint8_t>(crc_ >> (8 * i));
            trailer[4 + i] = static_cast<uint8_t>(size_ >> (8 * i));
        }
        dest_.Write(trailer, sizeof trailer);
        uint64_t end = dest_.Position();
        const uint8_t adler[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                                  static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
        dest_.Seek(start_ + 4);
        dest_.Write(adler, sizeof adler);
        dest_.Seek(end);
    } catch (...) {
        state_ = State::Broken;
        throw;
    }
    state_ = State::Finished;
}

// ---------------------------------------------------------------------------------------
// CompressorClass: the live compressors in creation order. The newest one's class is in
// force; removing any instance, in whatever order, never leaves the class of a compressor
// that no longer exists nor clears it while one is still alive.

struct LiveCompressor {
    const TvlmCustomCompressor* instance;
    TvlmCompressorClass cls;
};

std::mutex& LiveMutex() {
    static std::mutex m;
    return m;
}

std::vector<LiveCompressor>& Live() {
    static std::vector<LiveCompressor> live;
    return live;
}

}  // namespace

TvlmCompressorClass CompressorClass() {
    std::lock_guard lock(LiveMutex());
    return Live().empty() ? nullptr : Live().back().cls;
}

TvlmCustomCompressor::TvlmCustomCompressor(TvlmCompressorClass ownClass) : ownClass_(ownClass) {
    std::lock_guard lock(LiveMutex());
    Live().push_back({this, ownClass_});
}

TvlmCustomCompressor::~TvlmCustomCompressor() {
    {
        std::lock_guard lock(LiveMutex());
        auto& live = Live();
        auto it = std::find_if(live.rbegin(), live.rend(),
                               [this](const LiveCompressor& c) { return c.instance == this; });
        if (it != live.rend()) live.erase(std::next(it).base());
    }
    Stream.reset();
    plat::DeleteFileIfExists(TempFile);
}

void TvlmCustomCompressor::CreateStream(bool useFileCache, const std::string& tempDir) {
    Stream.reset();
    plat::DeleteFileIfExists(TempFile);
    TempFile.clear();
    if (IsReportTemplate || !useFileCache) {
        Stream = std::make_unique<plat::MemoryStream>();
        return;
    }
    std::string path = plat::CreateTempFile(tempDir, "vl");
    try {
        Stream = std::make_unique<plat::FileStream>(path, plat::FileStream::Mode::ReadWrite);
    } catch (...) {
        plat::DeleteFileIfExists(path);
        throw;
    }
    TempFile = path;
}

TvlmGZipCompressor::TvlmGZipCompressor() : TvlmCustomCompressor(&TvlmGZipCompressor::Create) {}

std::unique_ptr<TvlmCustomCompressor> TvlmGZipCompressor::Create() {
    return std::make_unique<TvlmGZipCompressor>();
}

void TvlmGZipCompressor::Decompress(plat::Stream& source) {
    // Opening first: a header that is plainly wrong leaves the working stream untouched.
    auto reader = OpenDecompressing(source);
    if (!Stream) {
        Stream = std::make_unique<plat::MemoryStream>();
    } else if (auto* memory = dynamic_cast<plat::MemoryStream*>(Stream.get())) {
        memory->Clear();
    } else if (!TempFile.empty()) {
        Stream.reset();
        Stream = std::make_unique<plat::FileStream>(TempFile, plat::FileStream::Mode::Create);
    } else {
        Stream->Seek(0);
    }
    Stream->CopyFrom(*reader);
    Stream->Seek(0);
}

void TvlmGZipCompressor::Compress(plat::Stream& dest) {
    auto writer = OpenCompressing(dest);
    if (Stream) {
        Stream->Seek(0);
        writer->CopyFrom(*Stream);
    }
    FinishCompressing(*writer);
}

std::unique_ptr<plat::Stream> TvlmGZipCompressor::OpenDecompressing(plat::Stream& source) {
    return std::make_unique<GzipReader>(source);
}

std::unique_ptr<plat::Stream> TvlmGZipCompressor::OpenCompressing(plat::Stream& dest) {
    // Templates are written rarely and kept long: they get the best compression.
    int level = IsReportTemplate ? 9 : Z_DEFAULT_COMPRESSION;
    return std::make_unique<GzipWriter>(dest, level, IsReportTemplate ? "1.vlt" : "1.vl3");
}

void FinishCompressing(plat::Stream& compressing) {
    auto* writer = dynamic_cast<GzipWriter*>(&compressing);
    if (!writer) throw plat::FileError(vlmGet("gzNotCompressing"));
    writer->Finish();
}

void DrainAndVerify(plat::Stream& decompressing) {
    std::vector<uint8_t> sink(kOutChunk);
    while (decompressing.Read(sink.data(), sink.size()) != 0) {
    }
}
