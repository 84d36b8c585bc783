#include "storage/load_limits.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/settings_store.h"
#include "storage/resources.h"

TvlmLoadLimits& LoadLimits() {
    static TvlmLoadLimits limits;
    return limits;
}

namespace {

// What one element outside the page content costs at least once built, for settings that
// give the budget as a number of elements.
constexpr uint64_t kElementCost = 160;

// A value as a person writes it: decimal digits, blanks around them allowed; or the
// registry form "dword:" and eight hexadecimal digits that earlier versions read.
std::optional<uint64_t> ParseLimit(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int base = 10;
    if (text.substr(0, 6) == "dword:") {
        text.remove_prefix(6);
        base = 16;
        if (text.size() != 8) return std::nullopt;
    }
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v == 0) return std::nullopt;
    return v;
}

}  // namespace

std::vector<std::string> ReadLoadLimits(const plat::SettingsStore& settings) {
    const TvlmLoadLimits defaults;
    TvlmLoadLimits& limits = LoadLimits();
    std::vector<std::string> problems;
    // Each value with what one unit of it is in the limits, and where it goes.
    struct Entry {
        const char* name;
        uint64_t unit;
        uint64_t TvlmLoadLimits::*field;
    };
    static constexpr Entry kEntries[] = {
        {"MaxItemMemory", 1ull << 20, &TvlmLoadLimits::MinItemMemory},
        {"MaxElements", kElementCost, &TvlmLoadLimits::MinItemMemory},
        {"MaxPageObjects", 1, &TvlmLoadLimits::ObjectsPerPage},
    };
    for (const Entry& e : kEntries) {
        std::optional<std::string> text = settings.ReadText(kLoadLimitsKey, e.name);
        if (!text) continue;
        std::optional<uint64_t> v = ParseLimit(*text);
        // Far beyond any memory there is: a typing slip, not a wish.
        if (!v || *v > (uint64_t{1} << 50) / e.unit) {
            problems.push_back(vlmGet("clBadLimitSetting") + " " + e.name + "=" + *text);
            continue;
        }
        limits.*e.field = std::max({limits.*e.field, defaults.*e.field, *v * e.unit});
    }
    return problems;
}
