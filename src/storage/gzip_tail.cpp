#include "storage/gzip_tail.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/c_handles.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

constexpr size_t kWindow = 32768;  // how far back a deflate back-reference reaches
constexpr unsigned kMaxMatch = 258;
// Copies run in 8-byte pieces and may write this far past their end.
constexpr size_t kCopySlack = 16;
// Zero bytes after the region, so that a 64-bit peek at any bit up to the region's end
// stays inside the buffer.
constexpr size_t kInputPadding = 16;
// One try's output never goes past this, whatever maxOutput says; far beyond any report.
constexpr size_t kOutputCeiling = size_t{1} << 40;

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

// What a symbol of an alphabet means, as an entry without its code length.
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

// A canonical prefix code as a two-level look-up table indexed by the next input bits.
class PrefixTable {
  public:
    // Builds the table from the code lengths of symbols 0..count-1. False unless they form
    // a code deflate decoders accept: not over-subscribed, and complete except for one code
    // of one bit (or, where allowEmpty, no code at all). Returns the entries written in work.
    bool Build(const uint8_t* lengths, unsigned count, Alphabet alphabet, unsigned maxRootBits,
               bool allowEmpty, uint64_t& work);

    // The entry for the code at the start of bits (at least 15 valid bits); its CodeBits is
    // the full code length.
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

unsigned ReverseBits(unsigned code, unsigned length) {
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

bool PrefixTable::Build(const uint8_t* lengths, unsigned count, Alphabet alphabet, unsigned maxRootBits,
                        bool allowEmpty, uint64_t& work) {
    constexpr unsigned kMaxBits = 15;
    unsigned perLength[kMaxBits + 1] = {};
    for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    int left = 1;  // codes still free at the current length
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
    work += used;
    return true;
}

// For the quick test of a dynamic header: the share of the code space that four 3-bit code
// lengths of the code-length code take, in 128ths.
constexpr std::array<uint16_t, 4096> MakeQuarterKraft() {
    std::array<uint16_t, 4096> t{};
    for (unsigned v = 0; v < 4096; ++v) {
        unsigned sum = 0;
        for (unsigned k = 0; k < 4; ++k) {
            unsigned len = (v >> (3 * k)) & 7;
            if (len) sum += 128u >> len;
        }
        t[v] = static_cast<uint16_t>(sum);
    }
    return t;
}
constexpr std::array<uint16_t, 4096> kQuarterKraft = MakeQuarterKraft();

// ---------------------------------------------------------------------------------------
// Decoding from a guessed start

class TailInflater {
  public:
    // data holds size bytes followed by at least kInputPadding zero bytes.
    TailInflater(const uint8_t* data, size_t size, size_t maxOutput);
    std::optional<std::string> Run(TailInflateStats* stats);

  private:
    enum class Outcome { Done, Bad, TooLarge, Switch };

    uint64_t Peek(uint64_t bit) const {
        uint64_t w;
        std::memcpy(&w, data_ + (bit >> 3), sizeof w);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        return w >> (bit & 7);
    }
    // Quick tests of a block start at bit, whose next 57 bits are w.
    bool LooksLikeDynamicHeader(uint64_t bit, uint64_t w) const;
    bool LooksLikeStoredHeader(uint64_t bit, uint64_t w) const;
    bool Failed(uint64_t bit) const { return (failed_[bit >> 6] >> (bit & 63)) & 1; }
    void MarkVisitedFailed();

    Outcome TryFrom(uint64_t bit);
    Outcome StoredBlock(uint64_t& bit);
    bool ReadDynamicTables(uint64_t& bit);
    Outcome CodedBlock(uint64_t& bit);
    template <bool kTracked>
    Outcome DecodeCodes(uint64_t& bit);
    bool EndsRegion(uint64_t bit) const;
    // Makes room for more bytes of output after pos_, dropping what can no longer be part of
    // the result nor be copied from. False when the known part would pass maxOutput.
    bool MakeRoom(size_t more);
    void Reallocate(size_t capacity);
    void CountOutput() {
        const uint64_t total = dropped_ + pos_;
        work_ += (total >> 3) - (counted_ >> 3);
        counted_ = total;
    }

    const uint8_t* data_;
    const size_t size_;
    const uint64_t endBit_;
    const size_t maxOutput_;
    const uint64_t budget_;  // work allowed over all tries
    uint64_t work_ = 0;
    uint64_t tries_ = 0;
    uint64_t dropped_ = 0;  // output bytes of the current try no longer in the buffer
    uint64_t counted_ = 0;  // output bytes of the current try counted in work_ (an eighth each)

    // Failed block starts, a bit per region bit: a block's decoding never depends on the
    // bytes before it (every distance up to 32 KiB is allowed), so a start that failed once
    // fails again, whichever try reaches it.
    std::vector<uint64_t> failed_;
    std::vector<uint64_t> visited_;  // block starts of the current try

    PrefixTable fixedLiterals_, fixedDistances_, literals_, distances_, codeLengths_;
    bool fixedBuilt_ = false;
    const PrefixTable* lit_ = nullptr;
    const PrefixTable* dist_ = nullptr;

    // Output of the current try: first kWindow unknown bytes, then what it decoded. While
    // tracked_, known_ says for each byte whether it is known; once kWindow known bytes follow
    // the last unknown one, nothing unknown can be copied any more and the tracking stops.
    std::unique_ptr<uint8_t[]> out_;
    std::unique_ptr<uint8_t[]> known_;
    size_t capacity_ = 0;
    size_t knownCapacity_ = 0;
    size_t pos_ = 0;
    size_t knownFrom_ = 0;  // where the known end of the output begins
    bool tracked_ = true;
    bool windowDirty_ = true;  // the first kWindow bytes no longer say "unknown"
};

TailInflater::TailInflater(const uint8_t* data, size_t size, size_t maxOutput)
    : data_(data),
      size_(size),
      endBit_(uint64_t{size} * 8),
      maxOutput_(std::min(maxOutput, kOutputCeiling)),
      // A true start decodes about one symbol a byte of input and at most 129 bytes of output
      // a byte (counted an eighth each); false starts mostly stop within a few hundred bits.
      budget_(64 * uint64_t{size} + (8u << 20)),
      failed_((endBit_ >> 6) + 1, 0) {}

bool TailInflater::LooksLikeDynamicHeader(uint64_t bit, uint64_t w) const {
    if (((w >> 1) & 3) != 2) return false;
    if (((w >> 3) & 31) > 29 || ((w >> 8) & 31) > 29) return false;
    const unsigned codeLengthCount = static_cast<unsigned>((w >> 13) & 15) + 4;
    const uint64_t lengths = LowBits(Peek(bit + 17), 3 * codeLengthCount);
    unsigned kraft = 0;
    for (unsigned k = 0; k < 5; ++k) kraft += kQuarterKraft[(lengths >> (12 * k)) & 4095];
    return kraft == 128;  // the code-length code must be complete
}

bool TailInflater::LooksLikeStoredHeader(uint64_t bit, uint64_t w) const {
    if (((w >> 1) & 3) != 0) return false;
    const uint64_t at = (bit + 3 + 7) / 8;
    if (at + 4 > size_) return false;
    const unsigned len = data_[at] | (data_[at + 1] << 8);
    const unsigned nlen = data_[at + 2] | (data_[at + 3] << 8);
    return len == (~nlen & 0xFFFF);
}

void TailInflater::MarkVisitedFailed() {
    for (uint64_t bit : visited_) failed_[bit >> 6] |= uint64_t{1} << (bit & 63);
}

std::optional<std::string> TailInflater::Run(TailInflateStats* stats) {
    std::optional<std::string> result;
    bool spent = false;
    for (uint64_t bit = 0; bit + 3 <= endBit_ && !result; ++bit) {
        const uint64_t w = Peek(bit);
        if (w & 2) continue;  // fixed or reserved: no start to begin from
        if (!(w & 4) ? !LooksLikeStoredHeader(bit, w) : !LooksLikeDynamicHeader(bit, w)) continue;
        if (Failed(bit)) continue;
        if (work_ > budget_) {
            spent = true;
            break;
        }
        // A start whose known end passes maxOutput is given up like a failed one, though
        // not remembered as failed: a later start may give less.
        const Outcome outcome = TryFrom(bit);
        if (outcome == Outcome::Done && pos_ - knownFrom_ <= maxOutput_) {
            result.emplace(reinterpret_cast<const char*>(out_.get()) + knownFrom_, pos_ - knownFrom_);
            if (stats) {
                stats->startBit = bit;
                stats->decoded = dropped_ + pos_ - kWindow;
            }
        }
        spent = work_ > budget_;
        if (spent) break;
    }
    if (stats) {
        stats->tries = tries_;
        stats->work = work_;
        stats->budgetSpent = spent && !result;
    }
    return result;
}

TailInflater::Outcome TailInflater::TryFrom(uint64_t bit) {
    ++tries_;
    visited_.clear();
    if (!fixedBuilt_) {
        // The fixed code of deflate: literal/length lengths 8, 9, 7, 8 by range, distances 5.
        uint8_t lengths[288];
        std::fill_n(lengths, 144, 8);
        std::fill_n(lengths + 144, 112, 9);
        std::fill_n(lengths + 256, 24, 7);
        std::fill_n(lengths + 280, 8, 8);
        uint8_t distances[32];
        std::fill_n(distances, 32, 5);
        fixedLiterals_.Build(lengths, 288, Alphabet::LiteralLength, 10, false, work_);
        fixedDistances_.Build(distances, 32, Alphabet::Distance, 8, false, work_);
        fixedBuilt_ = true;
    }
    if (!out_) {
        // Small enough to stay in the cache while repetitive text keeps the known end short;
        // doubles when the known end needs more.
        Reallocate(kWindow + std::min<size_t>(maxOutput_, size_t{1} << 20) + 2 * kMaxMatch + kCopySlack);
    }
    if (knownCapacity_ < capacity_) {
        known_.reset(new uint8_t[capacity_]);
        knownCapacity_ = capacity_;
        windowDirty_ = true;
    }
    // Most tries fail within a few bytes and leave the unknown window as it was.
    if (windowDirty_) {
        std::memset(known_.get(), 0, kWindow);
        std::memset(out_.get(), 0, kWindow);
        windowDirty_ = false;
    }
    pos_ = kWindow;
    knownFrom_ = kWindow;
    dropped_ = 0;
    counted_ = kWindow;
    tracked_ = true;

    for (;;) {
        if (bit + 3 > endBit_ || Failed(bit) || work_ > budget_) break;
        visited_.push_back(bit);
        work_ += 16;
        const uint64_t w = Peek(bit);
        const bool last = w & 1;
        const unsigned type = (w >> 1) & 3;
        bit += 3;
        Outcome outcome = Outcome::Bad;
        if (type == 0) {
            outcome = StoredBlock(bit);
        } else if (type == 1) {
            lit_ = &fixedLiterals_;
            dist_ = &fixedDistances_;
            outcome = CodedBlock(bit);
        } else if (type == 2 && ReadDynamicTables(bit)) {
            lit_ = &literals_;
            dist_ = &distances_;
            outcome = CodedBlock(bit);
        }
        if (outcome == Outcome::TooLarge) return outcome;
        if (outcome != Outcome::Done) break;
        if (last) {
            if (EndsRegion(bit)) return Outcome::Done;
            break;
        }
    }
    // Running out of budget says nothing about the start; everything else is the bits' fault.
    if (work_ <= budget_) MarkVisitedFailed();
    return Outcome::Bad;
}

bool TailInflater::EndsRegion(uint64_t bit) const {
    if (bit > endBit_ || endBit_ - bit >= 8) return false;
    return LowBits(Peek(bit), static_cast<unsigned>(endBit_ - bit)) == 0;
}

void TailInflater::Reallocate(size_t capacity) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    if (out_) std::memcpy(out.get(), out_.get(), pos_);
    out_ = std::move(out);
    capacity_ = capacity;
    if (tracked_) {
        std::unique_ptr<uint8_t[]> known(new uint8_t[capacity]);
        if (known_) std::memcpy(known.get(), known_.get(), pos_);
        known_ = std::move(known);
        knownCapacity_ = capacity;
    }
}

bool TailInflater::MakeRoom(size_t more) {
    const size_t need = more + kCopySlack;
    if (need <= capacity_ - pos_) return true;
    // Bytes before the known end are never part of the result; only the last kWindow are
    // still needed for copies. Repetitive text stays unknown for good (its common phrases
    // are copies of copies from before the start), and this keeps its buffer small.
    const size_t keepFrom = std::min(knownFrom_, pos_ - kWindow);
    if (keepFrom >= capacity_ / 2) {
        std::memmove(out_.get(), out_.get() + keepFrom, pos_ - keepFrom);
        if (tracked_) std::memmove(known_.get(), known_.get() + keepFrom, pos_ - keepFrom);
        pos_ -= keepFrom;
        knownFrom_ -= keepFrom;
        dropped_ += keepFrom;
        windowDirty_ = true;
        if (need <= capacity_ - pos_) return true;
    }
    if (pos_ - knownFrom_ + more > maxOutput_ + kMaxMatch) return false;
    const size_t ceiling = kWindow + maxOutput_ + 2 * kMaxMatch + kCopySlack;
    Reallocate(std::min(std::max(2 * capacity_, pos_ + need), std::max(ceiling, pos_ + need)));
    return true;
}

TailInflater::Outcome TailInflater::StoredBlock(uint64_t& bit) {
    uint64_t at = (bit + 7) / 8;
    if (at + 4 > size_) return Outcome::Bad;
    const size_t len = data_[at] | (data_[at + 1] << 8);
    const size_t nlen = data_[at + 2] | (data_[at + 3] << 8);
    if (len != (~nlen & 0xFFFF)) return Outcome::Bad;
    at += 4;
    if (len > size_ - at) return Outcome::Bad;
    if (!MakeRoom(len)) return Outcome::TooLarge;
    std::memcpy(out_.get() + pos_, data_ + at, len);
    if (tracked_) std::memset(known_.get() + pos_, 1, len);
    pos_ += len;
    if (tracked_ && pos_ - knownFrom_ >= kWindow) tracked_ = false;
    CountOutput();
    bit = (at + len) * 8;
    return Outcome::Done;
}

bool TailInflater::ReadDynamicTables(uint64_t& bit) {
    const uint64_t w = Peek(bit);
    const unsigned literalCount = static_cast<unsigned>(w & 31) + 257;
    const unsigned distanceCount = static_cast<unsigned>((w >> 5) & 31) + 1;
    const unsigned codeLengthCount = static_cast<unsigned>((w >> 10) & 15) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    bit += 14;
    uint8_t codeLengthLengths[19] = {};
    const uint64_t c = Peek(bit);
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengthLengths[kCodeLengthOrder[i]] = (c >> (3 * i)) & 7;
    bit += 3 * codeLengthCount;
    if (!codeLengths_.Build(codeLengthLengths, 19, Alphabet::CodeLength, 7, false, work_)) return false;

    uint8_t lengths[286 + 30];
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        if (bit > endBit_) return false;
        const uint64_t v = Peek(bit);
        const uint32_t e = codeLengths_.Decode(v);  // complete: every entry is a symbol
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
    work_ += total;
    if (bit > endBit_ || lengths[256] == 0) return false;
    return literals_.Build(lengths, literalCount, Alphabet::LiteralLength, 10, false, work_) &&
           distances_.Build(lengths + literalCount, distanceCount, Alphabet::Distance, 8, true, work_);
}

TailInflater::Outcome TailInflater::CodedBlock(uint64_t& bit) {
    Outcome outcome;
    do {
        outcome = tracked_ ? DecodeCodes<true>(bit) : DecodeCodes<false>(bit);
    } while (outcome == Outcome::Switch);
    CountOutput();
    return outcome;
}

template <bool kTracked>
TailInflater::Outcome TailInflater::DecodeCodes(uint64_t& bit) {
    const PrefixTable& lit = *lit_;
    const PrefixTable& dist = *dist_;
    uint8_t* out = out_.get();
    uint8_t* known = known_.get();
    size_t pos = pos_;
    size_t knownFrom = knownFrom_;
    uint64_t symbols = 0;
    Outcome outcome = Outcome::Done;
    for (;; ++symbols) {
        if constexpr (kTracked) {
            if (pos - knownFrom >= kWindow) {
                tracked_ = false;
                outcome = Outcome::Switch;
                break;
            }
        }
        if (bit > endBit_) {
            outcome = Outcome::Bad;
            break;
        }
        if (capacity_ - pos < kMaxMatch + kCopySlack) {
            pos_ = pos;
            knownFrom_ = knownFrom;
            // One block of repetitive text can decode to far more than fits; the bound on
            // the work holds inside it too.
            work_ += symbols;
            symbols = 0;
            CountOutput();
            if (work_ > budget_) {
                outcome = Outcome::Bad;
                break;
            }
            if (!MakeRoom(kMaxMatch)) {
                outcome = Outcome::TooLarge;
                break;
            }
            pos = pos_;
            knownFrom = knownFrom_;
            out = out_.get();
            known = known_.get();
        }
        // One peek holds a whole symbol: 15 code bits and 5 extra for the length, 15 and 13
        // for the distance, within the 57 bits a peek guarantees.
        const uint64_t w = Peek(bit);
        const uint32_t e = lit.Decode(w);
        unsigned n = CodeBits(e);
        const Kind kind = KindOf(e);
        if (kind == kLiteral) {
            out[pos] = static_cast<uint8_t>(ValueOf(e));
            if constexpr (kTracked) known[pos] = 1;
            ++pos;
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
        uint8_t* to = out + pos;
        // At least kWindow bytes always precede pos, so every distance deflate can express
        // stays inside the buffer.
        const uint8_t* from = to - distance;
        if constexpr (kTracked) {
            uint8_t* toKnown = known + pos;
            const uint8_t* fromKnown = toKnown - distance;
            if (distance >= 8) {
                for (size_t i = 0; i < len; i += 8) {
                    std::memcpy(to + i, from + i, 8);
                    std::memcpy(toKnown + i, fromKnown + i, 8);
                }
            } else if (distance == 1) {
                std::memset(to, from[0], len);
                std::memset(toKnown, fromKnown[0], len);
            } else {
                for (size_t i = 0; i < len; ++i) {
                    to[i] = from[i];
                    toKnown[i] = fromKnown[i];
                }
            }
            // The last unknown byte copied, found from the end a word at a time.
            constexpr uint64_t kAllKnown = 0x0101010101010101;
            size_t j = len;
            for (uint64_t k; j >= 8; j -= 8) {
                std::memcpy(&k, toKnown + j - 8, 8);
                if (k != kAllKnown) break;
            }
            while (j > 0 && toKnown[j - 1]) --j;
            if (j > 0) knownFrom = pos + j;
        } else if (distance >= 8) {
            // Each piece's source lies wholly before its destination, so pieces never read
            // bytes this copy has not written yet.
            for (size_t i = 0; i < len; i += 8) std::memcpy(to + i, from + i, 8);
        } else if (distance == 1) {
            std::memset(to, from[0], len);
        } else {
            for (size_t i = 0; i < len; ++i) to[i] = from[i];
        }
        pos += len;
    }
    work_ += symbols;
    pos_ = pos;
    knownFrom_ = knownFrom;
    return outcome;
}

// ---------------------------------------------------------------------------------------
// Files

// A whole raw deflate stream inflated by zlib, which must end exactly at the data's end.
std::optional<std::string> InflateWhole(const uint8_t* data, size_t size, size_t maxOutput) {
    constexpr size_t kMaxZlibSpan = 1u << 30;
    plat::InflateStream z;
    if (z.Start([](z_stream* s) { return inflateInit2(s, -MAX_WBITS); }) != Z_OK) return std::nullopt;
    std::string out;
    size_t made = 0;
    size_t fed = 0;
    for (;;) {
        if (made == out.size()) {
            if (out.size() >= maxOutput) return std::nullopt;
            out.resize(std::min(maxOutput, std::max<size_t>(2 * out.size(), 1 << 20)));
        }
        const size_t inPiece = std::min(size - fed, kMaxZlibSpan);
        const size_t outPiece = std::min(out.size() - made, kMaxZlibSpan);
        z->next_in = const_cast<Bytef*>(data + fed);
        z->avail_in = static_cast<uInt>(inPiece);
        z->next_out = reinterpret_cast<Bytef*>(out.data() + made);
        z->avail_out = static_cast<uInt>(outPiece);
        const int rc = inflate(z.get(), Z_NO_FLUSH);
        fed += inPiece - z->avail_in;
        made += outPiece - z->avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;
        if (fed == size && z->avail_out != 0) return std::nullopt;  // the data ended early
    }
    if (fed != size) return std::nullopt;  // bytes after the end of the stream
    out.resize(made);
    return out;
}

// The bytes of a file's beginning, read on demand up to a bound.
class HeaderBytes {
  public:
    explicit HeaderBytes(plat::Stream& file) : file_(file) {}
    // The byte at index, or -1 past the file's end or the bound.
    int At(size_t index) {
        constexpr size_t kMaxHeader = 1 << 20;  // ours is 16 bytes; a longer one is not worth a tail
        while (index >= bytes_.size()) {
            if (bytes_.size() >= kMaxHeader) return -1;
            const size_t had = bytes_.size();
            bytes_.resize(had + 4096);
            const size_t got = file_.Read(bytes_.data() + had, 4096);
            bytes_.resize(had + got);
            if (got == 0) return -1;
        }
        return bytes_[index];
    }

  private:
    plat::Stream& file_;
    std::vector<uint8_t> bytes_;
};

// Where the deflate data starts after a gzip header, or nothing when the header is not one.
std::optional<uint64_t> DeflateStart(plat::Stream& file) {
    constexpr int kExtra = 4, kName = 8, kComment = 16, kHeaderCrc = 2, kReserved = 0xE0;
    HeaderBytes h(file);
    if (h.At(0) != 0x1F || h.At(1) != 0x8B || h.At(2) != 8) return std::nullopt;
    const int flags = h.At(3);
    if (flags < 0 || (flags & kReserved)) return std::nullopt;
    size_t at = 10;
    if (flags & kExtra) {
        const int lo = h.At(at), hi = h.At(at + 1);
        if (lo < 0 || hi < 0) return std::nullopt;
        at += 2 + static_cast<size_t>(lo | (hi << 8));
    }
    for (int text : {kName, kComment}) {
        if (!(flags & text)) continue;
        for (int b; (b = h.At(at)) != 0; ++at)
            if (b < 0) return std::nullopt;
        ++at;
    }
    if (flags & kHeaderCrc) at += 2;
    if (h.At(at - 1) < 0) return std::nullopt;
    return at;
}

}  // namespace

std::optional<std::string> InflateTail(std::string_view region, size_t maxOutput, TailInflateStats* stats) {
    if (stats) *stats = TailInflateStats{};
    if (region.empty()) return std::nullopt;
    try {
        std::vector<uint8_t> padded(region.size() + kInputPadding, 0);
        std::memcpy(padded.data(), region.data(), region.size());
        return TailInflater(padded.data(), region.size(), maxOutput).Run(stats);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<std::string> ReadReportTail(const std::string& fileName, uint64_t compressedBack,
                                          size_t maxOutput) {
    constexpr uint64_t kTrailer = 8;
    try {
        plat::FileStream file(fileName, plat::FileStream::Mode::Read);
        const uint64_t size = file.Size();
        uint8_t magic[2] = {0, 0};
        const bool gzip = file.Read(magic, 2) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
        if (!gzip) {
            const uint64_t take = std::min<uint64_t>({size, compressedBack, maxOutput});
            std::string text(static_cast<size_t>(take), '\0');
            file.Seek(size - take);
            file.ReadExact(text.data(), text.size());
            return text;
        }
        file.Seek(0);
        const std::optional<uint64_t> deflateStart = DeflateStart(file);
        if (!deflateStart || size < *deflateStart + kTrailer) return std::nullopt;
        const uint64_t deflateEnd = size - kTrailer;
        const uint64_t regionSize = std::min(compressedBack, deflateEnd - *deflateStart);
        if (regionSize == 0 || regionSize > SIZE_MAX / 2) return std::nullopt;
        std::vector<uint8_t> region(static_cast<size_t>(regionSize) + kInputPadding, 0);
        file.Seek(deflateEnd - regionSize);
        file.ReadExact(region.data(), static_cast<size_t>(regionSize));
        if (deflateEnd - regionSize == *deflateStart)
            return InflateWhole(region.data(), static_cast<size_t>(regionSize), maxOutput);
        return TailInflater(region.data(), static_cast<size_t>(regionSize), maxOutput).Run(nullptr);
    } catch (const std::exception&) {
        // plat::FileError from reading, std::bad_alloc from a size no memory holds: either
        // way the caller waits for the ordinary load, which reports what is wrong.
        return std::nullopt;
    }
}
