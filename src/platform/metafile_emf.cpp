// Enhanced metafiles (EMF).
//
// The header's frame (hundredths of a millimetre, converted to reference-device pixels)
// maps onto the destination; a header without a frame falls back to its bounds. EMF+
// records inside comments, palettes, POLYDRAW, POLYTEXTOUT, MASKBLT and PLGBLT are left
// out; glyph-index text draws only its opaque background; AlphaBlend copies its bitmap
// opaquely.
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/metafile_player.h"
#include "platform/metafile_records.h"

namespace plat::mf {

namespace {

constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// The fixed fields ParseEmf reads end with the reference device's height in millimetres at offset
// 84, four bytes long, so a header of 88 bytes covers them all.
constexpr size_t kMinHeader = 88;

// Yields count points starting at offset at, or none at all when the record cannot hold them, so a
// false count never gives a partial shape. The count is 64 bits wide, so count * each cannot wrap
// for a 32-bit count, and the check comes before reserve so that a huge count allocates nothing.
std::vector<PointD> Points(const Bytes& r, size_t at, uint64_t count, bool small) {
    std::vector<PointD> pts;
    uint64_t each = small ? 4 : 8;
    if (!r.Has(at, count * each)) return pts;
    pts.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        size_t o = at + static_cast<size_t>(i * each);
        if (small)
            pts.push_back({double(r.I16(o)), double(r.I16(o + 2))});
        else
            pts.push_back({double(r.I32(o)), double(r.I32(o + 4))});
    }
    return pts;
}

// POLYPOLYLINE and POLYPOLYGON: counts, then all the points; the counts must add up to no
// more than the points the record holds.
std::vector<std::vector<PointD>> PolyPoints(const Bytes& r, bool small) {
    std::vector<std::vector<PointD>> polys;
    // Bytes 24 to 31 hold the two counts, and the table lists these records with a minimum of 0,
    // so the check has to be made here.
    if (!r.Has(0, 32)) return polys;
    uint64_t n = r.U32(24), total = r.U32(28);
    if (!r.Has(32, n * 4)) return polys;
    size_t at = 32 + static_cast<size_t>(n) * 4;
    std::vector<PointD> all = Points(r, at, total, small);
    // Points returns an empty list when the data is too short; comparing with total tells that
    // case from a record that really has zero points.
    if (all.size() != total) return polys;
    uint64_t used = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t count = r.U32(32 + static_cast<size_t>(i) * 4);
        // used never exceeds total, so the subtraction cannot wrap. With total 10 and counts 6 and
        // 5, the second turn finds 5 > 4 and drops the first polygon too: the record is drawn
        // whole or not at all.
        if (count > total - used) return {};
        polys.emplace_back(all.begin() + static_cast<ptrdiff_t>(used),
                           all.begin() + static_cast<ptrdiff_t>(used + count));
        used += count;
    }
    return polys;
}

// Decodes UTF-16 into code points and, when dx is given, appends one advance for each code point,
// so text and dx keep the same length. unitDx holds one advance per UTF-16 unit and must have at
// least units entries. The caller checks that the units lie within the record.
std::u32string Utf16(const Bytes& r, size_t at, size_t units, const std::vector<double>* unitDx,
                     std::vector<double>* dx) {
    std::u32string out;
    for (size_t i = 0; i < units; ++i) {
        char32_t c = r.U16(at + 2 * i);
        double a = unitDx ? (*unitDx)[i] : 0;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            char32_t low = r.U16(at + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The advances of both units are added together, so the text
                // after it keeps its position.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                if (unitDx) a += (*unitDx)[i + 1];
                ++i;
            }
        }
        // A surrogate still here had no partner; it becomes the replacement character and keeps
        // its own advance.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        out += c;
        if (dx) dx->push_back(a);
    }
    return out;
}

