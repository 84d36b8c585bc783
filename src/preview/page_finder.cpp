#include "preview/page_finder.h"

#include "platform/codepage.h"
#include "preview/page_text_filter.h"
#include "storage/preview_pages.h"

TvlmPageFinder::TvlmPageFinder(TvlmPreviewPages& pages) : pages_(pages) {}

TvlmPageFinder::~TvlmPageFinder() = default;

void TvlmPageFinder::Reset() {
    recordingPage_ = -1;
    filter_.reset();
}

TvlmPageTextFilter& TvlmPageFinder::Filter(const std::u32string& needle) {
    if (!filter_ || filterNeedle_ != needle || filterCaseSensitive_ != CaseSensitive ||
        filterPageCount_ != pages_.Count()) {
        filter_ = std::make_unique<TvlmPageTextFilter>(needle, CaseSensitive, pages_.Count());
        filter_->PrepareStoredTextTest(pages_);
        filterNeedle_ = needle;
        filterCaseSensitive_ = CaseSensitive;
        filterPageCount_ = pages_.Count();
    }
    return *filter_;
}

bool TvlmPageFinder::FindNext() {
    Found = false;
    if (FindText.empty()) return false;
    std::u32string needle = CaseSensitive ? FindText : plat::UnicodeUpperCase(FindText);
    TvlmPageTextFilter& filter = Filter(needle);
    for (; FindPage < pages_.Count(); ++FindPage) {
        if (OnPage && !OnPage(FindPage)) return false;
        if (recordingPage_ != FindPage || !recording_) {
            // Drawing a page into a recording is what makes find slow; most pages of a
            // long report can be ruled out from their stored text, or else from their
            // objects' text, without it.
            if (filter.RuledOutByStoredText(pages_, FindPage)) {
                LastFoundRecord = -1;
                continue;
            }
            TvlmReportPage* page = pages_.GetPage(FindPage);
            if (!page || !filter.MayContain(*page)) {
                LastFoundRecord = -1;
                continue;
            }
            recording_ = std::make_unique<plat::RecordingCanvas>();
            pages_.DrawPage(FindPage, *recording_, 1, 1, 0, 0);
            recordingPage_ = FindPage;
        }
        const auto& records = recording_->Records();
        // Going on after the last hit, never from the top again: F3 through a page with
        // thousands of hits stays linear.
        for (size_t n = LastFoundRecord < 0 ? 0 : static_cast<size_t>(LastFoundRecord) + 1;
             n < records.size(); ++n) {
            const plat::DrawingRecord& r = records[n];
            if (r.kind != plat::DrawingRecord::Kind::Text) continue;
            const std::u32string& hay = CaseSensitive ? r.text : plat::UnicodeUpperCase(r.text);
            if (hay.find(needle) == std::u32string::npos) continue;
            Found = true;
            FoundBounds = r.bounds;
            LastFoundRecord = static_cast<int>(n);
            return true;
        }
        LastFoundRecord = -1;
    }
    return false;
}
