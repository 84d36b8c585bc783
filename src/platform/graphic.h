// A decoded picture of a report object: a raster image (BMP, ICO, JPEG) or a metafile,
// with its pixel size and its drawing scaled into a rectangle.
#pragma once

#include <cstddef>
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

// Decoded pictures, shared and bounded. The same bytes (a source page's picture printed on
// every page) decode once; the decoded pictures kept, and those one page draws, together
// stay within a budget of pixel memory, the least recently used going first. A picture that
// cannot fit throws FormatError saying so, and the page draws without it. width and height
// are the size the picture's header announces (0 when unknown), so that a picture that
// cannot fit is refused before it is decoded.
constexpr size_t kDecodedPictureBudget = size_t{512} << 20;
std::shared_ptr<const Graphic> SharedGraphic(const std::string& graphicClass, std::string_view fileBytes,
                                             int32_t width, int32_t height);
// Bytes the decoded pictures kept now take; the budget can be lowered for tests.
size_t DecodedPictureBytes();
void SetDecodedPictureBudget(size_t bytes);

// While one lives, the pictures drawn count as one page's (nested scopes are the same page).
class PicturePageScope {
  public:
    PicturePageScope();
    ~PicturePageScope();
    PicturePageScope(const PicturePageScope&) = delete;
    PicturePageScope& operator=(const PicturePageScope&) = delete;
};

}  // namespace plat
