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

// The key is the first four bytes of a placeable file. Its header takes 22 bytes, so the standard
// 18-byte header starts at offset 22 there and at 0 in a plain file, and the records follow at 40
// or 18.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;

// Checks the type, the header's own length and the version together. The length is counted in
// 16-bit words, so 9 means the 18 bytes of kHeaderSize.
bool HeaderAt(const Bytes& b, size_t at) {
    if (!b.Has(at, kHeaderSize)) return false;
    uint16_t type = b.U16(at), words = b.U16(at + 2), version = b.U16(at + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// Calls f(function, parameters) for each record until the end-of-file record, a record
// that does not fit the data, or f returning false.
template <typename F>
void ForEachRecord(std::string_view data, size_t at, F f) {
    // A record starts with a 32-bit length in words, which includes the length itself, and a
    // 16-bit function number. A length of 5 words is 10 bytes: 6 of prefix and 4 of parameters.
    // The offsets handlers use count from after that prefix.
    Bytes b{data};
    while (b.Has(at, 6)) {
        uint64_t words = b.U32(at);
        uint16_t function = b.U16(at + 4);
        // Fewer than 3 words would not cover the prefix: the parameter size would wrap below zero,
        // and a length of 0 would never advance. Doubling in 64 bits cannot overflow, and the loop
        // condition keeps the subtraction from going negative.
        if (words < 3 || words * 2 > data.size() - at) break;
        if (function == 0) break;
        if (!f(function, Bytes{data.substr(at + 6, static_cast<size_t>(words * 2 - 6))})) break;
        at += static_cast<size_t>(words * 2);
    }
}

std::vector<PointD> Points(const Bytes& p, size_t at, uint64_t count) {
    std::vector<PointD> pts;
    // A count that runs past the record yields no points at all rather than a shortened list. The
    // count is 64-bit so that the multiplication cannot wrap. Within each point x comes first,
    // unlike the scalar parameters of most records, where y does.
    if (!p.Has(at, count * 4)) return pts;
    pts.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        pts.push_back({double(p.I16(at + i * 4)), double(p.I16(at + i * 4 + 2))});
    return pts;
}

// The name ends at a NUL, after 32 bytes or at the end of the record, whichever comes first, so an
// unterminated or cut-off name is still usable.
std::string FaceName(const Bytes& p, size_t at) {
    std::string face;
    for (size_t i = at; i < at + 32 && i < p.size() && p.d[i] != '\0'; ++i) face += p.d[i];
    return face;
}

// Plays both text records, whose layouts differ. The plain form has length, string, y, x; the
// extended form has y, x, length, options, an optional rectangle, the string and optional
// advances.
void ExtTextOut(Player& pl, const Bytes& p, bool extended) {
    double x, y;
    uint32_t options = 0;
    size_t len, at;
    double rect[4] = {0, 0, 0, 0};
    bool haveRect = false;
    if (!extended) {
        len = p.U16(0);
        // Strings are padded to a whole word, so the fields behind them move with the length. With
        // 5 characters the string fills bytes 2 to 7, y is at 8 and x at 10. The check covers the
        // padded string plus those 4 bytes.
        size_t padded = (len + 1) & ~size_t{1};
        if (!p.Has(2, padded + 4)) return;
        at = 2;
        y = p.I16(2 + padded);
        x = p.I16(4 + padded);
    } else {
        y = p.I16(0);
        x = p.I16(2);
        len = p.U16(4);
        options = p.U16(6);
        at = 8;
        // The rectangle is present when either bit is set, and it pushes the string from offset 8
        // to 16. It is read in the order left, top, right, bottom.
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
    // The advances start after the padded string and are found from the recorded length, so this
    // must come before trailing NULs are stripped from the text. If the record is too short for
    // one advance per byte, the text is drawn without them.
    size_t dxAt = at + ((len + 1) & ~size_t{1});
    bool haveDx = extended && len > 0 && p.Has(dxAt, len * 2);
    if (haveDx)
        for (size_t i = 0; i < len; ++i) byteDx.push_back(p.I16(dxAt + 2 * i));
    // Some writers count the terminating NUL in the length.
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    std::u32string text;
    std::vector<double> dx;
    // Advances are stored per byte while Player::Text wants one per character, so both are
    // converted together to stay in step for double-byte characters.
    AnsiRun(bytes, haveDx ? &byteDx : nullptr, text, dx);
    pl.Text(x, y, text, haveDx ? &dx : nullptr, options & ~uint32_t{0x10}, haveRect ? rect : nullptr);
}

// DIB blits: with a bitmap the parameters are as listed; without one (a pattern blit)
// a reserved word sits before the destination.
void DibBlit(Player& pl, uint16_t function, const Bytes& p) {
    // The high byte of the function number is the parameter count in words for the form without a
    // bitmap. A high byte of 9 gives (9 + 3) * 2 - 6 = 18 bytes, and 11 gives 22. Any other size
    // is taken to mean that a bitmap follows.
    size_t fixed = ((function >> 8) + 3) * 2 - 6;  // parameter bytes of the bitmap-less form
    bool withBitmap = p.size() != fixed;
    Player::Blit b;
    b.rop = p.U32(0);
    size_t dibAt;
    if (function == wmr::DibBitBlt || function == wmr::BitBlt) {
        if (!withBitmap) {
            // The reserved word at offset 8 moves height, width, y and x to 10, 12, 14 and 16, two
            // bytes later than in the form with a bitmap. The source position is not needed for a
            // pattern.
            if (p.Has(0, 18)) pl.PatBlt(p.I16(16), p.I16(14), p.I16(12), p.I16(10), b.rop);
            return;
        }
        // The table guarantees just the 4 bytes of the raster operation for these records, so each
        // form checks its own length before its fields are used and before the bitmap is cut off
        // at dibAt.
        if (!p.Has(0, 16)) return;
        b.sy = p.I16(4);
        b.sx = p.I16(6);
        // This form has no separate source size: the one extent serves as both source pixels and
        // logical destination size.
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
        // Here the source has an extent of its own, stored ahead of the source position. The
        // destination follows, and the bitmap starts at 20 instead of 16.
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
    // This test stands after the bitmap-less branches on purpose, so pattern fills recorded under
    // these two functions are still drawn.
    if (function == wmr::BitBlt || function == wmr::StretchBlt) return;  // device-dependent bitmap
    std::string_view bmi, bits;
    if (SplitPackedDib(p.d.substr(dibAt), bmi, bits)) pl.DrawDib(b, bmi, bits);
}

// Handles both records that carry a DIB with bottom-left source coordinates. The table has already
// checked 22 or 18 bytes, which equals dibAt in each branch, so cutting the bitmap off there
// cannot go out of range.
void StretchDib(Player& pl, const Bytes& p, bool setToDevice) {
    Player::Blit b;
    b.dibOrigin = true;
    size_t dibAt;
    if (setToDevice) {
        // A non-zero colour usage is skipped here just as in the stretching form below, where the
        // same field sits at offset 4 behind the raster operation.
        if (p.U16(0) != 0) return;
        b.sy = p.I16(6);
        b.sx = p.I16(8);
        // One extent serves for source and destination, and the raster operation keeps the default
        // from Blit because this record has none.
        b.h = b.sh = p.I16(10);
        b.w = b.sw = p.I16(12);
        b.y = p.I16(14);
        b.x = p.I16(16);
        dibAt = 18;
    } else {
        if (p.U16(4) != 0) return;  // palette-index colours are not drawn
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

// Signed 16-bit parameter as a double, the type the player's logical coordinates use.
double I(const Bytes& p, size_t o) {
    return static_cast<double>(p.I16(o));
}

// Parameters lie in reverse order of the call: the end point is at 0 to 3, the start point at 4 to
// 7 and the box at 8 to 15, each pair with y before x. The three functions share this layout and
// differ in the kind alone.
void PlayArc(Player& pl, uint16_t function, const Bytes& p) {
    const auto kind = function == wmr::Arc   ? Player::ArcKind::Arc
                      : function == wmr::Pie ? Player::ArcKind::Pie
                                             : Player::ArcKind::Chord;
    pl.Arc(kind, I(p, 14), I(p, 12), I(p, 10), I(p, 8), I(p, 6), I(p, 4), I(p, 2), I(p, 0));
}

// The point count is the first word and the points follow at 2. If they do not fit the record,
// Points returns an empty list and that is what gets passed on.
void PlayPoints(Player& pl, uint16_t function, const Bytes& p) {
    auto pts = Points(p, 2, p.U16(0));
    if (function == wmr::Polygon)
        pl.Polygon(pts);
    else
        pl.Polyline(pts);
}

// All the counts come first, then the points of all polygons without gaps. With counts 3 and 4 the
// points start at 6 and the second polygon at 6 + 12 = 18. If one polygon does not fit, nothing is
// drawn, not even those already read.
void PolyPolygon(Player& pl, uint16_t, const Bytes& p) {
    const uint64_t n = p.U16(0);
    if (!p.Has(2, n * 2)) return;
    std::vector<std::vector<PointD>> polys;
    size_t at = 2 + static_cast<size_t>(n) * 2;
    for (uint64_t i = 0; i < n; ++i) {
        const uint16_t count = p.U16(2 + static_cast<size_t>(i) * 2);
        if (!p.Has(at, uint64_t{count} * 4)) return;
        polys.push_back(Points(p, at, count));
        at += size_t{count} * 4;
    }
    pl.PolyPolygon(polys);
}

// Pattern brushes are painted solid: a DIB pattern in its average colour, a
// device-dependent one in grey.
void CreatePatternBrush(Player& pl, uint16_t function, const Bytes& p) {
    std::string_view bmi, bits;
    uint32_t colour = 0x808080;
    if (function == wmr::DibCreatePatternBrush && p.Has(0, 4) && SplitPackedDib(p.d.substr(4), bmi, bits))
        colour = AverageColour(bmi, bits, colour);
    // An object is created even when the pattern cannot be read. Later records select objects by
    // slot number, and leaving one out would shift the slots given to those that follow.
    pl.CreateObjectWmf(BrushObject(0, colour, 0));
}

// Built once on the first call and shared by all replays. The handlers capture nothing, as they
// are stored as plain function pointers. Each size counts parameter bytes without the record
// prefix; where a handler has a variable part, the size covers at most the fixed part and the
// handler checks the rest.
const RecordTable<uint16_t>& Records() {
    using R = const Bytes&;
    static const RecordTable<uint16_t> table{
        {wmr::SetBkColor, 4, [](Player& pl, uint16_t, R p) { pl.dc().bkColor = p.U32(0); }},
        {wmr::SetTextColor, 4, [](Player& pl, uint16_t, R p) { pl.dc().textColor = p.U32(0); }},
        {wmr::SetBkMode, 2, [](Player& pl, uint16_t, R p) { pl.dc().bkMode = p.U16(0); }},
        {wmr::SetMapMode, 2, [](Player& pl, uint16_t, R p) { pl.SetMapMode(p.U16(0)); }},
        {wmr::SetRop2, 2, [](Player& pl, uint16_t, R p) { pl.dc().rop2 = p.U16(0); }},
        {wmr::SetPolyFillMode, 2, [](Player& pl, uint16_t, R p) { pl.dc().polyFillMode = p.U16(0); }},
        {wmr::SetTextAlign, 2, [](Player& pl, uint16_t, R p) { pl.dc().textAlign = p.U16(0); }},
        {wmr::SetWindowOrg, 4, [](Player& pl, uint16_t, R p) { pl.SetWindowOrg(I(p, 2), I(p, 0)); }},
        {wmr::SetWindowExt, 4, [](Player& pl, uint16_t, R p) { pl.SetWindowExt(I(p, 2), I(p, 0)); }},
        {wmr::OffsetWindowOrg, 4,
         [](Player& pl, uint16_t, R p) {
             pl.SetWindowOrg(pl.dc().windowOrg.x + I(p, 2), pl.dc().windowOrg.y + I(p, 0));
         }},
        {wmr::ScaleWindowExt, 8,
         [](Player& pl, uint16_t, R p) {
             // The denominators are at 0 for y and 4 for x. A zero in either one drops the whole
             // record, so the two axes are not scaled separately.
             if (p.I16(0) == 0 || p.I16(4) == 0) return;
             const PointD ext = pl.dc().windowExt;
             // Multiplying before dividing keeps the fraction until it is cut towards zero: an
             // extent of 100 scaled by 2/3 becomes 66, not 67.
             pl.SetWindowExt(std::trunc(ext.x * I(p, 6) / I(p, 4)), std::trunc(ext.y * I(p, 2) / I(p, 0)));
         }},
        {wmr::MoveTo, 4, [](Player& pl, uint16_t, R p) { pl.MoveTo(I(p, 2), I(p, 0)); }},
        {wmr::LineTo, 4, [](Player& pl, uint16_t, R p) { pl.LineTo(I(p, 2), I(p, 0)); }},
        {wmr::IntersectClipRect, 8,
         [](Player& pl, uint16_t, R p) { pl.IntersectClip(I(p, 6), I(p, 4), I(p, 2), I(p, 0)); }},
        {wmr::Rectangle, 8,
         [](Player& pl, uint16_t, R p) { pl.Rectangle(I(p, 6), I(p, 4), I(p, 2), I(p, 0)); }},
        {wmr::Ellipse, 8, [](Player& pl, uint16_t, R p) { pl.Ellipse(I(p, 6), I(p, 4), I(p, 2), I(p, 0)); }},
        {wmr::RoundRect, 12,
         [](Player& pl, uint16_t, R p) {
             // The corner ellipse comes first, height at 0 and width at 2, which moves the box to
             // offsets 4 to 10.
             pl.RoundRect(I(p, 10), I(p, 8), I(p, 6), I(p, 4), I(p, 2), I(p, 0));
         }},
        {wmr::Arc, 16, PlayArc},
        {wmr::Pie, 16, PlayArc},
        {wmr::Chord, 16, PlayArc},
        {wmr::PatBlt, 12,
         [](Player& pl, uint16_t, R p) { pl.PatBlt(I(p, 10), I(p, 8), I(p, 6), I(p, 4), p.U32(0)); }},
        {wmr::SetPixel, 8, [](Player& pl, uint16_t, R p) { pl.SetPixel(I(p, 6), I(p, 4), p.U32(0)); }},
        {wmr::Polygon, 2, PlayPoints},
        {wmr::Polyline, 2, PlayPoints},
        {wmr::PolyPolygon, 2, PolyPolygon},
        {wmr::TextOut, 2, [](Player& pl, uint16_t, R p) { ExtTextOut(pl, p, false); }},
        {wmr::ExtTextOut, 8, [](Player& pl, uint16_t, R p) { ExtTextOut(pl, p, true); }},
        {wmr::CreatePenIndirect, 10,
         [](Player& pl, uint16_t, R p) {
             // The width is stored as a point, of which x at 2 is used and y at 4 is skipped, so
             // the colour is at 6. The final false marks the width as logical units, to be scaled
             // with the mapping.
             pl.CreateObjectWmf(PenObject({p.U16(0), p.I16(2), p.U32(6), false}));
         }},
        {wmr::CreateBrushIndirect, 8,
         [](Player& pl, uint16_t, R p) { pl.CreateObjectWmf(BrushObject(p.U16(0), p.U32(2), p.U16(6))); }},
        {wmr::CreateFontIndirect, 18,
         [](Player& pl, uint16_t, R p) {
             // The character width at 2 and the orientation at 6 are not used. The four style
             // bytes start at 10 and the face name at 18, which is also the minimum size, so a
             // record without a name gives an empty face.
             pl.CreateObjectWmf(FontObject(p.I16(0), p.I16(4), p.I16(8), p, 10, FaceName(p, 18)));
         }},
        {wmr::DibCreatePatternBrush, 0, CreatePatternBrush},
        {wmr::CreatePatternBrush, 0, CreatePatternBrush},
        // Palettes and regions take a slot in the object table.
        {wmr::CreatePalette, 0, [](Player& pl, uint16_t, R) { pl.CreateObjectWmf(GdiObject{}); }},
        {wmr::CreateRegion, 0, [](Player& pl, uint16_t, R) { pl.CreateObjectWmf(GdiObject{}); }},
        {wmr::SelectObject, 2, [](Player& pl, uint16_t, R p) { pl.SelectObject(p.U16(0)); }},
        {wmr::DeleteObject, 2, [](Player& pl, uint16_t, R p) { pl.DeleteObject(p.U16(0)); }},
        {wmr::SaveDc, 0, [](Player& pl, uint16_t, R) { pl.SaveDc(); }},
        {wmr::RestoreDc, 2, [](Player& pl, uint16_t, R p) { pl.RestoreDc(p.I16(0)); }},
        {wmr::BitBlt, 4, DibBlit},
        {wmr::DibBitBlt, 4, DibBlit},
        {wmr::StretchBlt, 4, DibBlit},
        {wmr::DibStretchBlt, 4, DibBlit},
        {wmr::StretchDib, 22, [](Player& pl, uint16_t, R p) { StretchDib(pl, p, false); }},
        {wmr::SetDibToDev, 18, [](Player& pl, uint16_t, R p) { StretchDib(pl, p, true); }},
    };
    return table;
}

// A parsed file ready to be replayed. It owns a copy of the whole file, so the caller's buffer
// need not outlive it, and keeps the offset of the first record. Playing changes none of its
// members; each call reads the records from the start with a new Player.
class WmfMetafile : public Metafile {
  public:
    WmfMetafile(std::string bytes, size_t recordsAt, Frame frame, int32_t width, int32_t height)
        : bytes_(std::move(bytes)), recordsAt_(recordsAt), frame_(frame), width_(width), height_(height) {}
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void Play(Canvas& canvas, const Rect& dest) const override {
        // An empty destination or frame leaves no scale to map with, so nothing is drawn. The
        // frame can still be empty here when parsing found neither a window nor any drawing.
        if (dest.Width() == 0 || dest.Height() == 0 || frame_.width <= 0 || frame_.height <= 0) return;
        Player pl(canvas, frame_, dest, true);
        Replay(bytes_, recordsAt_, pl);
    }

    // Static so that ParseWmf can measure a drawing before a WmfMetafile exists. The callback
    // always returns true, so the replay ends at the end-of-file record or at one that does not
    // fit.
    static void Replay(std::string_view data, size_t at, Player& pl) {
        ForEachRecord(data, at, [&](uint16_t function, const Bytes& p) {
            Records().Play(pl, function, p);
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

void BoundsCanvas::Add(int32_t x, int32_t y) {
    // The first point sets all four edges. Starting from the zero defaults would pull the origin
    // into every extent: a single point at (10, 20) would measure 10 by 20 instead of 0 by 0.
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

// Two opposite corners are enough, and they may come in either order, since Add keeps the minimum
// and maximum of each axis.
void BoundsCanvas::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
    Add(l, t);
    Add(r, b);
}

// Nothing is measured; the values follow from the font height, whose sign is dropped. A height of
// 12 splits into 12 * 4 / 5 = 9 and the remaining 3, so the two parts add up to the height in
// spite of integer division.
TextMetrics BoundsCanvas::GetTextMetrics() {
    int32_t h = std::abs(font.height);
    return TextMetrics{h, h * 4 / 5, h - h * 4 / 5, 0, h / 2};
}

// Every character counts as half the font height wide, so a height of 20 gives 10 for each, with
// one entry per char32_t.
std::vector<int32_t> BoundsCanvas::CharAdvances(std::u32string_view text) {
    return std::vector<int32_t>(text.size(), std::abs(font.height) / 2);
}

bool LooksLikeWmf(std::string_view bytes) {
    Bytes b{bytes};
    // The key alone is enough here. Whether a valid header follows it is checked in ParseWmf,
    // which throws if not.
    if (b.Has(0, 4) && b.U32(0) == kPlaceableKey) return true;
    return HeaderAt(b, 0);
}

// Settles three things before the file is stored: where the records start, which frame maps onto
// the destination, and the size in pixels. A bad header or a zero unit count throws; damaged
// records do not, they just end the walk.
std::unique_ptr<Metafile> ParseWmf(std::string_view bytes) {
    Bytes b{bytes};
    bool placeable = b.Has(0, 4) && b.U32(0) == kPlaceableKey;
    size_t headerAt = placeable ? kPlaceableSize : 0;
    if (!HeaderAt(b, headerAt)) throw FormatError(Text("plMetafileHeader"));
    size_t recordsAt = headerAt + kHeaderSize;
    Frame frame;
    int32_t width = 0, height = 0;
    if (placeable) {
        // The corners may be stored in either order, so the frame takes the smaller value as its
        // origin and the absolute difference as its size.
        int32_t l = b.I16(6), t = b.I16(8), r = b.I16(10), bo = b.I16(12);
        uint16_t inch = b.U16(14);
        if (inch == 0) throw FormatError(Text("plMetafileUnits"));
        frame = Frame{double(std::min(l, r)),
                      double(std::min(t, bo)),
                      double(std::abs(r - l)),
                      double(std::abs(bo - t)),
                      double(inch),
                      double(inch)};
        // Converts to hundredths of a millimetre and then to pixels at 96 per inch, rounding at
        // each step. A box 2880 units wide at 1440 units per inch gives 5080 and then 192.
        width = MulDiv(MulDiv(std::abs(r - l), 2540, inch), 96, 2540);
        height = MulDiv(MulDiv(std::abs(bo - t), 2540, inch), 96, 2540);
    }
    if (frame.width <= 0 || frame.height <= 0) {
        // No usable bounding box: the first window the records set, else the extent of
        // the drawing, both in pixels.
        double ext[2] = {0, 0};
        // The window height is at 0 and the width at 2. Extents with a zero in either are passed
        // over, negative ones count by size, and returning false stops the walk at the first
        // usable one.
        ForEachRecord(bytes, recordsAt, [&](uint16_t function, const Bytes& p) {
            if (function != 0x020C || !p.Has(0, 4) || p.I16(0) == 0 || p.I16(2) == 0) return true;
            ext[0] = std::abs(p.I16(2));
            ext[1] = std::abs(p.I16(0));
            return false;
        });
        if (ext[0] > 0) {
            frame = Frame{0, 0, ext[0], ext[1]};
        } else {
            // The drawing is replayed onto a canvas that just collects coordinates, with a
            // one-to-one frame and destination and the player's boundsOnly flag set. The inner
            // block destroys the player before the bounds are read.
            BoundsCanvas bounds;
            {
                Player pl(bounds, Frame{0, 0, 1, 1}, Rect{0, 0, 1, 1}, true, true);
                WmfMetafile::Replay(bytes, recordsAt, pl);
            }
            if (bounds.any)
                frame = Frame{double(bounds.left), double(bounds.top),
                              double(std::max(1, bounds.right - bounds.left)),
                              double(std::max(1, bounds.bottom - bounds.top))};
        }
        // Replaces any size worked out from the placeable header, since that box was empty in at
        // least one direction.
        width = static_cast<int32_t>(frame.width);
        height = static_cast<int32_t>(frame.height);
    }
    return std::make_unique<WmfMetafile>(std::string(bytes), recordsAt, frame, width, height);
}

}  // namespace plat::mf
