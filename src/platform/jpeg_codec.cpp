// JPEG through libjpeg. libjpeg reports fatal errors through a callback that must not
// return; it jumps back to the decoder's setjmp, which turns the message into an exception
// once libjpeg's frames are gone. Everything the jump could skip lives in a heap state.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/bitmap.h"
#include "platform/errors.h"

namespace plat {

namespace {

// Progressive files rescan the whole picture for every scan: a short file of empty scans
// would keep the decoder busy for minutes. Real encoders write about ten.
constexpr int kMaxScans = 100;
// Coefficient memory a progressive or multi-scan file may ask libjpeg for.
constexpr uint64_t kMaxCoefficientBytes = uint64_t{1} << 30;

struct ErrorManager {
    jpeg_error_mgr mgr;  // first, so that libjpeg's pointer converts back
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    bool inputEnded = false;
};

ErrorManager& Errors(j_common_ptr c) {
    return *reinterpret_cast<ErrorManager*>(c->err);
}

[[noreturn]] void OnError(j_common_ptr c) {
    c->err->format_message(c, Errors(c).message);
    std::longjmp(Errors(c).jump, 1);
}

void OnMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace output
    ++c->err->num_warnings;
    if (c->err->msg_code == JWRN_JPEG_EOF) Errors(c).inputEnded = true;
}

void OnProgress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
        std::snprintf(Errors(c).message, JMSG_LENGTH_MAX, "%s",
                      Text("plJpegTooManyScans", {std::to_string(kMaxScans)}).c_str());
        std::longjmp(Errors(c).jump, 1);
    }
}

void InstallErrors(ErrorManager& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = OnError;
    e.mgr.emit_message = OnMessage;
}

struct DecodeState {
    jpeg_decompress_struct info{};
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    bool created = false;
    std::vector<JSAMPLE> row;
    Bitmap bitmap;
    ~DecodeState() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Encoded bytes go straight into a string (libjpeg's memory destination leaks its buffer
// when compression fails half-way).
struct StringDestination {
    jpeg_destination_mgr mgr{};  // first, so that libjpeg's pointer converts back
    std::string* out = nullptr;
    JOCTET buffer[16384];
};

StringDestination& Destination(j_compress_ptr c) {
    return *reinterpret_cast<StringDestination*>(c->dest);
}

void InitDestination(j_compress_ptr c) {
    StringDestination& d = Destination(c);
    d.mgr.next_output_byte = d.buffer;
    d.mgr.free_in_buffer = sizeof d.buffer;
}

boolean EmptyDestination(j_compress_ptr c) {
    StringDestination& d = Destination(c);
    d.out->append(reinterpret_cast<const char*>(d.buffer), sizeof d.buffer);
    InitDestination(c);
    return TRUE;
}

void TermDestination(j_compress_ptr c) {
    StringDestination& d = Destination(c);
    d.out->append(reinterpret_cast<const char*>(d.buffer), sizeof d.buffer - d.mgr.free_in_buffer);
}

struct EncodeState {
    jpeg_compress_struct info{};
    ErrorManager errors;
    StringDestination dest;
    bool created = false;
    std::vector<JSAMPLE> row;
    std::string out;
    ~EncodeState() {
        if (created) jpeg_destroy_compress(&info);
    }
};

uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    uint64_t total = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& c = info.comp_info[i];
        total += uint64_t{c.width_in_blocks} * c.height_in_blocks * sizeof(JBLOCK);
    }
    return total;
}

