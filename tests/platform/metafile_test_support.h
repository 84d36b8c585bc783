// Test support for the metafile player: a canvas that logs every call with the objects and
// clip in force, and writers of WMF and EMF records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/metafile.h"

namespace mftest {

using namespace plat;

// ---------------------------------------------------------------------------------------
// A canvas that logs every call with the current objects and the clip in force.

struct Call {
    std::string op;
    std::vector<Point> pts;
    Rect r;
    // Add sets these three from the canvas members of the same names when the call is logged, so a
    // test can see which objects were selected for one particular call.
    Pen pen;
    Brush brush;
    Font font;
    std::u32string text;
    // Tells a null advances pointer from a pointer to an empty vector; both leave the vector below
    // empty.
    bool hasAdvances = false;
    std::vector<int32_t> advances;
    // The rectangle passed to TextOut itself, kept apart from clip below, which is the canvas clip
    // in force. A text call can have either, both or neither.
    bool textClipped = false;
    Rect textClip;
    uint32_t flags = 0;
    bool hasClip = false;
    Rect clip;
    TColor color = 0;
    Bitmap bitmap;
};

// State calls are not logged themselves: SaveState, RestoreState and IntersectClipRect only change
// the clip, and their effect shows in the clip fields of the calls that follow.
class MockCanvas : public Canvas {
  public:
    std::vector<Call> calls;
    std::vector<std::pair<bool, Rect>> saved;
    bool hasClip = false;
    Rect clip;
    // Counts RestoreState calls that found nothing saved. Saves left open show up as entries
    // remaining in saved, so both have to be checked to prove that saves and restores pair up.
    int unbalanced = 0;

    // Returns copies in call order, matching op exactly. An op that was not called gives an empty
    // vector, so check the size before indexing.
    std::vector<Call> Of(const std::string& op) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }

    int32_t PixelsPerInchX() const override { return 96; }
    int32_t PixelsPerInchY() const override { return 96; }
    void MoveTo(int32_t x, int32_t y) override { Add("MoveTo").pts = {{x, y}}; }
    void LineTo(int32_t x, int32_t y) override { Add("LineTo").pts = {{x, y}}; }
    void Polyline(const std::vector<Point>& p) override { Add("Polyline").pts = p; }
    void Polygon(const std::vector<Point>& p) override { Add("Polygon").pts = p; }
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override { Add("Rectangle").r = {l, t, r, b}; }
    void RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) override {
        Call& c = Add("RoundRect");
        c.r = {l, t, r, b};
        // The corner size travels as the single entry of pts, w in x and h in y.
        c.pts = {{w, h}};
    }
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override { Add("Ellipse").r = {l, t, r, b}; }
    void FillRect(const Rect& r) override { Add("FillRect").r = r; }
    void SetPixel(int32_t x, int32_t y, TColor color) override {
        Call& c = Add("SetPixel");
        c.pts = {{x, y}};
        c.color = color;
    }
    void TextOut(int32_t x, int32_t y, std::u32string_view text, const std::vector<int32_t>* advances,
                 const Rect* clipRect, uint32_t f) override {
        Call& c = Add("TextOut");
        c.pts = {{x, y}};
        // The view and both pointers belong to the caller, so the log takes the contents and not
        // the addresses.
        c.text = std::u32string(text);
        c.hasAdvances = advances != nullptr;
        if (advances) c.advances = *advances;
        c.textClipped = clipRect != nullptr;
        if (clipRect) c.textClip = *clipRect;
        c.flags = f;
    }
    // Em size h: ascent 4/5 of it, descent the rest; every character 7 pixels wide.
    TextMetrics GetTextMetrics() override {
        // The height may be negative, hence the absolute value. Descent is what ascent leaves
        // over, so the two always add up to h despite integer division: h = 11 gives 8 and 3.
        int32_t h = std::abs(font.height);
        return TextMetrics{h, h * 4 / 5, h - h * 4 / 5, 0, 7};
    }
    std::vector<int32_t> CharAdvances(std::u32string_view text) override {
        // One entry per UTF-32 character, using the same width as GetTextMetrics, so a
        // three-character text is 21 pixels wide.
        return std::vector<int32_t>(text.size(), 7);
    }
    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override {
        Call& c = Add("StretchDraw");
        c.r = dest;
        c.bitmap = bitmap;
    }
    void IntersectClipRect(const Rect& r) override {
        // Without a clip the drawing area is unlimited and clip holds nothing meaningful, so the
        // first rectangle is taken whole. Later ones can only shrink it: {0, 0, 100, 100} cut by
        // {50, 20, 200, 80} leaves {50, 20, 100, 80}.
        if (hasClip) {
            clip = {std::max(clip.left, r.left), std::max(clip.top, r.top), std::min(clip.right, r.right),
                    std::min(clip.bottom, r.bottom)};
        } else {
            clip = r;
        }
        hasClip = true;
    }
    // Only the clip is stacked. Pen, brush and font stay as they are across a save and restore.
    void SaveState() override { saved.push_back({hasClip, clip}); }
    void RestoreState() override {
        // Calling back() or pop_back() on an empty vector is undefined, so a surplus restore is
        // counted and the clip left alone.
        if (saved.empty()) {
            ++unbalanced;
            return;
        }
        hasClip = saved.back().first;
        clip = saved.back().second;
        saved.pop_back();
    }

  private:
    Call& Add(const std::string& op) {
        Call c;
        c.op = op;
        c.pen = pen;
        c.brush = brush;
        c.font = font;
        c.hasClip = hasClip;
        c.clip = clip;
        calls.push_back(std::move(c));
        // The reference lets the caller fill in its own fields after the common ones. It is good
        // only until the next Add, because push_back may move the elements.
        return calls.back();
    }
};