// Handles both the ANSI and the wide text record. Offsets count from the start of the record, and
// n counts bytes for ANSI but 16-bit units for wide text. A string outside the record drops the
// whole call, whereas an advance array outside it only drops the advances.
void ExtTextOut(Player& pl, const Bytes& r, bool wide) {
    double x = r.I32(36), y = r.I32(40);
    uint64_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
    uint32_t options = r.U32(52);
    double rect[4] = {double(r.I32(56)), double(r.I32(60)), double(r.I32(64)), double(r.I32(68))};
    // Bit 2 (opaque) and bit 4 (clipped) are the options that use the rectangle; without either
    // one its fields are ignored.
    bool haveRect = (options & 6) != 0;
    if (!r.Has(offString, n * (wide ? 2 : 1))) return;
    uint64_t dxEach = (options & 0x2000) ? 8 : 4;  // ETO_PDY: a vertical advance follows each
    std::vector<double> unitDx;
    // With 8 bytes per entry the horizontal advance comes first, so the loop below steps over the
    // vertical ones. Ten characters then need 80 bytes at offDx instead of 40.
    bool haveDx = offDx != 0 && n > 0 && r.Has(offDx, n * dxEach);
    if (haveDx)
        for (uint64_t i = 0; i < n; ++i) unitDx.push_back(r.I32(static_cast<size_t>(offDx + i * dxEach)));
    std::u32string text;
    std::vector<double> dx;
    // The text stays empty but pl.Text is still called, because the options may ask for the
    // background rectangle to be filled.
    if (options & 0x10) {
        // Glyph indexes name glyphs of a font file the canvas does not share.
        haveDx = false;
    } else if (wide) {
        text =
            Utf16(r, static_cast<size_t>(offString), static_cast<size_t>(n), haveDx ? &unitDx : nullptr, &dx);
    } else {
        AnsiRun(r.d.substr(static_cast<size_t>(offString), static_cast<size_t>(n)),
                haveDx ? &unitDx : nullptr, text, dx);
    }
    pl.Text(x, y, text, haveDx ? &dx : nullptr, options, haveRect ? rect : nullptr);
}

// The bitmap of a blit record, by its offsets and sizes within the record.
bool DibParts(const Bytes& r, size_t at, std::string_view& bmi, std::string_view& bits) {
    uint64_t offBmi = r.U32(at), cbBmi = r.U32(at + 4), offBits = r.U32(at + 8), cbBits = r.U32(at + 12);
    if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return false;
    bmi = r.d.substr(static_cast<size_t>(offBmi), static_cast<size_t>(cbBmi));
    bits = r.d.substr(static_cast<size_t>(offBits), static_cast<size_t>(cbBits));
    return true;
}

// BITBLT, STRETCHBLT, ALPHABLEND and TRANSPARENTBLT share one layout.
void Blt(Player& pl, uint32_t type, const Bytes& r) {
    bool stretch = type != emr::BitBlt;
    Player::Blit b;
    b.x = r.I32(24);
    b.y = r.I32(28);
    b.w = r.I32(32);
    b.h = r.I32(36);
    b.rop = r.U32(40);
    b.sx = r.I32(44);
    b.sy = r.I32(48);
    b.sw = stretch ? r.I32(100) : r.I32(32);
    b.sh = stretch ? r.I32(104) : r.I32(36);
    uint32_t usage = r.U32(80);
    std::string_view bmi, bits;
    if (!DibParts(r, 84, bmi, bits)) {
        // Without a source bitmap, the two plain blits can still paint with the brush, as a solid
        // fill does. The other two have no such form and draw nothing.
        if (type == emr::BitBlt || type == emr::StretchBlt) pl.PatBlt(b.x, b.y, b.w, b.h, b.rop);
        return;
    }
    if (usage != 0) return;                       // palette-index colours
    if (type == emr::AlphaBlend) {                // the raster operation holds the blend function
        // The constant alpha is the third byte of the blend function: 0x01FF0000 gives 0xFF and is
        // drawn, 0x01000000 gives 0 and is invisible. Any other value counts as opaque.
        if (((b.rop >> 16) & 0xFF) == 0) return;  // constant alpha 0
        b.rop = 0xCC0020;                         // drawn opaque: the decoded pixels carry no alpha
    } else if (type == emr::TransparentBlt) {     // the raster operation holds the colour
        b.transparentColor = true;
        // The colour has to be taken out before rop is overwritten with a plain source copy.
        b.transparent = b.rop;
        b.rop = 0xCC0020;
    }
    pl.DrawDib(b, bmi, bits);
}

