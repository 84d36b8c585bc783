// Windows metafiles (WMF), with or without the placeable header.
//
// The placeable header's bounding box is the frame that maps onto the destination; the
// records' window maps onto that frame. A plain file takes its frame from its first
// window, or from the extent of its drawing when it names none. Viewport records are
// ignored: the viewport is the picture's rectangle. Device-dependent bitmaps (BitBlt and
// StretchBlt with a bitmap), regions and palettes are left out.
#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/metafile_player.h"
#include "platform/metafile_records.h"

namespace plat::mf {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;

// Recognises a standard header by its type, its version and its own size field, which counts
// 16-bit words: 9 words are the 18 bytes of kHeaderSize. A true result also guarantees that the
// whole header lies within the data.
bool HeaderAt(const Bytes& b, size_t at) {
    if (!b.Has(at, kHeaderSize)) return false;
    uint16_t type = b.U16(at), words = b.U16(at + 2), version = b.U16(at + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// Calls f(function, parameters) for each record until the end-of-file record, a record
// that does not fit the data, or f returning false.
template <typename F>
void ForEachRecord(std::string_view data, size_t at, F f) {
    Bytes b{data};
    while (b.Has(at, 6)) {
        // The size counts 16-bit words and includes the 6-byte record header, so a record of 5
        // words is 10 bytes long and carries 4 bytes of parameters. It is held in 64 bits so that
        // doubling it cannot overflow.
        uint64_t words = b.U32(at);
        uint16_t function = b.U16(at + 4);
        // At least 3 words are required so that the parameter length cannot go negative and each
        // step moves forward; a size of 0 would otherwise loop forever.
        if (words < 3 || words * 2 > data.size() - at) break;
        if (function == 0) break;
        if (!f(function, Bytes{data.substr(at + 6, static_cast<size_t>(words * 2 - 6))})) break;
        at += static_cast<size_t>(words * 2);
    }
}

// Reads signed 16-bit pairs, x before y, unlike the single coordinates in other records. It is all
// or nothing: if count points do not fit, the result is empty.
std::vector<PointD> Points(const Bytes& p, size_t at, uint64_t count) {
    std::vector<PointD> pts;
    if (!p.Has(at, count * 4)) return pts;
    pts.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        pts.push_back({double(p.I16(at + i * 4)), double(p.I16(at + i * 4 + 2))});
    return pts;
}

// Takes at most 32 bytes and stops early at a NUL or at the end of the record, so a record cut
// short after the name is still readable.
std::string FaceName(const Bytes& p, size_t at) {
    std::string face;
    for (size_t i = at; i < at + 32 && i < p.size() && p.d[i] != '\0'; ++i) face += p.d[i];
    return face;
}

// Reads both text layouts into one set of values for Player::Text. The plain form holds length,
// string, y, x; the extended form holds y, x, length, options, an optional rectangle, the string
// and optional advances. A record too short for its string draws nothing.
void ExtTextOut(Player& pl, const Bytes& p, bool extended) {
    double x, y;
    uint32_t options = 0;
    size_t len, at;
    double rect[4] = {0, 0, 0, 0};
    bool haveRect = false;
    if (!extended) {
        if (!p.Has(0, 2)) return;
        len = p.U16(0);
        // Strings are padded to an even length. With 5 bytes of text padded is 6, which puts y at
        // offset 8 and x at offset 10.
        size_t padded = (len + 1) & ~size_t{1};
        if (!p.Has(2, padded + 4)) return;
        at = 2;
        y = p.I16(2 + padded);
        x = p.I16(4 + padded);
    } else {
        if (!p.Has(0, 8)) return;
        y = p.I16(0);
        x = p.I16(2);
        len = p.U16(4);
        options = p.U16(6);
        at = 8;
        if (options & 6) {  // ETO_OPAQUE, ETO_CLIPPED: a rectangle follows
            if (!p.Has(8, 8)) return;
            for (int i = 0; i < 4; ++i) rect[i] = p.I16(8 + 2 * i);
            haveRect = true;
            at = 16;
        }
    }
    if (!p.Has(at, len)) return;
    std::string_view bytes = p.d.substr(at, len);
    std::vector<double> byteDx;
    size_t dxAt = at + ((len + 1) & ~size_t{1});
    // The advances are used only if there is one for each byte of the string; otherwise Text
    // measures the run with the canvas font.
    bool haveDx = extended && len > 0 && p.Has(dxAt, len * 2);
    if (haveDx)
        for (size_t i = 0; i < len; ++i) byteDx.push_back(p.I16(dxAt + 2 * i));
    // Some writers count the terminating NUL in the length.
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    std::u32string text;
    std::vector<double> dx;
    // byteDx may now be longer than bytes, because trailing NULs were trimmed from the string
    // only. AnsiRun walks the bytes, so the surplus advances are not read.
    AnsiRun(bytes, haveDx ? &byteDx : nullptr, text, dx);
    pl.Text(x, y, text, haveDx ? &dx : nullptr, options & ~uint32_t{0x10}, haveRect ? rect : nullptr);
}

// DIB blits: with a bitmap the parameters are as listed; without one (a pattern blit)
// a reserved word sits before the destination.
void DibBlit(Player& pl, uint16_t function, const Bytes& p) {
    // The function's high byte gives the number of parameter words of the form without a bitmap: 9
    // gives (9 + 3) * 2 - 6 = 18 bytes, 11 gives 22. A record of exactly that size is taken as a
    // pattern blit.
    size_t fixed = ((function >> 8) + 3) * 2 - 6;  // parameter bytes of the bitmap-less form
    bool withBitmap = p.size() != fixed;
    Player::Blit b;
    if (!p.Has(0, 4)) return;
    b.rop = p.U32(0);
    size_t dibAt;
    if (function == wmr::DibBitBlt || function == wmr::BitBlt) {
        if (!withBitmap) {
            // The reserved word at offset 8 pushes the destination two bytes further than in the
            // bitmap form: height is at 10 here and at 8 below.
            if (p.Has(0, 18)) pl.PatBlt(p.I16(16), p.I16(14), p.I16(12), p.I16(10), b.rop);
            return;
        }
        if (!p.Has(0, 16)) return;
        b.sy = p.I16(4);
        b.sx = p.I16(6);
        // This record has no separate source size, so the blit is unscaled and both sizes come
        // from the same two words.
        b.h = b.sh = p.I16(8);
        b.w = b.sw = p.I16(10);
        b.y = p.I16(12);
        b.x = p.I16(14);
        dibAt = 16;
    } else {  // StretchBlt
        if (!withBitmap) {
            if (p.Has(0, 22)) pl.PatBlt(p.I16(20), p.I16(18), p.I16(16), p.I16(14), b.rop);
            return;
        }
        if (!p.Has(0, 20)) return;
        b.sh = p.I16(4);
        b.sw = p.I16(6);
        b.sy = p.I16(8);
        b.sx = p.I16(10);
        b.h = p.I16(12);
        b.w = p.I16(14);
        b.y = p.I16(16);
        b.x = p.I16(18);
        dibAt = 20;
    }
    // This test comes after the pattern forms on purpose: a BitBlt or StretchBlt record without a
    // bitmap has already been painted through PatBlt.
    if (function == wmr::BitBlt || function == wmr::StretchBlt) return;  // device-dependent bitmap
    std::string_view bmi, bits;
    if (SplitPackedDib(p.d.substr(dibAt), bmi, bits)) pl.DrawDib(b, bmi, bits);
}

// Handles two records that carry a packed bitmap after their fixed fields, 18 bytes for the
// set-to-device form and 22 for the stretching one. Both are drawn only when their colour-usage
// word is 0, meaning the colour table holds RGB values.
void StretchDib(Player& pl, const Bytes& p, bool setToDevice) {
    Player::Blit b;
    b.dibOrigin = true;
    size_t dibAt;
    if (setToDevice) {
        if (!p.Has(0, 18) || p.U16(0) != 0) return;
        // There is no raster operation in this form, so b.rop keeps the value that Blit starts
        // with. Source and destination share one size.
        b.sy = p.I16(6);
        b.sx = p.I16(8);
        b.h = b.sh = p.I16(10);
        b.w = b.sw = p.I16(12);
        b.y = p.I16(14);
        b.x = p.I16(16);
        dibAt = 18;
    } else {
        if (!p.Has(0, 22) || p.U16(4) != 0) return;  // palette-index colours are not drawn
        b.rop = p.U32(0);
        b.sh = p.I16(6);
        b.sw = p.I16(8);
        b.sy = p.I16(10);
        b.sx = p.I16(12);
        b.h = p.I16(14);
        b.w = p.I16(16);
        b.y = p.I16(18);
        b.x = p.I16(20);
        dibAt = 22;
    }
    std::string_view bmi, bits;
    if (SplitPackedDib(p.d.substr(dibAt), bmi, bits)) pl.DrawDib(b, bmi, bits);
}

// Applies one record to the player. Parameters are stored in the reverse order of the matching GDI
// call, so y comes before x and rectangles read bottom, right, top, left; that is why the offsets
// below run downwards. Cases check the length they need before reading, and a record that is too
// short is skipped.
void PlayRecord(Player& pl, uint16_t function, const Bytes& p) {
    DcState& dc = pl.dc();
    auto i16 = [&](size_t o) { return static_cast<double>(p.I16(o)); };
    switch (function) {
        case wmr::SetBkColor:
            if (p.Has(0, 4)) dc.bkColor = p.U32(0);
            break;
        case wmr::SetTextColor:
            if (p.Has(0, 4)) dc.textColor = p.U32(0);
            break;
        case wmr::SetBkMode:
            if (p.Has(0, 2)) dc.bkMode = p.U16(0);
            break;
        case wmr::SetMapMode:
            if (p.Has(0, 2)) pl.SetMapMode(p.U16(0));
            break;
        case wmr::SetRop2:
            if (p.Has(0, 2)) dc.rop2 = p.U16(0);
            break;
        case wmr::SetPolyFillMode:
            if (p.Has(0, 2)) dc.polyFillMode = p.U16(0);
            break;
        case wmr::SetTextAlign:
            if (p.Has(0, 2)) dc.textAlign = p.U16(0);
            break;
        case wmr::SetWindowOrg:
            if (p.Has(0, 4)) pl.SetWindowOrg(i16(2), i16(0));
            break;
        case wmr::SetWindowExt:
            if (p.Has(0, 4)) pl.SetWindowExt(i16(2), i16(0));
            break;
        case wmr::OffsetWindowOrg:
            // The offset is added to the origin in force, so this depends on the records already
            // played.
            if (p.Has(0, 4)) pl.SetWindowOrg(dc.windowOrg.x + i16(2), dc.windowOrg.y + i16(0));
            break;
        case wmr::ScaleWindowExt:
            // The order is y denominator, y numerator, x denominator, x numerator; a zero
            // denominator skips the record. Multiplying before dividing and then truncating
            // matches integer arithmetic: an extent of 1000 scaled by 1/3 becomes 333.
            if (p.Has(0, 8) && p.I16(0) != 0 && p.I16(4) != 0)
                pl.SetWindowExt(std::trunc(dc.windowExt.x * i16(6) / i16(4)),
                                std::trunc(dc.windowExt.y * i16(2) / i16(0)));
            break;
        case wmr::MoveTo:
            if (p.Has(0, 4)) pl.MoveTo(i16(2), i16(0));
            break;
        case wmr::LineTo:
            if (p.Has(0, 4)) pl.LineTo(i16(2), i16(0));
            break;
        case wmr::IntersectClipRect:
            if (p.Has(0, 8)) pl.IntersectClip(i16(6), i16(4), i16(2), i16(0));
            break;
        case wmr::Rectangle:
            if (p.Has(0, 8)) pl.Rectangle(i16(6), i16(4), i16(2), i16(0));
            break;
        case wmr::Ellipse:
            if (p.Has(0, 8)) pl.Ellipse(i16(6), i16(4), i16(2), i16(0));
            break;
        case wmr::RoundRect:
            if (p.Has(0, 12)) pl.RoundRect(i16(10), i16(8), i16(6), i16(4), i16(2), i16(0));
            break;
        case wmr::Arc:
        case wmr::Pie:
        case wmr::Chord:
            if (p.Has(0, 16)) {
                auto kind = function == wmr::Arc   ? Player::ArcKind::Arc
                            : function == wmr::Pie ? Player::ArcKind::Pie
                                                   : Player::ArcKind::Chord;
                pl.Arc(kind, i16(14), i16(12), i16(10), i16(8), i16(6), i16(4), i16(2), i16(0));
            }
            break;
        case wmr::PatBlt:
            if (p.Has(0, 12)) pl.PatBlt(i16(10), i16(8), i16(6), i16(4), p.U32(0));
            break;
        case wmr::SetPixel:
            if (p.Has(0, 8)) pl.SetPixel(i16(6), i16(4), p.U32(0));
            break;
        case wmr::Polygon:
        case wmr::Polyline:
            if (p.Has(0, 2)) {
                auto pts = Points(p, 2, p.U16(0));
                if (function == wmr::Polygon)
                    pl.Polygon(pts);
                else
                    pl.Polyline(pts);
            }
            break;
        case wmr::PolyPolygon: {
            if (!p.Has(0, 2)) break;
            // The layout is the number of polygons, then all the point counts, then all the points
            // in one run, so at starts behind the counts and advances by 4 bytes per point.
            uint64_t n = p.U16(0);
            if (!p.Has(2, n * 2)) break;
            std::vector<std::vector<PointD>> polys;
            size_t at = 2 + static_cast<size_t>(n) * 2;
            for (uint64_t i = 0; i < n; ++i) {
                uint16_t count = p.U16(2 + static_cast<size_t>(i) * 2);
                // This has to be return: a break would leave only the inner loop and draw the
                // polygons gathered so far. One polygon that does not fit drops the whole record.
                if (!p.Has(at, uint64_t{count} * 4)) return;
                polys.push_back(Points(p, at, count));
                at += size_t{count} * 4;
            }
            pl.PolyPolygon(polys);
            break;
        }
        case wmr::TextOut:
            ExtTextOut(pl, p, false);
            break;
        case wmr::ExtTextOut:
            ExtTextOut(pl, p, true);
            break;
        case wmr::CreatePenIndirect: {
            if (!p.Has(0, 10)) break;
            GdiObject o;
            o.kind = ObjKind::Pen;
            // The pen width is stored as a point, of which only x at offset 2 is used; the word at
            // 4 is passed over and the colour follows at 6.
            o.pen = LogPen{p.U16(0), p.I16(2), p.U32(6), false};
            pl.CreateObjectWmf(std::move(o));
            break;
        }
        case wmr::CreateBrushIndirect: {
            if (!p.Has(0, 8)) break;
            GdiObject o;
            o.kind = ObjKind::Brush;
            uint16_t style = p.U16(0);
            // Only the hollow (1) and hatched (2) styles are kept. Other styles become solid,
            // painted in the record's colour.
            o.brush = LogBrush{style == 1 || style == 2 ? style : 0u, p.U32(2), p.U16(6)};
            pl.CreateObjectWmf(std::move(o));
            break;
        }
        case wmr::CreateFontIndirect: {
            // The 18 fixed bytes are enough, since the face name may be short or absent. An empty
            // name makes Text fall back to Arial.
            if (!p.Has(0, 18)) break;
            GdiObject o;
            o.kind = ObjKind::Font;
            LogFont& f = o.font;
            f.height = p.I16(0);
            f.escapement = p.I16(4);
            f.weight = p.I16(8);
            f.italic = p.U8(10) != 0;
            f.underline = p.U8(11) != 0;
            f.strikeOut = p.U8(12) != 0;
            f.charset = p.U8(13);
            f.face = FaceName(p, 18);
            pl.CreateObjectWmf(std::move(o));
            break;
        }
        case wmr::DibCreatePatternBrush: {  // DIBCreatePatternBrush: painted solid in the pattern's average
                                            // colour
            GdiObject o;
            o.kind = ObjKind::Brush;
            std::string_view bmi, bits;
            uint32_t colour = 0x808080;
            // The bitmap follows two leading words. If it cannot be split, the brush keeps the mid
            // grey, but it is still created so that it occupies its slot.
            if (p.Has(0, 4) && SplitPackedDib(p.d.substr(4), bmi, bits))
                colour = AverageColour(bmi, bits, colour);
            o.brush = LogBrush{0, colour, 0};
            pl.CreateObjectWmf(std::move(o));
            break;
        }
        case wmr::CreatePatternBrush: {  // CreatePatternBrush with a device-dependent bitmap
            GdiObject o;
            o.kind = ObjKind::Brush;
            o.brush = LogBrush{0, 0x808080, 0};
            pl.CreateObjectWmf(std::move(o));
            break;
        }
        case wmr::CreatePalette:  // palettes and regions take a slot in the object table
        case wmr::CreateRegion:
            // Select and delete records name objects by table index. Without this placeholder,
            // objects created later would land in the wrong slots.
            pl.CreateObjectWmf(GdiObject{});
            break;
        case wmr::SelectObject:
            if (p.Has(0, 2)) pl.SelectObject(p.U16(0));
            break;
        case wmr::DeleteObject:
            if (p.Has(0, 2)) pl.DeleteObject(p.U16(0));
            break;
        case wmr::SaveDc:
            pl.SaveDc();
            break;
        case wmr::RestoreDc:
            // Read as signed because GDI accepts negative levels, which count back from the latest
            // save: -1 is the most recent one.
            if (p.Has(0, 2)) pl.RestoreDc(p.I16(0));
            break;
        case wmr::BitBlt:
        case wmr::DibBitBlt:
        case wmr::StretchBlt:
        case wmr::DibStretchBlt:
            DibBlit(pl, function, p);
            break;
        case wmr::StretchDib:
            StretchDib(pl, p, false);
            break;
        case wmr::SetDibToDev:
            StretchDib(pl, p, true);
            break;
        default:
            break;
    }
}

// Keeps its own copy of the file and replays it for each Play. A new Player is built every time,
// so settings and objects left by one replay do not leak into the next. Width and height are the
// picture's natural size in pixels and do not affect Play, which scales by the frame.
class WmfMetafile : public Metafile {
  public:
    WmfMetafile(std::string bytes, size_t recordsAt, Frame frame, int32_t width, int32_t height)
        : bytes_(std::move(bytes)), recordsAt_(recordsAt), frame_(frame), width_(width), height_(height) {}
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void Play(Canvas& canvas, const Rect& dest) const override {
        // An empty frame or destination has no usable scale; the player divides by the frame
        // height, for example.
        if (dest.Width() == 0 || dest.Height() == 0 || frame_.width <= 0 || frame_.height <= 0) return;
        Player pl(canvas, frame_, dest, true);
        Replay(bytes_, recordsAt_, pl);
    }

    // Static so that ParseWmf can measure a drawing before any WmfMetafile exists. The callback
    // always returns true, so replay ends only where ForEachRecord itself stops.
    static void Replay(std::string_view data, size_t at, Player& pl) {
        ForEachRecord(data, at, [&](uint16_t function, const Bytes& p) {
            PlayRecord(pl, function, p);
            return true;
        });
    }

  private:
    std::string bytes_;
    size_t recordsAt_;
    Frame frame_;
    int32_t width_, height_;
};

}  // namespace

// The first point sets all four edges. Starting from zeros instead would stretch the bounds of a
// drawing far from the origin back to 0,0.
void BoundsCanvas::Add(int32_t x, int32_t y) {
    if (!any) {
        left = right = x;
        top = bottom = y;
        any = true;
        return;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
}

void BoundsCanvas::Polyline(const std::vector<Point>& points) {
    for (const Point& p : points) Add(p.x, p.y);
}

// Two opposite corners are enough, in either order, because Add takes the minimum and maximum of
// each axis.
void BoundsCanvas::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
    Add(l, t);
    Add(r, b);
}

// Estimates metrics from the font height alone, as there is no real font to measure. Descent is
// the remainder after ascent, so the two add up to the height despite integer division: height 13
// gives 10 and 3.
TextMetrics BoundsCanvas::GetTextMetrics() {
    int32_t h = std::abs(font.height);
    return TextMetrics{h, h * 4 / 5, h - h * 4 / 5, 0, h / 2};
}

// Uses half the font height for each character, the same width that GetTextMetrics reports, so
// measured runs get a plausible extent.
std::vector<int32_t> BoundsCanvas::CharAdvances(std::u32string_view text) {
    return std::vector<int32_t>(text.size(), std::abs(font.height) / 2);
}

// The placeable key alone is enough here, while ParseWmf also checks the standard header behind
// it. Data accepted here can therefore still make ParseWmf throw.
bool LooksLikeWmf(std::string_view bytes) {
    Bytes b{bytes};
    if (b.Has(0, 4) && b.U32(0) == kPlaceableKey) return true;
    return HeaderAt(b, 0);
}

// Settles the frame before building the metafile, trying the placeable box, then the first usable
// window, then the measured drawing. Throws FormatError for a broken header, or for a placeable
// header with zero units per inch.
std::unique_ptr<Metafile> ParseWmf(std::string_view bytes) {
    Bytes b{bytes};
    bool placeable = b.Has(0, 4) && b.U32(0) == kPlaceableKey;
    size_t headerAt = placeable ? kPlaceableSize : 0;
    if (!HeaderAt(b, headerAt)) throw FormatError("Invalid metafile: broken header");
    size_t recordsAt = headerAt + kHeaderSize;
    Frame frame;
    int32_t width = 0, height = 0;
    if (placeable) {
        // These reads need no length check: HeaderAt succeeded behind the 22-byte placeable
        // header, so those bytes exist. Corners may be swapped, hence the min and abs below.
        int32_t l = b.I16(6), t = b.I16(8), r = b.I16(10), bo = b.I16(12);
        uint16_t inch = b.U16(14);
        if (inch == 0) throw FormatError("Invalid metafile: no units per inch");
        frame = Frame{double(std::min(l, r)),
                      double(std::min(t, bo)),
                      double(std::abs(r - l)),
                      double(std::abs(bo - t)),
                      double(inch),
                      double(inch)};
        // Goes from units to hundredths of a millimetre and then to pixels at 96 per inch: 2880
        // units at 1440 per inch become 5080, then 192.
        width = MulDiv(MulDiv(std::abs(r - l), 2540, inch), 96, 2540);
        height = MulDiv(MulDiv(std::abs(bo - t), 2540, inch), 96, 2540);
    }
    if (frame.width <= 0 || frame.height <= 0) {
        // No usable bounding box: the first window the records set, else the extent of
        // the drawing, both in pixels.
        double ext[2] = {0, 0};
        ForEachRecord(bytes, recordsAt, [&](uint16_t function, const Bytes& p) {
            // 0x020C is the window extent record, with y first. Returning true moves on to the
            // next record, so extents with a zero side are passed over and the search ends at the
            // first usable one. Extents may be negative to flip an axis, so their absolute values
            // are taken.
            if (function != 0x020C || !p.Has(0, 4) || p.I16(0) == 0 || p.I16(2) == 0) return true;
            ext[0] = std::abs(p.I16(2));
            ext[1] = std::abs(p.I16(0));
            return false;
        });
        if (ext[0] > 0) {
            frame = Frame{0, 0, ext[0], ext[1]};
        } else {
            BoundsCanvas bounds;
            {
                // Equal unit sizes make the scale from frame to destination 1. The inner block
                // ends the player's life before the bounds are read.
                Player pl(bounds, Frame{0, 0, 1, 1}, Rect{0, 0, 1, 1}, true, true);
                WmfMetafile::Replay(bytes, recordsAt, pl);
            }
            // A side of at least 1 keeps flat drawings playable: a line from 10,5 to 60,5 gives a
            // frame of 50 by 1, where height 0 would make Play return at once. If nothing was
            // drawn, the frame stays empty and Play draws nothing.
            if (bounds.any)
                frame = Frame{double(bounds.left), double(bounds.top),
                              double(std::max(1, bounds.right - bounds.left)),
                              double(std::max(1, bounds.bottom - bounds.top))};
        }
        width = static_cast<int32_t>(frame.width);
        height = static_cast<int32_t>(frame.height);
    }
    // Copies the bytes, so the caller's buffer need not outlive the metafile.
    return std::make_unique<WmfMetafile>(std::string(bytes), recordsAt, frame, width, height);
}

}  // namespace plat::mf
