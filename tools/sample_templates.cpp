/*
 * Supplies the fixed content of the sample reports: converted texts, computed pictures and three
 * page templates. Each Make function fills a struct given by the caller, creating bands under the
 * page and views under the bands through Add, which hands ownership to the parent and leaves plain
 * pointers in the struct. Those pointers let a builder change texts, positions and pictures for
 * each printed page. Pass a fresh struct every time, because a second call would add another set
 * of children to the same page.
 */
#include "sample_templates.h"

#include "platform/codepage.h"
#include "sample_images.h"

namespace sample {

namespace {

// The literals have to reach this function as UTF-8 bytes, so the source file's encoding matters.
std::string A(const char* utf8) {
    return plat::Utf8ToAnsi(utf8);
}

// Starts from a new TFont, not from the component's current one, so attributes not passed here
// take TFont's defaults.
void SetFont(TvlmComponent& c, const std::string& name, int size, int style, int32_t color, int32_t charset) {
    TFont f;
    f.SetName(name);
    f.SetSize(size);
    f.SetStyle(style);
    f.SetColor(color);
    f.SetCharset(charset);
    c.SetFont(f);
}

// Paper size 9 is the Windows code for A4. With margins of 10 mm the printable width is 190 mm, or
// about 718 units at 96 per inch, which is where the band widths come from.
void Setup(TvlmReportPage& page, const std::string& name, double margin) {
    page.SetName(name);
    page.SetPaperSize(9);
    page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = margin;
}

}  // namespace

Texts::Texts() {
    reportTitle = A("中文報表");
    page = A("頁");
    total = A("合計");
    subtotal = A("小計");
    section = A("節");
    sectionPrefix = A("第");
    remark = A("備註");
    draft = A("草稿");
    cover = A("封面");
    itemNo = A("編號");
    itemName = A("品名");
    amount = A("金額");
    footerNote = A("Velmar3 範例報表 sample report\r\n第二行：僅供測試 second line");
    subtitle = A("範例資料 Sample data\r\n第二行 Line two\r\n第三行 Line three");
    dmpTitle = A("Velmar3 點陣列印 中文報表");
    dmpListing = A("點陣清單 DMP listing");
    mingFont = A("新細明體");
    kaiFont = A("標楷體");
    const char* names[10] = {"筆記型電腦 Notebook", "印表機 Printer",   "顯示器 Monitor",
                             "鍵盤 Keyboard",       "滑鼠 Mouse",       "硬碟 Hard disk",
                             "記憶體 Memory",       "主機板 Mainboard", "電源供應器 Power supply",
                             "網路卡 Network card"};
    // The order is part of the sample's content: ListingText picks an entry by g % 10, so row 10
    // shows entry 0 and row 1 shows entry 1.
    for (int i = 0; i < 10; ++i) products[i] = A(names[i]);
}

// The texts are built on the first call, not at program start, and the reference stays valid until
// static objects are destroyed at exit.
const Texts& T() {
    static const Texts texts;
    return texts;
}

std::string LogoBmp() {
    return MakeBmp24(32, 16, [](int x, int y) -> uint32_t {
        // The limits 31 and 15 are the last column and row of the 32 x 16 picture and must follow
        // its size.
        bool border = x == 0 || y == 0 || x == 31 || y == 15;
        if (border) return 0x000080;
        // Checkerboard of 4-pixel squares: (4, 1) gives 1 + 0, odd, so the first colour; (1, 1)
        // gives 0, so the second.
        return ((x / 4 + y / 4) % 2) ? 0xFFD700 : 0x1E90FF;
    });
}

std::string PhotoJpeg() {
    return MakeJpeg(
        64, 48,
        [](int x, int y) -> uint32_t {
            // The largest values are 63 * 4 = 252 and 47 * 5 = 235, so each channel fits in its
            // byte and the shifts below don't overlap. A larger picture would need smaller
            // factors.
            uint32_t r = static_cast<uint32_t>(x * 4), g = static_cast<uint32_t>(y * 5), b = 160;
            return (r << 16) | (g << 8) | b;
        },
        85);
}

// True for d = 3, 7, 11 and so on. ChartFile chooses its format by this test, so code that has to
// name the picture class for those bytes can ask the same question.
bool ChartIsJpeg(int d) {
    return d % 4 == 3;
}

// The shade adds the same 0 to 127 to all three channels; the highest is 0x80 + 0x7F = 0xFF, so
// nothing carries into the next channel. For d = 1 it adds 0x25 and gives 0x4565A5.
std::string ChartFile(int d) {
    // Bars whose heights follow the page number, so every page's picture differs.
    const uint32_t colour = 0x204080u + static_cast<uint32_t>((d * 37) % 128) * 0x010101u;
    auto bars = [d, colour](int x, int y) -> uint32_t {
        int bar = x / 4;
        // Heights lie between 2 and 14, so a bar is never empty and never fills the 16 rows. For d
        // = 1 the four bars are 9, 14, 6 and 11 high.
        int height = 2 + (d * 7 + bar * 5) % 13;
        // Row 0 is at the top, so 15 - y measures from the bottom; a height of 9 colours rows 7 to
        // 15.
        return (15 - y) < height ? colour : 0xFFFFFFu;
    };
    if (ChartIsJpeg(d)) return MakeJpeg(16, 16, bars, 75);
    return MakeBmp24(16, 16, bars);
}

// Item number, item name, amount and total get position and style but no text here; their content
// belongs to the printed row or page.
void MakeDataTemplate(DataTemplate& t) {
    const Texts& x = T();
    Setup(t.page, "Page1", 10);

    t.header = Add<TvlmPageHeader>(t.page, "PageHeader1", 0, 0, 718, 68);
    t.title = Add<TvlmMemoView>(*t.header, "Title", 0, 4, 480, 28);
    t.title->AllowHTMLTags = true;
    t.title->Memo.SetText("<b>Velmar3</b> " + x.reportTitle + " <b>Sample</b>");
    SetFont(*t.title, x.mingFont, 14, 0, clBlack, kChineseCharset);
    t.pageNo = Add<TvlmMemoView>(*t.header, "PageNo", 560, 4, 158, 20);
    t.pageNo->HAlign = haRight;
    t.pageNo->Memo.SetText(x.page + " [PAGE#]");
    t.sectionText = Add<TvlmMemoView>(*t.header, "SectionText", 0, 36, 400, 20);
    t.sectionText->Memo.SetText("[SECTION]");
    t.headerLine = Add<TvlmLineView>(*t.header, "HeaderLine", 0, 62, 718, 0);
    t.headerLine->Frame.Typ = Bit(ftTop);
    t.headerLine->Frame.Width = 2;
    t.logo = Add<TvlmPictureView>(*t.header, "Logo", 490, 2, 64, 32);
    t.logo->Picture.SetFromFile("TBitmap", LogoBmp());
    t.logo->PictureChanged = false;  // part of the template, not replaced while building

    t.columns = Add<TvlmColumnHeader>(t.page, "ColumnHeader1", 0, 72, 718, 24);
    const std::string* captions[3] = {&x.itemNo, &x.itemName, &x.amount};
    // These edges are repeated by the ItemNo, ItemName and Amount memos below. Change both
    // together, or the captions no longer stand over their columns.
    const double lefts[3] = {0, 90, 520}, widths[3] = {80, 420, 198};
    const int32_t aligns[3] = {haRight, haLeft, haRight};
    for (int i = 0; i < 3; ++i) {
        auto* m =
            Add<TvlmMemoView>(*t.columns, "Caption" + std::to_string(i + 1), lefts[i], 0, widths[i], 24);
        m->Memo.SetText(*captions[i]);
        m->HAlign = aligns[i];
        m->VAlign = vaCenter;
        m->Color = 0xE0E0E0;
        m->Frame.Typ = Bit(ftBottom);
        SetFont(*m, x.mingFont, 10, fsBold, clBlack, kChineseCharset);
    }

    t.row = Add<TvlmMasterData>(t.page, "MasterData1", 0, 100, 718, 24);
    t.rowBox = Add<TvlmShapeView>(*t.row, "RowBox", 0, 0, 718, 24);
    t.rowBox->Color = 0xF4F4F4;
    t.rowBox->Frame.Typ = 0;
    t.itemNo = Add<TvlmMemoView>(*t.row, "ItemNo", 0, 0, 80, 24);
    t.itemNo->HAlign = haRight;
    t.itemNo->VAlign = vaCenter;
    t.itemName = Add<TvlmMemoView>(*t.row, "ItemName", 90, 0, 420, 24);
    t.itemName->VAlign = vaCenter;
    SetFont(*t.itemName, x.mingFont, 10, 0, clBlack, kChineseCharset);
    t.amount = Add<TvlmMemoView>(*t.row, "Amount", 520, 0, 198, 24);
    t.amount->HAlign = haRight;
    t.amount->VAlign = vaCenter;
    t.amount->Frame.Color = 0x800000;
    SetFont(*t.amount, "Arial", 10, 0, clBlack, DEFAULT_CHARSET);

    t.footer = Add<TvlmPageFooter>(t.page, "PageFooter1", 0, 980, 718, 64);
    t.total = Add<TvlmMemoView>(*t.footer, "Total", 380, 4, 200, 22);
    t.total->HAlign = haRight;
    t.total->Frame.Typ = Bit(ftTop) | Bit(ftBottom);
    SetFont(*t.total, x.mingFont, 10, fsBold, clBlack, kChineseCharset);
    // A strip 18 wide and 62 high at the right edge; the text is turned by 90 degrees to run along
    // its height.
    t.sideNote = Add<TvlmMemoView>(*t.footer, "SideNote", 700, 0, 18, 62);
    t.sideNote->SetRotation(90);
    t.sideNote->Memo.SetText("Velmar3");
    t.footerNote = Add<TvlmMemoView>(*t.footer, "FooterNote", 0, 4, 360, 40);
    t.footerNote->HAlign = haBlock;
    t.footerNote->Memo.SetText(x.footerNote);
    t.chart = Add<TvlmPictureView>(*t.footer, "Chart", 620, 4, 48, 48);
    // A placeholder: every page puts its own chart here.
    t.chart->Picture.SetFromFile("TBitmap", MakeBmp24(8, 8, [](int, int) -> uint32_t { return 0xC0C0C0; }));
    t.chart->PictureChanged = false;
}

void MakeCoverTemplate(CoverTemplate& t) {
    const Texts& x = T();
    Setup(t.page, "Cover", 15);
    t.page.SetOrientation(poLandscape);

    t.titleBand = Add<TvlmReportTitle>(t.page, "ReportTitle1", 0, 0, 1009, 300);
    // The 15 mm margins leave 267 mm of the landscape width, about 1009 units. The title's 809
    // leave 100 on either side, so centred text is also centred on the band.
    t.title = Add<TvlmMemoView>(*t.titleBand, "CoverTitle", 100, 20, 809, 60);
    t.title->AllowHTMLTags = true;
    t.title->HAlign = haCenter;
    t.title->VAlign = vaCenter;
    t.title->Memo.SetText("<b>" + x.reportTitle + "</b> Velmar3");
    SetFont(*t.title, x.mingFont, 24, 0, 0x800000, kChineseCharset);
    t.subtitle = Add<TvlmMemoView>(*t.titleBand, "Subtitle", 100, 90, 809, 80);
    t.subtitle->HAlign = haCenter;
    t.subtitle->VAlign = vaCenter;
    t.subtitle->Memo.SetText(x.subtitle);
    t.photo = Add<TvlmPictureView>(*t.titleBand, "Photo", 20, 180, 128, 96);
    // The class name has to match the bytes: PhotoJpeg returns a JPEG file, while the logo is
    // loaded as TBitmap.
    t.photo->Picture.SetFromFile("TJPEGImage", PhotoJpeg());
    t.photo->PictureChanged = false;
    t.badge = Add<TvlmShapeView>(*t.titleBand, "Badge", 860, 190, 120, 80);
    t.badge->Shape = skEllipse;
    t.badge->Color = 0xC0FFC0;
    t.badge->Frame.Width = 2;

    t.toc = Add<TvlmMasterData>(t.page, "TocData", 0, 320, 1009, 24);
    t.tocEntry = Add<TvlmMemoView>(*t.toc, "TocEntry", 100, 0, 600, 24);
    t.tocEntry->Frame.Typ = Bit(ftBottom);
    t.tocEntry->Frame.Style = fsDot;
    // Starts at 700, exactly where the entry memo ends, so the entry's dotted bottom line runs up
    // to the page number.
    t.tocPage = Add<TvlmMemoView>(*t.toc, "TocPage", 700, 0, 100, 24);
    t.tocPage->HAlign = haRight;
}

void MakeDmpTemplate(DmpTemplate& t) {
    const Texts& x = T();
    t.page.SetName("DMPPage");
    t.page.SetDefaults();

    const double cw = kDMPCellWidth, ch = kDMPCellHeight;
    t.header = Add<TvlmPageHeader>(t.page, "DMPHeader", 0, 0, 76 * cw, 3 * ch);
    t.title = Add<TvlmDMPMemoView>(*t.header, "DMPTitle", 0, 0, 60 * cw, ch);
    t.title->Memo.SetText(x.dmpTitle);
    t.title->SetFontStyle(Bit(fsxBold) | Bit(fsxWide));
    t.rule = Add<TvlmDMPLineView>(*t.header, "DMPRule", 0, 2 * ch, 76 * cw, 0);

    t.row = Add<TvlmMasterData>(t.page, "DMPRows", 0, 4 * ch, 76 * cw, ch);
    t.section = Add<TvlmDMPMemoView>(*t.row, "DMPSection", 0, 0, 30 * cw, ch);
    // Columns 32 to 43, with two blank cells on each side: the section text ends at column 29 and
    // the amount starts at 46.
    t.pages = Add<TvlmDMPMemoView>(*t.row, "DMPPages", 32 * cw, 0, 12 * cw, ch);
    t.pages->HAlign = haRight;
    t.amount = Add<TvlmDMPMemoView>(*t.row, "DMPAmount", 46 * cw, 0, 20 * cw, ch);
    t.amount->HAlign = haRight;
}

}  // namespace sample