// Serves SETDIBITSTODEVICE and STRETCHDIBITS, whose fields agree up to offset 68. The first does
// not scale, so the destination takes the source size and rop keeps the default of Blit; the
// second has its own raster operation and destination size. dibOrigin tells the player that the
// source origin follows the conventions of these calls, unlike in Blt.
void StretchDiBits(Player& pl, const Bytes& r, bool setToDevice) {
    Player::Blit b;
    b.dibOrigin = true;
    b.x = r.I32(24);
    b.y = r.I32(28);
    b.sx = r.I32(32);
    b.sy = r.I32(36);
    b.sw = r.I32(40);
    b.sh = r.I32(44);
    if (r.U32(64) != 0) return;  // palette-index colours
    if (setToDevice) {
        b.w = b.sw;
        b.h = b.sh;
    } else {
        b.rop = r.U32(68);
        b.w = r.I32(72);
        b.h = r.I32(76);
    }
    std::string_view bmi, bits;
    if (DibParts(r, 48, bmi, bits)) {
        pl.DrawDib(b, bmi, bits);
    } else if (!setToDevice) {
        // STRETCHDIBITS without a bitmap may be a pure brush operation; SETDIBITSTODEVICE has no
        // raster operation to carry out.
        pl.PatBlt(b.x, b.y, b.w, b.h, b.rop);
    }
}

// The rectangles of region data (reference-device pixels), each given to f.
template <typename F>
void RegionRects(const Bytes& r, size_t at, uint64_t size, F f) {
    if (size < 32 || !r.Has(at, size)) return;
    uint64_t count = r.U32(at + 8);
    // A size of 64 leaves room for two rectangles, so a count of 3 gives none rather than the
    // first two.
    if (count > (size - 32) / 16) return;
    for (uint64_t i = 0; i < count; ++i) {
        size_t o = at + 32 + static_cast<size_t>(i) * 16;
        f(r.I32(o), r.I32(o + 4), r.I32(o + 8), r.I32(o + 12));
    }
}

// Understands two modes, copy (5) and intersect (1); the others leave the clip as it is. The
// region data starts at offset 16 and its bounding rectangle 16 bytes further on, at 32. The clip
// is set from that rectangle, not from the single rectangles of the region.
void SelectClipRegion(Player& pl, const Bytes& r) {
    uint64_t size = r.U32(8);
    uint32_t mode = r.U32(12);
    if (mode == 5 && size == 0) return pl.ResetClip();  // RGN_COPY of no region
    if ((mode != 5 && mode != 1) || size < 32 || !r.Has(16, size)) return;
    // Copy is done as a reset followed by an intersection. The reset waits until the record has
    // passed the checks, so a malformed one does not lose the current clip.
    if (mode == 5) pl.ResetClip();
    Point a = pl.MapRef(r.I32(32), r.I32(36)), z = pl.MapRef(r.I32(40), r.I32(44));
    // The mapping to the destination may mirror an axis, so the corners are put in order again
    // before they form a rectangle.
    pl.IntersectClipDevice(
        Rect{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)});
}

