// The canvas over a Bitmap: a cairo image surface on the bitmap's own pixels, which are
// already in cairo's ARGB32 layout (top-down rows of width * 4 bytes). The bitmap must
// outlive the canvas and keep its size meanwhile; its pixels may be read or changed between
// drawing calls, as every call flushes its work to them.
#include <cairo.h>

#include "platform/bitmap.h"
#include "platform/c_handles.h"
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
    // The context holds the surface, and the canvas its own reference to the context.
    const CairoSurface owned(surface);
    const CairoContext cr(cairo_create(surface));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) throw Error(Text("plBitmapCanvas"));
    return std::make_unique<CairoCanvas>(cr.get(), dpiX, dpiY, antialiasText, false);
}

}  // namespace plat
