// Drawing a report page: its background, then every view in drawing order, each on a canvas
// state of its own. Drawing never takes the page down: a view whose drawing fails in any
// way is left out, its message goes to the current TvlmDrawingProblems sink (the report's
// Errors when a page of a report is drawn), and the rest of the page draws.
#pragma once

namespace plat {
class Canvas;
}
class TvlmReportPage;
class TvlmView;

struct TvlmPageDrawing {
    double ScaleX = 1, ScaleY = 1;
    double OffsetX = 0, OffsetY = 0;  // device position of the sheet's top-left corner
    int TotalPages = 1;               // what memos show for the page count
    bool KeepTexts = false;           // memos keep their stored text (pages being edited)
};

// Views wholly outside the canvas's clip are passed over; on a printer, views that are not
// printable too.
void DrawReportPage(TvlmReportPage& page, plat::Canvas& canvas, const TvlmPageDrawing& how);

// One view at the given scale and offset (the device position of its page's printable
// origin), failures reported as above; the canvas's clip is as it was afterwards.
void DrawViewReportingFailure(TvlmView& view, plat::Canvas& canvas, double scaleX, double scaleY,
                              double offsetX, double offsetY);
