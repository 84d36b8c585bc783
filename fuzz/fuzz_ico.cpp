// Arbitrary bytes as an icon or cursor file. Bad input may only end in plat::Error. A
// decoded icon, written as PNG and wrapped in an icon again, must keep its alpha and the
// colour of its opaque pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace {

std::string WrapPng(const std::string& png) {
    std::string ico("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14);
    for (uint32_t v : {static_cast<uint32_t>(png.size()), 22u})
        for (int i = 0; i < 4; ++i) ico.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return ico + png;
}

uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A header claiming millions of pixels makes a tiny input allocate and fill hundreds of
// megabytes; such sizes decode like small ones, so only the refusal above the limit is
// worth the time.
bool ClaimsLargePicture(const uint8_t* data, size_t size) {
    if (size < 22) return false;
    const uint32_t at = U32(data + 18);
    if (at >= size || size - at < 24) return false;
    const uint8_t* img = data + at;
    int64_t w, h;
    if (img[0] == 0x89) {
        w = static_cast<uint32_t>(img[16] << 24 | img[17] << 16 | img[18] << 8 | img[19]);
        h = static_cast<uint32_t>(img[20] << 24 | img[21] << 16 | img[22] << 8 | img[23]);
    } else if (U32(img) == 12) {
        w = img[4] | img[5] << 8;
        h = (img[6] | img[7] << 8) / 2;
    } else {
        w = static_cast<int32_t>(U32(img + 4));
        h = static_cast<int32_t>(U32(img + 8)) / 2;
    }
    const uint64_t pixels = static_cast<uint64_t>(std::abs(w)) * static_cast<uint64_t>(std::abs(h));
    return pixels > (1u << 18) && pixels <= static_cast<uint64_t>(plat::kMaxPicturePixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ClaimsLargePicture(data, size)) return 0;
    plat::Bitmap icon;
    try {
        icon = plat::DecodeIco(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const plat::Error&) {
        return 0;
    }
    // Small pictures only, and within cairo's surface limit.
    if (icon.Empty() || icon.Pixels().size() > (1u << 16) || icon.Width() > 32767 || icon.Height() > 32767)
        return 0;
    const plat::Bitmap again = plat::DecodeIco(WrapPng(plat::EncodePng(icon)));
    if (again.Width() != icon.Width() || again.Height() != icon.Height()) __builtin_trap();
    for (size_t i = 0; i < icon.Pixels().size(); ++i) {
        const uint32_t a = icon.Pixels()[i], b = again.Pixels()[i];
        if ((a >> 24) != (b >> 24)) __builtin_trap();
        if ((a >> 24) == 0xFF && a != b) __builtin_trap();
    }
    return 0;
}
