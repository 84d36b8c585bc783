// Dot-matrix page, text and line objects: the character grid, the forced font and the
// printer attributes inherited from the page.
#include "objects/dmp_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/bands.h"
#include "storage/resources.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "support/component_builders.h"
#include "support/test_support.h"

namespace {

using testsupport::Add;
using testsupport::Contains;

// The size check comes first because the sizes are unsigned: with a tail longer than the text the
// subtraction would wrap to a huge position and compare would throw. An empty tail matches any
// text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Returns the published names in class order, starting at index from, so a test can skip the
// leading entries. A start past the end gives an empty list.
std::vector<std::string> PropNames(const TClassInfo& cls, size_t from) {
    std::vector<std::string> names;
    for (size_t i = from; i < cls.Props().size(); ++i) names.push_back(cls.Props()[i].Name);
    return names;
}

// A dot-matrix page with one band, as prepared pages hold them.
struct DotMatrixPage : testing::Test {
    // The page must stay declared before the band: members are initialised in declaration order,
    // and the band's initialiser already adds to the page.
    TvlmDMPPage page;
    TvlmMasterData* band = Add<TvlmMasterData>(page, "MasterData1");
};

// ---- grid ----

TEST(DotMatrixGrid, MemoGeometrySnapsToWholeCells) {
    // The pointers are members of TvlmComponent, so every case also proves that a set made through
    // the base class snaps. Cells are 9.6 wide and 17 high: 100 / 9.6 = 10.4 gives 10 cells, or
    // 96. 105 / 9.6 = 10.9 gives 11 cells, or 105.6, but only 10 when Align is baRight. Halves go
    // to the even cell: 25.5 / 17 = 1.5 becomes 2, and 8.5 / 17 = 0.5 becomes 0.
    struct Case {
        const char* what;
        int32_t align;
        void (TvlmComponent::*set)(double);
        double (TvlmComponent::*get)() const;
        double value, expected;
    };
    const Case cases[] = {
        {"Left rounds", baNone, &TvlmComponent::SetLeft, &TvlmComponent::Left, 100, 96},
        {"Left of baRight cuts", baRight, &TvlmComponent::SetLeft, &TvlmComponent::Left, 105, 96},
        {"Left rounds up", baNone, &TvlmComponent::SetLeft, &TvlmComponent::Left, 105, 105.6},
        {"Top half rounds to even (up)", baNone, &TvlmComponent::SetTop, &TvlmComponent::Top, 25.5, 34},
        {"Top half rounds to even (down)", baNone, &TvlmComponent::SetTop, &TvlmComponent::Top, 8.5, 0},
        {"Width", baNone, &TvlmComponent::SetWidth, &TvlmComponent::Width, 100, 96},
        {"Height", baNone, &TvlmComponent::SetHeight, &TvlmComponent::Height, 30, 34},
        {"negative Left", baNone, &TvlmComponent::SetLeft, &TvlmComponent::Left, -100, -96},
    };
    for (const Case& c : cases) {
        TvlmDMPMemoView memo;
        // Align has to be set before the value, because the setter reads it to decide between
        // rounding and cutting.
        memo.Align = c.align;
        (memo.*c.set)(c.value);
        EXPECT_NEAR((memo.*c.get)(), c.expected, 1e-9) << c.what;
    }
}

// Only the position of a line snaps; its width and height stay as given. The result is the cell's
// start plus half a cell: 100 falls in column 10, so 96 + 4.8 = 100.8, and 20 falls in row 1, so
// 17 + 8.5 = 25.5.
TEST(DotMatrixGrid, LinesRunThroughCellCentres) {
    TvlmDMPLineView line;
    line.SetLeft(100);
    line.SetTop(20);
    line.SetWidth(101);
    line.SetHeight(3);
    EXPECT_NEAR(line.Left(), 100.8, 1e-9);
    EXPECT_NEAR(line.Top(), 25.5, 1e-9);
    EXPECT_DOUBLE_EQ(line.Width(), 101);
    EXPECT_DOUBLE_EQ(line.Height(), 3);
    // Setting a stored position again keeps it in the same cell.
    line.SetLeft(line.Left());
    // A stored centre lies exactly half way between two cell edges. Here 25.5 / 17 = 1.5 must stay
    // in row 1; rounding it to the even cell, as a memo does, would move the line to row 2 at
    // 42.5.
    line.SetTop(line.Top());
    EXPECT_NEAR(line.Left(), 100.8, 1e-9);
    EXPECT_NEAR(line.Top(), 25.5, 1e-9);
}

TEST(DotMatrixGrid, SnappedPositionsStayPutThroughAFile) {
    // Float text keeps 15 digits; reading must land in the same cell, for every cell.
    TvlmXMLSerializer s;
    for (int n = 0; n < 300; ++n) {
        TvlmDMPMemoView memo;
        // Cutting is the sensitive case: a position that came back a hair below n * 9.6 would be
        // cut to cell n - 1 and miss by a whole cell, far beyond the 1e-9 allowed below.
        memo.Align = baRight;
        memo.SetLeft(n * kDMPCellWidth);
        TvlmDMPLineView line;
        line.SetLeft(n * kDMPCellWidth);
        line.SetTop(n * kDMPCellHeight);
        TvlmDMPMemoView memo2;
        s.TextToProperties(s.PropertiesToText(memo, ""), memo2);
        TvlmDMPLineView line2;
        s.TextToProperties(s.PropertiesToText(line, ""), line2);
        ASSERT_NEAR(memo2.Left(), memo.Left(), 1e-9) << n;
        ASSERT_NEAR(line2.Left(), line.Left(), 1e-9) << n;
        ASSERT_NEAR(line2.Top(), line.Top(), 1e-9) << n;
    }
}

TEST_F(DotMatrixPage, AlignmentSnapsLikeAnyOtherChange) {
    band->SetBounds(0, 0, 500, 34);
    auto* memo = Add<TvlmDMPMemoView>(*band);
    // The alignment is in place before the bounds, and ArrangeChildren then computes the left edge
    // from the band's width. The computed 404 is no multiple of 9.6, so the expected value shows
    // that the arranged position passes through the grid too.
    memo->Align = baRight;
    memo->SetBounds(0, 0, 96, 17);
    band->ArrangeChildren();
    EXPECT_NEAR(memo->Left(), 403.2, 1e-9);  // 500 - 96 = 404, cut to 42 cells
}

// ---- paper ----

TEST(DotMatrixPaper, PaperHoldsWholeCells) {
    TvlmDMPPage page;  // A4 from the start
    // A cell is 2.54 mm wide, so 210 mm is 82.68 cells, rounded here to 83, and 83 * 9.6 = 796.8
    // gives the page width of 797. The height of 297 mm is 66.03 lines, so 66 * 17 = 1122.
    EXPECT_NEAR(page.PaperWidth(), 210.8199, 1e-4);
    EXPECT_NEAR(page.PaperHeight(), 66 * kDMPCellHeight / kUnitsPerMM, 1e-9);
    EXPECT_DOUBLE_EQ(page.Width(), 797);
    EXPECT_DOUBLE_EQ(page.Height(), 1122);

    page.SetPaperSize(9);
    EXPECT_NEAR(page.PaperWidth(), 210.8199, 1e-4);
    EXPECT_EQ(page.PaperSize(), 9);

    // SetDefaults takes another path than SetPaperSize: it cuts the width, and it sets each margin
    // to about one cell, 2.54 mm at the sides and 4.498 mm at top and bottom. The 82 cells make
    // 787.2 units, hence the width of 787.
    page.SetDefaults();
    EXPECT_NEAR(page.PaperWidth(), 208.2799, 1e-4);  // cut to 82 cells, not rounded to 83
    EXPECT_NEAR(page.PaperHeight(), 66 * kDMPCellHeight / kUnitsPerMM, 1e-9);
    EXPECT_NEAR(page.LeftMargin, kDMPCellWidth / kUnitsPerMM, 1e-12);
    EXPECT_NEAR(page.RightMargin, 2.54, 1e-3);
    EXPECT_NEAR(page.TopMargin, kDMPCellHeight / kUnitsPerMM, 1e-12);
    EXPECT_NEAR(page.BottomMargin, 4.498, 1e-3);
    EXPECT_DOUBLE_EQ(page.Width(), 787);

    page.SetPaperWidth(100);  // 39.37 cells -> 39
    EXPECT_NEAR(page.PaperWidth(), 39 * kDMPCellWidth / kUnitsPerMM, 1e-9);
    // A width set by hand ends the named paper size: the 9 chosen above is replaced by 256.
    EXPECT_EQ(page.PaperSize(), 256);
    page.SetPaperHeight(100);  // 22.23 lines -> 22
    EXPECT_NEAR(page.PaperHeight(), 22 * kDMPCellHeight / kUnitsPerMM, 1e-9);
    EXPECT_DOUBLE_EQ(page.Width(), 374);
}

// Construction already snaps the paper but leaves the margins at zero; SetDefaults is the call
// that fills them in.
TEST(DotMatrixPaper, NewPageKeepsMarginsUntilDefaultsAreAsked) {
    TvlmDMPPage page;
    EXPECT_EQ(page.LeftMargin, 0);
    EXPECT_EQ(page.TopMargin, 0);
}

TEST(DotMatrixPaper, FontStyleIsAlwaysWritten) {
    TvlmDMPPage page;
    TvlmXMLSerializer s;
    std::string text = s.PropertiesToText(page, "");
    // Unlike the memo and the line, the page writes its attributes even when they are zero. The
    // leading blank and the end of the text also pin it as the last attribute written.
    EXPECT_TRUE(EndsWith(text, " FontStyle=\"0\"")) << text;
    page.SetFontStyle(Bit(fsxBold) | Bit(fsx12cpi));
    // Bold is bit 0 and 12 cpi is bit 7, so the stored number is 1 + 128 = 129.
    EXPECT_TRUE(Contains(s.PropertiesToText(page, ""), " FontStyle=\"129\""));
    EXPECT_EQ(TvlmDMPPage::Class().Props().size(), 35u);
    EXPECT_EQ(TvlmDMPPage::Class().Props()[34].Name, "FontStyle");
}

// ---- published lists ----

TEST(DotMatrixClasses, PublishedListsAfterTheCommonViewProperties) {
    std::vector<std::string> memo = PropNames(TvlmMemoView::Class(), 0);
    // Cutting the TvlmMemoView list to its first 20 names drops that class's own properties; the
    // names appended below then have to match in order, not just in content.
    memo.resize(20);  // the common view properties, StretchMode included
    for (const char* name :
         {"AutoWidth", "AllowExpressions", "DataField", "DataSet", "DataSetName", "DisplayFormat",
          "ExpressionDelimiters", "FontStyle", "Frame", "HAlign", "HideZeros", "Memo", "ParentFont",
          "RTLReading", "SuppressRepeated", "WordWrap", "VAlign"})
        memo.push_back(name);
    EXPECT_EQ(PropNames(TvlmDMPMemoView::Class(), 0), memo);
    // Index 19 is the twentieth name, the last of the common view properties, which is why
    // StretchMode leads the expected list.
    EXPECT_EQ(PropNames(TvlmDMPLineView::Class(), 19),
              (std::vector<std::string>{"StretchMode", "FontStyle", "ParentFont"}));
    EXPECT_EQ(TvlmDMPMemoView().Description(), vlmGet("obDMPText"));
    EXPECT_EQ(TvlmDMPLineView().Description(), vlmGet("obDMPLine"));
    EXPECT_EQ(TvlmDMPMemoView().NameStem(), "DMPMemo");
}

TEST(DotMatrixClasses, MemoWritesFontStyleOnlyWithoutParentFont) {
    TvlmDMPMemoView memo;
    TvlmXMLSerializer s;
    std::string text = s.PropertiesToText(memo, "");
    EXPECT_FALSE(Contains(text, "FontStyle")) << text;
    EXPECT_FALSE(Contains(text, "Font.")) << text;  // the font is forced, never stored
    EXPECT_FALSE(Contains(text, "GapX")) << text;

    // SetFontStyle also clears ParentFont, and that is what lets the value be written. Italic is 2
    // and underline 4, giving 6.
    memo.SetFontStyle(Bit(fsxItalic) | Bit(fsxUnderline));
    text = s.PropertiesToText(memo, "");
    EXPECT_TRUE(Contains(text, " FontStyle=\"6\" Memo.Text")) << text;
    EXPECT_TRUE(Contains(text, " ParentFont=\"False\"")) << text;

    TvlmDMPLineView line;
    EXPECT_FALSE(Contains(s.PropertiesToText(line, ""), "FontStyle"));
    line.SetFontStyle(Bit(fsxWide));
    EXPECT_TRUE(Contains(s.PropertiesToText(line, ""), " FontStyle=\"64\" ParentFont=\"False\""));
}

// ---- forced text attributes ----

TEST(DotMatrixMemo, ForcesItsFontAndSpacingWithoutLosingParentFont) {
    TvlmDMPMemoView memo;
    // Courier New advances 0.6 em, so 12 pt gives 7.2 pt per character, or 9.6 units at 96 to the
    // inch: one grid cell.
    EXPECT_EQ(memo.Font().Name(), "Courier New");
    EXPECT_EQ(memo.Font().Size(), 12);
    EXPECT_EQ(memo.Font().Style(), 0);
    EXPECT_EQ(memo.CharSpacing, 0);
    EXPECT_EQ(memo.LineSpacing, 1);
    EXPECT_EQ(memo.GapX, 0);
    EXPECT_EQ(memo.GapY, 0);
    EXPECT_TRUE(memo.ParentFont());

    memo.Font().SetColor(clRed);
    memo.Font().SetName("Arial");
    memo.GapX = 5;
    EXPECT_TRUE(memo.ParentFont());  // own font changes do not end the inheritance
    // Changes made directly to the font or the gaps stand until this call, which puts back the
    // name and the gap but leaves the colour alone.
    memo.ForceTextAttributes();
    EXPECT_EQ(memo.Font().Name(), "Courier New");
    EXPECT_EQ(memo.Font().Color(), clRed);  // the colour is the memo's to choose
    EXPECT_EQ(memo.GapX, 0);
}

// FontStyle keeps the whole mask, while the font receives only the three bits it can show. Bold
// with 15 cpi therefore reads back as both bits but leaves the font merely bold; 12 cpi with
// subscript leaves its style at 0. The font's name and size stay forced throughout.
TEST(DotMatrixMemo, FontStyleGivesBoldItalicAndUnderlineOnly) {
    struct Case {
        int32_t dmp;
        int32_t font;
    };
    const Case cases[] = {
        {Bit(fsxBold) | Bit(fsx15cpi), fsBold},
        {Bit(fsxItalic) | Bit(fsxCondensed), fsItalic},
        {Bit(fsxUnderline) | Bit(fsxWide) | Bit(fsxSuperScript), fsUnderline},
        {Bit(fsxBold) | Bit(fsxItalic) | Bit(fsxUnderline), fsBold | fsItalic | fsUnderline},
        {Bit(fsx12cpi) | Bit(fsxSubScript), 0},
    };
    for (const Case& c : cases) {
        TvlmDMPMemoView memo;
        memo.SetFontStyle(c.dmp);
        EXPECT_EQ(memo.FontStyle(), c.dmp);
        EXPECT_FALSE(memo.ParentFont());
        EXPECT_EQ(memo.Font().Style(), c.font) << c.dmp;
        EXPECT_EQ(memo.Font().Name(), "Courier New");
        EXPECT_EQ(memo.Font().Size(), 12);
    }
}

TEST_F(DotMatrixPage, ChildrenWithParentFontFollowThePagesAttributes) {
    // The band gets a different font before the memos join, so that inheriting from the parent and
    // forcing Courier New really compete.
    band->Font().SetName("Arial");
    auto* memo = Add<TvlmDMPMemoView>(*band, "DMPMemo1");
    auto* line = Add<TvlmDMPLineView>(*band, "DMPLine1");
    auto* own = Add<TvlmDMPMemoView>(*band, "DMPMemo2");
    own->SetFontStyle(Bit(fsxWide));
    EXPECT_EQ(memo->Font().Name(), "Courier New");  // taking the band's font does not undo the forcing

    // The page's attributes reach objects two levels down, through a band that is no dot-matrix
    // object. They arrive without clearing ParentFont, although a direct SetFontStyle on a memo or
    // line does clear it. An object with its own attributes is passed over.
    page.SetFontStyle(Bit(fsxBold) | Bit(fsxUnderline));
    EXPECT_EQ(memo->FontStyle(), Bit(fsxBold) | Bit(fsxUnderline));
    EXPECT_EQ(memo->Font().Style(), fsBold | fsUnderline);
    EXPECT_EQ(memo->Font().Name(), "Courier New");
    EXPECT_TRUE(memo->ParentFont());
    EXPECT_EQ(line->FontStyle(), Bit(fsxBold) | Bit(fsxUnderline));
    EXPECT_TRUE(line->ParentFont());
    EXPECT_EQ(own->FontStyle(), Bit(fsxWide));
    EXPECT_FALSE(own->ParentFont());

    // A new object takes the page's attributes when it joins, and an object that gives up
    // its own attributes takes them back.
    auto* later = Add<TvlmDMPMemoView>(*band);
    EXPECT_EQ(later->FontStyle(), Bit(fsxBold) | Bit(fsxUnderline));
    // The object gets the page's present attributes, not the zero that applied when it joined the
    // band.
    own->SetParentFont(true);
    EXPECT_EQ(own->FontStyle(), Bit(fsxBold) | Bit(fsxUnderline));
    EXPECT_EQ(own->Font().Style(), fsBold | fsUnderline);
}

// An ordinary report page has no dot-matrix attributes to hand down, so turning ParentFont back on
// must leave the memo's mask and its font style as they were, not reset them to zero.
TEST(DotMatrixMemo, ParentFontOutsideADotMatrixPageKeepsItsAttributes) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page);
    auto* memo = Add<TvlmDMPMemoView>(*band);
    memo->SetFontStyle(Bit(fsxItalic));
    memo->SetParentFont(true);
    EXPECT_EQ(memo->FontStyle(), Bit(fsxItalic));
    EXPECT_EQ(memo->Font().Style(), fsItalic);
}

