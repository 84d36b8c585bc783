#include "storage/parallel_inflate.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t kWindow = 32768;  // how far back a deflate back-reference reaches
constexpr unsigned kMaxMatch = 258;
// Copies run in 16-byte pieces and may write this many symbols past their end.
constexpr size_t kCopySlack = 16;
// Symbols a piece decodes between moves of its last kWindow to the front of its buffer:
// large enough that the moves cost nothing, small enough to stay in the core's cache.
constexpr size_t kSlideSpan = size_t{1} << 18;
// The piece just before the requested end is this short (compressed bytes), so that the
// block straddling the end's first bit is held whole without holding much more.
constexpr size_t kBridge = size_t{64} << 10;
// A piece that has not found its start after this many looks gives up; the pass in order
// decodes it from where the piece before ended instead.
constexpr unsigned kMaxHeaderChecks = 1u << 15;
constexpr unsigned kMaxTries = 256;
// What reading a dynamic block's code tables costs, counted as decoded bytes.
constexpr int64_t kTableCost = 1024;

// An output symbol: a byte (0-255) or, from kMarker on, "byte k of the 32 KiB before the
// piece's start", which the pass in order replaces by its value.
using Symbol = uint16_t;
constexpr Symbol kMarker = 0x8000;

// ---------------------------------------------------------------------------------------
// Prefix-code tables

// An entry: bits 0-3 the length of the code it stands for, 4-7 its kind, 8-11 its extra
// bits (for a link: the index bits of its subtable), 16-31 its value (the literal byte, the
// length or distance base, the subtable's offset).
enum Kind : uint32_t { kInvalid = 0, kLiteral = 1, kBase = 2, kEndOfBlock = 3, kLink = 4 };

