#include "storage/parallel_inflate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "storage/parallel_inflate_piece.h"

namespace {

using namespace pinflate;

// The piece just before the requested end is this short (compressed bytes), so that the
// block straddling the end's first bit is held whole without holding much more.
constexpr size_t kBridge = size_t{64} << 10;

// ---------------------------------------------------------------------------------------
// The two passes

std::vector<PiecePlan> PlanPieces(size_t size, uint64_t compressedBack, const InflateSplit& split) {
    const unsigned workers = std::max(1u, split.workers);
    const size_t target = std::max<size_t>({1, split.minPiece, (size + 2 * workers - 1) / (2 * workers)});
    const size_t tailStart = size - static_cast<size_t>(std::min<uint64_t>(compressedBack, size));
    const size_t bridge = std::min({kBridge, target, tailStart});
    std::vector<size_t> offsets;
    auto addEven = [&](size_t from, size_t to, size_t pieceSize) {
        if (to <= from) return;
        const size_t count = (to - from + pieceSize - 1) / pieceSize;
        for (size_t k = 0; k < count; ++k) offsets.push_back(from + (to - from) * k / count);
    };
    addEven(0, tailStart - bridge, target);
    addEven(tailStart - bridge, tailStart, target);
    // Kept pieces write every symbol to fresh memory and are slower a byte: the requested
    // end is spread over all workers.
    const size_t tail = size - tailStart;
    addEven(tailStart, size, std::max<size_t>({1, split.minPiece, (tail + workers - 1) / workers}));
    if (offsets.empty()) offsets.push_back(0);
    std::vector<PiecePlan> plans(offsets.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        PiecePlan& p = plans[i];
        p.searchFrom = uint64_t{offsets[i]} * 8;
        p.searchTo =
            i == 0 ? 0 : (i + 1 < offsets.size() ? uint64_t{offsets[i + 1]} * 8 : uint64_t{size} * 8);
        if (i + 1 < offsets.size()) p.stopBit = uint64_t{offsets[i + 1]} * 8;
        if (i + 2 < offsets.size()) p.hardStopBit = uint64_t{offsets[i + 2]} * 8;
        p.keep = offsets[i] >= tailStart - bridge;
    }
    return plans;
}

// What each symbol stands for once the window before a piece is known: bytes themselves,
// markers the window's bytes.
class Resolver {
  public:
    Resolver() {
        for (unsigned s = 0; s < 256; ++s) byte_[s] = static_cast<uint8_t>(s);
    }
    void SetWindow(const uint8_t* window) { std::memcpy(byte_.data() + kMarker, window, kWindow); }
    void Resolve(const Symbol* symbols, size_t count, uint8_t* out) const {
        for (size_t i = 0; i < count; ++i) out[i] = byte_[symbols[i]];
    }

  private:
    std::array<uint8_t, 65536> byte_{};
};

// Runs work on this thread and threads - 1 others, joined whatever happens.
template <class Work>
void OnThreads(size_t threads, Work& work) {
    std::vector<std::jthread> others;
    try {
        for (size_t t = 1; t < threads; ++t) others.emplace_back([&work] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones there take the rest.
    }
    work();
}

void RunPassOne(Shared& shared, const std::vector<PiecePlan>& plans, std::vector<PieceResult>& results,
                unsigned workers) {
    // The kept pieces first: they write the most memory and take the longest.
    std::vector<size_t> order(plans.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_partition(order.begin(), order.end(), [&](size_t i) { return plans[i].keep; });
    std::atomic<size_t> next{0};
    auto work = [&] {
        try {
            PieceDecoder decoder(shared);
            for (size_t k; (k = next.fetch_add(1)) < order.size();)
                decoder.Search(plans[order[k]], results[order[k]]);
        } catch (const std::bad_alloc&) {
            // The pieces left undone are decoded in order, or the call gives nothing.
        }
    };
    OnThreads(std::min<size_t>(workers, plans.size()), work);
}

// A kept piece's place in the result and the window its markers stand for.
struct KeptPart {
    size_t piece;
    size_t at;
    std::unique_ptr<std::array<uint8_t, kWindow>> window;
};

// The kept pieces' symbols as the text's bytes, spread over the workers.
void ResolveParts(const std::vector<KeptPart>& parts, const std::vector<PieceResult>& results,
                  std::string& text, unsigned workers) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        Resolver resolver;
        for (size_t k; (k = next.fetch_add(1)) < parts.size();) {
            const PieceResult& r = results[parts[k].piece];
            resolver.SetWindow(parts[k].window->data());
            resolver.Resolve(r.Output(), r.produced, reinterpret_cast<uint8_t*>(text.data() + parts[k].at));
        }
    };
    OnThreads(std::min<size_t>(workers, parts.size()), work);
}

}  // namespace