// ---- files and differences ----

TEST(DotMatrixFile, PageTreeSurvivesWritingAndReading) {
    TvlmDMPPage page;
    page.SetName("Page1");
    page.SetFontStyle(Bit(fsxBold));
    auto* band = Add<TvlmMasterData>(page, "MasterData1");
    band->SetBounds(0, 17, 700, 34);
    auto* memo = Add<TvlmDMPMemoView>(*band, "DMPMemo1");
    memo->SetBounds(96, 0, 192, 17);
    memo->Memo.Add("TOTAL");
    auto* own = Add<TvlmDMPMemoView>(*band, "DMPMemo2");
    own->SetFontStyle(Bit(fsx15cpi) | Bit(fsxItalic));
    auto* line = Add<TvlmDMPLineView>(*band, "DMPLine1");
    // The line is stored at 100.8 and 25.5, so reading snaps values that already are cell centres
    // and must not shift them.
    line->SetBounds(100, 20, 300, 0);

    TvlmXMLDocument doc;
    TvlmXMLSerializer writer;
    writer.WriteRootComponent(page, true, doc.Root());
    TvlmDMPPage loaded;
    TvlmXMLSerializer reader;
    reader.ReadRootComponent(loaded, doc.Root());
    EXPECT_TRUE(reader.Errors.empty()) << testing::PrintToString(reader.Errors);

    EXPECT_EQ(loaded.FontStyle(), Bit(fsxBold));
    EXPECT_NEAR(loaded.PaperWidth(), page.PaperWidth(), 1e-9);
    auto* memo2 = dynamic_cast<TvlmDMPMemoView*>(loaded.FindObject("DMPMemo1"));
    auto* own2 = dynamic_cast<TvlmDMPMemoView*>(loaded.FindObject("DMPMemo2"));
    auto* line2 = dynamic_cast<TvlmDMPLineView*>(loaded.FindObject("DMPLine1"));
    // dynamic_cast gives null both for a missing object and for one created as another class. The
    // test has to stop here, since the pointers are dereferenced below.
    ASSERT_TRUE(memo2 && own2 && line2);
    EXPECT_EQ(memo2->FontStyle(), Bit(fsxBold));  // inherited from the page, not stored
    EXPECT_EQ(memo2->Font().Style(), fsBold);
    EXPECT_EQ(memo2->GapX, 0);
    EXPECT_NEAR(memo2->Left(), 96, 1e-9);
    EXPECT_EQ(own2->FontStyle(), Bit(fsx15cpi) | Bit(fsxItalic));
    EXPECT_FALSE(own2->ParentFont());
    EXPECT_NEAR(line2->Left(), 100.8, 1e-9);
    EXPECT_NEAR(line2->Top(), 25.5, 1e-9);
    EXPECT_EQ(line2->FontStyle(), Bit(fsxBold));

    TvlmXMLDocument again;
    TvlmXMLSerializer writer2;
    writer2.WriteRootComponent(loaded, true, again.Root());
    // Writing the loaded page must reproduce the first text, which shows that reading, inheriting
    // and snapping again changed nothing. The comparison covers the root and one item two levels
    // below it.
    EXPECT_EQ(again.Root()->Text(), doc.Root()->Text());
    EXPECT_EQ(again.Root()->Items(0)->Items(1)->Text(), doc.Root()->Items(0)->Items(1)->Text());
}