constexpr uint32_t MakeEntry(unsigned bits, Kind kind, unsigned extra, unsigned value) {
    return bits | (uint32_t{kind} << 4) | (extra << 8) | (value << 16);
}
inline unsigned CodeBits(uint32_t e) {
    return e & 15;
}
inline Kind KindOf(uint32_t e) {
    return static_cast<Kind>((e >> 4) & 15);
}
inline unsigned ExtraBits(uint32_t e) {
    return (e >> 8) & 15;
}
inline unsigned ValueOf(uint32_t e) {
    return e >> 16;
}
inline uint64_t LowBits(uint64_t w, unsigned n) {
    return w & ((uint64_t{1} << n) - 1);
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Alphabet { LiteralLength, Distance, CodeLength };

uint32_t SymbolEntry(Alphabet alphabet, unsigned symbol) {
    switch (alphabet) {
        case Alphabet::LiteralLength:
            if (symbol < 256) return MakeEntry(0, kLiteral, 0, symbol);
            if (symbol == 256) return MakeEntry(0, kEndOfBlock, 0, 0);
            if (symbol < 286)
                return MakeEntry(0, kBase, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
            return MakeEntry(0, kInvalid, 0, 0);  // 286 and 287 have fixed codes but no meaning
        case Alphabet::Distance:
            if (symbol < 30) return MakeEntry(0, kBase, kDistanceExtra[symbol], kDistanceBase[symbol]);
            return MakeEntry(0, kInvalid, 0, 0);
        case Alphabet::CodeLength:
            return MakeEntry(0, kLiteral, 0, symbol);
    }
    return 0;
}

unsigned ReverseBits(unsigned code, unsigned length) {
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// A canonical prefix code as a two-level look-up table indexed by the next input bits.
class PrefixTable {
  public:
    // From the code lengths of symbols 0..count-1. False unless they form a code deflate
    // decoders accept: not over-subscribed, and complete except for one code of one bit
    // (or, where allowEmpty, no code at all).
    bool Build(const uint8_t* lengths, unsigned count, Alphabet alphabet, unsigned maxRootBits,
               bool allowEmpty);

    // The entry for the code at the start of bits (at least 15 valid bits).
    uint32_t Decode(uint64_t bits) const {
        uint32_t e = table_[bits & rootMask_];
        if (KindOf(e) == kLink) e = table_[ValueOf(e) + LowBits(bits >> rootBits_, ExtraBits(e))];
        return e;
    }

  private:
    std::vector<uint32_t> table_;
    unsigned rootBits_ = 0;
    uint64_t rootMask_ = 0;
};

bool PrefixTable::Build(const uint8_t* lengths, unsigned count, Alphabet alphabet, unsigned maxRootBits,
                        bool allowEmpty) {
    constexpr unsigned kMaxBits = 15;
    unsigned perLength[kMaxBits + 1] = {};
    for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    int left = 1;
    unsigned maxBits = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        left = 2 * left - static_cast<int>(perLength[len]);
        if (left < 0) return false;
        if (perLength[len]) maxBits = len;
    }
    if (maxBits == 0 && !allowEmpty) return false;
    if (left > 0 && maxBits != 0 && !(alphabet != Alphabet::CodeLength && maxBits == 1 && perLength[1] == 1))
        return false;

    rootBits_ = std::min(maxBits, maxRootBits);
    rootMask_ = (uint64_t{1} << rootBits_) - 1;
    const unsigned subBits = maxBits - rootBits_;
    const size_t rootSize = size_t{1} << rootBits_;
    if (table_.size() < rootSize + (rootSize << subBits)) table_.resize(rootSize + (rootSize << subBits));
    std::fill_n(table_.begin(), rootSize, MakeEntry(0, kInvalid, 0, 0));
    size_t used = rootSize;

    unsigned next[kMaxBits + 2] = {};
    for (unsigned len = 1, code = 0; len <= kMaxBits; ++len) {
        code = (code + perLength[len - 1]) << 1;
        next[len] = code;
    }
    for (unsigned s = 0; s < count; ++s) {
        const unsigned len = lengths[s];
        if (len == 0) continue;
        const unsigned rev = ReverseBits(next[len]++, len);
        const uint32_t entry = SymbolEntry(alphabet, s) | len;
        if (len <= rootBits_) {
            for (size_t i = rev; i < rootSize; i += size_t{1} << len) table_[i] = entry;
            continue;
        }
        const size_t prefix = rev & rootMask_;
        if (KindOf(table_[prefix]) != kLink) {
            table_[prefix] = MakeEntry(rootBits_, kLink, subBits, static_cast<unsigned>(used));
            std::fill_n(table_.begin() + used, size_t{1} << subBits, MakeEntry(0, kInvalid, 0, 0));
            used += size_t{1} << subBits;
        }
        const size_t base = ValueOf(table_[prefix]);
        for (size_t i = rev >> rootBits_; i < (size_t{1} << subBits); i += size_t{1} << (len - rootBits_))
            table_[base + i] = entry;
    }
    return true;
}

// For the quick test of a dynamic header: the share of the code space that four 3-bit code
// lengths of the code-length code take, in 128ths.
constexpr std::array<uint16_t, 4096> MakeQuarterKraft() {
    std::array<uint16_t, 4096> t{};
    for (unsigned v = 0; v < 4096; ++v) {
        unsigned sum = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned len = (v >> (3 * k)) & 7;
            if (len) sum += 128u >> len;
        }
        t[v] = static_cast<uint16_t>(sum);
    }
    return t;
}
constexpr std::array<uint16_t, 4096> kQuarterKraft = MakeQuarterKraft();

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
    size_t maxKept;

    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    bool Spend(int64_t n) { return budget.fetch_sub(n, std::memory_order_relaxed) > n; }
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
    uint64_t reach = 0;          // how far before its start its copies reached, in bytes
    std::vector<Symbol> last;    // the last kWindow symbols of its window and output
    std::vector<Symbol> output;  // everything it decoded, when kept
};

// ---------------------------------------------------------------------------------------
// Decoding one piece

class PieceDecoder {
  public:
    explicit PieceDecoder(Shared& shared) : shared_(shared), in_(shared.input) { BuildFixed(); }

    // Pass 1: the first start in the plan's range that decodes to the end of the piece.
    void Search(const PiecePlan& plan, PieceResult& result);
    // Decodes from bit, which must be a block start, to the end of the piece.
    void DecodeFrom(uint64_t bit, const PiecePlan& plan, PieceResult& result) { Run(bit, plan, result); }

  private:
    enum class Outcome { Done, Bad, GiveUp };

