// Internals of the metafile player shared by the WMF and EMF readers: bounds-checked record
// reads, the device-context state GDI keeps while replaying, and the drawing primitives that
// map logical coordinates into the destination rectangle.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/metafile.h"

namespace plat::mf {

// Little-endian fields of one record. Reads past the end give 0, but every caller checks
// the length it needs first (Has) and skips the record otherwise.
struct Bytes {
    std::string_view d;
    size_t size() const { return d.size(); }
    bool Has(uint64_t offset, uint64_t length) const {
        return offset <= d.size() && length <= d.size() - offset;
    }
    uint8_t U8(size_t o) const { return o < d.size() ? static_cast<uint8_t>(d[o]) : 0; }
    uint16_t U16(size_t o) const { return static_cast<uint16_t>(U8(o) | (U8(o + 1) << 8)); }
    int16_t I16(size_t o) const { return static_cast<int16_t>(U16(o)); }
    uint32_t U32(size_t o) const { return U16(o) | (static_cast<uint32_t>(U16(o + 2)) << 16); }
    int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
    float F32(size_t o) const {
        uint32_t u = U32(o);
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    std::string_view Sub(size_t o, size_t n) const { return Has(o, n) ? d.substr(o, n) : std::string_view(); }
};

// A COLORREF of a record as a colour of the canvas (palette-index flags dropped).
inline TColor ColorRefToTColor(uint32_t colorRef) {
    return static_cast<TColor>(colorRef & 0xFFFFFF);
}

struct PointD {
    double x = 0, y = 0;
};

// Logical GDI objects, kept as the records give them; they are scaled when selected into
// the canvas because the mapping may change after they were created.
struct LogPen {
    uint32_t style = 0;  // PS_* (low bits), PS_GEOMETRIC flag kept
    int32_t width = 0;   // logical units; 0 means one device pixel
    uint32_t color = 0;
    bool cosmetic = true;  // width in device pixels, not scaled
};

struct LogBrush {
    uint32_t style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED; pattern brushes become solid
    uint32_t color = 0xFFFFFF;
    uint32_t hatch = 0;
};

struct LogFont {
    int32_t height = 0;  // logical units; negative: em size, positive: cell height
    int32_t escapement = 0;
    int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charset = 1;
    std::string face;     // ANSI
    bool device = false;  // stock font: height in reference-device pixels
};

enum class ObjKind { Pen, Brush, Font, Other };

struct GdiObject {
    ObjKind kind = ObjKind::Other;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

// GDI objects as the records of either format describe them.
inline GdiObject PenObject(const LogPen& pen) {
    GdiObject o;
    o.kind = ObjKind::Pen;
    o.pen = pen;
    return o;
}
// Solid, hollow (1) and hatched (2) brushes keep their style; pattern brushes paint solid.
inline GdiObject BrushObject(uint32_t style, uint32_t color, uint32_t hatch) {
    GdiObject o;
    o.kind = ObjKind::Brush;
    o.brush = LogBrush{style == 1 || style == 2 ? style : 0u, color, hatch};
    return o;
}
// A LOGFONT: height, escapement and weight in the format's own widths, then italic,
// underline, strike-out and charset as the four bytes at flagsAt.
inline GdiObject FontObject(int32_t height, int32_t escapement, int32_t weight, const Bytes& r,
                            size_t flagsAt, std::string face) {
    GdiObject o;
    o.kind = ObjKind::Font;
    LogFont& f = o.font;
    f.height = height;
    f.escapement = escapement;
    f.weight = weight;
    f.italic = r.U8(flagsAt) != 0;
    f.underline = r.U8(flagsAt + 1) != 0;
    f.strikeOut = r.U8(flagsAt + 2) != 0;
    f.charset = r.U8(flagsAt + 3);
    f.face = std::move(face);
    return o;
}

// A 2-D affine transform as XFORM holds it: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
struct Matrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    Matrix Then(const Matrix& b) const;  // this, then b
};

struct DcState {
    LogPen pen;
    LogBrush brush;
    LogFont font;
    uint32_t textColor = 0, bkColor = 0xFFFFFF;
    int32_t bkMode = 2;  // OPAQUE
    uint32_t textAlign = 0;
    int32_t rop2 = 13;  // R2_COPYPEN
    int32_t polyFillMode = 1;
    bool arcClockwise = false;
    int32_t mapMode = 1;  // MM_TEXT
    PointD windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
    Matrix world;
    bool hasClip = false;
    Rect clip;  // destination pixels
    PointD current;
};

// How the reference space of the metafile (placeable WMF: the bounding box in its units;
// EMF: reference-device pixels) lies: the frame that maps onto the destination rectangle
// and the reference resolution that the fixed-unit mapping modes need.
struct Frame {
    double left = 0, top = 0, width = 0, height = 0;
    double dpiX = 96, dpiY = 96;
};

class Player {
  public:
    // wmf: the viewport stays on the frame and the window maps onto it, whatever mapping
    // mode the records choose (a WMF is replayed inside a picture's rectangle);
    // boundsOnly: nothing is decoded, only the extent of the drawing matters.
    Player(Canvas& canvas, const Frame& frame, const Rect& dest, bool wmf, bool boundsOnly = false);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    DcState& dc() { return dc_; }

