// Paper, orientation and margins of prepared pages, as the page settings dialog edits
// them (millimetres), and their application to one page or to every page.
#pragma once

#include <cstdint>
#include <functional>

class TvlmPreviewPages;
class TvlmReportPage;

struct TvlmPageSettings {
    int32_t Orientation = 0;  // poPortrait / poLandscape
    int32_t PaperSize = 256;  // paper number; 256 is a custom size
    double PaperWidth = 210, PaperHeight = 297;
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
};

TvlmPageSettings ReadPageSettings(const TvlmReportPage& page);
// Writes in the order the page expects: orientation, custom width and height, then the
// paper number (a standard one brings its own size), the margins, and the new page size.
void ApplyPageSettings(TvlmReportPage& page, const TvlmPageSettings& settings);
// Applies the settings to the prepared page index and stores it back.
void ApplyPageSettingsToPage(TvlmPreviewPages& pages, int index, const TvlmPageSettings& settings);
// Every prepared page gets the settings (a viewer has no report design to run again).
// progress(done) is called after each page; it returns false to stop. Returns pages done.
int ApplyPageSettingsToAllPages(TvlmPreviewPages& pages, const TvlmPageSettings& settings,
                                const std::function<bool(int)>& progress = {});