    Outcome Run(uint64_t bit, const PiecePlan& plan, PieceResult& result);
    bool IsBlockStart(uint64_t bit);
    bool QuickDynamicCheck(uint64_t bit) const;
    bool StoredHeader(uint64_t bit, size_t& at, size_t& len) const;
    bool ReadDynamicTables(uint64_t& bit);
    void BuildFixed();
    Outcome StoredBlock(uint64_t& bit);
    Outcome Codes(uint64_t& bit, const PrefixTable& lit, const PrefixTable& dist);
    // Room for more symbols after pos_: moves the last kWindow to the front (or grows the
    // buffer of a kept piece). False when the budget, maxKept or stop says no.
    bool MakeRoom(size_t more);
    bool Charge();
    void Finish(PieceResult& result) const;
    Symbol At(size_t index) const {
        return dropped_ == 0 && index < kWindow ? Symbol(kMarker + index) : buf_[index];
    }

    Shared& shared_;
    const Input& in_;
    PrefixTable fixedLiterals_, fixedDistances_, literals_, distances_, codeLengths_;

    // The window (kWindow symbols, never written while dropped_ is 0: At() makes its
    // markers) and then the output.
    std::unique_ptr<Symbol[]> buf_;
    size_t capacity_ = 0;
    size_t pos_ = 0;
    uint64_t dropped_ = 0;  // output symbols moved out of the buffer
    uint64_t charged_ = 0;  // output symbols counted against the budget
    uint64_t reach_ = 0;
    bool keep_ = false;
};

void PieceDecoder::BuildFixed() {
    uint8_t lengths[288];
    std::fill_n(lengths, 144, 8);
    std::fill_n(lengths + 144, 112, 9);
    std::fill_n(lengths + 256, 24, 7);
    std::fill_n(lengths + 280, 8, 8);
    uint8_t distances[32];
    std::fill_n(distances, 32, 5);
    fixedLiterals_.Build(lengths, 288, Alphabet::LiteralLength, 10, false);
    fixedDistances_.Build(distances, 32, Alphabet::Distance, 8, false);
}

bool PieceDecoder::QuickDynamicCheck(uint64_t bit) const {
    const uint64_t w = in_.Peek(bit);
    if (((w >> 1) & 3) != 2) return false;
    if (((w >> 3) & 31) > 29 || ((w >> 8) & 31) > 29) return false;
    const unsigned codeLengthCount = static_cast<unsigned>((w >> 13) & 15) + 4;
    const uint64_t lengths = LowBits(in_.Peek(bit + 17), 3 * codeLengthCount);
    unsigned kraft = 0;
    for (unsigned k = 0; k < 5; ++k) kraft += kQuarterKraft[(lengths >> (12 * k)) & 4095];
    return kraft == 128;
}

bool PieceDecoder::StoredHeader(uint64_t bit, size_t& at, size_t& len) const {
    at = static_cast<size_t>((bit + 3 + 7) / 8);
    const uint8_t* d = in_.Data();
    if (at > in_.Size() || in_.Size() - at < 4) return false;
    len = d[at] | (d[at + 1] << 8);
    const size_t nlen = d[at + 2] | (d[at + 3] << 8);
    at += 4;
    return len == (~nlen & 0xFFFF) && len <= in_.Size() - at;
}

// A block start the next piece could begin at: a dynamic block whose code tables are
// complete and valid, or a stored block whose length checks.
bool PieceDecoder::IsBlockStart(uint64_t bit) {
    if (bit + 3 > in_.EndBit()) return false;
    const unsigned type = (in_.Peek(bit) >> 1) & 3;
    if (type == 0) {
        size_t at, len;
        return StoredHeader(bit, at, len);
    }
    if (type != 2 || !QuickDynamicCheck(bit)) return false;
    shared_.Spend(kTableCost / 8);
    uint64_t b = bit + 3;
    return ReadDynamicTables(b);
}

