/*
 * Copies paper, orientation and margin values between a page object and a plain settings struct,
 * and writes them to prepared pages. One page is fetched, changed and stored back through
 * ModifyPage; the form for all pages repeats that for each index.
 */
#include "preview/page_settings.h"

#include "objects/page.h"
#include "storage/preview_pages.h"

TvlmPageSettings ReadPageSettings(const TvlmReportPage& page) {
    TvlmPageSettings s;
    s.Orientation = page.Orientation();
    s.PaperSize = page.PaperSize();
    s.PaperWidth = page.PaperWidth();
    s.PaperHeight = page.PaperHeight();
    s.LeftMargin = page.LeftMargin;
    s.TopMargin = page.TopMargin;
    s.RightMargin = page.RightMargin;
    s.BottomMargin = page.BottomMargin;
    return s;
}

void ApplyPageSettings(TvlmReportPage& page, const TvlmPageSettings& s) {
    page.SetOrientation(s.Orientation);
    page.SetPaperWidth(s.PaperWidth);
    page.SetPaperHeight(s.PaperHeight);
    page.SetPaperSize(s.PaperSize);
    page.LeftMargin = s.LeftMargin;
    page.TopMargin = s.TopMargin;
    page.RightMargin = s.RightMargin;
    page.BottomMargin = s.BottomMargin;
    page.RecomputeSize();
}

void ApplyPageSettingsToPage(TvlmPreviewPages& pages, int index, const TvlmPageSettings& settings) {
    // A bad index or a null page is skipped silently, and the loop over all pages still counts it
    // as done.
    if (index < 0 || index >= pages.Count()) return;
    TvlmReportPage* page = pages.GetPage(index);
    if (!page) return;
    ApplyPageSettings(*page, settings);
    pages.ModifyPage(index, *page);
}

int ApplyPageSettingsToAllPages(TvlmPreviewPages& pages, const TvlmPageSettings& settings,
                                const std::function<bool(int)>& progress) {
    int count = pages.Count();
    for (int i = 0; i < count; ++i) {
        ApplyPageSettingsToPage(pages, i, settings);
        // Pages already changed keep the new settings after a stop.
        if (progress && !progress(i + 1)) return i + 1;
    }
    return count;
}