std::optional<std::string> InflateEnd(std::string_view deflate, uint64_t compressedBack, size_t maxOutput,
                                      uint32_t expectedSize, const InflateSplit& split,
                                      const std::atomic<bool>* stop, InflateEndStats* stats) {
    if (stats) *stats = InflateEndStats{};
    if (deflate.empty()) return std::nullopt;
    try {
        const std::vector<PiecePlan> plans = PlanPieces(deflate.size(), compressedBack, split);
        const uint64_t tailStartBit =
            uint64_t{deflate.size() - std::min<uint64_t>(compressedBack, deflate.size())} * 8;
        const int64_t budget =
            2 * int64_t{expectedSize} + 8 * static_cast<int64_t>(deflate.size()) + (64 << 20);
        // A kept piece may overrun the result's bound by a stored block before it checks.
        const int64_t keptLeft =
            static_cast<int64_t>(std::min<uint64_t>(maxOutput, uint64_t{1} << 40)) + 4 * 65536;
        Shared shared{Input(reinterpret_cast<const uint8_t*>(deflate.data()), deflate.size()),
                      {budget},
                      stop,
                      {keptLeft}};
        std::vector<PieceResult> results(plans.size());
        RunPassOne(shared, plans, results, std::max(1u, split.workers));
        if (shared.Stopped()) return std::nullopt;

        // Pass 2, in order: every piece must begin where the one before ended; those that
        // do not are decoded again from there. Then the unknown bytes are filled in.
        PieceDecoder decoder(shared);
        std::array<uint8_t, kWindow> window{};
        Resolver resolver;
        uint64_t before = 0;
        uint64_t expectStart = 0;
        std::vector<KeptPart> parts;
        size_t textSize = 0;
        bool ended = false;
        size_t redone = 0;
        for (size_t i = 0; i < plans.size() && !ended; ++i) {
            PieceResult& r = results[i];
            if (!r.ok || r.startBit != expectStart) {
                decoder.DecodeFrom(expectStart, plans[i], r);
                ++redone;
            }
            if (r.ok && !plans[i].keep && r.endBit > tailStartBit) {
                // Its last block holds the beginning of the requested end.
                PiecePlan kept = plans[i];
                kept.keep = true;
                decoder.DecodeFrom(expectStart, kept, r);
                ++redone;
            }
            if (!r.ok || r.reach > before || shared.Stopped()) return std::nullopt;
            if (r.kept.Data() && r.produced > 0) {
                if (parts.empty() && stats) stats->startBit = r.startBit;
                if (r.produced > maxOutput - textSize) return std::nullopt;
                parts.push_back({i, textSize, std::make_unique<std::array<uint8_t, kWindow>>(window)});
                textSize += r.produced;
            }
            resolver.Resolve(r.last.data(), kWindow, window.data());
            resolver.SetWindow(window.data());
            before += r.produced;
            expectStart = r.endBit;
            ended = r.endsStream;
            if (!r.kept.Data()) r = PieceResult{};  // what it held is in window now
        }
        // The final block must end in the last byte, and the length must be the trailer's.
        if (!ended || (expectStart + 7) / 8 != deflate.size()) return std::nullopt;
        if (static_cast<uint32_t>(before) != expectedSize) return std::nullopt;
        std::string text(textSize, '\0');
        ResolveParts(parts, results, text, std::max(1u, split.workers));
        if (stats) {
            stats->pieces = plans.size();
            stats->redone = redone;
            stats->produced = before;
        }
        return text;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

InflateSplit DefaultInflateSplit() {
    InflateSplit split;
    split.workers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    return split;
}

namespace {

// A file open for reading, closed whatever happens. Read into memory rather than mapped:
// a mapped file that shrinks while it is read would end the program.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        regular_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        size_ = regular_ ? static_cast<uint64_t>(st.st_size) : 0;
    }
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool Opened() const { return regular_; }
    uint64_t Size() const { return size_; }
    // False unless all n bytes from offset were read.
    bool ReadAt(uint64_t offset, void* out, size_t n) const {
        auto* to = static_cast<uint8_t*>(out);
        while (n > 0) {
            const ssize_t got =
                ::pread(fd_, to, std::min<size_t>(n, size_t{1} << 30), static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            to += got;
            offset += static_cast<uint64_t>(got);
            n -= static_cast<size_t>(got);
        }
        return true;
    }

  private:
    int fd_;
    bool regular_ = false;
    uint64_t size_ = 0;
};

// The whole file, read in pieces on all workers: one thread takes longer over copying the
// file and touching the new memory than the inflate takes.
bool ReadWhole(const ReadOnlyFile& file, uint8_t* out, size_t size, unsigned workers) {
    constexpr size_t kMinChunk = size_t{1} << 20;
    const size_t chunk = std::max(kMinChunk, (size + workers - 1) / workers);
    const size_t chunks = (size + chunk - 1) / chunk;
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < chunks;) {
            const size_t from = k * chunk;
            if (!file.ReadAt(from, out + from, std::min(chunk, size - from))) ok = false;
        }
    };
    OnThreads(std::min<size_t>(workers, chunks), work);
    return ok;
}