bool PieceDecoder::ReadDynamicTables(uint64_t& bit) {
    const uint64_t w = in_.Peek(bit);
    const unsigned literalCount = static_cast<unsigned>(w & 31) + 257;
    const unsigned distanceCount = static_cast<unsigned>((w >> 5) & 31) + 1;
    const unsigned codeLengthCount = static_cast<unsigned>((w >> 10) & 15) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    bit += 14;
    uint8_t codeLengthLengths[19] = {};
    const uint64_t c = in_.Peek(bit);
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[kCodeLengthOrder[i]] = (c >> (3 * i)) & 7;
    bit += 3 * codeLengthCount;
    if (!codeLengths_.Build(codeLengthLengths, 19, Alphabet::CodeLength, 7, false)) return false;

    uint8_t lengths[286 + 30];
    const unsigned total = literalCount + distanceCount;
    const uint64_t endBit = in_.EndBit();
    for (unsigned i = 0; i < total;) {
        if (bit > endBit) return false;
        const uint64_t v = in_.Peek(bit);
        const uint32_t e = codeLengths_.Decode(v);  // a complete code: every entry is a symbol
        const unsigned n = CodeBits(e);
        const unsigned symbol = ValueOf(e);
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            bit += n;
            continue;
        }
        unsigned repeat;
        uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<unsigned>(LowBits(v >> n, 2));
            bit += n + 2;
        } else if (symbol == 17) {
            repeat = 3 + static_cast<unsigned>(LowBits(v >> n, 3));
            bit += n + 3;
        } else {
            repeat = 11 + static_cast<unsigned>(LowBits(v >> n, 7));
            bit += n + 7;
        }
        if (repeat > total - i) return false;
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    if (bit > endBit || lengths[256] == 0) return false;
    return literals_.Build(lengths, literalCount, Alphabet::LiteralLength, 10, false) &&
           distances_.Build(lengths + literalCount, distanceCount, Alphabet::Distance, 8, true);
}

void PieceDecoder::Search(const PiecePlan& plan, PieceResult& result) {
    if (plan.searchFrom == plan.searchTo) {
        Run(plan.searchFrom, plan, result);
        return;
    }
    unsigned checks = 0, tries = 0;
    for (uint64_t bit = plan.searchFrom; bit < plan.searchTo; ++bit) {
        const uint64_t w = in_.Peek(bit);
        if ((w & 6) == 4) {  // dynamic
            if (!QuickDynamicCheck(bit)) continue;
            if (++checks > kMaxHeaderChecks) return;
        } else if ((w & 6) == 0) {  // stored: its length sits at the next byte
            size_t at, len;
            if (!StoredHeader(bit, at, len)) continue;
        } else {
            continue;
        }
        if (!IsBlockStart(bit)) continue;
        if (++tries > kMaxTries) return;
        const Outcome outcome = Run(bit, plan, result);
        if (outcome != Outcome::Bad) return;
    }
}

PieceDecoder::Outcome PieceDecoder::Run(uint64_t bit, const PiecePlan& plan, PieceResult& result) {
    result = PieceResult{};
    result.startBit = bit;
    keep_ = plan.keep;
    if (!buf_ || (!keep_ && capacity_ != kWindow + kSlideSpan + kCopySlack)) {
        capacity_ = kWindow + kSlideSpan + kCopySlack;
        buf_.reset(new Symbol[capacity_]);
    }
    pos_ = kWindow;
    dropped_ = 0;
    charged_ = 0;
    reach_ = 0;
    const uint64_t endBit = in_.EndBit();
    for (;;) {
        if (bit >= plan.stopBit && (bit >= plan.hardStopBit || IsBlockStart(bit))) break;
        if (!Charge()) return Outcome::GiveUp;
        if (bit + 3 > endBit) return Outcome::Bad;
        const uint64_t w = in_.Peek(bit);
        const bool final = w & 1;
        const unsigned type = (w >> 1) & 3;
        bit += 3;
        Outcome outcome = Outcome::Bad;
        if (type == 0) {
            outcome = StoredBlock(bit);
        } else if (type == 1) {
            outcome = Codes(bit, fixedLiterals_, fixedDistances_);
        } else if (type == 2) {
            if (!shared_.Spend(kTableCost)) return Outcome::GiveUp;
            if (ReadDynamicTables(bit)) outcome = Codes(bit, literals_, distances_);
        }
        if (outcome != Outcome::Done) return outcome;
        if (final) {
            // The stream ends here only when the data does: false starts stop at a final
            // block often enough that it must prove itself.
            if ((bit + 7) / 8 != in_.Size()) return Outcome::Bad;
            result.endsStream = true;
            break;
        }
    }
    if (!Charge()) return Outcome::GiveUp;
    result.endBit = bit;
    Finish(result);
    result.ok = true;
    return Outcome::Done;
}

