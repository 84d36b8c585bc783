/*
 * Flattens the outline's element tree with an explicit stack, linking nodes to their parents by
 * index. Siblings are appended together before any of their children, so A(a1), B(b1) comes out as
 * A, B, a1, b1 with parents -1, -1, 0, 1.
 */
#include "preview/outline_nodes.h"

#include <algorithm>
#include <utility>

#include "platform/codepage.h"
#include "platform/numbers.h"
#include "storage/preview_pages.h"

std::vector<TvlmOutlineNode> CollectOutline(TvlmPreviewPages& pages) {
    std::vector<TvlmOutlineNode> nodes;
    TvlmXMLItem* root = pages.Document().Root()->FindItem("outline");
    // (element, node index of the element) pairs still to expand, children in order.
    std::vector<std::pair<TvlmXMLItem*, int>> pending{{root, -1}};
    while (!pending.empty()) {
        auto [element, parent] = pending.back();
        pending.pop_back();
        // Marks where this element's children begin, so the reversal below leaves entries of outer
        // levels alone.
        size_t firstChild = pending.size();
        for (int i = 0; i < element->Count(); ++i) {
            TvlmXMLItem* item = element->Items(i);
            TvlmOutlineNode node;
            node.Text = plat::AnsiToUtf8(item->Prop("text"));
            node.Parent = parent;
            int32_t v = 0;
            // An unreadable number keeps the node's default of 0.
            if (plat::TryTextToInt(item->Prop("page"), v)) node.PageIndex = v;
            if (plat::TryTextToInt(item->Prop("top"), v)) node.HalfTop = v / 2;
            nodes.push_back(std::move(node));
            if (item->Count() > 0) pending.emplace_back(item, static_cast<int>(nodes.size()) - 1);
        }
        // Expand the children in order: the stack pops the last one first.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
    return nodes;
}
