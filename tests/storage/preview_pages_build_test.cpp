// How the building operations shape a prepared report, as a report engine drives them.
#include <gtest/gtest.h>

#include "objects/bands.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// Builds prepared pages through the calls a report engine makes and checks the XML that results.
// Template is a small design: one page whose band holds two memos and a picture. AddSourcePage
// comes first, as it gives the design's objects their aliases; AddPage then opens an output page,
// and AddObject writes a band there as differences from the source. PageXml flattens one page
// element into a string for comparison. The page owns the objects through AddChild, so Template's
// pointers are good only as long as its page.
struct Template {
    TvlmReportPage page;
    TvlmMasterData* band;
    TvlmMemoView* memo1;
    TvlmMemoView* memo2;
    TvlmPictureView* picture;

    Template() {
        page.SetName("Page1");
        band = static_cast<TvlmMasterData*>(page.AddChild(std::make_unique<TvlmMasterData>()));
        band->SetName("MasterData1");
        // Top 40 plus height 30 gives the 70 that GetLastY must report after this band is added.
        // The views inside are placed relative to the band.
        band->SetBounds(0, 40, 700, 30);
        memo1 = static_cast<TvlmMemoView*>(band->AddChild(std::make_unique<TvlmMemoView>()));
        memo1->SetName("Memo1");
        memo1->SetBounds(0, 0, 100, 19);
        memo2 = static_cast<TvlmMemoView*>(band->AddChild(std::make_unique<TvlmMemoView>()));
        memo2->SetName("Memo2");
        memo2->SetBounds(100, 0, 100, 19);
        picture = static_cast<TvlmPictureView*>(band->AddChild(std::make_unique<TvlmPictureView>()));
        picture->SetName("Picture1");
        picture->SetBounds(300, 0, 40, 20);
    }
};

std::string PageXml(TvlmPreviewPages& pages, int index) {
    TvlmXMLItem item;
    TvlmXMLItem* el = pages.PagesElement()->Items(index);
    std::string s = "<" + el->Name() + (el->Text().empty() ? "" : " " + el->Text()) + ">";
    // Covers two levels, bands and the views in them; anything deeper would not appear. Unlike the
    // page and the views, a band gets a space after its name even without text, which doesn't show
    // here because bands carry t.
    for (int i = 0; i < el->Count(); ++i) {
        TvlmXMLItem* c = el->Items(i);
        s += "<" + c->Name() + " " + c->Text() + ">";
        for (int k = 0; k < c->Count(); ++k)
            s += "<" + c->Items(k)->Name() + (c->Items(k)->Text().empty() ? "" : " " + c->Items(k)->Text()) +
                 "/>";
        s += "</" + c->Name() + ">";
    }
    return s + "</" + el->Name() + ">";
}

}  // namespace

TEST(Building, AliasesDifferencesAndUnloadMarkers) {
    TvlmReport report;
    TvlmPreviewPages& pages = report.PreviewPages();
    Template t;
    pages.Initialize();
    pages.AddSourcePage(t.page);
    EXPECT_EQ(t.memo1->AliasName, "m1");
    EXPECT_EQ(t.memo2->AliasName, "m2");
    EXPECT_EQ(t.band->AliasName, "b1");
    EXPECT_EQ(t.picture->AliasName, "p1");
    // Page0 is the index of the source page, not its name, which is Page1 in this template.
    EXPECT_EQ(pages.Dictionary().GetSourceName("m2"), "Page0.Memo2");

    for (int n = 0; n < 3; ++n) {
        pages.AddPage(t.page);
        // The same template objects are changed for each page, so AddObject has to write their
        // values down during the call. Text set later must not reach pages already built.
        t.memo1->Memo.SetText("row " + std::to_string(n));
        t.memo2->SetVisible(n != 1);
        pages.AddObject(*t.band);
    }
    pages.Finish();
    // A band always has t; an unchanged memo text is still written; an unchanged picture
    // writes nothing; an invisible object writes no element.
    EXPECT_EQ(PageXml(pages, 0), "<page0><b1 t=\"40\"><m1 x=\"row 0\"/><m2 x=\"\"/><p1/></b1></page0>");
    EXPECT_EQ(PageXml(pages, 1), "<page0><b1 t=\"40\"><m1 x=\"row 1\"/><p1/></b1></page0>");

    // Saves the document itself rather than the container, so the raw elements can be checked,
    // including the ld mark that the third page carries and the first two don't.
    plat::MemoryStream out;
    pages.Document().SaveToStream(out);
    const std::string& xml = out.Data();
    EXPECT_NE(xml.find("<previewpages><page0><b1"), std::string::npos);
    EXPECT_NE(xml.find("</page0><page0><b1"), std::string::npos);
    EXPECT_NE(xml.find("</page0><page0 ld=\"0\"><b1 t=\"40\"><m1 x=\"row 2\"/>"), std::string::npos) << xml;

    // The built page reads back through the dictionary.
    TvlmReportPage* built = pages.GetPage(2);
    auto* m1 = static_cast<TvlmMemoView*>(built->FindObject("Memo1"));
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->Memo.Lines[0], "row 2");
}