    // Mapping.
    void SetMapMode(int32_t mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double x, double y);
    void SetWorldTransform(const Matrix& m);
    void ModifyWorldTransform(const Matrix& m, uint32_t mode);
    PointD MapD(double x, double y);
    Point Map(double x, double y);
    Point MapRef(double x, double y) const;  // reference-device pixels (EMF regions)
    double ScaleX();                         // destination pixels per logical unit
    double ScaleY();

    // Objects. WMF takes the lowest free index; EMF names the index.
    void CreateObjectWmf(GdiObject obj);
    void CreateObjectAt(uint32_t index, GdiObject obj);
    void SelectObject(uint32_t index);
    void SelectStock(uint32_t stock);
    void DeleteObject(uint32_t index);
    void SetObjectLimit(uint32_t limit) { objectLimit_ = limit; }

    // State.
    void SaveDc();
    void RestoreDc(int32_t which);
    void IntersectClip(double l, double t, double r, double b);
    void IntersectClipDevice(Rect r);
    void ResetClip();

    // Drawing in logical coordinates.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Polyline(const std::vector<PointD>& pts, bool fromCurrent = false, bool updateCurrent = false);
    void Polygon(const std::vector<PointD>& pts);
    void PolyPolygon(const std::vector<std::vector<PointD>>& polys);
    void PolyPolyline(const std::vector<std::vector<PointD>>& lines);
    // Bezier segments (start, control, control, end ...), flattened into lines.
    void PolyBezier(const std::vector<PointD>& pts, bool fromCurrent);
    void Rectangle(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void Ellipse(double l, double t, double r, double b);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(ArcKind kind, double l, double t, double r, double b, double xs, double ys, double xe,
             double ye);
    void SetPixel(double x, double y, uint32_t color);
    void PatBlt(double x, double y, double w, double h, uint32_t rop);
    // One rectangle of a region, in destination pixels, filled with the current brush.
    void FillRegionRect(Point a, Point z);

    // Text: the reference point in logical units, dx the logical advance of each
    // character when the record has them (one per char32_t of text).
    void Text(double x, double y, const std::u32string& text, const std::vector<double>* dx, uint32_t options,
              const double* rect);

    // A device-independent bitmap: header and colour table in bmi, pixels in bits.
    // Source coordinates count from the bottom-left of a bottom-up DIB when dibOrigin
    // (StretchDIBits), from the top-left otherwise (blits from a memory DC).
    struct Blit {
        double x = 0, y = 0, w = 0, h = 0;  // logical destination
        int32_t sx = 0, sy = 0, sw = 0, sh = 0;
        bool wholeSource = false;  // source extent is the bitmap's own size
        bool dibOrigin = false;
        uint32_t rop = 0xCC0020;
        bool transparentColor = false;  // TransparentBlt: skip pixels of this colour
        uint32_t transparent = 0;
    };
    void DrawDib(const Blit& b, std::string_view bmi, std::string_view bits);

    // Paths (EMF): drawing between BeginPath and EndPath builds figures instead.
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath(bool fill, bool stroke);
    void SelectClipPath();

  private:
    struct Figure {
        std::vector<Point> pts;
        bool closed = false;
    };

    void UpdateMapping();
    void ApplyClip();
    void ApplyPen();
    void ApplyBrush();
    Pen DevicePen(const LogPen& p);
    // Draws a filled shape honouring hatch backgrounds in opaque mode.
    template <typename DrawFn>
    void FillShape(DrawFn draw);
    void DevPolyline(const std::vector<Point>& pts);
    void DevPolygon(const std::vector<Point>& pts);
    void DevPolyPolygon(const std::vector<std::vector<Point>>& polys);
    void AddFigure(std::vector<Point> pts, bool closed);
    std::vector<Point> EllipsePoints(const PointD& a, const PointD& b) const;
    Rect MapRect(double l, double t, double r, double b);

    Canvas& c_;
    Frame frame_;
    Rect dest_;
    bool wmf_, boundsOnly_;
    DcState dc_;
    std::vector<DcState> saved_;
    int32_t overflowSaves_ = 0;
    bool mappingDirty_ = true;
    double ax_ = 1, bx_ = 0, ay_ = 1, by_ = 0;  // logical -> destination
    double rx_ = 1, ry_ = 1;                    // reference -> destination scale
    bool clipDirty_ = true;
    std::unordered_map<uint32_t, GdiObject> objects_;
    std::set<uint32_t> freeSlots_;
    uint32_t nextSlot_ = 0;
    uint32_t objectLimit_ = 65535;
    bool inPath_ = false;
    std::vector<Figure> path_;
    Pen savedPen_;
    Brush savedBrush_;
    Font savedFont_;
    // One state level holds the metafile's clipping, so that a clip can be widened again
    // (RestoreDC, a region reset) by ending the level and applying the new one in another.
    std::optional<CanvasStateScope> clipLevel_;
};

// A player's dispatch table: for each record kind it replays, the handler and the bytes the
// record must hold for it. A shorter record is skipped before its handler sees it, so
// handlers read their fixed fields freely; kinds not in the table are skipped too.
template <typename Id>
class RecordTable {
  public:
    using Handler = void (*)(Player&, Id, const Bytes&);
    struct Entry {
        Id id;
        uint32_t minSize;
        Handler play;
    };
    RecordTable(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) byId_.emplace(e.id, e);
    }
    void Play(Player& pl, Id id, const Bytes& record) const {
        auto it = byId_.find(id);
        if (it != byId_.end() && record.Has(0, it->second.minSize)) it->second.play(pl, id, record);
    }

