// Arbitrary bytes as a BMP file. Bad input may only end in plat::Error; a decoded bitmap
// must be opaque and come back unchanged through the 24-bit writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace {

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A header claiming millions of pixels makes a tiny input allocate and fill hundreds of
// megabytes; such sizes decode like small ones, so only the refusal above the limit is
// worth the time.
bool ClaimsLargePicture(const uint8_t* data, size_t size) {
    if (size < 26) return false;
    int64_t w, h;
    if (U32(data + 14) == 12) {
        w = data[18] | data[19] << 8;
        h = data[20] | data[21] << 8;
    } else {
        w = static_cast<int32_t>(U32(data + 18));
        h = static_cast<int32_t>(U32(data + 22));
    }
    const int64_t pixels = std::abs(w) * std::abs(h);
    return pixels > (1 << 18) && pixels <= plat::kMaxPicturePixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ClaimsLargePicture(data, size)) return 0;
    plat::Bitmap bitmap;
    try {
        bitmap = plat::DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const plat::Error&) {
        return 0;
    }
    for (uint32_t p : bitmap.Pixels())
        if ((p >> 24) != 0xFF) __builtin_trap();
    if (bitmap.Pixels().size() <= (1u << 16)) {
        const plat::Bitmap again = plat::DecodeBmp(plat::EncodeBmp24(bitmap));
        if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() ||
            again.Pixels() != bitmap.Pixels())
            __builtin_trap();
    }
    return 0;
}
