/*
 * Works out, with FriBidi, the drawing order and the mirrored characters of a run in a
 * right-to-left paragraph. The result starts as the text in logical order, so the early returns
 * still give the caller something to draw. Character and bracket types feed the embedding levels,
 * and the levels decide both mirroring and reordering.
 */
#include "platform/bidi.h"

#include <fribidi.h>

#include <limits>
#include <numeric>

namespace plat {

VisualRun RightToLeftVisualOrder(std::u32string_view text) {
    VisualRun run;
    run.glyphs.assign(text);
    run.order.resize(text.size());
    std::iota(run.order.begin(), run.order.end(), size_t{0});
    // Longer runs than FriBidi can index are drawn in logical order rather than not at all.
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<FriBidiStrIndex>::max()))
        return run;

    const auto n = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
        return run;

    for (size_t i = 0; i < text.size(); ++i) {
        FriBidiChar mirrored = 0;
        // An odd level means right to left; there an opening bracket is drawn as the closing one.
        if ((levels[i] & 1) != 0 && fribidi_get_mirror_char(chars[i], &mirrored))
            run.glyphs[i] = static_cast<char32_t>(mirrored);
    }
    std::vector<FriBidiStrIndex> map(text.size());
    // fribidi_reorder_line permutes the map it is given, so the map has to start as 0, 1, 2 and so
    // on.
    std::iota(map.begin(), map.end(), FriBidiStrIndex{0});
    if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), nullptr,
                             map.data()) == 0)
        return run;
    for (size_t v = 0; v < text.size(); ++v) run.order[v] = static_cast<size_t>(map[v]);
    return run;
}

}  // namespace plat