// Where the deflate data starts after a gzip header, or nothing when it is not one.
std::optional<size_t> DeflateStart(const uint8_t* d, size_t size) {
    constexpr int kExtra = 4, kName = 8, kComment = 16, kHeaderCrc = 2, kReserved = 0xE0;
    if (size < 10 || d[0] != 0x1F || d[1] != 0x8B || d[2] != 8 || (d[3] & kReserved)) return std::nullopt;
    const int flags = d[3];
    size_t at = 10;
    if (flags & kExtra) {
        if (size - at < 2) return std::nullopt;
        at += 2 + static_cast<size_t>(d[at] | (d[at + 1] << 8));
    }
    for (int text : {kName, kComment}) {
        if (!(flags & text)) continue;
        const void* zero = at < size ? std::memchr(d + at, 0, size - at) : nullptr;
        if (!zero) return std::nullopt;
        at = static_cast<size_t>(static_cast<const uint8_t*>(zero) - d) + 1;
    }
    if (flags & kHeaderCrc) at += 2;
    if (at > size) return std::nullopt;
    return at;
}

}  // namespace

std::optional<std::string> ReadFileEnd(const std::string& fileName, uint64_t compressedBack, size_t maxOutput,
                                       const std::atomic<bool>* stop) {
    constexpr size_t kTrailer = 8;
    try {
        ReadOnlyFile file(fileName);
        if (!file.Opened() || file.Size() > SIZE_MAX / 2) return std::nullopt;
        const size_t size = static_cast<size_t>(file.Size());
        uint8_t magic[2] = {0, 0};
        if (size < 2 || !file.ReadAt(0, magic, 2) || magic[0] != 0x1F || magic[1] != 0x8B) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(size, compressedBack));
            if (take > maxOutput) return std::nullopt;
            std::string text(take, '\0');
            if (!file.ReadAt(size - take, text.data(), take)) return std::nullopt;
            return text;
        }
        const InflateSplit split = DefaultInflateSplit();
        const Pages<uint8_t> bytes = AllocatePages<uint8_t>(size);
        if (!ReadWhole(file, bytes.get(), size, split.workers)) return std::nullopt;
        const uint8_t* d = bytes.get();
        const std::optional<size_t> start = DeflateStart(d, size);
        if (!start || size - *start < kTrailer + 1) return std::nullopt;
        const size_t end = size - kTrailer;
        const uint32_t isize =
            d[end + 4] | (d[end + 5] << 8) | (d[end + 6] << 16) | (uint32_t{d[end + 7]} << 24);
        const std::string_view deflate(reinterpret_cast<const char*>(d) + *start, end - *start);
        return InflateEnd(deflate, compressedBack, maxOutput, isize, split, stop);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
