/*
 * Turns a pixel function into a complete picture file held in a std::string, without touching the
 * disk. The BMP path writes its headers and rows byte by byte; the JPEG path feeds rows to
 * libjpeg, which writes into a memory buffer. Both ask the function for 0x00RRGGBB colours and put
 * the bytes in the order their format needs.
 */
#include "sample_images.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace sample {

namespace {

// Shifting instead of copying memory puts the low byte first on any host.
void PutLe16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(std::string& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// libjpeg reports fatal errors through a callback that must not return; turning them
// into an exception keeps a failing encode from ending the process.
[[noreturn]] void ThrowJpegError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(std::string("JPEG encoding failed: ") + message);
}

}  // namespace

std::string MakeBmp24(int width, int height, const PixelFn& pixel) {
    // Rounds the row up to a multiple of 4 bytes, as BMP requires: width 5 gives 15 bytes, 15 + 3
    // = 18, and clearing the two low bits leaves 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::string out;
    out.reserve(54 + imageBytes);
    out += "BM";
    PutLe32(out, 54 + imageBytes);
    PutLe32(out, 0);
    PutLe32(out, 54);
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(width));
    PutLe32(out, static_cast<uint32_t>(height));
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, 0);  // BI_RGB
    PutLe32(out, imageBytes);
    PutLe32(out, 3780);  // 96 dpi
    PutLe32(out, 3780);
    PutLe32(out, 0);
    PutLe32(out, 0);
    // The positive height in the header means that the bottom row is stored first.
    for (int y = height - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>((c >> 8) & 0xFF);
            out += static_cast<char>((c >> 16) & 0xFF);
        }
        out.append(rowBytes - (out.size() - start), '\0');
    }
    return out;
}

std::string MakeJpeg(int width, int height, const PixelFn& pixel, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // Set after jpeg_std_error, which fills in the handlers, and before the first call that can
    // report an error.
    jerr.error_exit = ThrowJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Both the compressor and the memory buffer must go whatever happens.
    struct Cleanup {
        jpeg_compress_struct* c;
        // Points to the caller's pointer because libjpeg assigns the buffer only after this object
        // is made.
        unsigned char** b;
        ~Cleanup() {
            jpeg_destroy_compress(c);
            std::free(*b);
        }
    };
    jpeg_create_compress(&cinfo);
    Cleanup cleanup{&cinfo, &buffer};
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Has to follow jpeg_set_defaults, which would put the default quality back.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
        int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>((c >> 16) & 0xFF);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(c & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress, and the string copies the bytes
    // before cleanup frees them.
    return std::string(reinterpret_cast<const char*>(buffer), size);
}

}  // namespace sample
