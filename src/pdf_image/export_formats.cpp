/*
 * Keeps one constant table pairing each format name with a function that makes its filter; the
 * listing, the lookup and the joined names all read it.
 */
#include "pdf_image/export_formats.h"

#include "export/html_export.h"
#include "export/rtf_export.h"
#include "export/txt_export.h"
#include "export/xlsx_export.h"
#include "export/xml_export.h"
#include "pdf_image/image_export.h"
#include "pdf_image/pdf_export.h"

namespace {

// Gives every filter type a plain function of the same signature, so that the table can hold its
// address.
template <class Filter>
std::unique_ptr<TvlmCustomExportFilter> Make() {
    return std::make_unique<Filter>();
}

constexpr TvlmExportFormat kFormats[] = {
    {"txt", Make<TvlmTXTExport>},   {"html", Make<TvlmHTMLExport>}, {"xlsx", Make<TvlmXLSExport>},
    {"xml", Make<TvlmXMLExport>},   {"rtf", Make<TvlmRTFExport>},   {"bmp", Make<TvlmBMPExport>},
    {"jpeg", Make<TvlmJPEGExport>}, {"tiff", Make<TvlmTIFFExport>}, {"pdf", Make<TvlmPDFExport>},
};

}  // namespace

std::span<const TvlmExportFormat> ExportFormats() {
    return kFormats;
}

const TvlmExportFormat* FindExportFormat(std::string_view name) {
    // The match is exact, letter case included: "pdf" is found, "PDF" gives nullptr.
    for (const TvlmExportFormat& f : kFormats)
        if (name == f.Name) return &f;
    return nullptr;
}

std::string ExportFormatNames() {
    std::string names;
    for (const TvlmExportFormat& f : kFormats) names += (names.empty() ? "" : " ") + std::string(f.Name);
    return names;
}
