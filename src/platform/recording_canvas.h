// A canvas that records what is drawn instead of painting it: the page recording that find
// searches (every text run with its text and device bounds), and a precise view of the
// drawing calls for tests.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace plat {

struct DrawingRecord {
    enum class Kind {
        MoveTo,
        LineTo,
        Polyline,
        Rectangle,
        RoundRect,
        Ellipse,
        Polygon,
        FillRect,
        SetPixel,
        Text,
        StretchDraw,
        ClipRect,
        Save,
        Restore
    };
    Kind kind;
    std::vector<Point> points;  // coordinates of the call (rectangles as two corners)
    Pen pen;
    Brush brush;
    Font font;
    std::u32string text;            // text runs
    std::vector<int32_t> advances;  // text runs with explicit advances
    Rect bounds;                    // device bounds of a text run (clipped when clipped)
    uint32_t flags = 0;
    // Text runs: the advance each character took as drawn (given or measured) and the
    // height of the character cells, so that a part of the run can be boxed afterwards.
    std::vector<int32_t> cellAdvances;
    int32_t cellHeight = 0;
};

// Where some characters of a recorded text run are on the device: the four corners of
// their cell strip in the run's direction (turned with the font's escapement; in visual
// order for right-to-left runs) and the bounding box of those, within the run's bounds.
struct TextPartBox {
    Rect bounds;
    std::array<Point, 4> corners;  // top-left, top-right, bottom-right, bottom-left along the run
};
TextPartBox RunPartBox(const DrawingRecord& run, size_t from, size_t to);

class RecordingCanvas : public Canvas {
  public:
    // Text is measured as a real surface of this resolution would measure it.
    explicit RecordingCanvas(int32_t dpiX = 96, int32_t dpiY = 96);
    ~RecordingCanvas() override;

    const std::vector<DrawingRecord>& Records() const { return records_; }
    // The text runs only.
    std::vector<const DrawingRecord*> TextRuns() const;

    int32_t PixelsPerInchX() const override { return dpiX_; }
    int32_t PixelsPerInchY() const override { return dpiY_; }
    bool IsRecording() const override { return true; }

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
    void TextOut(int32_t x, int32_t y, std::u32string_view text, const std::vector<int32_t>* advances,
                 const Rect* clip, uint32_t flags) override;
    TextMetrics GetTextMetrics() override;
    std::vector<int32_t> CharAdvances(std::u32string_view text) override;
    void StretchDraw(const Rect& dest, const Bitmap& bitmap) override;
    void IntersectClipRect(const Rect& r) override;
    void SaveState() override;
    void RestoreState() override;

  private:
    DrawingRecord& Add(DrawingRecord::Kind kind, std::vector<Point> points);
    Canvas& Measure();

    int32_t dpiX_, dpiY_;
    std::vector<DrawingRecord> records_;
    // A one-pixel bitmap canvas used only for measuring text.
    std::unique_ptr<Bitmap> measureBitmap_;
    std::unique_ptr<Canvas> measure_;
};

}  // namespace plat
