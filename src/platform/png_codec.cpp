// PNG through cairo: the writer for image exports and the reader for PNG icon images.
// Bitmaps hold straight alpha while cairo's ARGB32 surfaces are premultiplied, so pixels
// are converted on the way in and out.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/c_handles.h"
#include "platform/errors.h"

namespace plat {

namespace {

using Surface = CairoSurface;

// Read position in the caller's bytes, which must outlive the decoding. pos never passes the end
// of data, and ReadChunk's subtraction relies on that to avoid wrapping.
struct ReadCursor {
    std::string_view data;
    size_t pos = 0;
};

// Delivers exactly the requested length or fails without moving the cursor, so a truncated file
// ends as a cairo error instead of a partial read.
cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (length > c->data.size() - c->pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, c->data.data() + c->pos, length);
    c->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The caller makes sure that four bytes exist from at. Going through uint8_t keeps bytes of 0x80
// and above from being sign-extended into the higher ones.
uint32_t BigEndian32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

// Divides each channel by alpha, rounding to nearest: alpha 128 with channel 64 gives (16320 + 64)
// / 128 = 128. The cap at 255 handles a channel larger than its alpha. Alpha 0 has no recoverable
// colour and becomes 0.
uint32_t Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | channel((p >> 16) & 255) << 16 | channel((p >> 8) & 255) << 8 | channel(p & 255);
}

// Inverse of Unpremultiply up to rounding: alpha 128 with channel 128 gives (16384 + 127) / 255 =
// 64.
uint32_t Premultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 255) return p;
    auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | channel((p >> 16) & 255) << 16 | channel((p >> 8) & 255) << 8 | channel(p & 255);
}

}  // namespace

Bitmap DecodePng(std::string_view bytes) {
    // A PNG starts with 8 signature bytes, then the length and type of the IHDR chunk, 4 bytes
    // each. Width therefore sits at offset 16 and height at 20, and 24 bytes are enough to read
    // both.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The size is checked here because cairo would allocate whatever the header asks for.
    if (bytes.size() < 24 || bytes.substr(0, 8) != std::string_view(kSignature, 8) ||
        bytes.substr(12, 4) != "IHDR")
        throw FormatError(Text("plPngNoHeader"));
    const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
    // Limiting both sides to INT32_MAX first keeps their product inside 64 bits.
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX ||
        static_cast<int64_t>(w) * static_cast<int64_t>(h) > kMaxPicturePixels)
        throw FormatError(Text("plPngSize"));

    ReadCursor cursor{bytes};
    Surface surface(cairo_image_surface_create_from_png_stream(ReadChunk, &cursor));
    // cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw FormatError(Text("plPngBad", {cairo_status_to_string(cairo_surface_status(surface.get()))}));
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    cairo_format_t format = cairo_image_surface_get_format(surface.get());
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        // Any other layout cairo chose is converted by painting it onto ARGB32.
        Surface converted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        const CairoContext cr(cairo_create(converted.get()));
        // SOURCE replaces the target pixels, alpha included, instead of blending over them.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
        cairo_paint(cr.get());
        const cairo_status_t status = cairo_status(cr.get());
        if (status != CAIRO_STATUS_SUCCESS)
            throw FormatError(Text("plPngBad", {cairo_status_to_string(status)}));
        surface = std::move(converted);
        format = CAIRO_FORMAT_ARGB32;
    }
    // Pending drawing has to reach memory before the pixels are read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Rows are stepped by stride, in bytes, because cairo may pad them beyond width * 4.
    const int stride = cairo_image_surface_get_stride(surface.get());
    if (!data) throw FormatError(Text("plPngNoPixels"));

    Bitmap out(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint32_t* dst = out.Row(y);
        // RGB24 leaves the top byte undefined, so it is forced to opaque. ARGB32 pixels go back to
        // straight alpha.
        for (int x = 0; x < width; ++x)
            dst[x] = format == CAIRO_FORMAT_RGB24 ? (src[x] | 0xFF000000u) : Unpremultiply(src[x]);
    }
    return out;
}

std::string EncodePng(const Bitmap& bitmap) {
    if (bitmap.Empty()) throw Error(Text("plPngEmpty"));
    const std::vector<uint32_t>& px = bitmap.Pixels();
    const bool opaque = std::all_of(px.begin(), px.end(), [](uint32_t p) { return (p >> 24) == 255; });
    // Opaque pictures go out as RGB without an alpha channel.
    Surface surface(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                               bitmap.Width(), bitmap.Height()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw Error(Text("plPngWrite", {cairo_status_to_string(cairo_surface_status(surface.get()))}));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint32_t* src = bitmap.Row(y);
        // At alpha 255 premultiplying changes nothing, so whole rows can be copied as they are.
        if (opaque)
            std::memcpy(dst, src, static_cast<size_t>(bitmap.Width()) * 4);
        else
            for (int32_t x = 0; x < bitmap.Width(); ++x) dst[x] = Premultiply(src[x]);
    }
    // The pixels were written behind cairo's back, so it must be told before it reads the surface
    // again.
    cairo_surface_mark_dirty(surface.get());
    std::string out;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), WriteChunk, &out);
    if (status != CAIRO_STATUS_SUCCESS) throw Error(Text("plPngWrite", {cairo_status_to_string(status)}));
    return out;
}

}  // namespace plat
