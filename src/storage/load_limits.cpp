#include "storage/load_limits.h"

#include <algorithm>

#include "platform/settings_store.h"

TvlmLoadLimits& LoadLimits() {
    static TvlmLoadLimits limits;
    return limits;
}

void ReadLoadLimits(const plat::SettingsStore& settings) {
    const TvlmLoadLimits defaults;
    TvlmLoadLimits& limits = LoadLimits();
    if (auto v = settings.ReadInteger(kLoadLimitsKey, "MaxElements"); v && *v > 0)
        limits.MinElements = std::max<uint64_t>(defaults.MinElements, static_cast<uint64_t>(*v));
    if (auto v = settings.ReadInteger(kLoadLimitsKey, "MaxPageObjects"); v && *v > 0)
        limits.ObjectsPerPage = std::max<uint64_t>(defaults.ObjectsPerPage, static_cast<uint64_t>(*v));
}
