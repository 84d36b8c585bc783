#include "storage/parallel_inflate_piece.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <new>
#include <utility>

namespace pinflate {

namespace {

constexpr unsigned kMaxMatch = 258;
// A piece that has not found its start after this many looks gives up; the pass in order
// decodes it from where the piece before ended instead.
constexpr unsigned kMaxHeaderChecks = 1u << 15;
constexpr unsigned kMaxTries = 256;
// What reading a dynamic block's code tables costs, counted as decoded bytes.
constexpr int64_t kTableCost = 1024;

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

}  // namespace

void PagesDeleter::operator()(void* pages) const {
    ::munmap(pages, std::max<size_t>(bytes, 1));
}

void* MapPages(size_t bytes) {
    void* pages = ::mmap(nullptr, std::max<size_t>(bytes, 1), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

bool SymbolBuffer::Grow(size_t capacity, size_t pos) {
    const int64_t more = static_cast<int64_t>(capacity - capacity_);
    if (shared_->keptLeft.fetch_sub(more) < more) {
        shared_->keptLeft.fetch_add(more);
        return false;
    }
    reserved_ += more;
    Pages<Symbol> grown = AllocatePages<Symbol>(capacity);
    std::memcpy(grown.get() + kWindow, data_.get() + kWindow, (pos - kWindow) * sizeof(Symbol));
    data_ = std::move(grown);
    capacity_ = capacity;
    return true;
}

void SymbolBuffer::Release() {
    if (reserved_) shared_->keptLeft.fetch_add(reserved_);
    reserved_ = 0;
}

// ---------------------------------------------------------------------------------------
// Decoding one piece

class BlockDecoder {
  public:
    explicit BlockDecoder(Shared& shared) : shared_(shared), in_(shared.input), buf_(shared) { BuildFixed(); }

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
    // buffer of a kept piece). False when a budget or stop says no.
    bool MakeRoom(size_t more);
    bool Charge();
    void Finish(PieceResult& result);
    Symbol At(size_t index) const {
        return dropped_ == 0 && index < kWindow ? Symbol(kMarker + index) : buf_.Data()[index];
    }

    Shared& shared_;
    const Input& in_;
    PrefixTable fixedLiterals_, fixedDistances_, literals_, distances_, codeLengths_;

    SymbolBuffer buf_;
    size_t pos_ = 0;
    uint64_t dropped_ = 0;  // output symbols moved out of the buffer
    uint64_t charged_ = 0;  // output symbols counted against the budget
    uint64_t reach_ = 0;
    bool keep_ = false;
};

void BlockDecoder::BuildFixed() {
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

bool BlockDecoder::QuickDynamicCheck(uint64_t bit) const {
    const uint64_t w = in_.Peek(bit);
    if (((w >> 1) & 3) != 2) return false;
    if (((w >> 3) & 31) > 29 || ((w >> 8) & 31) > 29) return false;
    const unsigned codeLengthCount = static_cast<unsigned>((w >> 13) & 15) + 4;
    const uint64_t lengths = LowBits(in_.Peek(bit + 17), 3 * codeLengthCount);
    unsigned kraft = 0;
    for (unsigned k = 0; k < 5; ++k) kraft += kQuarterKraft[(lengths >> (12 * k)) & 4095];
    return kraft == 128;
}

bool BlockDecoder::StoredHeader(uint64_t bit, size_t& at, size_t& len) const {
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
bool BlockDecoder::IsBlockStart(uint64_t bit) {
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

bool BlockDecoder::ReadDynamicTables(uint64_t& bit) {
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

void BlockDecoder::Search(const PiecePlan& plan, PieceResult& result) {
    if (plan.searchFrom == plan.searchTo) {
        Run(plan.searchFrom, plan, result);
        return;
    }
    unsigned checks = 0, tries = 0;
    for (uint64_t bit = plan.searchFrom; bit < plan.searchTo; ++bit) {
        if ((bit & 0xFFFF) == 0 && shared_.Stopped()) return;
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

BlockDecoder::Outcome BlockDecoder::Run(uint64_t bit, const PiecePlan& plan, PieceResult& result) {
    result = PieceResult{};
    result.startBit = bit;
    keep_ = plan.keep;
    if (!keep_ && buf_.Capacity() != kRingCapacity) buf_ = SymbolBuffer(shared_);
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

bool BlockDecoder::Charge() {
    const uint64_t total = dropped_ + pos_ - kWindow;
    const int64_t more = static_cast<int64_t>(total - charged_);
    charged_ = total;
    return !shared_.Stopped() && shared_.Spend(more);
}

bool BlockDecoder::MakeRoom(size_t more) {
    const size_t need = more + kCopySlack;
    if (need <= buf_.Capacity() - pos_) return true;
    if (!Charge()) return false;
    if (!keep_) {
        // The buffer always has room for a stored block's kWindow + 65535 symbols.
        Symbol* buf = buf_.Data();
        if (dropped_ == 0)
            for (size_t i = 0; i < kWindow; ++i) buf[i] = Symbol(kMarker + i);
        std::memmove(buf, buf + pos_ - kWindow, kWindow * sizeof(Symbol));
        dropped_ += pos_ - kWindow;
        pos_ = kWindow;
        return true;
    }
    // Doubling, but not past what the kept budget has left.
    const size_t left = static_cast<size_t>(std::max<int64_t>(0, shared_.keptLeft.load()));
    const size_t capacity = std::max(pos_ + need, buf_.Capacity() + std::min(buf_.Capacity(), left));
    return buf_.Grow(capacity, pos_);
}

void BlockDecoder::Finish(PieceResult& result) {
    result.produced = dropped_ + pos_ - kWindow;
    result.reach = reach_;
    result.last.resize(kWindow);
    for (size_t i = 0; i < kWindow; ++i) result.last[i] = At(pos_ - kWindow + i);
    if (keep_) {
        result.kept = std::move(buf_);
        buf_ = SymbolBuffer(shared_);
    }
}

BlockDecoder::Outcome BlockDecoder::StoredBlock(uint64_t& bit) {
    size_t at, len;
    if (!StoredHeader(bit - 3, at, len)) return Outcome::Bad;
    if (!MakeRoom(len)) return Outcome::GiveUp;
    const uint8_t* from = in_.Data() + at;
    Symbol* to = buf_.Data() + pos_;
    for (size_t i = 0; i < len; ++i) to[i] = from[i];
    pos_ += len;
    bit = uint64_t{at + len} * 8;
    return Outcome::Done;
}

BlockDecoder::Outcome BlockDecoder::Codes(uint64_t& bitRef, const PrefixTable& lit, const PrefixTable& dist) {
    uint64_t bit = bitRef;
    const uint64_t endBit = in_.EndBit();
    Symbol* out = buf_.Data();
    size_t pos = pos_;
    size_t room = buf_.Capacity() - kMaxMatch - kCopySlack;
    Outcome outcome = Outcome::Done;
    for (;;) {
        if (pos >= room) {
            pos_ = pos;
            if (!MakeRoom(kMaxMatch)) {
                outcome = Outcome::GiveUp;
                break;
            }
            out = buf_.Data();
            pos = pos_;
            room = buf_.Capacity() - kMaxMatch - kCopySlack;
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

PieceDecoder::PieceDecoder(Shared& shared) : blocks_(std::make_unique<BlockDecoder>(shared)) {}
PieceDecoder::~PieceDecoder() = default;

void PieceDecoder::Search(const PiecePlan& plan, PieceResult& result) {
    blocks_->Search(plan, result);
}

void PieceDecoder::DecodeFrom(uint64_t bit, const PiecePlan& plan, PieceResult& result) {
    blocks_->DecodeFrom(bit, plan, result);
}

}  // namespace pinflate
