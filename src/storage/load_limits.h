// Limits on what one file may make the program build. Every file is outside input: these
// keep a small file that expands to millions of elements or objects from taking all memory.
// They follow what the file makes the program spend, not how long its elements are: the
// page content of a report stays the bytes it was read from until a page is built, so any
// number of pages of short difference elements costs about the size of its XML, and only
// the elements built as a tree while reading are held against a memory budget.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TvlmLoadLimits {
    // Memory the elements built while reading may take (the kept page content aside): at
    // least MinItemMemory, and beyond that ItemMemoryPerByte bytes for every byte of XML
    // read so far. A real element costs a few times its bytes (the shortest outline item
    // about five); a flat or nested run of "<a/>" or "<a>" costs thirty to fifty.
    uint64_t MinItemMemory = 64ull << 20;
    uint64_t ItemMemoryPerByte = 8;
    // Report objects one page (source page or built page) may hold; also what the cache of
    // built pages keeps at most beyond its two most recent pages.
    uint64_t ObjectsPerPage = 100000;

    // Elements the stored content of one page may hold. Twice the objects: a page a little
    // past the objects limit is refused on its own when it is built, while content far
    // past it can never be built and refuses the file.
    uint64_t ElementsPerPage() const { return 2 * ObjectsPerPage; }

    // Whether elements taking `memory` bytes may be built from `bytes` bytes of XML.
    bool ItemMemoryAllowed(uint64_t memory, uint64_t bytes) const {
        return memory <= MinItemMemory || (ItemMemoryPerByte > 0 && memory / ItemMemoryPerByte <= bytes);
    }
};

// The process-wide limits (read and set on the user-interface thread).
TvlmLoadLimits& LoadLimits();

namespace plat {
class SettingsStore;
}
// Takes the limits the user set under the key kLoadLimitsKey, each a plain decimal number
// ("MaxPageObjects=500000"; the registry form "dword:0007a120" is read too):
//   MaxItemMemory   megabytes the elements built while reading may take at least;
//   MaxElements     the same, given as a number of elements (older settings files);
//   MaxPageObjects  objects per page.
// Values below the defaults leave the defaults: the settings are there to let real reports
// of that size open. Returns one message per value that is not understood (what was
// wrong and which value), for the caller to show; such a value leaves the default.
std::vector<std::string> ReadLoadLimits(const plat::SettingsStore& settings);
inline constexpr const char* kLoadLimitsKey = "\\Software\\Kestrin\\vl3view\\Limits";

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
