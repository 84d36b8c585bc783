/*
 * Draws one page of a report into a bitmap and writes it as a PNG file. The arguments are checked
 * first, then the report is loaded and the page number tested against its page count. The page is
 * drawn completely before the output file is touched.
 */
#include <cstdio>

#include "cli/cli.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

int CommandRender(const CliOptions& options) {
    options.AcceptOnly({"page", "zoom"});
    if (options.positional.size() != 2) throw UsageError{vlmGet("cliRenderArgs")};
    int32_t pageNo = 1;
    if (options.Has("page") && !plat::TryTextToInt(options.Get("page"), pageNo))
        throw UsageError{vlmGet("cliPageNeedsNumber")};
    double zoom = 1;
    if (options.Has("zoom")) {
        try {
            zoom = plat::TextToFloat(options.Get("zoom"));
        } catch (const plat::ConversionError&) {
            throw UsageError{vlmGet("cliZoomNeedsNumber")};
        }
        // Written as a negated test so that a NaN fails it as well; 20 is still accepted, 0 is
        // not.
        if (!(zoom > 0 && zoom <= 20)) throw UsageError{vlmGet("cliZoomRange")};
    }
    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    TvlmPreviewPages& pages = report->PreviewPages();
    if (pageNo < 1 || pageNo > pages.Count())
        throw plat::Error(
            plat::Text("cliNoSuchPage", {std::to_string(pageNo), std::to_string(pages.Count())}));
    auto [w, h] = pages.PageSize(pageNo - 1);
    // A page 400 wide at zoom 0.001 rounds to 0, so each side is kept at 1 pixel or more.
    plat::Bitmap sheet(std::max(1, plat::Round32(w * zoom)), std::max(1, plat::Round32(h * zoom)),
                       0xFFFFFFFF);
    {
        // The block ends the canvas before the bitmap is read for encoding.
        std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
        pages.DrawPage(pageNo - 1, *canvas, zoom, zoom, 0, 0);
    }
    for (const std::string& e : report->Errors())
        std::fprintf(stderr, "vl3: %s\n", plat::AnsiToUtf8(plat::Text("cliWarning", {e})).c_str());
    std::string png = plat::EncodePng(sheet);
    plat::AtomicFileWriter writer(options.positional[1]);
    // The data goes to the temporary path, and if writing throws, Commit is not reached.
    plat::WriteWholeFile(writer.TempPath(), png);
    writer.Commit();
    return 0;
}
