// A decoded picture of a report object: a raster image (BMP, ICO, JPEG) or a metafile,
// with its pixel size and its drawing scaled into a rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace plat {

class Graphic {
  public:
    virtual ~Graphic() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Raster pictures are drawn at their own size onto a white 32-bit bitmap and that is
    // copied stretched (no smoothing, opaque); metafiles are replayed into dest.
    virtual void Draw(Canvas& canvas, const Rect& dest) const = 0;
};

// Decodes a picture of the given graphic class ("TBitmap", "TJPEGImage", "TIcon",
// "TMetafile") from its file bytes. Throws FormatError for a broken picture.
std::unique_ptr<Graphic> LoadGraphic(const std::string& graphicClass, std::string_view fileBytes);

}  // namespace plat
