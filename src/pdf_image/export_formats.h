// The export formats, in the order of the viewer's export menu, with the names the command
// line knows them by. Every list of formats (menu, command line, its usage text, tests) is
// made from this one table. It lives here, above the tabular exports, as the lowest layer
// that sees all nine filters.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

class TvlmCustomExportFilter;

struct TvlmExportFormat {
    const char* Name;  // as the command line takes it: txt, html, ...
    std::unique_ptr<TvlmCustomExportFilter> (*Create)();
};

std::span<const TvlmExportFormat> ExportFormats();
// The format of that name, or nullptr.
const TvlmExportFormat* FindExportFormat(std::string_view name);
// The names in menu order, separated by blanks.
std::string ExportFormatNames();
