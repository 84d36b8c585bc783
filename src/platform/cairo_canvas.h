// The canvas on cairo: GDI semantics on image surfaces (screen, image exports, pictures)
// and on PDF surfaces (printing, print to file).
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/c_handles.h"
#include "platform/canvas.h"

namespace plat {

class CairoCanvas : public Canvas {
  public:
    // Draws on an existing cairo context, keeping a reference to it. dpi values are what
    // PixelsPerInch reports; device units are the context's user units. Each drawing call
    // leaves the context's state as it found it; states SaveState left open are restored
    // when the canvas goes.
    CairoCanvas(cairo_t* cr, int32_t dpiX, int32_t dpiY, bool antialiasText, bool printer);
    ~CairoCanvas() override;

    int32_t PixelsPerInchX() const override { return dpiX_; }
    int32_t PixelsPerInchY() const override { return dpiY_; }
    bool IsPrinter() const override { return printer_; }

    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void Polyline(const std::vector<Point>& points) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                   int32_t ellipseHeight) override;
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void Polygon(const std::vector<Point>& points) override;
    void FillRect(const Rect& r) override;
    void SetPixel(int32_t x, int32_t y, TColor color) override;

    // Text (implemented with the font layer in cairo_canvas_text.cpp).
    void TextOut(int32_t x, int32_t y, std::u32string_view text, const std::vector<int32_t>* advances,
                 const Rect* clip, uint32_t flags) override;
    TextMetrics GetTextMetrics() override;
    std::vector<int32_t> CharAdvances(std::u32string_view text) override;

    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override;
    bool GetClipBox(Rect& box) const override;
    void IntersectClipRect(const Rect& r) override;
    void SaveState() override;
    void RestoreState() override;

    cairo_t* Context() const { return cr_.get(); }
    bool AntialiasText() const { return antialiasText_; }

  private:
    CairoContext cr_;  // a reference of its own to the context it was given
    int32_t dpiX_, dpiY_;
    bool antialiasText_;
    bool printer_;
    Point current_{};
    int64_t stylePos_ = 0;  // where the style pattern of a styled pen stands along LineTo chains
    int saveDepth_ = 0;
};

}  // namespace plat
