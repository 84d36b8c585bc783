/*
 * Produces the report by refilling a small set of template bands and handing them to the prepared
 * pages. Build registers the templates as source pages, then makes the cover, the data pages in
 * order and the dot-matrix listing. That order matters because the running total and the outline
 * level carry over from one data page to the next. Texts and amounts are computed from row
 * numbers, so the listing can work out its section sums again without any stored rows.
 */
#include "sample_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "sample_templates.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace sample {

// Takes off the cover and the listing: 12 pages give 10, while 1 or 2 pages give 0.
int DataPageCount(int pages) {
    return std::max(0, pages - 2);
}

std::string PageNumberText(int pageNumber, int pageCount) {
    return T().page + " " + std::to_string(pageNumber) + " / " + std::to_string(pageCount);
}

// Row 36 shows all the variants: products[6], the markup characters because 36 % 9 is 0, and a
// second line because 36 % 4 is 0. g must not be negative, as it selects the array element.
std::string ItemText(int g) {
    const Texts& x = T();
    char code[16];
    std::snprintf(code, sizeof code, "A-%06d ", g);
    std::string text = code + x.products[g % 10];
    if (g % 9 == 0) text += " & \"Gadgets\" <special>";
    if (g % 4 == 0) text += "\r\n" + x.remark + ": line two of item " + std::to_string(g);
    return text;
}

// Sizes run from 100 to 100099 cents and every sixth row is negative: row 1 gives 7919 + 100 =
// 8019, row 6 gives -(47514 + 100) = -47614. Widening g first keeps the product from overflowing
// int at high row numbers.
long long Amount(int g) {
    long long cents = (static_cast<long long>(g) * 7919 % 100000) + 100;
    return g % 6 == 0 ? -cents : cents;
}

