// The outline of a report as a flat list of nodes in tree order, ready for a tree widget.
#pragma once

#include <string>
#include <vector>

class TvlmPreviewPages;

struct TvlmOutlineNode {
    std::string Text;  // UTF-8
    int Parent = -1;   // index of the parent node, -1 at the top level
    int PageIndex = 0;
    int HalfTop = 0;  // the item's top, halved as the tree keeps it
};

// Walks the outline without recursion (its depth is the file's to choose).
std::vector<TvlmOutlineNode> CollectOutline(TvlmPreviewPages& pages);