// Six consecutive floats, 24 bytes: at offset 8 they end at 32, the minimum the table gives for
// SETWORLDTRANSFORM.
Matrix ReadMatrix(const Bytes& r, size_t at) {
    return Matrix{r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
}

// A pattern is approximated by a solid brush in the average colour of its bitmap, or mid grey when
// the bitmap cannot be found. An object is made in either case, so a later SelectObject on that
// index finds a brush.
GdiObject PatternBrush(const Bytes& r) {
    std::string_view bmi, bits;
    uint32_t colour = 0x808080;
    if (DibParts(r, 16, bmi, bits)) colour = AverageColour(bmi, bits, colour);
    return BrushObject(0, colour, 0);
}

// Coordinates go to the player as doubles, so sums and products of extreme 32-bit values do not
// overflow.
double I(const Bytes& r, size_t o) {
    return static_cast<double>(r.I32(o));
}

// All ten records hold the point count at 24 and the points at 28. A count that does not fit
// reaches the player as an empty list.
void PlayPoints(Player& pl, uint32_t type, const Bytes& r) {
    const bool small = type >= emr::PolyBezier16;
    auto pts = Points(r, 28, r.U32(24), small);
    // The five 16-bit types follow one another in the same order as the 32-bit ones, so
    // subtracting the distance between the two groups maps each onto its counterpart: 85
    // (POLYBEZIER16) becomes 2 (POLYBEZIER).
    switch (small ? type - (emr::PolyBezier16 - emr::PolyBezier) : type) {
        case emr::PolyBezier:
            return pl.PolyBezier(pts, false);
        case emr::Polygon:
            return pl.Polygon(pts);
        case emr::Polyline:
            return pl.Polyline(pts);
        case emr::PolyBezierTo:
            return pl.PolyBezier(pts, true);
        case emr::PolylineTo:
            return pl.Polyline(pts, true, true);
    }
}

// Multiplies the current extent by a fraction for each axis, numerators at 8 and 16, denominators
// at 12 and 20. A zero denominator on either axis leaves both extents alone. The result is cut
// towards zero as in integer division: 1000 * 1 / 3 gives 333 and -1000 gives -333.
void ScaleExt(Player& pl, uint32_t type, const Bytes& r) {
    if (r.I32(12) == 0 || r.I32(20) == 0) return;
    const bool viewport = type == emr::ScaleViewportExtEx;
    const PointD ext = viewport ? pl.dc().viewportExt : pl.dc().windowExt;
    const double x = std::trunc(ext.x * I(r, 8) / I(r, 12)), y = std::trunc(ext.y * I(r, 16) / I(r, 20));
    if (viewport)
        pl.SetViewportExt(x, y);
    else
        pl.SetWindowExt(x, y);
}

void ExtCreatePen(Player& pl, uint32_t, const Bytes& r) {
    uint32_t style = r.U32(28);
    const bool geometric = (style & 0x10000) != 0;
    // The low four bits of the style select the line pattern, and 5 there is the null pen; the
    // other style bits are kept.
    if (r.U32(36) == 1) style = (style & ~0xFu) | 5;  // BS_NULL brush: no line
    // The width is unsigned in the record but signed in the pen object. It is held in 64 bits and
    // capped at INT32_MAX so that a large value does not turn negative.
    const int64_t width = r.U32(32);
    pl.CreateObjectAt(r.U32(8), PenObject({style, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
                                           r.U32(40), !geometric}));
}

// The font description starts at offset 12, with height, escapement and weight as numbers and the
// single-byte attributes from 32 on. The face name at 40 ends at a zero, after 32 units or at the
// end of the record, whichever comes first, so a record of only 40 bytes gives an empty name.
void CreateFont(Player& pl, uint32_t, const Bytes& r) {
    size_t units = 0;
    while (units < 32 && r.Has(40 + units * 2, 2) && r.U16(40 + units * 2) != 0) ++units;
    pl.CreateObjectAt(r.U32(8), FontObject(r.I32(12), r.I32(20), r.I32(28), r, 32,
                                           UnicodeToAnsi(Utf16(r, 40, units, nullptr, nullptr))));
}

void PlayArc(Player& pl, uint32_t type, const Bytes& r) {
    const auto kind = type == emr::Arc     ? Player::ArcKind::Arc
                      : type == emr::Chord ? Player::ArcKind::Chord
                      : type == emr::Pie   ? Player::ArcKind::Pie
                                           : Player::ArcKind::ArcTo;
    // The first four values are the bounding box, the last four the two points that fix where the
    // arc starts and ends.
    pl.Arc(kind, I(r, 8), I(r, 12), I(r, 16), I(r, 20), I(r, 24), I(r, 28), I(r, 32), I(r, 36));
}

// Draws the arc as 64 chords through 65 points; a full circle has one every 5.625 degrees. It uses
// the same Polyline flags as POLYLINETO, so the arc is joined to the current position in the same
// way.
void AngleArc(Player& pl, uint32_t, const Bytes& r) {
    const double cx = I(r, 8), cy = I(r, 12), radius = r.U32(16), start = r.F32(20);
    double sweep = r.F32(24);
    // This must come before the clamp, which would let a NaN through and spoil every point.
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    sweep = std::clamp(sweep, -360.0, 360.0);
    std::vector<PointD> pts;
    for (int i = 0; i <= 64; ++i) {
        const double a = (start + sweep * i / 64) * 3.14159265358979323846 / 180;
        // y is subtracted because logical y grows downwards by default, which makes positive
        // angles run counterclockwise. With start 0, sweep 90 and radius 10, the points go from
        // (cx + 10, cy) to (cx, cy - 10).
        pts.push_back({cx + radius * std::cos(a), cy - radius * std::sin(a)});
    }
    pl.Polyline(pts, true, true);
}

// FILLRGN fills with a brush object, PAINTRGN with the current brush.
void FillRegion(Player& pl, uint32_t type, const Bytes& r) {
    DcState& dc = pl.dc();
    // This is a copy, as SelectObject below replaces the brush in the same state that dc refers
    // to. It is put back after the last rectangle, so the record does not change the brush for
    // those that follow.
    const LogBrush saved = dc.brush;
    if (type == emr::FillRgn) pl.SelectObject(r.U32(28));
    // FILLRGN has its brush index at 28, which moves the region data to 32; in PAINTRGN the data
    // starts at 28. Both give its size at 24.
    RegionRects(r, type == emr::FillRgn ? 32 : 28, r.U32(24),
                [&](int32_t l, int32_t t, int32_t rt, int32_t b) {
                    pl.FillRegionRect(pl.MapRef(l, t), pl.MapRef(rt, b));
                });
    dc.brush = saved;
}

// Maps each record type to its minimum size in bytes, counting the 8-byte type and size prefix,
// and its handler. Handlers read their fixed fields without checking, so the size must reach past
// the last one: Blt reads offset 104 for STRETCHBLT, hence 108. A 0 marks handlers that read
// nothing or check for themselves. A handler that starts to read further needs a larger number
// here. The table is built on first use and then shared by all metafiles.
const RecordTable<uint32_t>& Records() {
    using R = const Bytes&;
    static const RecordTable<uint32_t> table{
        {emr::PolyBezier, 28, PlayPoints},
        {emr::Polygon, 28, PlayPoints},
        {emr::Polyline, 28, PlayPoints},
        {emr::PolyBezierTo, 28, PlayPoints},
        {emr::PolylineTo, 28, PlayPoints},
        {emr::PolyBezier16, 28, PlayPoints},
        {emr::Polygon16, 28, PlayPoints},
        {emr::Polyline16, 28, PlayPoints},
        {emr::PolyBezierTo16, 28, PlayPoints},
        {emr::PolylineTo16, 28, PlayPoints},
        {emr::PolyPolyline, 0, [](Player& pl, uint32_t, R r) { pl.PolyPolyline(PolyPoints(r, false)); }},
        {emr::PolyPolyline16, 0, [](Player& pl, uint32_t, R r) { pl.PolyPolyline(PolyPoints(r, true)); }},
        {emr::PolyPolygon, 0, [](Player& pl, uint32_t, R r) { pl.PolyPolygon(PolyPoints(r, false)); }},
        {emr::PolyPolygon16, 0, [](Player& pl, uint32_t, R r) { pl.PolyPolygon(PolyPoints(r, true)); }},
        {emr::SetWindowExtEx, 16, [](Player& pl, uint32_t, R r) { pl.SetWindowExt(I(r, 8), I(r, 12)); }},
        {emr::SetWindowOrgEx, 16, [](Player& pl, uint32_t, R r) { pl.SetWindowOrg(I(r, 8), I(r, 12)); }},
        {emr::SetViewportExtEx, 16, [](Player& pl, uint32_t, R r) { pl.SetViewportExt(I(r, 8), I(r, 12)); }},
        {emr::SetViewportOrgEx, 16, [](Player& pl, uint32_t, R r) { pl.SetViewportOrg(I(r, 8), I(r, 12)); }},
        {emr::SetPixelV, 20, [](Player& pl, uint32_t, R r) { pl.SetPixel(I(r, 8), I(r, 12), r.U32(16)); }},
        {emr::SetMapMode, 12, [](Player& pl, uint32_t, R r) { pl.SetMapMode(r.I32(8)); }},
        {emr::SetBkMode, 12, [](Player& pl, uint32_t, R r) { pl.dc().bkMode = r.I32(8); }},
        {emr::SetPolyFillMode, 12, [](Player& pl, uint32_t, R r) { pl.dc().polyFillMode = r.I32(8); }},
        {emr::SetRop2, 12, [](Player& pl, uint32_t, R r) { pl.dc().rop2 = r.I32(8); }},
        {emr::SetTextAlign, 12, [](Player& pl, uint32_t, R r) { pl.dc().textAlign = r.U32(8); }},
        {emr::SetTextColor, 12, [](Player& pl, uint32_t, R r) { pl.dc().textColor = r.U32(8); }},
        {emr::SetBkColor, 12, [](Player& pl, uint32_t, R r) { pl.dc().bkColor = r.U32(8); }},
        {emr::MoveToEx, 16, [](Player& pl, uint32_t, R r) { pl.MoveTo(I(r, 8), I(r, 12)); }},
        {emr::LineTo, 16, [](Player& pl, uint32_t, R r) { pl.LineTo(I(r, 8), I(r, 12)); }},
        {emr::IntersectClipRect, 24,
         [](Player& pl, uint32_t, R r) { pl.IntersectClip(I(r, 8), I(r, 12), I(r, 16), I(r, 20)); }},
        {emr::ScaleViewportExtEx, 24, ScaleExt},
        {emr::ScaleWindowExtEx, 24, ScaleExt},
        {emr::SaveDc, 0, [](Player& pl, uint32_t, R) { pl.SaveDc(); }},
        {emr::RestoreDc, 12, [](Player& pl, uint32_t, R r) { pl.RestoreDc(r.I32(8)); }},
        {emr::SetWorldTransform, 32,
         [](Player& pl, uint32_t, R r) { pl.SetWorldTransform(ReadMatrix(r, 8)); }},
        {emr::ModifyWorldTransform, 36,
         [](Player& pl, uint32_t, R r) { pl.ModifyWorldTransform(ReadMatrix(r, 8), r.U32(32)); }},
        {emr::SelectObject, 12, [](Player& pl, uint32_t, R r) { pl.SelectObject(r.U32(8)); }},
        {emr::DeleteObject, 12, [](Player& pl, uint32_t, R r) { pl.DeleteObject(r.U32(8)); }},
        {emr::CreatePen, 28,
         [](Player& pl, uint32_t, R r) {
             // The width is stored as a point at 16, of which only x is used; the y at 20 is
             // skipped and the colour follows at 24.
             pl.CreateObjectAt(r.U32(8), PenObject({r.U32(12), r.I32(16), r.U32(24), false}));
         }},
        {emr::ExtCreatePen, 48, ExtCreatePen},
        {emr::CreateBrushIndirect, 24,
         [](Player& pl, uint32_t, R r) {
             pl.CreateObjectAt(r.U32(8), BrushObject(r.U32(12), r.U32(16), r.U32(20)));
         }},
        {emr::CreateMonoBrush, 32,
         [](Player& pl, uint32_t, R r) { pl.CreateObjectAt(r.U32(8), PatternBrush(r)); }},
        {emr::CreateDibPatternBrushPt, 32,
         [](Player& pl, uint32_t, R r) { pl.CreateObjectAt(r.U32(8), PatternBrush(r)); }},
        {emr::ExtCreateFontIndirectW, 40, CreateFont},
        {emr::Ellipse, 24,
         [](Player& pl, uint32_t, R r) { pl.Ellipse(I(r, 8), I(r, 12), I(r, 16), I(r, 20)); }},
        {emr::Rectangle, 24,
         [](Player& pl, uint32_t, R r) { pl.Rectangle(I(r, 8), I(r, 12), I(r, 16), I(r, 20)); }},
        {emr::RoundRect, 32,
         [](Player& pl, uint32_t, R r) {
             pl.RoundRect(I(r, 8), I(r, 12), I(r, 16), I(r, 20), I(r, 24), I(r, 28));
         }},
        {emr::Arc, 40, PlayArc},
        {emr::Chord, 40, PlayArc},
        {emr::Pie, 40, PlayArc},
        {emr::ArcTo, 40, PlayArc},
        {emr::AngleArc, 28, AngleArc},
        {emr::SetArcDirection, 12, [](Player& pl, uint32_t, R r) { pl.dc().arcClockwise = r.U32(8) == 2; }},
        {emr::BeginPath, 0, [](Player& pl, uint32_t, R) { pl.BeginPath(); }},
        {emr::EndPath, 0, [](Player& pl, uint32_t, R) { pl.EndPath(); }},
        {emr::CloseFigure, 0, [](Player& pl, uint32_t, R) { pl.CloseFigure(); }},
        {emr::FillPath, 0, [](Player& pl, uint32_t, R) { pl.FillPath(true, false); }},
        {emr::StrokeAndFillPath, 0, [](Player& pl, uint32_t, R) { pl.FillPath(true, true); }},
        {emr::StrokePath, 0, [](Player& pl, uint32_t, R) { pl.FillPath(false, true); }},
        {emr::SelectClipPath, 0, [](Player& pl, uint32_t, R) { pl.SelectClipPath(); }},
        {emr::AbortPath, 0, [](Player& pl, uint32_t, R) { pl.AbortPath(); }},
        {emr::ExtSelectClipRgn, 16, [](Player& pl, uint32_t, R r) { SelectClipRegion(pl, r); }},
        {emr::FillRgn, 32, FillRegion},
        {emr::PaintRgn, 28, FillRegion},
        {emr::BitBlt, 100, Blt},
        {emr::StretchBlt, 108, Blt},
        {emr::AlphaBlend, 108, Blt},
        {emr::TransparentBlt, 108, Blt},
        {emr::SetDiBitsToDevice, 76, [](Player& pl, uint32_t, R r) { StretchDiBits(pl, r, true); }},
        {emr::StretchDiBits, 80, [](Player& pl, uint32_t, R r) { StretchDiBits(pl, r, false); }},
        {emr::ExtTextOutA, 76, [](Player& pl, uint32_t, R r) { ExtTextOut(pl, r, false); }},
        {emr::ExtTextOutW, 76, [](Player& pl, uint32_t, R r) { ExtTextOut(pl, r, true); }},
    };
    return table;
}

// Holds a copy of the file together with what ParseEmf worked out from its header, and does not
// change after construction. Each Play makes a new Player, so objects, clip and transforms of one
// replay do not carry over into the next. end_ must not exceed the size of bytes_, which ParseEmf
// ensures.
class EmfMetafile : public Metafile {
  public:
    EmfMetafile(std::string bytes, size_t recordsAt, size_t end, Frame frame, uint32_t handles, int32_t width,
                int32_t height)
        : bytes_(std::move(bytes)),
          recordsAt_(recordsAt),
          end_(end),
          frame_(frame),
          handles_(handles),
          width_(width),
          height_(height) {}
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void Play(Canvas& canvas, const Rect& dest) const override {
        // An empty destination or frame leaves no scale to map with, so nothing is played.
        if (dest.Width() == 0 || dest.Height() == 0 || frame_.width <= 0 || frame_.height <= 0) return;
        Player pl(canvas, frame_, dest, false);
        pl.SetObjectLimit(handles_);
        std::string_view data(bytes_.data(), end_);
        Bytes b{data};
        // Starts behind the header, which is itself a record and has been dealt with by ParseEmf.
        size_t at = recordsAt_;
        while (b.Has(at, 8)) {
            uint32_t type = b.U32(at);
            uint64_t size = b.U32(at + 4);
            // A size below 8 could stop the loop from advancing, and one beyond the data would
            // leave the buffer. at never passes the end, so the subtraction cannot wrap.
            if (size < 8 || size > data.size() - at || type == emr::Eof) break;
            // Each handler sees just its own record, so its offsets count from the record's type
            // field and its range checks cannot reach into the next record.
            Records().Play(pl, type, Bytes{data.substr(at, static_cast<size_t>(size))});
            at += static_cast<size_t>(size);
        }
    }

  private:
    std::string bytes_;
    size_t recordsAt_, end_;
    Frame frame_;
    uint32_t handles_;
    int32_t width_, height_;
};

}  // namespace

