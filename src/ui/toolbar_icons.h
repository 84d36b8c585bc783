// The tool bar's 16 x 16 glyphs, drawn by code (sharp at any device pixel ratio), numbered
// as the tool bar table numbers its images; and the program's icon.
#pragma once

#include <QIcon>

enum class TvlmGlyph {
    Open = 0,
    Save = 1,
    Print = 2,
    Export = 3,
    Find = 4,
    Outline = 5,
    PageSettings = 7,
    First = 8,
    Prior = 9,
    Next = 10,
    Last = 11,
    WholePage = 12,
    PageWidth = 13,
    Zoom100 = 14,
    TwoPages = 15,
    Hand = 16,
    ZoomTool = 17,
    NewPage = 19,
    DeletePage = 20,
    EditPage = 21,
};

QIcon ToolbarIcon(TvlmGlyph glyph);
// The viewer's own icon (a report sheet), also written as the file type's icon.
QIcon AppIcon();
// The same drawing as SVG text, for the desktop's icon theme.
const char* AppIconSvg();
