#include "cli/cli.h"
#include "export/export_filter.h"
#include "export/html_export.h"
#include "export/rtf_export.h"
#include "export/txt_export.h"
#include "export/xlsx_export.h"
#include "export/xml_export.h"
#include "pdf_image/image_export.h"
#include "pdf_image/pdf_export.h"

std::unique_ptr<TvlmCustomExportFilter> CreateExportFilter(const std::string& format) {
    // The command line never shows dialogs: the filter takes its properties from --set.
    std::unique_ptr<TvlmCustomExportFilter> f;
    // Formats in the order of the export menu.
    if (format == "txt") {
        // Settings saved by the viewer's dialog must not override what --set asked for.
        auto txt = std::make_unique<TvlmTXTExport>();
        txt->UseSavedProps = false;
        f = std::move(txt);
    } else if (format == "html")
        f = std::make_unique<TvlmHTMLExport>();
    else if (format == "xlsx")
        f = std::make_unique<TvlmXLSExport>();
    else if (format == "xml")
        f = std::make_unique<TvlmXMLExport>();
    else if (format == "rtf")
        f = std::make_unique<TvlmRTFExport>();
    else if (format == "bmp")
        f = std::make_unique<TvlmBMPExport>();
    else if (format == "jpeg")
        f = std::make_unique<TvlmJPEGExport>();
    else if (format == "tiff")
        f = std::make_unique<TvlmTIFFExport>();
    else if (format == "pdf")
        f = std::make_unique<TvlmPDFExport>();
    return f;
}
