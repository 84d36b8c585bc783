/*
 * Finds where a text or a number occurs on a page and returns the places as hits with boxes in
 * device pixels at zoom 1. A text query passes tests of rising cost, first on the stored text,
 * then on the built page; a page that passes both is drawn into a recording whose text runs are
 * matched. A number query skips these tests and reads the page's text objects directly. The
 * constructor decides whether matcher_ and filter_ exist, and SearchPage returns early in the
 * cases where they do not.
 */
#include "preview/report_search.h"

#include <algorithm>

#include "objects/html_tags.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "platform/recording_canvas.h"
#include "preview/page_text_filter.h"
#include "storage/preview_pages.h"

TvlmReportSearch::TvlmReportSearch(TvlmPreviewPages& pages, TvlmSearchQuery query)
    : pages_(pages), query_(std::move(query)) {
    // A number query leaves matcher_ and filter_ null, and an empty text leaves filter_ null.
    if (query_.Number) return;
    matcher_ = std::make_unique<TvlmTextMatcher>(query_.Text, query_.Options);
    if (matcher_->Empty()) return;
    filter_ = std::make_unique<TvlmPageTextFilter>(*matcher_, pages_.Count());
    filter_->PrepareStoredTextTest(pages_);
}

// Defined here because the header only forward-declares TvlmPageTextFilter, and unique_ptr needs
// the complete type to delete it.
TvlmReportSearch::~TvlmReportSearch() = default;

// With a column of 100 to 200, a box from 50 to 100 only touches it and is out, while one from 199
// to 250 is in.
bool TvlmReportSearch::InColumn(const plat::Rect& r) const {
    if (!query_.Column) return true;
    return r.left < query_.Column->second && r.right > query_.Column->first;
}

std::vector<TvlmSearchHit> TvlmReportSearch::SearchPage(int index) {
    if (query_.Number) return NumberHits(index);
    std::vector<TvlmSearchHit> hits;
    if (!matcher_ || matcher_->Empty() || index < 0 || index >= pages_.Count()) return hits;
    if (filter_->RuledOutByStoredText(pages_, index)) return hits;
    TvlmReportPage* page = pages_.GetPage(index);
    if (!page || !filter_->MayContain(*page)) return hits;
    plat::RecordingCanvas recording;
    pages_.DrawPage(index, recording, 1, 1, 0, 0);
    const auto& records = recording.Records();
    // n counts records of every kind, so a hit's Record is an index into the whole recording, not
    // among the text runs alone.
    for (size_t n = 0; n < records.size(); ++n) {
        const plat::DrawingRecord& r = records[n];
        if (r.kind != plat::DrawingRecord::Kind::Text || !InColumn(r.bounds)) continue;
        for (const TvlmTextMatch& m : matcher_->FindAll(r.text)) {
            const plat::TextPartBox box = plat::RunPartBox(r, m.start, m.end);
            hits.push_back(
                {index, static_cast<int>(n), box.bounds, box.corners, r.bounds, r.text, m.start, m.end});
        }
    }
    return hits;
}

namespace {

// An object's text as the workbook export takes it: its lines joined, tags taken out, no
// CR, no character 1, no trailing line feeds.
std::string ObjectText(const TvlmCustomMemoView& memo) {
    std::string joined;
    TvlmHTMLTagsList tags;
    tags.Init(0, 10, 0);
    tags.AllowTags = true;
    for (size_t i = 0; i < memo.Memo.Lines.size(); ++i) {
        if (i > 0) joined += '\n';
        if (memo.AllowHTMLTags) {
            std::u32string text = plat::AnsiToUnicode(memo.Memo.Lines[i]);
            tags.NewLine();
            tags.ParseLine(text);
            joined += plat::UnicodeToAnsi(text);
        } else {
            joined += memo.Memo.Lines[i];
        }
    }
    std::string out;
    // Line feeds between lines stay and only those at the end go: the lines "5" and "" join to
    // "5\n" and come out as "5".
    for (char c : joined)
        if (c != '\r' && c != '\x01') out += c;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

std::vector<TvlmSearchHit> TvlmReportSearch::NumberHits(int index) {
    std::vector<TvlmSearchHit> hits;
    if (index < 0 || index >= pages_.Count()) return hits;
    TvlmReportPage* page = pages_.GetPage(index);
    if (!page) return hits;
    double left = page->LeftMargin;
    if (page->MirrorMargins && index % 2 == 1) left = page->RightMargin;
    const int32_t ox = plat::Round32(left * kUnitsPerMM), oy = plat::Round32(page->TopMargin * kUnitsPerMM);
    int n = 0;
    for (TvlmComponent* c : page->AllObjects()) {
        // Counted before the tests, so skipped objects take a number too and Record stays the
        // object's place in AllObjects().
        const int number = n++;
        if (!c->IsView() || !c->IsTextObject()) continue;
        const auto& memo = static_cast<const TvlmCustomMemoView&>(*c);
        const std::string text = ObjectText(memo);
        if (text.size() > 64 || !query_.Number->AcceptsText(text)) continue;
        const double l = c->AbsLeft(), t = c->AbsTop();
        // Right and bottom are rounded from the exact edge, not added to the rounded left and top:
        // 10.4 with a width of 10.4 ends at 21, where rounding both parts would give 20.
        const plat::Rect box{plat::Round32(l) + ox, plat::Round32(t) + oy, plat::Round32(l + c->Width()) + ox,
                             plat::Round32(t + c->Height()) + oy};
        if (!InColumn(box)) continue;
        const std::u32string line = plat::AnsiToUnicode(text);
        // The match is the whole object, and its end counts characters of the converted line, not
        // bytes of text.
        hits.push_back({index,
                        number,
                        box,
                        {plat::Point{box.left, box.top}, plat::Point{box.right, box.top},
                         plat::Point{box.right, box.bottom}, plat::Point{box.left, box.bottom}},
                        box,
                        line,
                        0,
                        line.size()});
    }
    return hits;
}
