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

// Reads an enhanced metafile and replays its records onto a canvas. LooksLikeEmf tests the
// signature; ParseEmf takes the frame, size and record range from the header and returns an
// EmfMetafile with its own copy of the bytes. Play builds a new Player per call and walks the
// records in file order, handing them to PlayRecord, which decodes the fields and calls the
// player. Order matters, because records act on state that earlier ones left in the Player:
// mapping, clip, current position, selected objects and path. As a rule, a record too short for
// its fields is skipped and the replay goes on.
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// 88 bytes reach the end of the field at offset 84, the last one ParseEmf reads, so one size check
// covers its fixed offsets.
constexpr size_t kMinHeader = 88;

// All or nothing: if the record cannot hold count points, the result is empty rather than a
// shortened list. Small points are pairs of 16-bit values, the others pairs of 32-bit values.
std::vector<PointD> Points(const Bytes& r, size_t at, uint64_t count, bool small) {
    std::vector<PointD> pts;
    uint64_t each = small ? 4 : 8;
    // This must come before reserve: a count read from the file can be close to 2^32, and the
    // check limits the allocation to what the record holds. The product is computed in 64 bits, so
    // it cannot wrap.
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
    if (!r.Has(0, 32)) return polys;
    uint64_t n = r.U32(24), total = r.U32(28);
    if (!r.Has(32, n * 4)) return polys;
    // The points start right after the n counts, so their offset depends on n; with three counts
    // it is 32 + 12 = 44.
    size_t at = 32 + static_cast<size_t>(n) * 4;
    std::vector<PointD> all = Points(r, at, total, small);
    // Points signals failure by an empty list, so the sizes are compared; a total of 0 is still
    // valid.
    if (all.size() != total) return polys;
    uint64_t used = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t count = r.U32(32 + static_cast<size_t>(i) * 4);
        // One bad count discards the whole record, including polygons already split off. With
        // total 5 and counts 3 and 4, the second sees 4 > 5 - 3 and nothing is returned. As used
        // never exceeds total, the subtraction cannot wrap.
        if (count > total - used) return {};
        polys.emplace_back(all.begin() + static_cast<ptrdiff_t>(used),
                           all.begin() + static_cast<ptrdiff_t>(used + count));
        used += count;
    }
    return polys;
}

// Decodes UTF-16 and, if dx is given, appends one advance per resulting character, which is 0
// without unitDx. The caller must have checked that the units lie within the record and that
// unitDx has an entry for each.
std::u32string Utf16(const Bytes& r, size_t at, size_t units, const std::vector<double>* unitDx,
                     std::vector<double>* dx) {
    std::u32string out;
    for (size_t i = 0; i < units; ++i) {
        char32_t c = r.U16(at + 2 * i);
        double a = unitDx ? (*unitDx)[i] : 0;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            char32_t low = r.U16(at + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // A pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. Its advance is the sum of both units' advances, which keeps the
                // following characters in place.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                if (unitDx) a += (*unitDx)[i + 1];
                ++i;
            }
        }
        // A surrogate still here had no partner. It becomes the replacement character and keeps
        // its own advance, so text and dx stay the same length.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        out += c;
        if (dx) dx->push_back(a);
    }
    return out;
}

