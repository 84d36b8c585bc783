// Limits on what one file may make the program build. Every file is outside input: these
// keep a small file that expands to millions of elements or objects from taking all memory.
// They are far above what any report needs; a setting can raise them.
#pragma once

#include <cstdint>

struct TvlmLoadLimits {
    // Elements a document read may hold: at least MinElements, and beyond that one for every
    // BytesPerElement bytes of XML read so far (real elements are long: page elements hold
    // whole pages, the shortest outline item is over 30 bytes).
    uint64_t MinElements = 250000;
    uint64_t BytesPerElement = 24;
    // Report objects one page (source page or built page) may hold.
    uint64_t ObjectsPerPage = 200000;

    // Whether a document read of `bytes` bytes may hold `elements` elements.
    bool ElementsAllowed(uint64_t elements, uint64_t bytes) const {
        return elements <= MinElements || (BytesPerElement > 0 && elements <= bytes / BytesPerElement);
    }
};

// The process-wide limits (read and set on the user-interface thread).
TvlmLoadLimits& LoadLimits();

// Other limits for the lifetime of this object; the previous ones come back after.
class TvlmScopedLoadLimits {
  public:
    explicit TvlmScopedLoadLimits(const TvlmLoadLimits& limits) : saved_(LoadLimits()) {
        LoadLimits() = limits;
    }
    ~TvlmScopedLoadLimits() { LoadLimits() = saved_; }
    TvlmScopedLoadLimits(const TvlmScopedLoadLimits&) = delete;
    TvlmScopedLoadLimits& operator=(const TvlmScopedLoadLimits&) = delete;

  private:
    TvlmLoadLimits saved_;
};
