/*
 * Writes a long ledger through the prepared-page calls, reusing one header band and one row band
 * for the whole report. BuildListing switches the preview pages to preparing mode, registers the
 * template page, then changes position and memo texts before each AddObject call. That order
 * matters, because the next row overwrites the same memos.
 */
#include "sample_listing.h"

#include <algorithm>
#include <cstdio>

#include "sample_templates.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace sample {

namespace {

constexpr int kColumns = 6;

struct ListingTemplate {
    TvlmReportPage page;
    TvlmPageHeader* header = nullptr;
    TvlmMemoView* pageNo = nullptr;
    TvlmMasterData* row = nullptr;
    TvlmMemoView* cells[kColumns] = {};

    ListingTemplate() {
        const Texts& x = T();
        page.SetName("Listing");
        page.SetPaperSize(9);
        page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 10;
        header = Add<TvlmPageHeader>(page, "ListHeader", 0, 0, 718, 40);
        auto* title = Add<TvlmMemoView>(*header, "ListTitle", 0, 4, 400, 24);
        title->Memo.SetText(x.reportTitle + " Ledger");
        pageNo = Add<TvlmMemoView>(*header, "ListPageNo", 500, 4, 218, 24);
        pageNo->HAlign = haRight;
        row = Add<TvlmMasterData>(page, "ListRows", 0, 44, 718, 30);
        // Each left and width pair is one column; the last ends at 600 + 118 = 718, the band's
        // width.
        const double lefts[kColumns] = {0, 60, 150, 240, 520, 600};
        const double widths[kColumns] = {56, 86, 86, 276, 76, 118};
        for (int c = 0; c < kColumns; ++c) {
            cells[c] = Add<TvlmMemoView>(*row, "Cell" + std::to_string(c + 1), lefts[c], 0, widths[c], 30);
            if (c == 0 || c >= 4) cells[c]->HAlign = haRight;
        }
    }
};

// Expects v >= 0, since a negative remainder would put a second minus sign after the point.
std::string Cents(long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", v / 100, v % 100);
    return text;
}

}  // namespace

std::string ListingText(int g) {
    return T().products[g % 10];
}

void BuildListing(TvlmReport& report, int pages) {
    ListingTemplate t;
    TvlmPreviewPages& p = report.PreviewPages();
    p.EnginePreparing = true;
    p.Initialize();
    p.BeginPass();
    p.AddSourcePage(t.page);
    const Texts& x = T();
    pages = std::max(1, pages);
    for (int page = 0; page < pages; ++page) {
        p.AddPage(t.page);
        t.header->SetTop(0);
        t.pageNo->Memo.SetText(x.page + " " + std::to_string(page + 1) + " / [TOTALPAGES#]");
        p.AddObject(*t.header);
        // Pages 1, 101, 201 and so on get an outline entry at 44, the top of the first row.
        if (page % 100 == 0) {
            p.EngineCurY = 44;
            p.Outline().AddItem(x.page + " " + std::to_string(page + 1), 44);
            p.Outline().LevelUp();
        }
        for (int r = 0; r < kListingRows; ++r) {
            // Row numbers run on across pages: the first row of the second page is 1 * 30 + 0 + 1
            // = 31.
            const int g = page * kListingRows + r + 1;
            t.row->SetTop(44 + r * 30);
            t.cells[0]->Memo.SetText(std::to_string(g));
            char date[16];
            // Capping the day at 28 keeps the date valid in every month; g = 30 gives 2026-07-03.
            std::snprintf(date, sizeof date, "2026-%02d-%02d", g % 12 + 1, g % 28 + 1);
            t.cells[1]->Memo.SetText(date);
            t.cells[2]->Memo.SetText("AC" + std::to_string(1000 + g % 97));
            t.cells[3]->Memo.SetText(ListingText(g));
            t.cells[4]->Memo.SetText(std::to_string(g % 9 + 1));
            // The LL factor keeps the product out of int range limits. Row 1 gives 7919 + 100 =
            // 8019 cents, printed as 80.19.
            t.cells[5]->Memo.SetText(Cents((g * 7919LL) % 100000 + 100));
            p.AddObject(*t.row);
        }
    }
    p.Finish();
    p.EnginePreparing = false;
}

}  // namespace sample