  private:
    std::unordered_map<Id, Entry> byId_;
};

// Decodes a DIB given as its header with colour table and its pixels; false when broken.
bool DecodeDib(std::string_view bmi, std::string_view bits, Bitmap& out, bool& bottomUp);
// Splits a packed DIB (header, colour table, pixels in one block) after its colour table.
bool SplitPackedDib(std::string_view dib, std::string_view& bmi, std::string_view& bits);
// The average colour (0x00BBGGRR) of a DIB, for pattern brushes; fallback when broken.
uint32_t AverageColour(std::string_view bmi, std::string_view bits, uint32_t fallback);
// ANSI text of a record with one advance per byte -> Unicode with one advance per
// character (a double-byte character takes the advances of both bytes).
void AnsiRun(std::string_view bytes, const std::vector<double>* byteDx, std::u32string& text,
             std::vector<double>& dx);

// Clamps a destination coordinate so that absurd input stays within what any canvas handles.
int32_t ToDevice(double v);
// MulDiv as GDI does it: rounded half away from zero.
int32_t MulDiv(int64_t a, int64_t b, int64_t c);

std::unique_ptr<Metafile> ParseWmf(std::string_view bytes);
std::unique_ptr<Metafile> ParseEmf(std::string_view bytes);
bool LooksLikeWmf(std::string_view bytes);
bool LooksLikeEmf(std::string_view bytes);

// A canvas that draws nothing and collects the extent of what would be drawn (plain WMF
// files that name no window).
class BoundsCanvas : public Canvas {
  public:
    bool any = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    void Add(int32_t x, int32_t y);

    int32_t PixelsPerInchX() const override { return 96; }
    int32_t PixelsPerInchY() const override { return 96; }
    void MoveTo(int32_t x, int32_t y) override { Add(x, y); }
    void LineTo(int32_t x, int32_t y) override { Add(x, y); }
    void Polyline(const std::vector<Point>& points) override;
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override;
    void RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t, int32_t) override {
        Rectangle(l, t, r, b);
    }
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override { Rectangle(l, t, r, b); }
    void Polygon(const std::vector<Point>& points) override { Polyline(points); }
    void FillRect(const Rect& r) override { Rectangle(r.left, r.top, r.right, r.bottom); }
    void SetPixel(int32_t x, int32_t y, TColor) override { Rectangle(x, y, x + 1, y + 1); }
    void TextOut(int32_t x, int32_t y, std::u32string_view, const std::vector<int32_t>*, const Rect*,
                 uint32_t) override {
        Add(x, y);
    }
    TextMetrics GetTextMetrics() override;
    std::vector<int32_t> CharAdvances(std::u32string_view text) override;
    void StretchDraw(const Rect& dest, const Bitmap&) override { FillRect(dest); }
    void IntersectClipRect(const Rect&) override {}
    void SaveState() override {}
    void RestoreState() override {}
};

}  // namespace plat::mf
