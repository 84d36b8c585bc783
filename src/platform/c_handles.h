// Owners of the handles of the C libraries the core draws, finds fonts, converts code pages
// and compresses with: a unique_ptr with the library's destroy function, so that no path
// out of a function, an exception included, leaves one behind. get() hands the handle to
// the library's calls. (HarfBuzz and CUPS have theirs beside the code that links them.)
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <iconv.h>
#include <zlib.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

namespace plat {

// Destroy's result, where it has one, says nothing an owner could act on.
template <typename T, auto Destroy>
struct CDeleter {
    void operator()(T* handle) const {
        if (handle) Destroy(handle);
    }
};
template <typename T, auto Destroy>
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

using FtLibrary = CHandle<FT_LibraryRec_, FT_Done_FreeType>;
using FtFace = CHandle<FT_FaceRec_, FT_Done_Face>;
using CairoFontFace = CHandle<cairo_font_face_t, cairo_font_face_destroy>;

// An iconv conversion; empty when iconv has none between the two encodings.
using IconvHandle = CHandle<void, iconv_close>;
inline IconvHandle OpenIconv(const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// A zlib stream from an init call that succeeded to its end call. Start runs the init on a
// fresh stream and returns zlib's code; the stream keeps its message after a failed init.
template <auto End>
class ZlibStream {
  public:
    ZlibStream() = default;
    ~ZlibStream() { Reset(); }
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    template <class Init>
    int Start(Init&& init) {
        Reset();
        z_ = z_stream{};
        const int rc = init(&z_);
        live_ = rc == Z_OK;
        return rc;
    }
    void Reset() {
        if (live_) End(&z_);
        live_ = false;
    }
    bool Live() const { return live_; }
    z_stream* get() { return &z_; }
    z_stream* operator->() { return &z_; }
    const z_stream& operator*() const { return z_; }

  private:
    z_stream z_{};
    bool live_ = false;
};
using InflateStream = ZlibStream<inflateEnd>;
using DeflateStream = ZlibStream<deflateEnd>;

}  // namespace plat
