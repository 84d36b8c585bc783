// Visual order of a run drawn with right-to-left reading. The Unicode bidirectional
// algorithm (GNU FriBidi) decides it with a right-to-left paragraph direction: runs of
// left-to-right letters keep their order, right-to-left runs and the neutral characters
// between them (blanks, a final full stop) are laid out from the right.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct VisualRun {
    // order[v] is the index in the text of the character drawn at visual position v,
    // counted from the left.
    std::vector<size_t> order;
    // The characters to draw, by index in the text: brackets inside right-to-left runs are
    // replaced by their mirror image, everything else is as given.
    std::u32string glyphs;
};

VisualRun RightToLeftVisualOrder(std::u32string_view text);

}  // namespace plat