// ---------------------------------------------------------------------------------------
// Writers of metafile records.

inline void U16(std::string& s, uint32_t v) {
    // Low byte first, as metafiles store numbers. Bits above the low 16 are dropped, so -1 passed
    // as an int is written as FF FF.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void U32(std::string& s, uint32_t v) {
    U16(s, v & 0xFFFF);
    U16(s, v >> 16);
}
inline void F32(std::string& s, float f) {
    // Copying the bytes keeps the bit pattern without breaking aliasing rules; 1.0f becomes 00 00
    // 80 3F.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(s, u);
}

// A 24-bit bottom-up DIB (header and pixels) of 0xRRGGBB values given top row first.
inline std::string Dib24(int w, int h, const std::vector<uint32_t>& topDown) {
    std::string d;
    U32(d, 40);
    U32(d, w);
    U32(d, h);
    U16(d, 1);
    U16(d, 24);
    // Compression, image size, resolution and colour counts, all zero. These 24 bytes complete the
    // 40 announced in the first field.
    for (int i = 0; i < 6; ++i) U32(d, 0);
    // DIB rows are padded to a multiple of 4 bytes: for w = 2, 6 bytes of pixels become a stride
    // of 8.
    int stride = (w * 3 + 3) & ~3;
    // A positive height in the header means the bottom row comes first, so the rows are written in
    // reverse.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            uint32_t c = topDown[y * w + x];
            // Pixels are stored blue, green, red: 0xFF0000 is written as 00 00 FF.
            row += static_cast<char>(c & 0xFF);
            row += static_cast<char>((c >> 8) & 0xFF);
            row += static_cast<char>((c >> 16) & 0xFF);
        }
        row.resize(stride, '\0');
        d += row;
    }
    return d;
}

inline const std::vector<uint32_t> kQuad = {0xFF0000, 0x00FF00, 0x0000FF,
                                            0xFFFFFF};  // red green / blue white

