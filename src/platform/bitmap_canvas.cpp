// The canvas over a Bitmap: a cairo image surface on the bitmap's own pixels, which are
// already in cairo's ARGB32 layout (top-down rows of width * 4 bytes). The bitmap must
// outlive the canvas and keep its size meanwhile; its pixels may be read or changed between
// drawing calls, as every call flushes its work to them.
#include <cairo.h>

#include "platform/bitmap.h"
#include "platform/cairo_canvas.h"
#include "platform/errors.h"

namespace plat {

std::unique_ptr<Canvas> CreateBitmapCanvas(Bitmap& target, int32_t dpiX, int32_t dpiY, bool antialiasText) {
    cairo_surface_t* surface;
    if (target.Empty()) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    } else {
        auto* data = reinterpret_cast<unsigned char*>(target.Pixels().data());
        surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, target.Width(),
                                                      target.Height(), target.Width() * 4);
    }
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);  // the context holds the surface
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        throw Error("Cannot draw on a bitmap of this size");
    }
    std::unique_ptr<Canvas> canvas;
    try {
        canvas = std::make_unique<CairoCanvas>(cr, dpiX, dpiY, antialiasText, false);
    } catch (...) {
        cairo_destroy(cr);
        throw;
    }
    cairo_destroy(cr);  // the canvas keeps its own reference
    return canvas;
}

}  // namespace plat