TEST(DotMatrixFile, UnknownAttributeBitsAreDropped) {
    TvlmDMPPage page;
    TvlmXMLSerializer s;
    s.TextToProperties("FontStyle=\"-1\"", page);
    // Nine bits are kept, and 2^9 - 1 = 511. The mask applies to a value read from text, where -1
    // sets every bit, as well as to one passed to the setter.
    EXPECT_EQ(page.FontStyle(), 511);
    page.SetFontStyle(0x7FFFFFFF);
    EXPECT_EQ(page.FontStyle(), 511);
}

TEST(DotMatrixDiff, FontStyleComesAfterTheTextAttributes) {
    TvlmDMPMemoView source;
    source.SetBounds(96, 17, 96, 17);
    TvlmDMPMemoView printed;
    printed.SetBounds(96, 17, 96, 17);
    printed.Memo.Add("A");
    // Both memos have the same bounds, so the added text is the only difference reported.
    EXPECT_EQ(printed.Diff(&source), "x=\"A\"");

    printed.SetFontStyle(Bit(fsxBold) | Bit(fsxWide));
    std::string d = printed.Diff(&source);
    // A difference writes a boolean as 0, where the file text above has False. It also carries
    // Font.Style, which the file never stores: 1 for bold alone, as the wide bit has no
    // counterpart in the font. FontStyle holds both, 1 + 64 = 65.
    EXPECT_NE(d.find("ParentFont=\"0\""), std::string::npos) << d;
    EXPECT_NE(d.find("Font.Style=\"1\""), std::string::npos) << d;
    EXPECT_TRUE(EndsWith(d, " FontStyle=\"65\"")) << d;
    // A text that is not found gives npos, the largest value, so this also fails when the memo's
    // text is absent.
    EXPECT_LT(d.find("x=\"A\""), d.find("FontStyle="));

    TvlmDMPLineView lineSource, line;
    line.Printable = false;
    line.SetFontStyle(Bit(fsxItalic));
    std::string l = line.Diff(&lineSource);
    // For a line, FontStyle directly follows Printable: no ParentFont is written between them,
    // although SetFontStyle has cleared it.
    EXPECT_TRUE(EndsWith(l, " Printable=\"0\" FontStyle=\"2\"")) << l;
}

}  // namespace
