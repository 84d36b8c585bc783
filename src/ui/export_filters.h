// The export filters the viewer offers, created (and so registered in the export menu's
// list) in the order of the menu.
#pragma once

#include <memory>
#include <vector>

class TvlmCustomExportFilter;

std::vector<std::unique_ptr<TvlmCustomExportFilter>> CreateViewerExportFilters();
