/*
 * Writes a multi-page PDF through cairo, one sheet at a time. BeginPage sizes the sheet and hands
 * out a canvas over a context scaled to device pixels, EndPage emits the page and counts it, and
 * Finish ends an open page, closes the file and reports a failed surface. The canvas draws through
 * the context and the context onto the surface, so they are released in that order.
 */
#include "platform/print_document.h"

#include <cairo-pdf.h>

#include <charconv>

#include "platform/cairo_canvas.h"
#include "platform/errors.h"

namespace plat {

namespace {
// A PDF point is 1/72 inch and an inch is 25.4 mm, so 210 mm come to about 595.28 points.
constexpr double kPointsPerMM = 72.0 / 25.4;
}

PdfPrintDocument::PdfPrintDocument(const std::string& path, const std::string& title) : path_(path) {
    // The sheet size is set per page; A4 only stands until the first page.
    surface_.reset(cairo_pdf_surface_create(path.c_str(), 210 * kPointsPerMM, 297 * kPointsPerMM));
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS)
        throw FileError(
            Text("plPrintDocCreate", {path, cairo_status_to_string(cairo_surface_status(surface_.get()))}));
    if (!title.empty())
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "vl3");
}

PdfPrintDocument::~PdfPrintDocument() {
    // Members are destroyed only after this body, so the canvas and context are dropped by hand
    // before the surface is finished.
    canvas_.reset();
    cr_.reset();
    // A document dropped unfinished still closes its file; the owner removes it.
    if (surface_) cairo_surface_finish(surface_.get());
}

namespace {
// A size from the file as a person reads it: six significant digits, "1e+308" rather than
// three hundred of them.
std::string Millimetres(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}
}  // namespace

Canvas& PdfPrintDocument::BeginPage(double widthMM, double heightMM, int32_t dpiX, int32_t dpiY,
                                    double originXMM, double originYMM) {
    if (canvas_) EndPage();
    // Written as negated comparisons so that NaN is rejected too.
    if (!(widthMM > 0) || !(heightMM > 0) || widthMM > 15000 || heightMM > 15000)
        throw Error(Text("plSheetSize", {Millimetres(widthMM), Millimetres(heightMM)}));
    if (dpiX <= 0 || dpiY <= 0) throw Error(Text("plZeroResolution"));
    // cairo wants the page size set before anything is drawn on that page.
    cairo_pdf_surface_set_size(surface_.get(), widthMM * kPointsPerMM, heightMM * kPointsPerMM);
    cr_.reset(cairo_create(surface_.get()));
    if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS)
        throw Error(Text("plPrintDocDraw", {cairo_status_to_string(cairo_status(cr_.get()))}));
    // The offset is applied in points, before the scale turns units into pixels. At 600 dpi one
    // pixel is 72 / 600 = 0.12 points.
    cairo_translate(cr_.get(), originXMM * kPointsPerMM, originYMM * kPointsPerMM);
    cairo_scale(cr_.get(), 72.0 / dpiX, 72.0 / dpiY);
    canvas_ = std::make_unique<CairoCanvas>(cr_.get(), dpiX, dpiY, true, true);
    return *canvas_;
}

void PdfPrintDocument::EndPage() {
    // Finish calls this unconditionally; with no page open nothing is emitted or counted.
    if (!canvas_) return;
    canvas_.reset();
    cairo_show_page(cr_.get());
    cr_.reset();
    ++pages_;
}

void PdfPrintDocument::Finish() {
    if (finished_) return;
    EndPage();
    cairo_surface_finish(surface_.get());
    // Set before the status check, so a later call returns at once even if this one threw.
    finished_ = true;
    cairo_status_t status = cairo_surface_status(surface_.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw FileError(Text("plPrintDocWrite", {path_, cairo_status_to_string(status)}));
}

}  // namespace plat
