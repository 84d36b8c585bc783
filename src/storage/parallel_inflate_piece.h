// One piece of the parallel inflate (storage/parallel_inflate.h): a deflate decoder that
// starts at a given or found block start with the 32 KiB before it unknown, writes 16-bit
// symbols (a byte, or a marker for a byte of that window) and stops at a block boundary
// past a given bit. Internal to the parallel inflate; the types are here for its two files.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace pinflate {

constexpr size_t kWindow = 32768;  // how far back a deflate back-reference reaches
// Copies run in 16-byte pieces and may write this many symbols past their end.
constexpr size_t kCopySlack = 16;
// Symbols a piece decodes between moves of its last kWindow to the front of its buffer:
// large enough that the moves cost nothing, small enough to stay in the core's cache.
constexpr size_t kSlideSpan = size_t{1} << 18;

// An output symbol: a byte (0-255) or, from kMarker on, "byte k of the 32 KiB before the
// piece's start", which the pass in order replaces by its value.
using Symbol = uint16_t;
constexpr Symbol kMarker = 0x8000;

// Memory straight from the system and given back to it when freed: the buffers here are
// large and live for one call, and the allocator would keep them for the process.
struct PagesDeleter {
    size_t bytes = 0;
    void operator()(void* pages) const;
};
template <class T>
using Pages = std::unique_ptr<T[], PagesDeleter>;
void* MapPages(size_t bytes);  // throws std::bad_alloc
template <class T>
Pages<T> AllocatePages(size_t count) {
    return Pages<T>(static_cast<T*>(MapPages(count * sizeof(T))), PagesDeleter{count * sizeof(T)});
}

// ---------------------------------------------------------------------------------------
// What all pieces of one call share

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next 57 or more bits from bit on; zeros past the end.
    uint64_t Peek(uint64_t bit) const {
        const size_t at = static_cast<size_t>(bit >> 3);
        uint64_t w = 0;
        if (at + 8 <= size_) {
            std::memcpy(&w, data_ + at, sizeof w);
            if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        } else {
            for (size_t i = 0; at + i < size_ && i < 8; ++i) w |= uint64_t{data_[at + i]} << (8 * i);
        }
        return w >> (bit & 7);
    }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    uint64_t EndBit() const { return uint64_t{size_} * 8; }

  private:
    const uint8_t* data_;
    size_t size_;
};

struct Shared {
    Input input;
    // Bytes (and table reads) all pieces together may still decode: a few times what the
    // trailer says plus a little per input byte, so hostile data cannot keep the workers busy.
    std::atomic<int64_t> budget;
    const std::atomic<bool>* stop;
    // Symbols the buffers of kept pieces may hold beyond their first size, all together:
    // what the result may be, so that a small file cannot make every worker hold that much.
    std::atomic<int64_t> keptLeft;

    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    bool Spend(int64_t n) { return budget.fetch_sub(n, std::memory_order_relaxed) > n; }
};

constexpr size_t kRingCapacity = kWindow + kSlideSpan + kCopySlack;

// A decoder's symbols: the window (kWindow symbols, never written while nothing has been
// moved out: the decoder makes its markers) and then the output. What it holds beyond
// kRingCapacity counts against Shared::keptLeft for as long as it exists.
class SymbolBuffer {
  public:
    SymbolBuffer() = default;
    explicit SymbolBuffer(Shared& shared) : shared_(&shared), data_(AllocatePages<Symbol>(kRingCapacity)) {}
    SymbolBuffer(SymbolBuffer&& other) noexcept { *this = std::move(other); }
    SymbolBuffer& operator=(SymbolBuffer&& other) noexcept {
        if (this != &other) {
            Release();
            shared_ = other.shared_;
            data_ = std::move(other.data_);
            capacity_ = std::exchange(other.capacity_, kRingCapacity);
            reserved_ = std::exchange(other.reserved_, 0);
        }
        return *this;
    }
    ~SymbolBuffer() { Release(); }

    Symbol* Data() const { return data_.get(); }
    size_t Capacity() const { return capacity_; }
    // Room for at least capacity symbols, the output before pos kept. False when the
    // kept budget says no.
    bool Grow(size_t capacity, size_t pos);

  private:
    void Release();

    Shared* shared_ = nullptr;
    Pages<Symbol> data_;
    size_t capacity_ = kRingCapacity;
    int64_t reserved_ = 0;
};

// Where a piece may start and must end, in bits of the deflate data.
struct PiecePlan {
    uint64_t searchFrom = 0;  // the first bit to look for a block start at
    uint64_t searchTo = 0;    // where looking stops; equal to searchFrom for the first piece
    // The piece ends at the first block boundary at or past stopBit at which the next
    // piece can start (a dynamic or stored block), or at the first at or past hardStopBit.
    uint64_t stopBit = UINT64_MAX;
    uint64_t hardStopBit = UINT64_MAX;
    bool keep = false;  // holds its whole output (it lies within the requested end)
};

struct PieceResult {
    bool ok = false;
    bool endsStream = false;  // its last block was the final one
    uint64_t startBit = 0;
    uint64_t endBit = 0;
    uint64_t produced = 0;
    uint64_t reach = 0;        // how far before its start its copies reached, in bytes
    std::vector<Symbol> last;  // the last kWindow symbols of its window and output
    SymbolBuffer kept;         // when kept: everything it decoded, from kWindow on
    const Symbol* Output() const { return kept.Data() + kWindow; }
};

class BlockDecoder;

// Decodes pieces one after the other; one a thread.
class PieceDecoder {
  public:
    explicit PieceDecoder(Shared& shared);
    ~PieceDecoder();
    PieceDecoder(const PieceDecoder&) = delete;
    PieceDecoder& operator=(const PieceDecoder&) = delete;

    // The first start in the plan's search range that decodes to the end of the piece;
    // result.ok false when none does within the piece's bounds.
    void Search(const PiecePlan& plan, PieceResult& result);
    // Decodes from bit, which must be a block start, to the end of the piece.
    void DecodeFrom(uint64_t bit, const PiecePlan& plan, PieceResult& result);

  private:
    std::unique_ptr<BlockDecoder> blocks_;
};

}  // namespace pinflate