// Offsets to the string and the advances count from the start of the record. A string that does
// not fit drops the record, while advances that do not fit are ignored and the text is passed on
// without them.
void ExtTextOut(Player& pl, const Bytes& r, bool wide) {
    if (!r.Has(0, 76)) return;
    double x = r.I32(36), y = r.I32(40);
    uint64_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
    uint32_t options = r.U32(52);
    double rect[4] = {double(r.I32(56)), double(r.I32(60)), double(r.I32(64)), double(r.I32(68))};
    // ETO_OPAQUE (2) or ETO_CLIPPED (4): without either flag the rectangle fields have no meaning
    // and are not passed on.
    bool haveRect = (options & 6) != 0;
    if (!r.Has(offString, n * (wide ? 2 : 1))) return;
    uint64_t dxEach = (options & 0x2000) ? 8 : 4;  // ETO_PDY: a vertical advance follows each
    std::vector<double> unitDx;
    bool haveDx = offDx != 0 && n > 0 && r.Has(offDx, n * dxEach);
    // With ETO_PDY the step is 8 bytes, so this takes the horizontal advance of each pair and
    // leaves out the vertical one.
    if (haveDx)
        for (uint64_t i = 0; i < n; ++i) unitDx.push_back(r.I32(static_cast<size_t>(offDx + i * dxEach)));
    std::u32string text;
    std::vector<double> dx;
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
    // A header size of 0 is how a record says it has no bitmap, so false covers both that case and
    // parts that lie outside the record.
    if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return false;
    bmi = r.d.substr(static_cast<size_t>(offBmi), static_cast<size_t>(cbBmi));
    bits = r.d.substr(static_cast<size_t>(offBits), static_cast<size_t>(cbBits));
    return true;
}

// BITBLT, STRETCHBLT, ALPHABLEND and TRANSPARENTBLT share one layout.
void Blt(Player& pl, const Bytes& r, uint32_t type) {
    bool stretch = type != emr::BitBlt;
    // The longer form ends with the source width and height at offsets 100 and 104.
    if (!r.Has(0, stretch ? 108 : 100)) return;
    Player::Blit b;
    b.x = r.I32(24);
    b.y = r.I32(28);
    b.w = r.I32(32);
    b.h = r.I32(36);
    b.rop = r.U32(40);
    b.sx = r.I32(44);
    b.sy = r.I32(48);
    // BITBLT does not scale and stores no source size, so the destination size serves for both.
    b.sw = stretch ? r.I32(100) : r.I32(32);
    b.sh = stretch ? r.I32(104) : r.I32(36);
    uint32_t usage = r.U32(80);
    std::string_view bmi, bits;
    if (!DibParts(r, 84, bmi, bits)) {
        // Without a source, these two can still paint with the brush. The other two keep a blend
        // function or a colour in the same field, which must not be taken for a raster operation.
        if (type == emr::BitBlt || type == emr::StretchBlt) pl.PatBlt(b.x, b.y, b.w, b.h, b.rop);
        return;
    }
    if (usage != 0) return;                       // palette-index colours
    if (type == emr::AlphaBlend) {                // the raster operation holds the blend function
        // The constant alpha is the third byte of the blend function: 0x00800000 gives 0x80, which
        // is drawn, while 0x00000000 gives 0 and leaves the canvas untouched.
        if (((b.rop >> 16) & 0xFF) == 0) return;  // constant alpha 0
        b.rop = 0xCC0020;                         // drawn opaque: the decoded pixels carry no alpha
    } else if (type == emr::TransparentBlt) {     // the raster operation holds the colour
        b.transparentColor = true;
        // The colour has to be copied out before the next line replaces the field with a plain
        // source copy.
        b.transparent = b.rop;
        b.rop = 0xCC0020;
    }
    pl.DrawDib(b, bmi, bits);
}

// Handles SETDIBITSTODEVICE and STRETCHDIBITS, whose fields agree up to offset 68. The first has
// no raster operation or destination size, so it keeps the default source copy and draws at the
// source size.
void StretchDiBits(Player& pl, const Bytes& r, bool setToDevice) {
    if (!r.Has(0, setToDevice ? 76 : 80)) return;
    Player::Blit b;
    // Source coordinates here count from the bottom-left of a bottom-up bitmap, unlike those of
    // the blits above.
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
        // A record without a bitmap becomes a pattern fill, as in Blt; the SETDIBITSTODEVICE form
        // has no raster operation to fill with, so it draws nothing.
        pl.PatBlt(b.x, b.y, b.w, b.h, b.rop);
    }
}