TEST(Building, UniqueNamesAndPastedPositions) {
    TvlmDictionary d;
    EXPECT_EQ(d.CreateUniqueName("m"), "m1");
    // Asking for a unique name reserves nothing, so m1 is added here along with the rest. With m1
    // to m20 taken, the next free name is m21.
    for (int i = 1; i <= 20; ++i) d.Add("m" + std::to_string(i), "Page0.Memo" + std::to_string(i), nullptr);
    EXPECT_EQ(d.CreateUniqueName("m"), "m21");
    d.Add("M3", "Page0.Other", nullptr);  // a duplicate alias: the first one wins
    EXPECT_EQ(d.GetSourceName("m3"), "Page0.Memo3");

    TvlmReport report;
    TvlmPreviewPages& pages = report.PreviewPages();
    Template t;
    pages.AddSourcePage(t.page);
    pages.AddPage(t.page);
    TvlmXMLItem* page = pages.PagesElement()->Items(0);
    for (auto [l, top] : {std::pair{"10", "20"}, std::pair{"30", "40"}}) {
        TvlmXMLItem* el = page->Add();
        el->SetName("m1");
        el->SetProp("l", l);
        el->SetProp("t", top);
    }
    EXPECT_EQ(pages.CutObjects(0), 0);
    // The pasted group keeps its shape: its smallest left and top, 10 and 20, move to 100 and 50.
    // Both elements shift by 90 and 30, so 30, 40 becomes 120, 70.
    pages.PasteObjects(100, 50);
    ASSERT_EQ(page->Count(), 2);
    EXPECT_EQ(page->Items(0)->Text(), "l=\"100\" t=\"50\"");
    EXPECT_EQ(page->Items(1)->Text(), "l=\"120\" t=\"70\"");
    EXPECT_EQ(pages.Document().Root()->Find("cutted"), -1);
}

TEST(Building, OutlineAnchorsAndLastY) {
    TvlmReport report;
    TvlmPreviewPages& pages = report.PreviewPages();
    Template t;
    pages.AddSourcePage(t.page);
    pages.AddPage(t.page);
    pages.AddObject(*t.band);
    EXPECT_DOUBLE_EQ(pages.GetLastY(), 70);
    EXPECT_TRUE(pages.BandExists(*t.band));
    pages.Outline().AddItem("Chapter", 10);
    // AddItem steps into the item it adds, so Section lands inside Chapter. Two LevelUp calls
    // climb back out of both.
    pages.Outline().AddItem("Section", 20);
    pages.Outline().LevelUp();
    pages.Outline().LevelUp();
    // The position is stored as a whole number, and 12.5 comes out as 12, not 13. Stored page
    // numbers count from 0.
    pages.EngineCurY = 12.5;
    pages.AddAnchor("here");
    plat::MemoryStream out;
    pages.Document().SaveToStream(out);
    EXPECT_NE(
        out.Data().find("<outline><item text=\"Chapter\" page=\"0\" top=\"10\"><item text=\"Section\" "
                        "page=\"0\" top=\"20\"/></item></outline><anchors><item text=\"here\" page=\"0\" "
                        "top=\"12\"/></anchors>"),
        std::string::npos)
        << out.Data();
}
