// The tool bar's 16 x 16 glyphs, drawn by code (sharp at any device pixel ratio), numbered
// as the tool bar table numbers its images; and the program's icon.
#pragma once

#include <string>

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
// The viewer's own icon (a report sheet under a magnifier) at every installed size: the
// very pictures installed in the icon theme, built into the program.
QIcon AppIcon();
// The installed SVG of the viewer's icon and of the report file type's icon, for the
// registration at start.
std::string AppIconSvg();
std::string FileTypeIconSvg();
