// Icon and cursor files: a directory of images, each a PNG or a DIB with its AND mask.
// A picture shows an icon at its own size, which is the first image of the directory.
#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace plat {

namespace {

constexpr size_t kHeaderSize = 6, kEntrySize = 16;

// What is wrong, said after the sentence that the icon cannot be read.
[[noreturn]] void Fail(std::string_view key, std::initializer_list<std::string> args = {}) {
    throw FormatError(Text("plBadIcon") + Text(key, args));
}

uint32_t U16(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32(std::string_view b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

}  // namespace

Bitmap DecodeIco(std::string_view bytes) {
    if (bytes.size() < kHeaderSize) Fail("plIcoHeaderCut");
    const uint32_t type = U16(bytes, 2), count = U16(bytes, 4);
    if (U16(bytes, 0) != 0 || (type != 1 && type != 2)) Fail("plIcoNotIcon");
    if (count == 0) Fail("plIcoNoImage");
    if (kHeaderSize + kEntrySize * count > bytes.size()) Fail("plIcoDirectoryCut");

    const size_t entry = kHeaderSize;
    const uint32_t size = U32(bytes, entry + 8), offset = U32(bytes, entry + 12);
    if (offset >= bytes.size()) Fail("plIcoImageBeyondEnd");
    // A short last image is decoded as far as it goes, like a short BMP.
    const std::string_view image = bytes.substr(offset, size);
    if (image.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return DecodePng(image);
    return DecodeIconDib(image);
}

}  // namespace plat