// WMF records: parameters are given in the order the record stores them (GDI's reversed
// argument order), as 16-bit words, or as raw bytes.
class Wmf {
  public:
    Wmf& Rec(uint16_t function, std::initializer_list<int> words) {
        std::string p;
        for (int w : words) U16(p, static_cast<uint16_t>(w));
        return Raw(function, p);
    }
    Wmf& Raw(uint16_t function, std::string params) {
        // Record sizes are counted in 16-bit words, so an odd byte has to be filled up before the
        // size is worked out.
        if (params.size() % 2) params += '\0';
        // The size includes its own two words and the function word. A record with one parameter
        // word, such as Select, has size 4.
        U32(records_, static_cast<uint32_t>(3 + params.size() / 2));
        U16(records_, function);
        records_ += params;
        return *this;
    }
    // Shorthands in GDI's argument order.
    Wmf& Pen(int style, int width, uint32_t color) {
        std::string p;
        U16(p, style);
        U16(p, width);
        // The pen width is stored as a point, and this is its unused y half.
        U16(p, 0);
        U32(p, color);
        return Raw(0x02FA, p);
    }
    Wmf& Brush(int style, uint32_t color, int hatch = 0) {
        std::string p;
        U16(p, style);
        U32(p, color);
        U16(p, hatch);
        return Raw(0x02FC, p);
    }
    Wmf& FontRec(int height, int escapement, int weight, bool italic, const std::string& face) {
        std::string p;
        // The second value is the character width, left at 0; escapement is written twice, the
        // second time as orientation.
        for (int v : {height, 0, escapement, escapement, weight}) U16(p, static_cast<uint16_t>(v));
        p += static_cast<char>(italic);
        // Seven one-byte fields lie between the italic flag and the face name. Changing their
        // number would shift the start of the name.
        p += std::string(7, '\0');
        p += face;
        p += '\0';
        return Raw(0x02FB, p);
    }
    // This writer hands out no object numbers, so the caller has to know which slot an object
    // created earlier will occupy.
    Wmf& Select(int i) { return Rec(0x012D, {i}); }
    Wmf& Rect4(uint16_t fn, int l, int t, int r, int b) { return Rec(fn, {b, r, t, l}); }
    Wmf& Rectangle(int l, int t, int r, int b) { return Rect4(0x041B, l, t, r, b); }
    Wmf& MoveTo(int x, int y) { return Rec(0x0214, {y, x}); }
    Wmf& LineTo(int x, int y) { return Rec(0x0213, {y, x}); }
    Wmf& WindowOrg(int x, int y) { return Rec(0x020B, {y, x}); }
    Wmf& WindowExt(int x, int y) { return Rec(0x020C, {y, x}); }
    Wmf& TextOut(int x, int y, const std::string& s) {
        std::string p;
        // The count is the length before padding. For "abc" it is 3, while four bytes follow so
        // that y and x start on a word boundary.
        U16(p, static_cast<uint16_t>(s.size()));
        p += s;
        if (s.size() % 2) p += '\0';
        U16(p, static_cast<uint16_t>(y));
        U16(p, static_cast<uint16_t>(x));
        return Raw(0x0521, p);
    }
    Wmf& ExtTextOut(int x, int y, const std::string& s, std::vector<int> dx, int options = 0,
                    std::vector<int> rect = {}) {
        std::string p;
        U16(p, static_cast<uint16_t>(y));
        U16(p, static_cast<uint16_t>(x));
        U16(p, static_cast<uint16_t>(s.size()));
        U16(p, static_cast<uint16_t>(options));
        // The rectangle is written left, top, right, bottom, not reversed. It is present in the
        // record only when options says so, so a caller giving four values must set the matching
        // option bits as well.
        for (int v : rect) U16(p, static_cast<uint16_t>(v));
        p += s;
        if (s.size() % 2) p += '\0';
        for (int d : dx) U16(p, static_cast<uint16_t>(d));
        return Raw(0x0A32, p);
    }
    Wmf& StretchDib(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const std::string& dib,
                    uint32_t rop = 0xCC0020) {
        std::string p;
        U32(p, rop);
        // The colour usage word, 0 for plain RGB colours. DibStretchBlt has no such word, which is
        // the only difference in layout between the two.
        U16(p, 0);
        for (int v : {sh, sw, sy, sx, h, w, y, x}) U16(p, static_cast<uint16_t>(v));
        return Raw(0x0F43, p + dib);
    }
    Wmf& DibStretchBlt(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const std::string& dib,
                       uint32_t rop = 0xCC0020) {
        std::string p;
        U32(p, rop);
        for (int v : {sh, sw, sy, sx, h, w, y, x}) U16(p, static_cast<uint16_t>(v));
        return Raw(0x0B41, p + dib);
    }
    Wmf& Bytes(const std::string& raw) {
        // Adds no size, function or padding; the caller supplies whole records or whatever else
        // the stream should contain.
        records_ += raw;
        return *this;
    }

