/*
 * Adds up CharAdvances in 64 bits, then narrows to 32.
 */
#include "platform/canvas.h"

namespace plat {

int32_t Canvas::TextWidth(std::u32string_view text) {
    int64_t sum = 0;
    for (int32_t a : CharAdvances(text)) sum += a;
    return static_cast<int32_t>(sum);
}

}  // namespace plat
