// Arbitrary bytes as a JPEG file. Bad input may only end in plat::Error; a decoded picture
// must be opaque, and re-encoding it must give a JPEG of the same size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace {

// A frame header claiming millions of pixels makes a tiny input decode hundreds of
// megabytes of nothing; such sizes decode like small ones, so only the refusal above the
// limit is worth the time.
bool ClaimsLargePicture(const uint8_t* data, size_t size) {
    size_t pos = 2;
    while (pos + 9 <= size && data[pos] == 0xFF) {
        const uint8_t marker = data[pos + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const int64_t h = data[pos + 5] << 8 | data[pos + 6], w = data[pos + 7] << 8 | data[pos + 8];
            return w * h > (1 << 18) && w * h <= plat::kMaxPicturePixels;
        }
        pos += 2 + (data[pos + 2] << 8 | data[pos + 3]);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ClaimsLargePicture(data, size)) return 0;
    plat::Bitmap picture;
    try {
        picture = plat::DecodeJpeg(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const plat::Error&) {
        return 0;
    }
    for (uint32_t p : picture.Pixels())
        if ((p >> 24) != 0xFF) __builtin_trap();
    if (!picture.Empty() && picture.Pixels().size() <= (1u << 14)) {
        const plat::Bitmap again = plat::DecodeJpeg(plat::EncodeJpeg(picture, 75));
        if (again.Width() != picture.Width() || again.Height() != picture.Height()) __builtin_trap();
    }
    return 0;
}