    std::string Plain() const {
        std::string f;
        U16(f, 1);
        U16(f, 9);
        U16(f, 0x300);
        // The file size in words covers the 18-byte header, the records and the 6-byte end record.
        // With a lone 8-byte Select that is 32 / 2 = 16.
        U32(f, static_cast<uint32_t>((18 + records_.size() + 6) / 2));
        U16(f, 16);
        U32(f, 16);
        U16(f, 0);
        std::string eof;
        U32(eof, 3);
        U16(eof, 0);
        return f + records_ + eof;
    }
    std::string Placeable(int l, int t, int r, int b, int inch) const {
        std::string h;
        U32(h, 0x9AC6CDD7);
        U16(h, 0);
        for (int v : {l, t, r, b}) U16(h, static_cast<uint16_t>(v));
        // Logical units per inch: a box 1440 units wide with inch = 1440 is one inch wide.
        U16(h, inch);
        U32(h, 0);
        U16(h, 0);  // checksum: not checked
        return h + Plain();
    }

  private:
    std::string records_;
};

// EMF records with 32-bit fields.
class Emf {
  public:
    Emf& Rec(uint32_t type, const std::string& payload) {
        std::string p = payload;
        while (p.size() % 4) p += '\0';
        U32(records_, type);
        // The size counts the type and size fields as well as the padding: a 5-byte payload is
        // filled up to 8 and gives 16.
        U32(records_, static_cast<uint32_t>(8 + p.size()));
        records_ += p;
        ++count_;
        return *this;
    }
    // 64-bit values let a braced list mix negative numbers with unsigned ones such as 0xFFFFFFFF;
    // the cast keeps the low 32 bits.
    Emf& Ints(uint32_t type, std::initializer_list<int64_t> values) {
        std::string p;
        for (int64_t v : values) U32(p, static_cast<uint32_t>(v));
        return Rec(type, p);
    }
    Emf& Bytes(const std::string& raw) {
        // Leaves count_ alone, so the record count in the header covers only what went through
        // Rec.
        records_ += raw;
        return *this;
    }
    // Frame in hundredths of a millimetre; a reference device of 4 pixels per millimetre.
    std::string Build(int fl, int ft, int fr, int fb, int handles = 16) const {
        std::string h;
        U32(h, 1);
        U32(h, 88);
        for (int v : {0, 0, 0, 0}) U32(h, v);
        for (int v : {fl, ft, fr, fb}) U32(h, static_cast<uint32_t>(v));
        U32(h, 0x464D4520);
        U32(h, 0x10000);
        U32(h, static_cast<uint32_t>(88 + records_.size() + 20));
        // The header and the end record count as records too.
        U32(h, count_ + 2);
        U16(h, handles);
        U16(h, 0);
        // No description and no palette, then the device size of 1000 by 1000 pixels on 250 by 250
        // millimetres. A frame 2500 units wide is therefore 25 mm, or 100 pixels.
        for (int v : {0, 0, 0, 1000, 1000, 250, 250}) U32(h, v);
        std::string eof;
        for (int v : {14, 20, 0, 16, 20}) U32(eof, v);
        return h + records_ + eof;
    }

  private:
    std::string records_;
    uint32_t count_ = 0;
};

// Four bytes a point, x first. The point count is not included; the caller writes it ahead of
// this.
inline std::string Points16(std::initializer_list<Point> pts) {
    std::string p;
    for (const Point& pt : pts) {
        U16(p, static_cast<uint16_t>(pt.x));
        U16(p, static_cast<uint16_t>(pt.y));
    }
    return p;
}

// Stands in for the four 32-bit bounds that open many EMF drawing records, keeping the later
// fields at their proper offsets.
inline std::string Bounds() {
    return std::string(16, '\0');
}

inline MockCanvas Play(const std::string& bytes, Rect dest) {
    auto mf = Metafile::Parse(bytes);
    MockCanvas c;
    mf->Play(c, dest);
    // Every playback also checks that saves and restores balance. These are EXPECTs, so the log is
    // still returned when one fails.
    EXPECT_TRUE(c.saved.empty());
    EXPECT_EQ(c.unbalanced, 0);
    return c;
}

}  // namespace mftest