// The rectangles of region data (reference-device pixels), each given to f.
template <typename F>
void RegionRects(const Bytes& r, size_t at, uint64_t size, F f) {
    // The 32-byte region header must fit first, or size - 32 below would wrap round to a huge
    // value.
    if (size < 32 || !r.Has(at, size)) return;
    uint64_t count = r.U32(at + 8);
    // Dividing the space avoids multiplying the count. A size of 64 leaves room for (64 - 32) / 16
    // = 2 rectangles; a count of 3 rejects the whole region instead of yielding the first two.
    if (count > (size - 32) / 16) return;
    for (uint64_t i = 0; i < count; ++i) {
        size_t o = at + 32 + static_cast<size_t>(i) * 16;
        f(r.I32(o), r.I32(o + 4), r.I32(o + 8), r.I32(o + 12));
    }
}

// Clips to the bounding box stored in the region header, not to the single rectangles. RGN_AND (1)
// narrows the present clip, RGN_COPY (5) replaces it, and other modes leave it as it is.
void SelectClipRegion(Player& pl, const Bytes& r) {
    if (!r.Has(0, 16)) return;
    uint64_t size = r.U32(8);
    uint32_t mode = r.U32(12);
    if (mode == 5 && size == 0) return pl.ResetClip();  // RGN_COPY of no region
    if ((mode != 5 && mode != 1) || size < 32 || !r.Has(16, size)) return;
    // A copy is done as a reset followed by an intersection, so the reset must come first.
    if (mode == 5) pl.ResetClip();
    // The region data starts at 16 and its bounding box 16 bytes further on, hence offsets 32 to
    // 47. The corners are sorted below because the mapping can mirror an axis.
    Point a = pl.MapRef(r.I32(32), r.I32(36)), z = pl.MapRef(r.I32(40), r.I32(44));
    pl.IntersectClipDevice(
        Rect{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)});
}

