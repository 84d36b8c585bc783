// Owners of the handles of the C libraries the platform layer draws and finds fonts with:
// a unique_ptr with the library's destroy function, so that no path out of a function, an
// exception included, leaves one behind. get() hands the handle to the library's calls.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>

namespace plat {

template <typename T, void (*Destroy)(T*)>
struct CDeleter {
    void operator()(T* handle) const {
        if (handle) Destroy(handle);
    }
};
template <typename T, void (*Destroy)(T*)>
using CHandle = std::unique_ptr<T, CDeleter<T, Destroy>>;

using CairoContext = CHandle<cairo_t, cairo_destroy>;
using CairoSurface = CHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoPattern = CHandle<cairo_pattern_t, cairo_pattern_destroy>;
using CairoPath = CHandle<cairo_path_t, cairo_path_destroy>;
using CairoRectangleList = CHandle<cairo_rectangle_list_t, cairo_rectangle_list_destroy>;
using CairoFontOptions = CHandle<cairo_font_options_t, cairo_font_options_destroy>;

using FcPatternHandle = CHandle<FcPattern, FcPatternDestroy>;
using FcCharSetHandle = CHandle<FcCharSet, FcCharSetDestroy>;
using FcFontSetHandle = CHandle<FcFontSet, FcFontSetDestroy>;
using FcConfigHandle = CHandle<FcConfig, FcConfigDestroy>;

}  // namespace plat
