// The frame of a view: sides, style, width, colour and drop shadow.
#pragma once

#include "objects/enums.h"
#include "objects/persistent.h"

class TvlmFrame : public TPersistent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    int32_t Color = clBlack;
    bool DropShadow = false;
    int32_t ShadowColor = clBlack;
    double ShadowWidth = 4;
    int32_t Style = fsSolid;
    int32_t Typ = 0;  // TvlmFrameTypes bits: left 1, right 2, top 4, bottom 8
    double Width = 1;

    bool Has(TvlmFrameType side) const { return (Typ & Bit(side)) != 0; }
    void Assign(const TvlmFrame& o) { *this = o; }
};