bool PieceDecoder::Charge() {
    const uint64_t total = dropped_ + pos_ - kWindow;
    const int64_t more = static_cast<int64_t>(total - charged_);
    charged_ = total;
    return !shared_.Stopped() && shared_.Spend(more);
}

bool PieceDecoder::MakeRoom(size_t more) {
    const size_t need = more + kCopySlack;
    if (need <= capacity_ - pos_) return true;
    if (!Charge()) return false;
    if (!keep_) {
        // The buffer always has room for a stored block's kWindow + 65535 symbols.
        if (dropped_ == 0)
            for (size_t i = 0; i < kWindow; ++i) buf_[i] = Symbol(kMarker + i);
        std::memmove(buf_.get(), buf_.get() + pos_ - kWindow, kWindow * sizeof(Symbol));
        dropped_ += pos_ - kWindow;
        pos_ = kWindow;
        return true;
    }
    if (pos_ - kWindow > shared_.maxKept) return false;
    const size_t ceiling = kWindow + std::min(shared_.maxKept, SIZE_MAX / 4) + kMaxMatch + kCopySlack;
    const size_t capacity = std::max(std::min(2 * capacity_, ceiling), pos_ + need);
    std::unique_ptr<Symbol[]> grown(new Symbol[capacity]);
    std::memcpy(grown.get() + kWindow, buf_.get() + kWindow, (pos_ - kWindow) * sizeof(Symbol));
    buf_ = std::move(grown);
    capacity_ = capacity;
    return true;
}

void PieceDecoder::Finish(PieceResult& result) const {
    result.produced = dropped_ + pos_ - kWindow;
    result.reach = reach_;
    result.last.resize(kWindow);
    for (size_t i = 0; i < kWindow; ++i) result.last[i] = At(pos_ - kWindow + i);
    if (keep_) result.output.assign(buf_.get() + kWindow, buf_.get() + pos_);
}

PieceDecoder::Outcome PieceDecoder::StoredBlock(uint64_t& bit) {
    size_t at, len;
    if (!StoredHeader(bit - 3, at, len)) return Outcome::Bad;
    if (!MakeRoom(len)) return Outcome::GiveUp;
    const uint8_t* from = in_.Data() + at;
    Symbol* to = buf_.get() + pos_;
    for (size_t i = 0; i < len; ++i) to[i] = from[i];
    pos_ += len;
    bit = uint64_t{at + len} * 8;
    return Outcome::Done;
}

PieceDecoder::Outcome PieceDecoder::Codes(uint64_t& bitRef, const PrefixTable& lit, const PrefixTable& dist) {
    uint64_t bit = bitRef;
    const uint64_t endBit = in_.EndBit();
    Symbol* out = buf_.get();
    size_t pos = pos_;
    size_t room = capacity_ - kMaxMatch - kCopySlack;
    Outcome outcome = Outcome::Done;
    for (;;) {
        if (pos >= room) {
            pos_ = pos;
            if (!MakeRoom(kMaxMatch)) {
                outcome = Outcome::GiveUp;
                break;
            }
            out = buf_.get();
            pos = pos_;
            room = capacity_ - kMaxMatch - kCopySlack;
        }
        if (bit > endBit) {
            outcome = Outcome::Bad;
            break;
        }
        // One peek holds a whole symbol: 15 code bits and 5 extra for the length, 15 and 13
        // for the distance, within the 57 bits a peek guarantees.
        const uint64_t w = in_.Peek(bit);
        const uint32_t e = lit.Decode(w);
        unsigned n = CodeBits(e);
        const Kind kind = KindOf(e);
        if (kind == kLiteral) {
            out[pos++] = static_cast<Symbol>(ValueOf(e));
            bit += n;
            continue;
        }
        if (kind == kEndOfBlock) {
            bit += n;
            break;
        }
        if (kind != kBase) {
            outcome = Outcome::Bad;
            break;
        }
        const size_t len = ValueOf(e) + LowBits(w >> n, ExtraBits(e));
        n += ExtraBits(e);
        const uint32_t d = dist.Decode(w >> n);
        if (KindOf(d) != kBase) {
            outcome = Outcome::Bad;
            break;
        }
        n += CodeBits(d);
        const size_t distance = ValueOf(d) + LowBits(w >> n, ExtraBits(d));
        n += ExtraBits(d);
        bit += n;
        Symbol* to = out + pos;
        const Symbol* from = to - distance;
        if (dropped_ == 0 && distance > pos - kWindow) {
            // Into the unknown window: its symbols are made, not stored.
            reach_ = std::max<uint64_t>(reach_, distance - (pos - kWindow));
            for (size_t i = 0; i < len; ++i) to[i] = At(pos + i - distance);
        } else if (distance >= 8) {
            // Each piece's source lies wholly before its destination, so pieces never read
            // symbols this copy has not written yet.
            for (size_t i = 0; i < len; i += 8) std::memcpy(to + i, from + i, 8 * sizeof(Symbol));
        } else if (distance >= 4) {
            for (size_t i = 0; i < len; i += 4) std::memcpy(to + i, from + i, 4 * sizeof(Symbol));
        } else if (distance == 1) {
            std::fill_n(to, len, from[0]);
        } else {
            for (size_t i = 0; i < len; ++i) to[i] = from[i];
        }
        pos += len;
    }
    pos_ = pos;
    bitRef = bit;
    return outcome;
}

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