std::string AmountText(long long cents) {
    unsigned long long v = static_cast<unsigned long long>(cents < 0 ? -cents : cents);
    std::string whole = std::to_string(v / 100);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // For 123456 cents whole is "1234", and the comma goes in before the 2, where three digits
        // are left. Testing i prevents a leading comma in a text such as "123".
        if (i && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02llu", v % 100);
    return (cents < 0 ? "-" : "") + grouped + "." + frac;
}

namespace {

// Link to a page number. (Built by appending: GCC 12 warns falsely about "@" + string.)
std::string PageLink(int pageNumber) {
    std::string link = "@";
    link += std::to_string(pageNumber);
    return link;
}

std::string SectionTitle(int k) {
    const Texts& x = T();
    return x.sectionPrefix + " " + std::to_string(k) + " " + x.section + " Section " + std::to_string(k);
}

}  // namespace

struct SampleReport::Impl {
    Options options;
    DataTemplate data;
    CoverTemplate cover;
    DmpTemplate dmp;
    // Borrowed from the report passed to Build, and null until then.
    TvlmPreviewPages* pages = nullptr;
    // Running sum in cents over the data pages built so far, without the subtotal rows.
    long long grandTotal = 0;

    int PageCount() const { return std::max(1, options.pages); }
    // Rounds up so that a short last section counts: 10 data pages give 2, 11 give 3 and 0 give 0.
    int Sections() const { return (DataPageCount(PageCount()) + kPagesPerSection - 1) / kPagesPerSection; }
    // Page index of the first page of section k (1-based).
    int SectionPage(int k) const { return 1 + (k - 1) * kPagesPerSection; }

    void BuildCover();
    void BuildDataPage(int d);
    void BuildRow(int d, int r, double& y, long long& pageSum);
    void BuildDmpPage();
};

SampleReport::SampleReport(const Options& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    MakeDataTemplate(impl_->data);
    MakeCoverTemplate(impl_->cover);
    MakeDmpTemplate(impl_->dmp);
}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
SampleReport::~SampleReport() = default;

void SampleReport::Build(TvlmReport& report) {
    Impl& m = *impl_;
    m.pages = &report.PreviewPages();
    TvlmPreviewPages& p = *m.pages;
    m.grandTotal = 0;
    p.EnginePreparing = true;
    p.Initialize();
    p.BeginPass();
    // The order of these calls sets the source page numbers, which differ from the order of the
    // finished pages.
    p.AddSourcePage(m.data.page);
    p.AddSourcePage(m.cover.page);
    p.AddSourcePage(m.dmp.page);

    m.BuildCover();
    int dataPages = DataPageCount(m.PageCount());
    for (int d = 0; d < dataPages; ++d) m.BuildDataPage(d);
    // One page means the cover alone; two pages mean the cover and this listing, with no data
    // pages between.
    if (m.PageCount() >= 2) m.BuildDmpPage();

    p.Finish();
    p.EnginePreparing = false;
}

void SampleReport::Impl::BuildCover() {
    const Texts& x = T();
    TvlmPreviewPages& p = *pages;
    CoverTemplate& c = cover;
    p.AddPage(c.page);
    p.EngineCurY = 0;
    p.AddAnchor("cover");
    p.Outline().AddItem(x.reportTitle + " " + x.cover, 0);
    // An added item becomes the parent of the next one until LevelUp closes it.
    p.Outline().LevelUp();

    c.title->Memo.SetText("<b>" + x.reportTitle + "</b> Velmar3 (" + std::to_string(PageCount()) + " " +
                          x.page + ")");
    p.AddObject(*c.titleBand);

    // Table of contents: a row per section (at most ten), then the grand total.
    double y = c.toc->Top();
    int shown = std::min(Sections(), 10);
    // Runs once more than the sections shown, for the total row. Eleven rows of 24 from a top of
    // 320 end at 584.
    for (int k = 1; k <= shown + 1; ++k) {
        bool totalRow = k == shown + 1;
        // Without data pages no "total" anchor is made, so the row would have nothing to link to.
        if (totalRow && shown == 0) break;
        c.toc->SetTop(y);
        c.tocEntry->Memo.SetText(totalRow ? x.total + " Total" : SectionTitle(k));
        c.tocEntry->URL = totalRow ? "#total" : "#section" + std::to_string(k);
        // Targets are 1-based. The total stands on the last data page, just before the listing;
        // section 2 starts at index 6, which is page 7.
        int target = totalRow ? PageCount() - 1 : SectionPage(k) + 1;
        c.tocPage->Memo.SetText(std::to_string(target));
        c.tocPage->URL = PageLink(target);
        c.tocEntry->Font().SetStyle(totalRow ? fsBold : 0);
        p.AddObject(*c.toc);
        y += c.toc->Height();
    }
}

void SampleReport::Impl::BuildDataPage(int d) {
    const Texts& x = T();
    TvlmPreviewPages& p = *pages;
    DataTemplate& t = data;
    const int index = d + 1;  // page index; the cover comes first
    const int k = d / kPagesPerSection + 1;
    const bool firstOfSection = d % kPagesPerSection == 0;
    const bool lastDataPage = d == DataPageCount(PageCount()) - 1;
    p.AddPage(t.page);

    t.header->SetTop(0);
    t.pageNo->Memo.SetText(PageNumberText(index + 1, PageCount()));
    t.sectionText->Memo.SetText(SectionTitle(k));
    p.AddObject(*t.header);
    t.columns->SetTop(72);
    p.AddObject(*t.columns);

    p.EngineCurY = 100;
    if (firstOfSection) {
        if (d > 0) p.Outline().LevelUp();  // close the previous section
        p.AddAnchor("section" + std::to_string(k));
        p.Outline().AddItem(SectionTitle(k), 100);
    }
    p.Outline().AddItem(x.page + " " + std::to_string(index + 1), 100);

    // A memo that no template holds: stored with its class name and full description.
    if (d % 10 == 0) {
        TvlmMemoView stamp;
        stamp.SetBounds(200, 500, 300, 60);
        stamp.SetRotation(30);
        stamp.HAlign = haCenter;
        stamp.Memo.SetText(x.draft + " DRAFT");
        TFont f;
        f.SetName(x.kaiFont);
        f.SetSize(28);
        f.SetColor(0xC0C0C0);
        f.SetCharset(kChineseCharset);
        stamp.SetFont(f);
        p.AddObject(stamp);
    }

    double y = 100;
    long long pageSum = 0;
    // y and pageSum carry over from row to row. Four two-line rows of 44 and sixteen rows of 24
    // take 560, so the rows end at 660, clear of the footer at 980.
    for (int r = 0; r < kRowsPerPage; ++r) BuildRow(d, r, y, pageSum);
    // Added before the footer text is made, so the footer shows the total up to and including this
    // page.
    grandTotal += pageSum;
    p.Outline().LevelUp();  // the page item

    t.footer->SetTop(980);
    t.total->Memo.SetText(x.total + ": " + AmountText(grandTotal));
    // The last data page holds the "total" anchor itself and gets no link to it.
    t.total->URL = lastDataPage ? "" : "#total";
    t.sideNote->SetRotation(d % 3 == 2 ? 270 : 90);
    // The class name and the file bytes both follow ChartIsJpeg(d), which keeps them in agreement.
    t.chart->Picture.SetFromFile(ChartIsJpeg(d) ? "TJPEGImage" : "TBitmap", ChartFile(d));
    p.EngineCurY = 980;
    if (lastDataPage) {
        p.AddAnchor("total");
        p.AddAnchor(x.total);
        p.Outline().LevelUp();  // the last section
        p.Outline().AddItem(x.total + " Total", 980);
        p.Outline().LevelUp();
    }
    p.AddObject(*t.footer);
}

void SampleReport::Impl::BuildRow(int d, int r, double& y, long long& pageSum) {
    const Texts& x = T();
    TvlmPreviewPages& p = *pages;
    DataTemplate& t = data;
    // Row 0 of data page 1 gives 21. The subtotal uses up a number too, so items 20, 40 and so on
    // do not appear.
    const int g = d * kRowsPerPage + r + 1;  // global row number
    const bool subtotal = r == kRowsPerPage - 1;
    // Has to match the g % 4 test in ItemText, which adds the second line this height makes room
    // for.
    const bool twoLines = !subtotal && g % 4 == 0;
    const double h = twoLines ? 44 : 24;

    // The band's objects still hold the previous row's values, so properties that vary are set in
    // both cases instead of only when they differ.
    t.row->SetTop(y);
    t.row->SetHeight(h);
    t.rowBox->SetVisible(subtotal || r % 2 == 0);
    t.rowBox->SetHeight(h);
    t.rowBox->Shape = subtotal ? skRoundRectangle : skRectangle;
    t.rowBox->Color = subtotal ? 0x80FFFF : 0xF4F4F4;

    t.itemNo->SetHeight(h);
    t.itemNo->Memo.SetText(subtotal ? "" : std::to_string(g));
    // The first row links to the next page.
    bool hasNext = d + 2 < PageCount();
    // This page is number d + 2 and the next is d + 3, so data page 0 links to "@3".
    t.itemNo->URL = r == 0 && hasNext ? PageLink(d + 3) : "";

    long long cents = subtotal ? pageSum : Amount(g);
    t.itemName->SetHeight(h);
    t.itemName->Memo.SetText(subtotal ? x.subtotal + " Subtotal" : ItemText(g));
    t.itemName->HAlign = subtotal ? haCenter : haLeft;
    bool indent = !subtotal && g % 7 == 0;
    // The right edge stays at 510 either way: 110 + 400 or 90 + 420.
    t.itemName->SetLeft(indent ? 110 : 90);
    t.itemName->SetWidth(indent ? 400 : 420);
    t.itemName->URL = !subtotal && g % 5 == 0 ? "http://example.com/items/" + std::to_string(g) : "";
    TFont nameFont = t.itemName->Font();
    nameFont.SetName(!subtotal && g % 11 == 0 ? x.kaiFont : x.mingFont);
    nameFont.SetStyle(subtotal ? fsBold : 0);
    t.itemName->SetFont(nameFont);

    t.amount->SetHeight(h);
    t.amount->Memo.SetText(AmountText(cents));
    TFont amountFont = t.amount->Font();
    amountFont.SetColor(cents < 0 ? clRed : clBlack);
    amountFont.SetStyle(subtotal ? fsBold : 0);
    t.amount->SetFont(amountFont);
    t.amount->Frame.Typ = subtotal ? Bit(ftTop) : (g % 3 == 0 ? 15 : 0);
    t.amount->Frame.Width = subtotal ? 2 : 1;

    p.EngineCurY = y;
    // Only the first page of a section lists its subtotal in the outline, beneath the page item,
    // which is still open here.
    if (subtotal && d % kPagesPerSection == 0) {
        p.Outline().AddItem(x.subtotal + " Subtotal", static_cast<int>(y));
        p.Outline().LevelUp();
    }
    p.AddObject(*t.row);
    // The subtotal row already shows pageSum, so adding it would double the sum.
    if (!subtotal) pageSum += cents;
    y += h;
}

void SampleReport::Impl::BuildDmpPage() {
    const Texts& x = T();
    TvlmPreviewPages& p = *pages;
    DmpTemplate& t = dmp;
    p.AddPage(t.page);
    p.EngineCurY = 0;
    p.Outline().LevelRoot();
    p.Outline().AddItem(x.dmpListing, 0);
    p.Outline().LevelUp();
    p.AddObject(*t.header);

    // One line per section with its pages and amount, as on the data pages.
    const int dataPages = DataPageCount(PageCount());
    const int rows = std::min(Sections(), 40);
    double y = t.row->Top();
    for (int k = 1; k <= rows; ++k) {
        // first and last are 0-based data pages. In a 12-page report section 2 has first 5 and
        // last 9, which gives the page text "7-11" and rows 101 to 200.
        int first = (k - 1) * kPagesPerSection;
        int last = std::min(dataPages, first + kPagesPerSection) - 1;
        long long sum = 0;
        // Adds the section up again from Amount and leaves out every 20th row, where the data
        // pages have their subtotals.
        for (int g = first * kRowsPerPage + 1; g <= (last + 1) * kRowsPerPage; ++g)
            if ((g - 1) % kRowsPerPage != kRowsPerPage - 1) sum += Amount(g);
        t.row->SetTop(y);
        t.section->Memo.SetText(SectionTitle(k));
        t.pages->Memo.SetText(std::to_string(first + 2) + "-" + std::to_string(last + 2));
        t.amount->Memo.SetText(AmountText(sum));
        t.amount->SetFontStyle(sum < 0 ? Bit(fsxBold) : Bit(fsxCondensed));
        p.AddObject(*t.row);
        y += t.row->Height();
    }
}

}  // namespace sample
