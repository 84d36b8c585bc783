// Bands: their published lists, files, differences, and the arrangement of a page's bands
// and views by Align.
#include "objects/bands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/dmp_objects.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "storage/resources.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "support/component_builders.h"

namespace {

using testsupport::Add;

// `from` skips the leading entries of the class's property list, so a caller that passes the
// number of common properties gets just what the class adds after them. The order is that of the
// class description, which is the order the tests below compare; a `from` at or past the end gives
// an empty list.
std::vector<std::string> PropNames(const TClassInfo& cls, size_t from = 0) {
    std::vector<std::string> names;
    for (size_t i = from; i < cls.Props().size(); ++i) names.push_back(cls.Props()[i].Name);
    return names;
}

// An element tree as one line: Name[attributes]{children}.
std::string Dump(const TvlmXMLItem* item) {
    // Walks the tree depth first, so element order, attribute text and nesting all show in the
    // result and two trees can be compared as plain strings. An element A with text t and one
    // empty child B gives A[t]{B[]}; a childless element gets no braces.
    std::string out = item->Name() + "[" + item->Text() + "]";
    if (item->Count()) {
        out += "{";
        for (int i = 0; i < item->Count(); ++i) out += Dump(item->Items(i));
        out += "}";
    }
    return out;
}

TEST(BandClasses, PublishTheCommonBandPropertiesFirst) {
    const std::vector<std::string> common = {
        "Name",          "Tag", "Font",     "Height",  "Left",  "OutlineText",       "ParentFont",
        "Restrictions",  "Top", "Vertical", "Visible", "Width", "OnAfterCalcHeight", "OnAfterPrint",
        "OnBeforePrint",
    };
    EXPECT_EQ(PropNames(TvlmBand::Class()), common);
    for (const TClassInfo* c : {&TvlmMasterData::Class(), &TvlmPageFooter::Class(), &TvlmNullBand::Class(),
                                &TvlmGroupHeader::Class(), &TvlmChild::Class()}) {
        // Comparing the full base list above and then just the head of each derived list lets a
        // class add properties after the common ones, but not between or before them.
        std::vector<std::string> head = PropNames(*c);
        // Cuts the list to the 15 common names. A list shorter than that would be padded with
        // empty strings, so it fails the comparison instead of being read past its end.
        head.resize(common.size());
        EXPECT_EQ(head, common) << c->Name();
    }
}

TEST(BandClasses, PublishTheirReportBuildingPropertiesInTableOrder) {
    const std::vector<std::string> data = {
        "AllowSplit",
        "Child",
        "Columns",
        "ColumnWidth",
        "ColumnGap",
        "DataSet",
        "DataSetName",
        "FooterAfterEach",
        "KeepChild",
        "KeepFooter",
        "KeepHeader",
        "KeepTogether",
        "PrintChildIfInvisible",
        "PrintIfDetailEmpty",
        "RowCount",
        "StartNewPage",
        "Stretched",
        "OnMasterDetail",
    };
    // The comparison covers order as well as content, so `extra` has to be in published order. An
    // empty list states that the class adds nothing to the common properties.
    struct Case {
        const TClassInfo* cls;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {&TvlmDataBand::Class(), data},
        {&TvlmMasterData::Class(), data},
        {&TvlmDetailData::Class(), data},
        {&TvlmSubdetailData::Class(), data},
        {&TvlmDataBand4::Class(), data},
        {&TvlmDataBand5::Class(), data},
        {&TvlmDataBand6::Class(), data},
        {&TvlmHeader::Class(),
         {"AllowSplit", "Child", "KeepChild", "PrintChildIfInvisible", "ReprintOnNewPage", "StartNewPage",
          "Stretched"}},
        {&TvlmFooter::Class(), {"AllowSplit", "Child", "KeepChild", "PrintChildIfInvisible", "Stretched"}},
        {&TvlmPageHeader::Class(), {"Child", "PrintChildIfInvisible", "PrintOnFirstPage", "Stretched"}},
        {&TvlmPageFooter::Class(), {"PrintOnFirstPage", "PrintOnLastPage"}},
        {&TvlmColumnHeader::Class(), {"Stretched"}},
        {&TvlmColumnFooter::Class(), {}},
        {&TvlmGroupHeader::Class(),
         {"AllowSplit", "Child", "Condition", "KeepChild", "KeepTogether", "ReprintOnNewPage",
          "PrintChildIfInvisible", "StartNewPage", "Stretched"}},
        {&TvlmGroupFooter::Class(),
         {"AllowSplit", "Child", "KeepChild", "PrintChildIfInvisible", "Stretched"}},
        {&TvlmReportTitle::Class(),
         {"Child", "KeepChild", "PrintChildIfInvisible", "StartNewPage", "Stretched"}},
        {&TvlmReportSummary::Class(),
         {"AllowSplit", "Child", "KeepChild", "PrintChildIfInvisible", "StartNewPage", "Stretched"}},
        {&TvlmChild::Class(),
         {"AllowSplit", "Child", "KeepChild", "PrintChildIfInvisible", "StartNewPage", "Stretched"}},
        {&TvlmOverlay::Class(), {}},
        {&TvlmNullBand::Class(), {}},
    };
    // The 15 is the length of the common list in the test above. When a common band property is
    // added or removed, this number has to change with it, or each row is compared from the wrong
    // place.
    for (const Case& c : cases) EXPECT_EQ(PropNames(*c.cls, 15), c.extra) << c.cls->Name();
}

// The four bounds, ColumnWidth and ColumnGap are written even when they are 0, while properties
// such as Columns, RowCount and the booleans stay out until they leave their defaults. Each
// attribute brings its own leading space, so the text can follow an element name directly.
TEST(BandClasses, WriteOnlyWhatDiffersFromTheDefaults) {
    TvlmXMLSerializer s;
    TvlmMasterData data;
    EXPECT_EQ(s.PropertiesToText(data, ""),
              " Height=\"0\" Left=\"0\" Top=\"0\" Width=\"0\" ColumnWidth=\"0\" ColumnGap=\"0\"");

    TvlmPageFooter footer;
    EXPECT_EQ(s.PropertiesToText(footer, ""), " Height=\"0\" Left=\"0\" Top=\"0\" Width=\"0\"");
    footer.PrintOnLastPage = false;
    footer.Vertical = true;
    // Vertical comes out between Top and Width although it was set last: the published order
    // decides, not the order of the assignments.
    EXPECT_EQ(s.PropertiesToText(footer, ""),
              " Height=\"0\" Left=\"0\" Top=\"0\" Vertical=\"True\" Width=\"0\" PrintOnLastPage=\"False\"");

    TvlmPageHeader header;
    header.PrintOnFirstPage = false;
    header.Stretched = true;
    EXPECT_EQ(s.PropertiesToText(header, ""),
              " Height=\"0\" Left=\"0\" Top=\"0\" Width=\"0\" PrintOnFirstPage=\"False\" Stretched=\"True\"");
}

// The stem is the class name without its Tvlm prefix. It is what CreateUniqueName puts a number
// behind, so a changed stem changes the names that new components get.
TEST(BandClasses, NameStemAndDescription) {
    EXPECT_EQ(TvlmMasterData().NameStem(), "MasterData");
    EXPECT_EQ(TvlmDataBand4().NameStem(), "DataBand4");
    EXPECT_EQ(TvlmChild().NameStem(), "Child");
    EXPECT_EQ(TvlmPageFooter().Description(), vlmGet("obBand"));
    EXPECT_TRUE(TvlmOverlay().IsBand());
    EXPECT_FALSE(TvlmOverlay().IsView());
}

// SetChild answers an unsuitable band by clearing the link, not by throwing or by keeping the
// previous child. That is why each refusal here is tried while a valid link is in place: a null
// result then proves that the old link went.
TEST(BandChild, AcceptsOnlyAnotherChildBand) {
    TvlmReportPage page;
    auto* data = Add<TvlmMasterData>(page, "MasterData1");
    auto* child = Add<TvlmChild>(page, "Child1");
    auto* other = Add<TvlmChild>(page, "Child2");

    data->SetChild(child);
    EXPECT_EQ(data->Child(), child);
    data->SetChild(other);
    EXPECT_EQ(data->Child(), other);
    data->SetChild(data);  // not a child band
    EXPECT_EQ(data->Child(), nullptr);
    // A child band may have a child of its own, so links can form a chain. A band linked to itself
    // would close that chain into a loop, which is what the next refusal prevents.
    child->SetChild(other);
    EXPECT_EQ(child->Child(), other);
    child->SetChild(child);  // a band cannot follow itself
    EXPECT_EQ(child->Child(), nullptr);
}

TEST(BandFile, TreeSurvivesWritingAndReading) {
    TvlmReportPage page;
    page.SetName("Page1");
    auto* title = Add<TvlmReportTitle>(page, "ReportTitle1");
    title->SetTop(10);
    title->SetHeight(40);
    title->StartNewPage = true;
    auto* data = Add<TvlmMasterData>(page, "MasterData1");
    data->SetBounds(0, 60, 700, 20);
    data->Columns = 2;
    data->ColumnGap = 7.5;
    data->RowCount = 3;
    data->DataSetName = "Orders";
    data->OnMasterDetail = "MasterDetail";
    // Changing the font through the reference ends the band's own inheritance, so the font is
    // written with the band. The memo is added afterwards and takes this font by inheritance,
    // which the checks after loading rely on.
    data->Font().SetName("Courier New");
    auto* memo = Add<TvlmMemoView>(*data, "Memo1");
    memo->SetBounds(5, 2, 100, 16);
    // The quotation marks have to be escaped inside an attribute value, so this text fails to come
    // back if either writing or reading leaves that out.
    memo->Memo.Add("Hello \"world\"");
    auto* child = Add<TvlmChild>(page, "Child1");
    child->SetBounds(0, 80, 700, 18);
    // The file holds this link by name, and MasterData1 stands before Child1 in it. The reader
    // therefore meets the reference before the band it names exists, and can settle it only once
    // that band has been read.
    data->SetChild(child);
    auto* group = Add<TvlmGroupHeader>(page, "GroupHeader1");
    group->Condition = "[Orders.\"Id\"] <> 0";
    group->OutlineText = "Group";
    auto* footer = Add<TvlmPageFooter>(page, "PageFooter1");
    footer->PrintOnFirstPage = false;
    auto* column = Add<TvlmOverlay>(page, "Overlay1");
    column->Vertical = true;
    column->Restrictions = Bit(rfDontDelete);

    TvlmXMLDocument doc;
    TvlmXMLSerializer writer;
    writer.WriteRootComponent(page, true, doc.Root());

    TvlmReportPage loaded;
    TvlmXMLSerializer reader;
    reader.ReadRootComponent(loaded, doc.Root());
    EXPECT_TRUE(reader.Errors.empty()) << testing::PrintToString(reader.Errors);

    // Counts the page's direct children: title, data band, child band, group header, page footer
    // and overlay. The memo belongs to the data band and is not included. The assertion stops the
    // test here, before the lookups below use objects that did not load.
    ASSERT_EQ(loaded.ObjectCount(), 6);
    auto* data2 = dynamic_cast<TvlmMasterData*>(loaded.FindObject("MasterData1"));
    auto* child2 = dynamic_cast<TvlmChild*>(loaded.FindObject("Child1"));
    ASSERT_NE(data2, nullptr);
    ASSERT_NE(child2, nullptr);
    EXPECT_EQ(data2->Child(), child2);  // the reference points into the new tree
    EXPECT_EQ(data2->Columns, 2);
    EXPECT_DOUBLE_EQ(data2->ColumnGap, 7.5);
    EXPECT_EQ(data2->OnMasterDetail, "MasterDetail");
    // The inheritance flag has to come back along with the font itself; otherwise the band would
    // go back to following the page and lose Courier New.
    EXPECT_FALSE(data2->ParentFont());
    EXPECT_EQ(data2->Font().Name(), "Courier New");
    auto* memo2 = dynamic_cast<TvlmMemoView*>(data2->FindObject("Memo1"));
    ASSERT_NE(memo2, nullptr);
    EXPECT_EQ(memo2->Font().Name(), "Courier New");  // inherited from the band again
    // Text() ends each line with a carriage return and line feed, the last one too, so a memo of
    // one line reads back with them attached.
    EXPECT_EQ(memo2->Memo.Text(), "Hello \"world\"\r\n");
    auto* group2 = dynamic_cast<TvlmGroupHeader*>(loaded.FindObject("GroupHeader1"));
    ASSERT_NE(group2, nullptr);
    EXPECT_EQ(group2->Condition, "[Orders.\"Id\"] <> 0");
    EXPECT_FALSE(dynamic_cast<TvlmPageFooter*>(loaded.FindObject("PageFooter1"))->PrintOnFirstPage);
    EXPECT_TRUE(dynamic_cast<TvlmOverlay*>(loaded.FindObject("Overlay1"))->Vertical);

    // Writing the loaded tree again gives the same elements, byte for byte.
    TvlmXMLDocument again;
    TvlmXMLSerializer writer2;
    writer2.WriteRootComponent(loaded, true, again.Root());
    // The comparison catches whatever the checks on single properties above leave out: a value
    // that is lost or altered while loading shows up as a different second dump.
    EXPECT_EQ(Dump(again.Root()), Dump(doc.Root()));
    // Two trees that had both lost the link would still match each other, so its presence is
    // checked separately. Items(1) is MasterData1, the second object added to the page.
    EXPECT_NE(doc.Root()->Items(1)->Text().find(" Child=\"Child1\""), std::string::npos);
}

TEST(BandFile, ChildNamingANonChildBandIsDropped) {
    TvlmReportPage page;
    // The named band has to exist, so that the link is refused for the class of the band it finds
    // and not merely because the name is unknown.
    Add<TvlmMasterData>(page, "MasterData1");
    TvlmXMLSerializer s;
    auto* band = dynamic_cast<TvlmHeader*>(
        s.ReadComponentStr(&page, "TvlmHeader Name=\"Header1\" Child=\"MasterData1\""));
    ASSERT_NE(band, nullptr);
    // The unsuitable link is dropped quietly and the rest of the element still loads: the band
    // exists and keeps its name.
    EXPECT_EQ(band->Child(), nullptr);
    EXPECT_EQ(band->Name(), "Header1");
}

TEST(BandDiff, WritesTheEveryObjectLevelWithTopAlways) {
    TvlmMasterData source;
    source.SetBounds(0, 10, 700, 20);
    TvlmMasterData printed;
    printed.SetBounds(0, 10, 700, 20);
    printed.Vertical = true;  // report-building properties never take part
    printed.StartNewPage = true;
    printed.OutlineText = "x";
    // The top is written although both bands have 10, while the equal left, width and height stay
    // out. A band that matches its source therefore still yields its position down the page.
    EXPECT_EQ(printed.Diff(&source), "t=\"10\"");
    printed.SetLeft(5);
    printed.SetHeight(25.5);
    printed.Tag = 3;
    // Left went from 0 to 5 and height from 20 to 25.5, so both join the top; the unchanged width
    // of 700 stays out. The attributes keep a fixed order, and the bounds have short names while
    // Tag has its full one.
    EXPECT_EQ(printed.Diff(&source), "l=\"5\" t=\"10\" h=\"25.5\" Tag=\"3\"");
}

// ---- arrangement ----

TEST(PageArrangement, A4PageSizeInUnits) {
    TvlmReportPage page;
    EXPECT_EQ(page.PaperSize(), 9);
    // A4 is 210 by 297 mm. No single scale gives exactly 794 and 1123, since 794 * 297 / 210 is
    // about 1122.9, so the sizes are rounded to whole units.
    EXPECT_DOUBLE_EQ(page.Width(), 794);
    EXPECT_DOUBLE_EQ(page.Height(), 1123);
}

TEST(PageArrangement, OrientationTurnsTheMarginsAndBack) {
    TvlmReportPage page;
    page.LeftMargin = 10;
    page.RightMargin = 20;
    page.TopMargin = 30;
    page.BottomMargin = 40;
    // Turning to landscape moves the top margin to the left, the bottom to the right, the right to
    // the top and the left to the bottom. Turning back applies the exact reverse, so the four
    // different values used here reveal a swapped pair.
    page.SetOrientation(poLandscape);
    EXPECT_EQ(page.LeftMargin, 30);
    EXPECT_EQ(page.RightMargin, 40);
    EXPECT_EQ(page.TopMargin, 20);
    EXPECT_EQ(page.BottomMargin, 10);
    EXPECT_DOUBLE_EQ(page.PaperWidth(), 297);
    EXPECT_DOUBLE_EQ(page.Width(), 1123);
    EXPECT_DOUBLE_EQ(page.Height(), 794);
    // Setting the orientation the page already has must do nothing. Another turn by the same rule
    // would put the top margin's 20 on the left.
    page.SetOrientation(poLandscape);  // no change, no turn
    EXPECT_EQ(page.LeftMargin, 30);
    page.SetOrientation(poPortrait);
    EXPECT_EQ(page.LeftMargin, 10);
    EXPECT_EQ(page.RightMargin, 20);
    EXPECT_EQ(page.TopMargin, 30);
    EXPECT_EQ(page.BottomMargin, 40);
    EXPECT_DOUBLE_EQ(page.Width(), 794);
}

TEST(PageArrangement, SingleViewInABand) {
    struct Case {
        int32_t align;
        double left, top, width, height;
        double expLeft, expTop, expWidth;
    };
    const Case cases[] = {
        {baNone, 20, 3, 100, 10, 20, 3, 100},    {baWidth, 20, 3, 100, 10, 0, 3, 500},
        {baBottom, 20, 3, 100, 10, 20, 20, 100}, {baCenter, 20, 3, 100, 10, 200, 3, 100},
        {baLeft, 50, 3, 100, 10, 0, 3, 100},     {baRight, 50, 3, 100, 10, 400, 3, 100},
    };
    for (const Case& c : cases) {
        // Each case gets a new band, so the memo has no neighbours and is placed against the
        // band's edges alone. In a band 500 wide and 30 high, a memo of 100 by 10 goes to top 30 -
        // 10 = 20 for baBottom, left (500 - 100) / 2 = 200 for baCenter and left 500 - 100 = 400
        // for baRight.
        TvlmMasterData band;
        band.SetBounds(0, 0, 500, 30);
        auto* memo = Add<TvlmMemoView>(band);
        memo->Align = c.align;
        memo->SetBounds(c.left, c.top, c.width, c.height);
        band.ArrangeChildren();
        EXPECT_DOUBLE_EQ(memo->Left(), c.expLeft) << "align " << c.align;
        EXPECT_DOUBLE_EQ(memo->Top(), c.expTop) << "align " << c.align;
        EXPECT_DOUBLE_EQ(memo->Width(), c.expWidth) << "align " << c.align;
    }
}

TEST(PageArrangement, RightAlignedViewStopsAtItsRightNeighbour) {
    TvlmMasterData band;
    band.SetBounds(0, 0, 500, 30);
    auto* fixed = Add<TvlmMemoView>(band);
    fixed->SetBounds(10, 0, 100, 20);
    auto* second = Add<TvlmMemoView>(band);
    second->Align = baRight;
    second->SetBounds(200, 0, 50, 20);

    band.ArrangeChildren();
    EXPECT_DOUBLE_EQ(second->Left(), 450);  // alone on its line: the band's right edge
    EXPECT_DOUBLE_EQ(fixed->Left(), 10);

    second->SetLeft(200);
    auto* third = Add<TvlmMemoView>(band);
    third->Align = baRight;
    third->SetBounds(300, 5, 60, 20);
    band.ArrangeChildren();
    // Views are placed one after another in the order they were added. The third still stands at
    // 300 when the second is placed, giving 300 - 50 = 250; only then does the third move to 500 -
    // 60 = 440. Working from the third's final place would give 390.
    EXPECT_DOUBLE_EQ(second->Left(), 250);  // packed against the third's place at that time
    EXPECT_DOUBLE_EQ(third->Left(), 440);

    // A view on another line is no neighbour.
    second->SetLeft(200);
    // From top 40 the third no longer shares any height with the second, which covers 0 to 20, so
    // the second goes to the band's edge at 500 - 50 = 450.
    third->SetBounds(300, 40, 60, 20);
    band.ArrangeChildren();
    EXPECT_DOUBLE_EQ(second->Left(), 450);
}

TEST(PageArrangement, LeftAndWidthPackAgainstTheirNeighbours) {
    TvlmMasterData band;
    band.SetBounds(0, 0, 500, 30);
    auto* a = Add<TvlmMemoView>(band);
    a->SetBounds(10, 0, 100, 20);
    auto* b = Add<TvlmMemoView>(band);
    b->Align = baLeft;
    b->SetBounds(200, 0, 50, 20);
    auto* c = Add<TvlmMemoView>(band);
    c->Align = baWidth;
    c->SetBounds(300, 0, 20, 20);
    auto* d = Add<TvlmMemoView>(band);
    d->SetBounds(400, 0, 30, 20);
    band.ArrangeChildren();
    // The fixed view ends at 10 + 100 = 110, so b moves there and ends at 160. c then fills the
    // gap from 160 to d at 400, which is 240 wide. It sees b's new place; b's old one would have
    // made it start at 250.
    EXPECT_DOUBLE_EQ(b->Left(), 110);
    EXPECT_DOUBLE_EQ(c->Left(), 160);
    EXPECT_DOUBLE_EQ(c->Width(), 240);
}

TEST(PageArrangement, PageStretchesBandsToThePrintableArea) {
    TvlmReportPage page;
    page.LeftMargin = page.RightMargin = 10;
    auto* band = Add<TvlmMasterData>(page);
    band->SetBounds(12, 0, 100, 30);
    auto* memo = Add<TvlmMemoView>(*band);
    memo->SetBounds(20, 0, 10, 10);
    memo->Align = baRight;
    page.ArrangeChildren();
    const double printable = 190 * kUnitsPerMM;
    // The paper is 210 mm wide, which leaves 190 between the two margins. The band keeps its left
    // of 12 and runs to the right margin, whatever width it had before.
    EXPECT_NEAR(band->Width(), printable - 12, 1e-9);
    // This holds only if the bands are stretched before their views are arranged: against the
    // band's old width of 100 the memo would end up at 90.
    EXPECT_NEAR(memo->Left(), printable - 12 - 10, 1e-9);
    EXPECT_DOUBLE_EQ(page.Width(), 794);  // the whole paper again afterwards
    EXPECT_DOUBLE_EQ(page.Height(), 1123);
}

TEST(PageArrangement, WidthAlignedViewFillsABandThatStartsRightOfTheMargin) {
    // A band at Left 20 on a printable width of 500 ends at the right margin, so a lone
    // baWidth view in it is 480 wide.
    TvlmReportPage page;
    page.SetPaperWidth(500 / kUnitsPerMM);
    auto* band = Add<TvlmMasterData>(page);
    // At its given width of 500 the band would reach 520, past the printable area, so the
    // arrangement has to shorten it as well as stretch it.
    band->SetBounds(20, 0, 500, 30);
    auto* memo = Add<TvlmMemoView>(*band);
    memo->Align = baWidth;
    memo->SetBounds(20, 0, 100, 10);
    page.ArrangeChildren();
    EXPECT_NEAR(band->Width(), 480, 1e-9);
    EXPECT_DOUBLE_EQ(memo->Left(), 0);
    EXPECT_NEAR(memo->Width(), 480, 1e-9);
    // The memo's left counts from the band, so on the page it starts at 20 + 0 and ends at 20 +
    // 480 = 500, the edge of the printable area.
    EXPECT_NEAR(memo->AbsLeft() + memo->Width(), 500, 1e-9);
}

TEST(PageArrangement, VerticalBandRunsDownThePrintableHeight) {
    TvlmReportPage page;
    page.SetPaperHeight(1000 / kUnitsPerMM);
    auto* band = Add<TvlmOverlay>(page);
    band->Vertical = true;
    band->SetBounds(40, 15, 100, 20);
    page.ArrangeChildren();
    // A vertical band keeps its top and width and takes the rest of the height: 1000 - 15 = 985.
    // The 20 it was given is overwritten.
    EXPECT_NEAR(band->Height(), 985, 1e-9);
    EXPECT_DOUBLE_EQ(band->Width(), 100);
}

TEST(DotMatrixBands, SnapToTheGridOnlyOnADotMatrixPage) {
    TvlmDMPPage dmp;
    // The band is added before its position is set because the snapping depends on the page that
    // holds it.
    auto* band = Add<TvlmMasterData>(dmp);
    band->SetLeft(100);
    band->SetTop(25.5);
    band->SetHeight(8.5);
    band->SetWidth(101);
    EXPECT_DOUBLE_EQ(band->Left(), 96);
    EXPECT_DOUBLE_EQ(band->Top(), 34);
    // Both vertical results fit rows of 17 units with halves going to the even row: 25.5 is one
    // and a half rows and becomes 2 rows, or 34, while 8.5 is half a row and becomes 0. Rounding
    // halves up would give 17 here.
    EXPECT_DOUBLE_EQ(band->Height(), 0);
    EXPECT_DOUBLE_EQ(band->Width(), 101);  // widths follow the page, not the grid

    TvlmReportPage plain;
    auto* other = Add<TvlmMasterData>(plain);
    // The same numbers as above, so any change to them could come only from snapping that had
    // leaked onto ordinary pages.
    other->SetBounds(100, 25.5, 101, 8.5);
    EXPECT_DOUBLE_EQ(other->Left(), 100);
    EXPECT_DOUBLE_EQ(other->Top(), 25.5);
    EXPECT_DOUBLE_EQ(other->Height(), 8.5);
}

}  // namespace
