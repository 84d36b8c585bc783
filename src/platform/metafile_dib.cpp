// Bitmaps inside metafiles (DIB records).
#include <algorithm>
#include <cmath>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/metafile_player.h"

namespace plat::mf {

namespace {

// Decodes the bitmaps carried by metafile records and paints them. A packed DIB is cut by
// SplitPackedDib into header with colour table and pixel bits; DecodeDib wraps the two as a BMP
// file in memory for the ordinary decoder. AverageColour reduces a decoded bitmap to one colour.
// DrawDib maps the target, crops and mirrors the source to fit, then copies it in one call or
// paints it as runs of equal pixels.
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Swaps red and blue: pixel 0xFF8040 becomes colour 0x4080FF, and the top byte is dropped.
TColor PixelColor(uint32_t argb) {
    return static_cast<TColor>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
}

// Transparency-like raster operations are drawn as runs of the pixels that change the
// destination, since the canvas only copies bitmaps opaquely; a large bitmap is copied.
constexpr int64_t kMaxRunPixels = 1 << 18;

// Pictures inside metafiles are at most a page scanned at 600 dpi; a header asking for
// more (an RLE stream can claim any size in a few bytes) is not decoded.
constexpr int64_t kMaxDibPixels = 40'000'000;

// Names the source pixels that leave the destination untouched.
enum class Skip { None, White, Black, Colour };

}  // namespace

bool DecodeDib(std::string_view bmi, std::string_view bits, Bitmap& out, bool& bottomUp) {
    Bytes h{bmi};
    if (!h.Has(0, 12)) return false;
    uint32_t headerSize = h.U32(0);
    if (headerSize < 12 || headerSize > bmi.size()) return false;
    // A positive height means the rows are stored from the bottom up. The 12-byte header has
    // unsigned 16-bit sizes and is taken as bottom-up.
    bottomUp = headerSize == 12 ? true : h.I32(8) > 0;
    int64_t width = headerSize == 12 ? h.U16(4) : h.I32(4);
    int64_t height = headerSize == 12 ? h.U16(6) : h.I32(8);
    // Tested before decoding allocates anything. Both sides are at most 2^31, so the product fits
    // in int64_t.
    if (std::llabs(width) * std::llabs(height) > kMaxDibPixels) return false;
    // 14 is the size of the BMP file header, whose size field has 32 bits.
    uint64_t total = 14 + static_cast<uint64_t>(bmi.size()) + bits.size();
    if (total > 0xFFFFFFFFu) return false;
    std::string file = "BM";
    file.reserve(static_cast<size_t>(total));
    PutU32(file, static_cast<uint32_t>(total));
    PutU32(file, 0);
    // The pixel offset comes from the length of bmi, so the caller's split decides where the
    // pixels start; a bare 40-byte header gives 54.
    PutU32(file, static_cast<uint32_t>(14 + bmi.size()));
    file.append(bmi);
    file.append(bits);
    try {
        out = DecodeBmp(file);
    } catch (const Error&) {
        return false;
    }
    return !out.Empty();
}

// On success bmi and bits are views into dib, which must outlive them.
bool SplitPackedDib(std::string_view dib, std::string_view& bmi, std::string_view& bits) {
    Bytes d{dib};
    if (!d.Has(0, 12)) return false;
    uint64_t headerSize = d.U32(0), table;
    if (headerSize == 12) {
        uint16_t bitCount = d.U16(10);
        // Colours after a 12-byte header take 3 bytes each, so 8 bits per pixel means 768 bytes.
        table = bitCount <= 8 ? (3ull << bitCount) : 0;
    } else if (headerSize >= 16 && headerSize <= dib.size()) {
        uint16_t bitCount = d.U16(14);
        // Fields that a shorter header does not reach count as 0.
        uint32_t compression = headerSize >= 20 ? d.U32(16) : 0;
        uint64_t used = headerSize >= 36 ? d.U32(32) : 0;
        // Without a stated count the table is full: 4 bits per pixel under a 40-byte header gives
        // 16 * 4 = 64 bytes, so the pixels start at 104.
        uint64_t entries = used ? used : (bitCount <= 8 ? (1ull << bitCount) : 0);
        // Only the 40-byte header is followed by separate colour masks, three for compression 3
        // and four for 6.
        uint64_t masks = headerSize == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
        table = masks + entries * 4;
    } else {
        return false;
    }
    // Summed in 64 bits, so a huge colour count cannot wrap round and pass the test.
    if (headerSize + table > dib.size()) return false;
    size_t at = static_cast<size_t>(headerSize + table);
    bmi = dib.substr(0, at);
    bits = dib.substr(at);
    return true;
}

uint32_t AverageColour(std::string_view bmi, std::string_view bits, uint32_t fallback) {
    Bitmap b;
    bool bottomUp;
    if (!DecodeDib(bmi, bits, b, bottomUp)) return fallback;
    const auto& px = b.Pixels();
    // Samples the bitmap when it is large: 1,000,000 pixels give a step of 244 and 4099 samples.
    size_t step = std::max<size_t>(1, px.size() / 4096);
    uint64_t r = 0, g = 0, bl = 0, n = 0;
    for (size_t i = 0; i < px.size(); i += step, ++n) {
        r += (px[i] >> 16) & 0xFF;
        g += (px[i] >> 8) & 0xFF;
        bl += px[i] & 0xFF;
    }
    if (n == 0) return fallback;
    // The result has red in the low byte, unlike the pixels read above.
    return static_cast<uint32_t>((r / n) | ((g / n) << 8) | ((bl / n) << 16));
}

void Player::DrawDib(const Blit& b, std::string_view bmi, std::string_view bits) {
    if (inPath_) return;
    // These operations do not use the source, so they are settled before anything is decoded.
    switch (b.rop) {
        case 0x000042:  // BLACKNESS
        case 0xFF0062:  // WHITENESS
        case 0xF00021:  // PATCOPY
            return PatBlt(b.x, b.y, b.w, b.h, b.rop);
        case 0xAA0029:
            return;  // leaves the destination as it is
        default:
            break;
    }
    ApplyClip();
    PointD p0 = MapD(b.x, b.y), p1 = MapD(b.x + b.w, b.y + b.h);
    // Mirroring is noted here because the edges below are sorted and no longer show it.
    bool flipX = p1.x < p0.x, flipY = p1.y < p0.y;
    double dl = std::min(p0.x, p1.x), dr = std::max(p0.x, p1.x);
    double dt = std::min(p0.y, p1.y), db = std::max(p0.y, p1.y);
    // When only the extent is wanted the target rectangle stands in for the picture, which is not
    // decoded.
    if (boundsOnly_) {
        c_.FillRect(Rect{ToDevice(dl), ToDevice(dt), ToDevice(dr), ToDevice(db)});
        return;
    }
    Bitmap src;
    bool bottomUp = true;
    if (!DecodeDib(bmi, bits, src, bottomUp)) return;
    int64_t w = src.Width(), h = src.Height();
    int64_t sx = 0, sy = 0, sw = w, sh = h;
    if (!b.wholeSource) {
        sx = b.sx;
        sy = b.sy;
        sw = b.sw;
        sh = b.sh;
    }
    // A negative extent reads backwards from sx: 10 with -4 becomes 6 with 4, mirrored.
    if (sw < 0) {
        sx += sw;
        sw = -sw;
        flipX = !flipX;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
        flipY = !flipY;
    }
    if (sw == 0 || sh == 0) return;
    // The record counts rows from the bottom here: in a bitmap 100 high, sy = 0 with sh = 30 means
    // rows 70 to 99. It needs sh already made positive.
    if (b.dibOrigin && bottomUp) sy = h - sy - sh;
    // Only the part of the source inside the bitmap is drawn, where it would have landed.
    int64_t cx0 = std::max<int64_t>(sx, 0), cx1 = std::min(sx + sw, w);
    int64_t cy0 = std::max<int64_t>(sy, 0), cy1 = std::min(sy + sh, h);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    double kx = (dr - dl) / static_cast<double>(sw), ky = (db - dt) / static_cast<double>(sh);
    // If 100 columns are asked of a bitmap 50 wide for a target of 0..200, kx is 2 and the picture
    // covers 0..100, or 100..200 when mirrored.
    double ex0 = flipX ? dr - (cx1 - sx) * kx : dl + (cx0 - sx) * kx;
    double ex1 = flipX ? dr - (cx0 - sx) * kx : dl + (cx1 - sx) * kx;
    double ey0 = flipY ? db - (cy1 - sy) * ky : dt + (cy0 - sy) * ky;
    double ey1 = flipY ? db - (cy0 - sy) * ky : dt + (cy1 - sy) * ky;
    Rect r{ToDevice(ex0), ToDevice(ey0), ToDevice(ex1), ToDevice(ey1)};
    if (r.Empty()) return;

    bool invert = b.rop == 0x330008;  // NOTSRCCOPY
    Skip skip = Skip::None;
    if (b.transparentColor)
        skip = Skip::Colour;
    else if (b.rop == 0x8800C6)  // SRCAND: white leaves the destination
        skip = Skip::White;
    else if (b.rop == 0xEE0086 || b.rop == 0x660046)  // SRCPAINT, SRCINVERT: black does
        skip = Skip::Black;

    Bitmap part;
    const Bitmap* img = &src;
    // A copy is made only if the source has to be cropped, mirrored or inverted.
    if (cx0 != 0 || cy0 != 0 || cx1 != w || cy1 != h || flipX || flipY || invert) {
        int32_t pw = static_cast<int32_t>(cx1 - cx0), ph = static_cast<int32_t>(cy1 - cy0);
        part = Bitmap(pw, ph);
        for (int32_t y = 0; y < ph; ++y) {
            const uint32_t* from = src.Row(static_cast<int32_t>(flipY ? cy1 - 1 - y : cy0 + y));
            uint32_t* to = part.Row(y);
            for (int32_t x = 0; x < pw; ++x) {
                uint32_t p = from[flipX ? cx1 - 1 - x : cx0 + x];
                to[x] = invert ? (p ^ 0x00FFFFFFu) : p;
            }
        }
        img = &part;
    }
    int32_t iw = img->Width(), ih = img->Height();
    if (skip == Skip::None || static_cast<int64_t>(iw) * ih > kMaxRunPixels) return c_.StretchDraw(r, *img);

    // The record's colour has red in the low byte, so it is reordered to compare with pixels.
    uint32_t key = ((b.transparent & 0xFF) << 16) | (b.transparent & 0xFF00) | ((b.transparent >> 16) & 0xFF);
    auto skipped = [&](uint32_t p) {
        switch (skip) {
            case Skip::White:
                return (p & 0xFFFFFF) == 0xFFFFFF;
            case Skip::Black:
                return (p & 0xFFFFFF) == 0;
            case Skip::Colour:
                return (p & 0xFFFFFF) == key;
            case Skip::None:
                break;
        }
        return false;
    };
    int64_t rw = r.Width(), rh = r.Height();
    for (int32_t y = 0; y < ih; ++y) {
        // Neighbouring rows share an edge, which leaves no gaps: 3 rows over 10 pixels break at 0,
        // 3, 6 and 10. When shrinking, rows that get no height are skipped.
        int32_t top = r.top + static_cast<int32_t>(y * rh / ih);
        int32_t bottom = r.top + static_cast<int32_t>((y + 1) * rh / ih);
        if (bottom <= top) continue;
        const uint32_t* row = img->Row(y);
        for (int32_t x = 0; x < iw;) {
            uint32_t p = row[x];
            int32_t end = x + 1;
            while (end < iw && row[end] == p) ++end;
            if (!skipped(p)) {
                int32_t left = r.left + static_cast<int32_t>(x * rw / iw);
                int32_t right = r.left + static_cast<int32_t>(end * rw / iw);
                if (right > left) {
                    c_.brush = Brush{PixelColor(p), BrushStyle::Solid};
                    c_.FillRect(Rect{left, top, right, bottom});
                }
            }
            // Moves past the whole run, whether it was painted or not.
            x = end;
        }
    }
}

}  // namespace plat::mf