// Six consecutive floats in the member order of Matrix. The caller checks that 24 bytes are
// present at the offset.
Matrix ReadMatrix(const Bytes& r, size_t at) {
    return Matrix{r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
}

// Approximates a pattern by one solid colour, the average of its bitmap. Mid-grey stands in when
// the bitmap is absent or cannot be decoded, so the object index is still filled for later
// selections.
GdiObject PatternBrush(const Bytes& r) {
    GdiObject o;
    o.kind = ObjKind::Brush;
    std::string_view bmi, bits;
    uint32_t colour = 0x808080;
    if (DibParts(r, 16, bmi, bits)) colour = AverageColour(bmi, bits, colour);
    o.brush = LogBrush{0, colour, 0};
    return o;
}

// Decodes one record and passes it to the player. Offsets count from the record start, where type
// and size take the first 8 bytes, so parameters begin at 8. Plain attributes are written straight
// to dc, whereas mapping, clip and objects go through player methods.
void PlayRecord(Player& pl, uint32_t type, const Bytes& r) {
    DcState& dc = pl.dc();
    auto i32 = [&](size_t o) { return static_cast<double>(r.I32(o)); };
    bool has12 = r.Has(0, 12), has16 = r.Has(0, 16), has24 = r.Has(0, 24);
    switch (type) {
        case emr::PolyBezier:
        case emr::Polygon:
        case emr::Polyline:
        case emr::PolyBezierTo:
        case emr::PolylineTo:
        case emr::PolyBezier16:
        case emr::Polygon16:
        case emr::Polyline16:
        case emr::PolyBezierTo16:
        case emr::PolylineTo16: {
            if (!r.Has(0, 28)) break;
            bool small = type >= emr::PolyBezier16;
            auto pts = Points(r, 28, r.U32(24), small);
            // The 16-bit types lie at a constant distance from their 32-bit twins, so subtracting
            // it lets one switch serve both. In the format's numbering POLYLINE16 is 87 and the
            // distance 83, which gives 4, POLYLINE.
            switch (small ? type - (emr::PolyBezier16 - emr::PolyBezier) : type) {
                case emr::PolyBezier:
                    pl.PolyBezier(pts, false);
                    break;
                case emr::Polygon:
                    pl.Polygon(pts);
                    break;
                case emr::Polyline:
                    pl.Polyline(pts);
                    break;
                case emr::PolyBezierTo:
                    pl.PolyBezier(pts, true);
                    break;
                case emr::PolylineTo:
                    // The flags make the line start at the current position and leave that
                    // position at its end.
                    pl.Polyline(pts, true, true);
                    break;
            }
            break;
        }
        case emr::PolyPolyline:
        case emr::PolyPolyline16:
            pl.PolyPolyline(PolyPoints(r, type == emr::PolyPolyline16));
            break;
        case emr::PolyPolygon:
        case emr::PolyPolygon16:
            pl.PolyPolygon(PolyPoints(r, type == emr::PolyPolygon16));
            break;
        case emr::SetWindowExtEx:
            if (has16) pl.SetWindowExt(i32(8), i32(12));
            break;
        case emr::SetWindowOrgEx:
            if (has16) pl.SetWindowOrg(i32(8), i32(12));
            break;
        case emr::SetViewportExtEx:
            if (has16) pl.SetViewportExt(i32(8), i32(12));
            break;
        case emr::SetViewportOrgEx:
            if (has16) pl.SetViewportOrg(i32(8), i32(12));
            break;
        case emr::SetPixelV:
            if (r.Has(0, 20)) pl.SetPixel(i32(8), i32(12), r.U32(16));
            break;
        case emr::SetMapMode:
            if (has12) pl.SetMapMode(r.I32(8));
            break;
        case emr::SetBkMode:
            if (has12) dc.bkMode = r.I32(8);
            break;
        case emr::SetPolyFillMode:
            if (has12) dc.polyFillMode = r.I32(8);
            break;
        case emr::SetRop2:
            if (has12) dc.rop2 = r.I32(8);
            break;
        case emr::SetTextAlign:
            if (has12) dc.textAlign = r.U32(8);
            break;
        case emr::SetTextColor:
            if (has12) dc.textColor = r.U32(8);
            break;
        case emr::SetBkColor:
            if (has12) dc.bkColor = r.U32(8);
            break;
        case emr::MoveToEx:
            if (has16) pl.MoveTo(i32(8), i32(12));
            break;
        case emr::LineTo:
            if (has16) pl.LineTo(i32(8), i32(12));
            break;
        case emr::IntersectClipRect:
            if (has24) pl.IntersectClip(i32(8), i32(12), i32(16), i32(20));
            break;
        case emr::ScaleViewportExtEx:
        case emr::ScaleWindowExtEx:
            // The fields are numerator and denominator for x, then for y. A zero denominator skips
            // the record, since the division below would not give a usable extent.
            if (has24 && r.I32(12) != 0 && r.I32(20) != 0) {
                PointD ext = type == emr::ScaleViewportExtEx ? dc.viewportExt : dc.windowExt;
                // Extents stay whole numbers: 100 scaled by 1/3 becomes 33, with the fraction
                // dropped toward zero.
                double x = std::trunc(ext.x * i32(8) / i32(12)), y = std::trunc(ext.y * i32(16) / i32(20));
                if (type == emr::ScaleViewportExtEx)
                    pl.SetViewportExt(x, y);
                else
                    pl.SetWindowExt(x, y);
            }
            break;
        case emr::SaveDc:
            pl.SaveDc();
            break;
        case emr::RestoreDc:
            // The argument is signed: in GDI a negative value counts back from the latest save and
            // a positive one names a saved level.
            if (has12) pl.RestoreDc(r.I32(8));
            break;
        case emr::SetWorldTransform:
            if (r.Has(0, 32)) pl.SetWorldTransform(ReadMatrix(r, 8));
            break;
        case emr::ModifyWorldTransform:
            if (r.Has(0, 36)) pl.ModifyWorldTransform(ReadMatrix(r, 8), r.U32(32));
            break;
        case emr::SelectObject:
            if (has12) pl.SelectObject(r.U32(8));
            break;
        case emr::DeleteObject:
            if (has12) pl.DeleteObject(r.U32(8));
            break;
        case emr::CreatePen: {
            if (!r.Has(0, 28)) break;
            GdiObject o;
            o.kind = ObjKind::Pen;
            // The width is the x part of a point, so the y part at 20 is passed over. The last
            // argument marks the width as logical units, to be scaled with the mapping.
            o.pen = LogPen{r.U32(12), r.I32(16), r.U32(24), false};
            pl.CreateObjectAt(r.U32(8), std::move(o));
            break;
        }
        case emr::ExtCreatePen: {
            if (!r.Has(0, 48)) break;
            GdiObject o;
            o.kind = ObjKind::Pen;
            uint32_t style = r.U32(28);
            bool geometric = (style & 0x10000) != 0;
            // Only the low four bits, which hold the line style, are replaced by PS_NULL (5):
            // 0x10002 becomes 0x10005 and the geometric flag survives.
            if (r.U32(36) == 1) style = (style & ~0xFu) | 5;  // BS_NULL brush: no line
            int64_t width = r.U32(32);
            // The width is unsigned in the record, so it is held in 64 bits and capped; a direct
            // cast could turn a large value negative.
            o.pen = LogPen{style, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), r.U32(40),
                           !geometric};
            pl.CreateObjectAt(r.U32(8), std::move(o));
            break;
        }
        case emr::CreateBrushIndirect: {
            if (!r.Has(0, 24)) break;
            GdiObject o;
            o.kind = ObjKind::Brush;
            uint32_t style = r.U32(12);
            // Null (1) and hatched (2) styles are kept; any other style becomes solid in the
            // recorded colour.
            o.brush = LogBrush{style == 1 || style == 2 ? style : 0u, r.U32(16), r.U32(20)};
            pl.CreateObjectAt(r.U32(8), std::move(o));
            break;
        }
        case emr::CreateMonoBrush:
        case emr::CreateDibPatternBrushPt:
            if (r.Has(0, 32)) pl.CreateObjectAt(r.U32(8), PatternBrush(r));
            break;
        case emr::ExtCreateFontIndirectW: {
            if (!r.Has(0, 40)) break;
            GdiObject o;
            o.kind = ObjKind::Font;
            LogFont& f = o.font;
            f.height = r.I32(12);
            f.escapement = r.I32(20);
            f.weight = r.I32(28);
            f.italic = r.U8(32) != 0;
            f.underline = r.U8(33) != 0;
            f.strikeOut = r.U8(34) != 0;
            f.charset = r.U8(35);
            // The face name ends at a zero, after 32 units or at the end of the record, whichever
            // comes first, so an unterminated name is accepted.
            size_t units = 0;
            while (units < 32 && r.Has(40 + units * 2, 2) && r.U16(40 + units * 2) != 0) ++units;
            f.face = UnicodeToAnsi(Utf16(r, 40, units, nullptr, nullptr));
            pl.CreateObjectAt(r.U32(8), std::move(o));
            break;
        }
        case emr::Ellipse:
            if (has24) pl.Ellipse(i32(8), i32(12), i32(16), i32(20));
            break;
        case emr::Rectangle:
            if (has24) pl.Rectangle(i32(8), i32(12), i32(16), i32(20));
            break;
        case emr::RoundRect:
            if (r.Has(0, 32)) pl.RoundRect(i32(8), i32(12), i32(16), i32(20), i32(24), i32(28));
            break;
        case emr::Arc:
        case emr::Chord:
        case emr::Pie:
        case emr::ArcTo:
            if (r.Has(0, 40)) {
                auto kind = type == emr::Arc     ? Player::ArcKind::Arc
                            : type == emr::Chord ? Player::ArcKind::Chord
                            : type == emr::Pie   ? Player::ArcKind::Pie
                                                 : Player::ArcKind::ArcTo;
                pl.Arc(kind, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
            }
            break;
        // Approximates the arc by 64 chords through 65 points, joined to the current position by a
        // line. Angles are in degrees.
        case emr::AngleArc: {
            if (!r.Has(0, 28)) break;
            double cx = i32(8), cy = i32(12), radius = r.U32(16), start = r.F32(20), sweep = r.F32(24);
            // NaN or infinite angles would turn the points into NaN, and clamping does not remove
            // a NaN.
            if (!std::isfinite(start) || !std::isfinite(sweep)) break;
            // More than one full turn would only retrace the circle and spread the 64 steps more
            // thinly.
            sweep = std::clamp(sweep, -360.0, 360.0);
            std::vector<PointD> pts;
            for (int i = 0; i <= 64; ++i) {
                double a = (start + sweep * i / 64) * 3.14159265358979323846 / 180;
                // Subtracting the sine makes positive angles run counter-clockwise where y grows
                // downward. With start 0 and sweep 90 the points run from (cx + radius, cy) to
                // (cx, cy - radius).
                pts.push_back({cx + radius * std::cos(a), cy - radius * std::sin(a)});
            }
            pl.Polyline(pts, true, true);
            break;
        }
        case emr::SetArcDirection:
            // 2 is AD_CLOCKWISE; any other value selects counter-clockwise.
            if (has12) dc.arcClockwise = r.U32(8) == 2;
            break;
        case emr::BeginPath:
            pl.BeginPath();
            break;
        case emr::EndPath:
            pl.EndPath();
            break;
        case emr::CloseFigure:
            pl.CloseFigure();
            break;
        case emr::FillPath:
            pl.FillPath(true, false);
            break;
        case emr::StrokeAndFillPath:
            pl.FillPath(true, true);
            break;
        case emr::StrokePath:
            pl.FillPath(false, true);
            break;
        case emr::SelectClipPath:
            pl.SelectClipPath();
            break;
        case emr::AbortPath:
            pl.AbortPath();
            break;
        case emr::ExtSelectClipRgn:
            SelectClipRegion(pl, r);
            break;
        case emr::FillRgn:     // FILLRGN with a brush object
        case emr::PaintRgn: {  // PAINTRGN with the current brush
            if (!r.Has(0, type == emr::FillRgn ? 32 : 28)) break;
            // FILLRGN names a brush for this one fill, so the current brush is saved here and put
            // back after the last rectangle.
            LogBrush saved = dc.brush;
            if (type == emr::FillRgn) pl.SelectObject(r.U32(28));
            // FILLRGN has a brush index at 28 that pushes its region data to 32; in PAINTRGN the
            // data starts at 28.
            RegionRects(r, type == emr::FillRgn ? 32 : 28, r.U32(24),
                        [&](int32_t l, int32_t t, int32_t rt, int32_t b) {
                            pl.FillRegionRect(pl.MapRef(l, t), pl.MapRef(rt, b));
                        });
            dc.brush = saved;
            break;
        }
        case emr::BitBlt:
        case emr::StretchBlt:
        case emr::AlphaBlend:
        case emr::TransparentBlt:
            Blt(pl, r, type);
            break;
        case emr::SetDiBitsToDevice:
            StretchDiBits(pl, r, true);
            break;
        case emr::StretchDiBits:
            StretchDiBits(pl, r, false);
            break;
        case emr::ExtTextOutA:
            ExtTextOut(pl, r, false);
            break;
        case emr::ExtTextOutW:
            ExtTextOut(pl, r, true);
            break;
        // Unhandled record types are passed over, and the replay goes on with the next one.
        default:
            break;
    }
}

// A parsed metafile that keeps the bytes and header values and decodes records on each Play.
// Playing changes none of its members, so it can be repeated with other destinations.
class EmfMetafile : public Metafile {
  public:
    // The end must not exceed the size of bytes, because Play builds a view of that length;
    // ParseEmf ensures it.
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
        // A destination of negative size passes this test and is left to the mapping. A frame
        // without extent, as ParseEmf leaves it when the header has neither frame nor bounds,
        // draws nothing.
        if (dest.Width() == 0 || dest.Height() == 0 || frame_.width <= 0 || frame_.height <= 0) return;
        Player pl(canvas, frame_, dest, false);
        // Set before the first record, since records create objects under the indexes they name.
        pl.SetObjectLimit(handles_);
        std::string_view data(bytes_.data(), end_);
        Bytes b{data};
        size_t at = recordsAt_;
        while (b.Has(at, 8)) {
            uint32_t type = b.U32(at);
            uint64_t size = b.U32(at + 4);
            // A size below 8 could stop the loop from advancing, and one beyond the data would run
            // past the end. Either ends the replay, but what has been drawn so far stays. The
            // subtraction cannot wrap because Has has just accepted the position.
            if (size < 8 || size > data.size() - at || type == emr::Eof) break;
            PlayRecord(pl, type, Bytes{data.substr(at, static_cast<size_t>(size))});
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

bool LooksLikeEmf(std::string_view bytes) {
    Bytes b{bytes};
    // The first record must be of type 1, the header, and carry the signature at offset 40.
    return b.Has(0, 44) && b.U32(0) == 1 && b.U32(40) == kSignature;
}

// Throws FormatError when the header size is too small or exceeds the input; an empty input reads
// as size 0 and fails the same way. The signature is not tested here but in LooksLikeEmf.
std::unique_ptr<Metafile> ParseEmf(std::string_view bytes) {
    Bytes b{bytes};
    uint64_t headerSize = b.U32(4);
    if (headerSize < kMinHeader || headerSize > bytes.size())
        throw FormatError("Invalid metafile: broken header");
    uint64_t total = b.U32(48);
    // The stated file size is used when it is plausible, so bytes after it are ignored. Otherwise
    // the records may run to the end of the input.
    size_t end = (total >= headerSize && total <= bytes.size()) ? static_cast<size_t>(total) : bytes.size();
    int32_t bl = b.I32(8), bt = b.I32(12), br = b.I32(16), bb = b.I32(20);
    int32_t fl = b.I32(24), ft = b.I32(28), fr = b.I32(32), fb = b.I32(36);
    uint32_t handles = b.U16(56);
    double devX = b.I32(72), devY = b.I32(76), mmX = b.I32(80), mmY = b.I32(84);
    // Reference-device pixels per millimetre, 96 dpi when the header does not say.
    double pxmX = devX > 0 && mmX > 0 ? devX / mmX : 96 / 25.4;
    // A device 1920 pixels and 508 mm wide gives about 3.78 pixels per millimetre, which is 96 dpi
    // after multiplying by 25.4. Each axis falls back on its own.
    double pxmY = devY > 0 && mmY > 0 ? devY / mmY : 96 / 25.4;
    Frame frame;
    frame.dpiX = pxmX * 25.4;
    frame.dpiY = pxmY * 25.4;
    int32_t width = 0, height = 0;
    // An empty or inverted frame counts as none. If the bounds are empty too, all sizes stay 0 and
    // the metafile is still returned, but draws nothing.
    if (fr > fl && fb > ft) {
        frame.left = fl * pxmX / 100;
        frame.top = ft * pxmY / 100;
        frame.width = (static_cast<double>(fr) - fl) * pxmX / 100;
        frame.height = (static_cast<double>(fb) - ft) * pxmY / 100;
        // The reported size is at 96 dpi whatever the device: a frame 2540 wide is one inch and
        // gives 96, even where the device resolution makes frame.width 48. The difference is taken
        // in 64 bits so that extreme edges cannot overflow.
        width = MulDiv(static_cast<int64_t>(fr) - fl, 96, 2540);
        height = MulDiv(static_cast<int64_t>(fb) - ft, 96, 2540);
    } else if (br >= bl && bb >= bt) {
        frame.left = bl;
        frame.top = bt;
        // Bounds include their last pixel, so edges 0 and 99 make a width of 100.
        frame.width = static_cast<double>(br) - bl + 1;
        frame.height = static_cast<double>(bb) - bt + 1;
        width = ToDevice(frame.width * 96 / frame.dpiX);
        height = ToDevice(frame.height * 96 / frame.dpiY);
    }
    // The input is copied, so the caller's buffer need not outlive the metafile. Records start
    // right after the header, whose size can exceed the minimum.
    return std::make_unique<EmfMetafile>(std::string(bytes), static_cast<size_t>(headerSize), end, frame,
                                         handles, width, height);
}

}  // namespace plat::mf
