// Whole files drawn: the bytes are a .VL3 file (plain or gzip), every page of which is drawn
// onto a small bitmap, so that the values in a file are fuzzed as well as its structure.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "objects/page.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/gzip_compressor.h"
#include "storage/load_limits.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// Pages drawn per input: enough for every page of a small file, few for one of many.
constexpr int kPagesDrawn = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TvlmGZipCompressor compressor;
    // Small limits keep each run short; the mechanisms under them are the same.
    static TvlmScopedLoadLimits limits(
        {.MinItemMemory = 4 << 20, .ItemMemoryPerByte = 8, .ObjectsPerPage = 2000});
    TvlmReport report;
    report.EngineOptions.SilentMode = true;
    TvlmPreviewPages& pages = report.PreviewPages();
    try {
        plat::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
        pages.LoadFromStream(stream, false);
    } catch (const plat::Error&) {
        return 0;
    }
    plat::Bitmap sheet(64, 90);
    std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
    const int count = pages.Count();
    for (int i = 0; i < count && i < kPagesDrawn; ++i) {
        try {
            pages.PageSize(i);
            // Zoom 1 with the sheet's clip box: objects anywhere on the page, drawn as a
            // screen would draw the corner it shows.
            pages.DrawPage(i, *canvas, 1, 1, 0, 0);
            // Zoomed far out, so that every object meets the clip region.
            pages.DrawPage(i, *canvas, 0.05, 0.05, 0, 0);
        } catch (const plat::Error&) {
        }
    }
    return 0;
}
