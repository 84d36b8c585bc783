#include "ui/export_filters.h"

#include "export/export_filter.h"
#include "export/txt_export.h"
#include "pdf_image/image_export.h"
#include "pdf_image/pdf_export.h"

std::vector<std::unique_ptr<TvlmCustomExportFilter>> CreateViewerExportFilters() {
    // Order of the menu: text, HTML, workbook, XML spreadsheet, RTF, BMP, JPEG, TIFF, PDF.
    // The tabular exports join here as they are built.
    std::vector<std::unique_ptr<TvlmCustomExportFilter>> filters;
    auto txt = std::make_unique<TvlmTXTExport>();
    txt->ScaleWidth = 1.0;
    txt->ScaleHeight = 1.0;
    txt->Borders = true;
    txt->PageBreaks = true;
    txt->EmptyLines = true;
    txt->LeadSpaces = true;
    txt->PrintAfter = false;
    txt->UseSavedProps = true;
    filters.push_back(std::move(txt));
    filters.push_back(std::make_unique<TvlmBMPExport>());
    filters.push_back(std::make_unique<TvlmJPEGExport>());
    filters.push_back(std::make_unique<TvlmTIFFExport>());
    filters.push_back(std::make_unique<TvlmPDFExport>());
    return filters;
}
