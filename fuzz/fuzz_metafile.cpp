// Arbitrary bytes as a metafile picture: parsing may only end in plat::Error; playback onto
// a canvas that draws nothing must not crash, must leave the canvas's state levels
// balanced and its objects as they were, and must keep coordinates within bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/errors.h"
#include "platform/metafile.h"

namespace {

// Violations are only recorded here, in broken and depth, and the entry point checks them after
// Play returns. Shape, clip and bitmap calls all funnel their coordinates into Check through
// Rectangle or Polyline.
class NullCanvas : public plat::Canvas {
  public:
    int depth = 0;
    bool broken = false;

    // Magnitudes up to and including 16,777,216 pass. broken is never reset, so one bad point
    // fails the whole playback.
    void Check(int32_t x, int32_t y) {
        if (std::abs(x) > (1 << 24) || std::abs(y) > (1 << 24)) broken = true;
    }
    int32_t PixelsPerInchX() const override { return 96; }
    int32_t PixelsPerInchY() const override { return 96; }
    void MoveTo(int32_t x, int32_t y) override { Check(x, y); }
    void LineTo(int32_t x, int32_t y) override { Check(x, y); }
    void Polyline(const std::vector<plat::Point>& points) override {
        for (const auto& p : points) Check(p.x, p.y);
    }
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override {
        Check(l, t);
        Check(r, b);
    }
    void RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t, int32_t) override {
        Rectangle(l, t, r, b);
    }
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override { Rectangle(l, t, r, b); }
    void Polygon(const std::vector<plat::Point>& points) override { Polyline(points); }
    void FillRect(const plat::Rect& r) override { Rectangle(r.left, r.top, r.right, r.bottom); }
    void SetPixel(int32_t x, int32_t y, plat::TColor) override { Check(x, y); }
    // A null advances is accepted; otherwise it needs exactly one entry per code point of text.
    void TextOut(int32_t x, int32_t y, std::u32string_view text, const std::vector<int32_t>* advances,
                 const plat::Rect*, uint32_t) override {
        Check(x, y);
        if (advances && advances->size() != text.size()) broken = true;
    }
    // The height can be negative, hence abs. The third value is a remainder, so rounding loses
    // nothing: height -11 gives 11, 8, 3, 0, 5.
    plat::TextMetrics GetTextMetrics() override {
        int32_t h = std::abs(font.height);
        return plat::TextMetrics{h, h * 4 / 5, h - h * 4 / 5, 0, h / 2};
    }
    std::vector<int32_t> CharAdvances(std::u32string_view text) override {
        return std::vector<int32_t>(text.size(), std::abs(font.height) / 2);
    }
    void StretchDraw(const plat::Rect& dest, const plat::Bitmap&) override { FillRect(dest); }
    void IntersectClipRect(const plat::Rect& r) override { FillRect(r); }
    void SaveState() override { ++depth; }
    // Going below zero is recorded at once, because a later SaveState could bring depth back to 0
    // and hide the unmatched restore.
    void RestoreState() override {
        if (--depth < 0) broken = true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<plat::Metafile> mf;
    try {
        mf = plat::Metafile::Parse(bytes);
    } catch (const plat::Error&) {
        return 0;
    }
    if (mf->Width() < 0 || mf->Height() < 0) __builtin_trap();
    // The same parsed picture is played twice, each time on a fresh canvas; the second target is
    // just 8 by 2 and starts left of the origin.
    for (const plat::Rect& dest : {plat::Rect{0, 0, 320, 240}, plat::Rect{-5, 7, 3, 9}}) {
        NullCanvas canvas;
        // A marker name set before Play shows whether a font selected during playback was put
        // back.
        canvas.font.name = "Before";
        mf->Play(canvas, dest);
        if (canvas.broken || canvas.depth != 0 || canvas.font.name != "Before") __builtin_trap();
    }
    return 0;
}