// The work spread on worker threads that are joined whatever happens.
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
    std::vector<std::jthread> threads;
    const unsigned count = static_cast<unsigned>(std::min<size_t>(workers, plans.size()));
    try {
        for (unsigned t = 1; t < count; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones there take the rest.
    }
    work();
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
        Shared shared{Input(reinterpret_cast<const uint8_t*>(deflate.data()), deflate.size()),
                      {budget},
                      stop,
                      maxOutput};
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
        std::string text;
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
            if (!r.output.empty()) {
                if (text.empty() && stats) stats->startBit = r.startBit;
                if (r.output.size() > maxOutput - text.size()) return std::nullopt;
                const size_t at = text.size();
                text.resize(at + r.output.size());
                resolver.Resolve(r.output.data(), r.output.size(),
                                 reinterpret_cast<uint8_t*>(text.data() + at));
            }
            resolver.Resolve(r.last.data(), kWindow, window.data());
            resolver.SetWindow(window.data());
            before += r.produced;
            expectStart = r.endBit;
            ended = r.endsStream;
            r = PieceResult{};  // what it held is in window and text now
        }
        // The final block must end in the last byte, and the length must be the trailer's.
        if (!ended || (expectStart + 7) / 8 != deflate.size()) return std::nullopt;
        if (static_cast<uint32_t>(before) != expectedSize) return std::nullopt;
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

// A file mapped for reading, unmapped whatever happens.
class MappedFile {
  public:
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<size_t>(st.st_size);
            opened_ = true;
            if (size_ > 0) {
                void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                if (p == MAP_FAILED) {
                    opened_ = false;
                } else {
                    data_ = static_cast<const uint8_t*>(p);
                }
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Opened() const { return opened_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool opened_ = false;
};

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
    MappedFile file(fileName);
    if (!file.Opened()) return std::nullopt;
    const uint8_t* d = file.Data();
    const size_t size = file.Size();
    if (size < 2 || d[0] != 0x1F || d[1] != 0x8B) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(size, compressedBack));
        if (take > maxOutput) return std::nullopt;
        if (take == 0) return std::string();
        try {
            return std::string(reinterpret_cast<const char*>(d) + (size - take), take);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    const std::optional<size_t> start = DeflateStart(d, size);
    if (!start || size - *start < kTrailer + 1) return std::nullopt;
    const size_t end = size - kTrailer;
    const uint32_t isize = d[end + 4] | (d[end + 5] << 8) | (d[end + 6] << 16) | (uint32_t{d[end + 7]} << 24);
    const std::string_view deflate(reinterpret_cast<const char*>(d) + *start, end - *start);
    return InflateEnd(deflate, compressedBack, maxOutput, isize, DefaultInflateSplit(), stop);
}
