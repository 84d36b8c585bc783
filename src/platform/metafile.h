// Windows metafiles (placeable WMF and EMF) replayed onto any canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/canvas.h"

namespace plat {

class Metafile {
  public:
    // Reads the header (placeable WMF, plain WMF or EMF): data that is not a metafile, or
    // whose header does not fit, throws FormatError. Records are checked while playing: the
    // first one that does not fit the data ends playback (as the end-of-file record does);
    // one whose counts, offsets or object indexes are out of range is skipped.
    static std::unique_ptr<Metafile> Parse(std::string_view fileBytes);
    virtual ~Metafile() = default;
    // Size in pixels at 96 dpi (placeable WMF: bounding box and units per inch; EMF: the
    // frame rectangle in hundredths of a millimetre, or the bounds when the frame is empty;
    // plain WMF: its first window extent, else the extent of its drawing).
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Replays the records scaled into dest: only what the metafile draws is painted. The
    // canvas's pen, brush, font and state levels are as they were afterwards. Never throws.
    virtual void Play(Canvas& canvas, const Rect& dest) const = 0;
};

}  // namespace plat
