/*
 * Gives the enumerations of enums.h their textual names, one table for each enumeration. A name's
 * position in its table is the value of the enumerator: "haCenter" is third in its list and
 * haCenter is 2. Inserting or moving a name therefore needs the same change in the header, or
 * names and values drift apart. The include is needed for linking as well, because a const object
 * at namespace scope stays private to its source unless an extern declaration comes first.
 */
#include "objects/enums.h"

const TEnumInfo AlignEnum{"TvlmAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom"}};
const TEnumInfo ShiftModeEnum{"TvlmShiftMode", {"smDontShift", "smAlways", "smWhenOverlapped"}};
const TEnumInfo StretchModeEnum{"TvlmStretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight"}};
const TEnumInfo RestrictionEnum{"TvlmRestriction",
                                {"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete"}};
const TEnumInfo FrameStyleEnum{"TvlmFrameStyle",
                               {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"}};
// Field Typ of TvlmFrame holds these as a set, so "ftBottom" at position 3 stands for bit 8.
const TEnumInfo FrameTypeEnum{"TvlmFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"}};
const TEnumInfo HAlignEnum{"TvlmHAlign", {"haLeft", "haRight", "haCenter", "haBlock"}};
const TEnumInfo VAlignEnum{"TvlmVAlign", {"vaTop", "vaBottom", "vaCenter"}};
const TEnumInfo ShapeKindEnum{"TvlmShapeKind",
                              {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond",
                               "skDiagonal1", "skDiagonal2"}};
const TEnumInfo FormatKindEnum{"TvlmFormatKind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}};
const TEnumInfo DMPFontStyleEnum{"TvlmDMPFontStyle",
                                 {"fsxBold", "fsxItalic", "fsxUnderline", "fsxSuperScript", "fsxSubScript",
                                  "fsxCondensed", "fsxWide", "fsx12cpi", "fsx15cpi"}};
const TEnumInfo BrushStyleEnum{"TBrushStyle",
                               {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                "bsBDiagonal", "bsCross", "bsDiagCross"}};
const TEnumInfo PrinterOrientationEnum{"TPrinterOrientation", {"poPortrait", "poLandscape"}};
const TEnumInfo DuplexModeEnum{"TvlmDuplexMode", {"dmNone", "dmVertical", "dmHorizontal", "dmSimplex"}};