// The work after setjmp is kept out of the function that called it, so that the jump
// back finds no local of that frame changed.
void Decode(DecodeState& s, std::string_view bytes) {
    jpeg_decompress_struct& info = s.info;
    jpeg_create_decompress(&info);
    s.created = true;
    s.progress.progress_monitor = OnProgress;
    info.progress = &s.progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) throw FormatError(Text("plJpegNoImage"));
    if (static_cast<int64_t>(info.image_width) * info.image_height > kMaxPicturePixels)
        throw FormatError(Text("plJpegTooLarge"));
    if (jpeg_has_multiple_scans(&info) && CoefficientBytes(info) > kMaxCoefficientBytes)
        throw FormatError(Text("plJpegTooLarge"));

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int components = cmyk ? 4 : 3;
    if (info.output_components != components) throw FormatError(Text("plJpegColours"));
    // Adobe's writers store CMYK inverted and say so with their marker.
    const bool inverted = cmyk && info.saw_Adobe_marker;

    s.bitmap = Bitmap(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height),
                      0xFF000000u);
    s.row.resize(static_cast<size_t>(info.output_width) * components);
    // Multi-scan files are read whole before the first row comes out. A single-scan file
    // that runs out keeps the rows decoded until then, which may still be buffered for up
    // to two bands of MCU rows, and the rest stays black.
    const bool endedBeforeOutput = s.errors.inputEnded;
    const JDIMENSION band = static_cast<JDIMENSION>(info.max_v_samp_factor * info.min_DCT_scaled_size);
    JDIMENSION stopAt = info.output_height;
    while (info.output_scanline < stopAt) {
        if (s.errors.inputEnded && !endedBeforeOutput && stopAt == info.output_height)
            stopAt = std::min(stopAt, info.output_scanline + 2 * band);
        JSAMPROW rows[1] = {s.row.data()};
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint32_t* dst = s.bitmap.Row(static_cast<int32_t>(y));
        const JSAMPLE* p = s.row.data();
        for (JDIMENSION x = 0; x < info.output_width; ++x, p += components) {
            uint32_t r, g, b;
            if (cmyk) {
                // Inverted form: 255 means no ink.
                uint32_t c = p[0], m = p[1], ye = p[2], k = p[3];
                if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                r = (c * k + 127) / 255;
                g = (m * k + 127) / 255;
                b = (ye * k + 127) / 255;
            } else {
                r = p[0], g = p[1], b = p[2];
            }
            dst[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

void Encode(EncodeState& s, const Bitmap& bitmap, int quality) {
    jpeg_compress_struct& info = s.info;
    jpeg_create_compress(&info);
    s.created = true;
    s.dest.out = &s.out;
    s.dest.mgr.init_destination = InitDestination;
    s.dest.mgr.empty_output_buffer = EmptyDestination;
    s.dest.mgr.term_destination = TermDestination;
    info.dest = &s.dest.mgr;
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);  // YCbCr with 4:2:0 sampling
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    s.row.resize(static_cast<size_t>(bitmap.Width()) * 3);
    while (info.next_scanline < info.image_height) {
        const uint32_t* src = bitmap.Row(static_cast<int32_t>(info.next_scanline));
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            s.row[3 * x] = static_cast<JSAMPLE>((src[x] >> 16) & 255);
            s.row[3 * x + 1] = static_cast<JSAMPLE>((src[x] >> 8) & 255);
            s.row[3 * x + 2] = static_cast<JSAMPLE>(src[x] & 255);
        }
        JSAMPROW rows[1] = {s.row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
}

}  // namespace

Bitmap DecodeJpeg(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xD8)
        throw FormatError(Text("plJpegNoStart"));
    const auto s = std::make_unique<DecodeState>();
    InstallErrors(s->errors);
    s->info.err = &s->errors.mgr;
    if (setjmp(s->errors.jump)) throw FormatError(Text("plJpegBad", {s->errors.message}));
    Decode(*s, bytes);
    return std::move(s->bitmap);
}

std::string EncodeJpeg(const Bitmap& bitmap, int quality) {
    if (bitmap.Empty()) throw Error(Text("plJpegEmpty"));
    const auto s = std::make_unique<EncodeState>();
    InstallErrors(s->errors);
    s->info.err = &s->errors.mgr;
    if (setjmp(s->errors.jump)) throw Error(Text("plJpegWrite", {s->errors.message}));
    Encode(*s, bitmap, std::clamp(quality, 1, 100));
    return std::move(s->out);
}

}  // namespace plat
