// A drawing surface with the semantics report objects were designed for (the Windows GDI):
// integer device pixels, pixel (x, y) covering [x, x+1) x [y, y+1), pens, brushes and fonts
// as current objects, right and bottom edges excluded from filled shapes, MoveTo/LineTo
// leaving the end point unpainted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics_types.h"

namespace plat {

class Bitmap;
class FontFace;

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
enum class PenMode { Copy, Xor };
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

struct Pen {
    TColor color = 0;
    int32_t width = 1;  // device pixels; 0 draws one pixel wide
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
};

struct Brush {
    TColor color = 0xFFFFFF;
    BrushStyle style = BrushStyle::Solid;  // hatches leave their gaps transparent
};

// Font selection as GDI takes it: a negative height is the em size in pixels, a positive
// one the cell height.
struct Font {
    std::string name = "Arial";  // ANSI code page
    int32_t height = -13;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int32_t charset = 1;
    int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    TColor color = 0;
    bool operator==(const Font&) const = default;
};

// Font metrics in device pixels, as GetTextMetrics answers.
struct TextMetrics {
    int32_t height = 0;  // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t averageCharWidth = 0;
};

// Flags of a text run.
enum TextOutFlags : uint32_t {
    kTextClipped = 4,       // clip to the given rectangle
    kTextRtlReading = 128,  // right-to-left reading order
};

class Canvas {
  public:
    virtual ~Canvas() = default;

    // Current objects; drawing calls use them as they are at the time of the call.
    Pen pen;
    Brush brush;
    Font font;

    virtual int32_t PixelsPerInchX() const = 0;
    virtual int32_t PixelsPerInchY() const = 0;
    // True for printer-like surfaces (PDF, print); report objects skip non-printable views.
    virtual bool IsPrinter() const { return false; }

    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Draws from the current position to (x, y) with the pen; (x, y) itself is not painted.
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void Polyline(const std::vector<Point>& points) = 0;
    // Outline with the pen, inside with the brush; right and bottom edges exclusive.
    virtual void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                           int32_t ellipseHeight) = 0;
    virtual void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void Polygon(const std::vector<Point>& points) = 0;
    // Fills with the brush only; right and bottom exclusive.
    virtual void FillRect(const Rect& r) = 0;
    // Sets one pixel (metafile records use it).
    virtual void SetPixel(int32_t x, int32_t y, TColor color) = 0;

    // A run of text: the glyph cell's top-left at (x, y) (baseline at y + ascent), each
    // character advanced by advances[i] device pixels when given (else by its own width),
    // optionally clipped to clip, rotated by font.escapement about (x, y), underline and
    // strike-out across the run. Text is Unicode; characters the face lacks come from a
    // fallback face.
    virtual void TextOut(int32_t x, int32_t y, std::u32string_view text, const std::vector<int32_t>* advances,
                         const Rect* clip, uint32_t flags) = 0;
    // Metrics of the current font, and its advance for each character (integers, as the
    // layout engine measures).
    virtual TextMetrics GetTextMetrics() = 0;
    virtual std::vector<int32_t> CharAdvances(std::u32string_view text) = 0;

    // Copies a bitmap scaled into dest, rows and columns dropped or repeated (no
    // smoothing), opaque.
    virtual void StretchDraw(const Rect& dest, const Bitmap& bitmap) = 0;

    // The bounding box of the current clip region; false when drawing is not clipped
    // (then every object counts as visible).
    virtual bool GetClipBox(Rect& box) const {
        (void)box;
        return false;
    }
    // True for surfaces that record vector drawing (every object is drawn).
    virtual bool IsRecording() const { return false; }

    // Clipping: the intersection with a rectangle; Save/Restore nest.
    virtual void IntersectClipRect(const Rect& r) = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
};

// Saves the canvas's clip for its lifetime: however the scope is left, an exception
// included, the clip is back as it was.
class CanvasStateScope {
  public:
    explicit CanvasStateScope(Canvas& canvas) : canvas_(canvas) { canvas_.SaveState(); }
    ~CanvasStateScope() { canvas_.RestoreState(); }
    CanvasStateScope(const CanvasStateScope&) = delete;
    CanvasStateScope& operator=(const CanvasStateScope&) = delete;

  private:
    Canvas& canvas_;
};

// A canvas that draws into a 32-bit bitmap (screen, image exports, picture rendering).
// Geometry is aliased; glyphs are anti-aliased unless antialiasText is off.
std::unique_ptr<Canvas> CreateBitmapCanvas(Bitmap& target, int32_t dpiX = 96, int32_t dpiY = 96,
                                           bool antialiasText = true);

}  // namespace plat
