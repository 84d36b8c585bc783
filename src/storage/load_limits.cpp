/*
 * Holds the single set of load limits, constructed on first call.
 */
#include "storage/load_limits.h"

TvlmLoadLimits& LoadLimits() {
    static TvlmLoadLimits limits;
    return limits;
}
