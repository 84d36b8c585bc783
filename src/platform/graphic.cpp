#include "platform/graphic.h"

#include "platform/errors.h"
#include "platform/metafile.h"

namespace plat {

namespace {

class RasterGraphic : public Graphic {
  public:
    explicit RasterGraphic(Bitmap image) : image_(std::move(image)) {
        // The picture is drawn at its own size onto a white off-screen bitmap first, so
        // transparent icon pixels show white and the copy is opaque.
        for (uint32_t& p : image_.Pixels()) {
            uint32_t a = p >> 24;
            if (a == 255) continue;
            auto blend = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            uint32_t r = blend((p >> 16) & 255), g = blend((p >> 8) & 255), b = blend(p & 255);
            p = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    int32_t Width() const override { return image_.Width(); }
    int32_t Height() const override { return image_.Height(); }
    void Draw(Canvas& canvas, const Rect& dest) const override { canvas.StretchDraw(dest, image_); }

  private:
    Bitmap image_;
};

class MetafileGraphic : public Graphic {
  public:
    explicit MetafileGraphic(std::unique_ptr<Metafile> mf) : mf_(std::move(mf)) {}
    int32_t Width() const override { return mf_->Width(); }
    int32_t Height() const override { return mf_->Height(); }
    void Draw(Canvas& canvas, const Rect& dest) const override {
        CanvasStateScope state(canvas);
        mf_->Play(canvas, dest);
    }

  private:
    std::unique_ptr<Metafile> mf_;
};

}  // namespace

std::unique_ptr<Graphic> LoadGraphic(const std::string& graphicClass, std::string_view bytes) {
    if (graphicClass == "TBitmap") return std::make_unique<RasterGraphic>(DecodeBmp(bytes));
    if (graphicClass == "TJPEGImage") return std::make_unique<RasterGraphic>(DecodeJpeg(bytes));
    if (graphicClass == "TIcon") return std::make_unique<RasterGraphic>(DecodeIco(bytes));
    if (graphicClass == "TMetafile") return std::make_unique<MetafileGraphic>(Metafile::Parse(bytes));
    throw FormatError("Unknown picture kind: " + graphicClass);
}

}  // namespace plat
