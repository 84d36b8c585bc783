#include "pdf_image/export_formats.h"
#include "cli/cli.h"
#include "export/txt_export.h"

std::unique_ptr<TvlmCustomExportFilter> CreateExportFilter(const std::string& format) {
    // The command line never shows dialogs: the filter takes its properties from --set.
    const TvlmExportFormat* found = FindExportFormat(format);
    if (!found) return nullptr;
    std::unique_ptr<TvlmCustomExportFilter> filter = found->Create();
    // Settings saved by the viewer's dialog must not override what --set asked for.
    if (auto* txt = dynamic_cast<TvlmTXTExport*>(filter.get())) txt->UseSavedProps = false;
    return filter;
}
