// A canvas that draws straight into a page of the PDF writer, for printing: the same pixel
// rules as the canvas on bitmaps and cairo's PDF surface (a coordinate names a pixel, fills
// lose their right and bottom edge, cosmetic lines of axis-aligned shapes are whole pixels),
// text as glyphs of embedded subsets placed at the advances the layout engine asked for,
// and pictures as image objects the document stores once however often they are drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

class TvlmPDFFile;
class TvlmPDFPage;

class TvlmPDFCanvas : public plat::Canvas {
  public:
    // Device pixels at dpiX x dpiY with (0, 0) originX, originY points from the page's top
    // left corner. The page's content must be empty; the canvas writes it until it goes.
    TvlmPDFCanvas(TvlmPDFFile& file, TvlmPDFPage& page, int32_t dpiX, int32_t dpiY, double originX,
                  double originY);
    ~TvlmPDFCanvas() override;
    TvlmPDFCanvas(const TvlmPDFCanvas&) = delete;
    TvlmPDFCanvas& operator=(const TvlmPDFCanvas&) = delete;

    int32_t PixelsPerInchX() const override { return dpiX_; }
    int32_t PixelsPerInchY() const override { return dpiY_; }
    bool IsPrinter() const override { return true; }

    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void Polyline(const std::vector<plat::Point>& points) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                   int32_t ellipseHeight) override;
    void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void Polygon(const std::vector<plat::Point>& points) override;
    void FillRect(const plat::Rect& r) override;
    void SetPixel(int32_t x, int32_t y, plat::TColor color) override;

    void TextOut(int32_t x, int32_t y, std::u32string_view text, const std::vector<int32_t>* advances,
                 const plat::Rect* clip, uint32_t flags) override;
    plat::TextMetrics GetTextMetrics() override;
    std::vector<int32_t> CharAdvances(std::u32string_view text) override;

    void StretchDraw(const plat::Rect& dest, const plat::Bitmap& bitmap) override;
    bool GetClipBox(plat::Rect& box) const override;
    void IntersectClipRect(const plat::Rect& r) override;
    void SaveState() override;
    void RestoreState() override;

    // Closes what the drawing left open; the page's content is complete afterwards.
    void Close();

  private:
    // The parts of a shape's drawing, as operators on the page.
    void Op(std::string_view text);
    void FillColor(plat::Rgb rgb);
    void StrokeColor(plat::Rgb rgb);
    // Fills a path (its construction operators) with the brush, even-odd when asked.
    void FillPath(const std::string& shape, const plat::Rect& bounds, bool evenOdd);
    void CosmeticPixels(const std::vector<plat::Point>& pts, bool closed, int64_t& stylePos);
    void StrokeCosmetic(double stretch, int64_t stylePos);
    void StrokeCosmeticPath(const std::string& path, double stretch, int64_t stylePos);
    void StrokePoints(const std::vector<plat::Point>& points, bool closed);
    void StrokeWide();
    void RoundShape(int64_t l, int64_t t, int64_t r, int64_t b, int64_t ew, int64_t eh);
    void Forget();  // colours are unknown again (after Q)

    TvlmPDFFile& file_;
    TvlmPDFPage& page_;
    std::string& out_;
    int32_t dpiX_, dpiY_;
    plat::Point current_{};
    int64_t stylePos_ = 0;
    int saveDepth_ = 0;
    bool closed_ = false;
    std::string fill_, stroke_;      // the colour operators in force
    std::vector<plat::Rect> clips_;  // clip box per saved state, the current one last
};