// An EMF starts with a header record of type 1 and has its signature at offset 40, so 44 bytes are
// enough to decide. ParseEmf does not repeat these tests; ask here first.
bool LooksLikeEmf(std::string_view bytes) {
    Bytes b{bytes};
    return b.Has(0, 44) && b.U32(0) == 1 && b.U32(40) == kSignature;
}

std::unique_ptr<Metafile> ParseEmf(std::string_view bytes) {
    Bytes b{bytes};
    uint64_t headerSize = b.U32(4);
    // After this check the fixed fields up to offset 87 can be read without further tests.
    if (headerSize < kMinHeader || headerSize > bytes.size()) throw FormatError(Text("plMetafileHeader"));
    uint64_t total = b.U32(48);
    // The file size in the header is used only if it is plausible. A truncated file, whose stated
    // size exceeds the data, is played as far as its bytes go; a smaller stated size keeps
    // trailing data from being read as records.
    size_t end = (total >= headerSize && total <= bytes.size()) ? static_cast<size_t>(total) : bytes.size();
    int32_t bl = b.I32(8), bt = b.I32(12), br = b.I32(16), bb = b.I32(20);
    int32_t fl = b.I32(24), ft = b.I32(28), fr = b.I32(32), fb = b.I32(36);
    uint32_t handles = b.U16(56);
    double devX = b.I32(72), devY = b.I32(76), mmX = b.I32(80), mmY = b.I32(84);
    // Reference-device pixels per millimetre, 96 dpi when the header does not say.
    double pxmX = devX > 0 && mmX > 0 ? devX / mmX : 96 / 25.4;
    double pxmY = devY > 0 && mmY > 0 ? devY / mmY : 96 / 25.4;
    Frame frame;
    frame.dpiX = pxmX * 25.4;
    frame.dpiY = pxmY * 25.4;
    int32_t width = 0, height = 0;
    // The frame is in hundredths of a millimetre, 2540 to the inch: one from 0 to 2540 is 96
    // pixels wide. frame itself is kept in reference-device pixels, the unit of the record
    // coordinates, while width and height are at 96 dpi. The differences are taken in wider types
    // because two 32-bit edges can be further apart than an int32_t holds.
    if (fr > fl && fb > ft) {
        frame.left = fl * pxmX / 100;
        frame.top = ft * pxmY / 100;
        frame.width = (static_cast<double>(fr) - fl) * pxmX / 100;
        frame.height = (static_cast<double>(fb) - ft) * pxmY / 100;
        width = MulDiv(static_cast<int64_t>(fr) - fl, 96, 2540);
        height = MulDiv(static_cast<int64_t>(fb) - ft, 96, 2540);
    } else if (br >= bl && bb >= bt) {
        frame.left = bl;
        frame.top = bt;
        // The bounds include their last pixel, so 0 to 99 is 100 pixels wide. They are already in
        // device pixels and need only rescaling from the device's resolution to 96 dpi. If the
        // bounds are empty as well, the size stays 0 by 0.
        frame.width = static_cast<double>(br) - bl + 1;
        frame.height = static_cast<double>(bb) - bt + 1;
        width = ToDevice(frame.width * 96 / frame.dpiX);
        height = ToDevice(frame.height * 96 / frame.dpiY);
    }
    // The metafile gets its own copy of the bytes, so the caller's buffer need not outlive this
    // call.
    return std::make_unique<EmfMetafile>(std::string(bytes), static_cast<size_t>(headerSize), end, frame,
                                         handles, width, height);
}

}  // namespace plat::mf
