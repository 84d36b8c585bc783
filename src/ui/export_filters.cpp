/*
 * Builds a fresh set of export filters from the table that ExportFormats returns, keeping its
 * order, and hands their ownership to the caller. Text and HTML filters are recognised by their
 * dynamic type and get starting options here; the others keep what Create gave them.
 */
#include "ui/export_filters.h"

#include "export/export_filter.h"
#include "export/html_export.h"
#include "export/txt_export.h"
#include "pdf_image/export_formats.h"

std::vector<std::unique_ptr<TvlmCustomExportFilter>> CreateViewerExportFilters() {
    std::vector<std::unique_ptr<TvlmCustomExportFilter>> filters;
    for (const TvlmExportFormat& format : ExportFormats()) {
        std::unique_ptr<TvlmCustomExportFilter> filter = format.Create();
        // The settings of the viewer's own export components.
        if (auto* txt = dynamic_cast<TvlmTXTExport*>(filter.get())) {
            txt->ScaleWidth = 1.0;
            txt->ScaleHeight = 1.0;
            txt->Borders = true;
            txt->PageBreaks = true;
            txt->EmptyLines = true;
            txt->LeadSpaces = true;
            txt->PrintAfter = false;
            txt->UseSavedProps = true;
        } else if (auto* html = dynamic_cast<TvlmHTMLExport*>(filter.get())) {
            html->FixedWidth = true;
        }
        // The options are set before this move, since filter is null afterwards.
        filters.push_back(std::move(filter));
    }
    return filters;
}
