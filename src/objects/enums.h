// Enumerations and colour constants of report objects, with the member names files use.
#pragma once

#include <cstdint>

#include "objects/class_info.h"

// Colours: 0x00BBGGRR, system colours 0xFF000000 + index, clNone, clDefault.
constexpr int32_t clNone = 0x1FFFFFFF;
// Both special values lie above the 24 bits of a plain colour, so they can't collide with one;
// clNone is one less than clDefault.
constexpr int32_t clDefault = 0x20000000;
constexpr int32_t clBlack = 0;
constexpr int32_t clWhite = 0xFFFFFF;
// Red sits in the lowest byte, the reverse of the usual web notation.
constexpr int32_t clRed = 0x0000FF;

// The enumerations are unscoped, so their members share one namespace and need distinct names. The
// fixed int32_t base lets fields such as TvlmFrame::Style hold them as plain integers.
enum TvlmAlign : int32_t { baNone, baLeft, baRight, baCenter, baWidth, baBottom };
enum TvlmShiftMode : int32_t { smDontShift, smAlways, smWhenOverlapped };
enum TvlmStretchMode : int32_t { smDontStretch, smActualHeight, smMaxHeight };
enum TvlmRestriction : int32_t { rfDontModify, rfDontSize, rfDontMove, rfDontDelete };
enum TvlmFrameStyle : int32_t { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };
// These are bit positions, not masks: test a side with Bit(ftTop), which is 4, because ftTop
// itself is 2.
enum TvlmFrameType : int32_t { ftLeft, ftRight, ftTop, ftBottom };
enum TvlmHAlign : int32_t { haLeft, haRight, haCenter, haBlock };
enum TvlmVAlign : int32_t { vaTop, vaBottom, vaCenter };
enum TvlmShapeKind : int32_t {
    skRectangle,
    skRoundRectangle,
    skEllipse,
    skTriangle,
    skDiamond,
    skDiagonal1,
    skDiagonal2
};
enum TvlmFormatKind : int32_t { fkText, fkNumeric, fkDateTime, fkBoolean };
enum TvlmDMPFontStyle : int32_t {
    fsxBold,
    fsxItalic,
    fsxUnderline,
    fsxSuperScript,
    fsxSubScript,
    fsxCondensed,
    fsxWide,
    fsx12cpi,
    fsx15cpi
};
// BrushStyleOf casts these values straight to plat::BrushStyle after checking them against the
// first and last member, so both enumerations must change together.
enum TBrushStyle : int32_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum TPrinterOrientation : int32_t { poPortrait, poLandscape };
enum TvlmDuplexMode : int32_t { dmNone, dmVertical, dmHorizontal, dmSimplex };

// Bit of a set member.
constexpr int32_t Bit(int32_t ordinal) {
    // The ordinal must be at least 0 and below 31 to give a positive mask.
    return 1 << ordinal;
}

extern const TEnumInfo AlignEnum;
extern const TEnumInfo ShiftModeEnum;
extern const TEnumInfo StretchModeEnum;
extern const TEnumInfo RestrictionEnum;
extern const TEnumInfo FrameStyleEnum;
extern const TEnumInfo FrameTypeEnum;
extern const TEnumInfo HAlignEnum;
extern const TEnumInfo VAlignEnum;
extern const TEnumInfo ShapeKindEnum;
extern const TEnumInfo FormatKindEnum;
extern const TEnumInfo DMPFontStyleEnum;
extern const TEnumInfo BrushStyleEnum;
extern const TEnumInfo PrinterOrientationEnum;
extern const TEnumInfo DuplexModeEnum;
