/*
 * Replaces each pixel of the bitmap in place with NightPixel's result.
 */
#include "preview/night_view.h"

#include "platform/bitmap.h"

void ApplyNightView(plat::Bitmap& bitmap) {
    for (uint32_t& p : bitmap.Pixels()) p = NightPixel(p);
}
