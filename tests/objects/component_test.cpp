// The component tree, font inheritance, naming, the class registry and style items.
#include "objects/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/bands.h"
#include "objects/dmp_objects.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "objects/style_item.h"
#include "platform/errors.h"
#include "storage/report.h"
#include "storage/resources.h"
#include "storage/serializer.h"
#include "support/component_builders.h"
#include "support/test_support.h"

namespace {

using testsupport::Add;
using testsupport::Contains;

// The memo's position is the sum along its parents up to the page: 20 + 5 = 25 across and 30 + 7 =
// 37 down. The band stands directly on the page, so its absolute left is its own.
TEST(ComponentTree, AbsolutePositionAddsTheBandButNotThePage) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page);
    band->SetLeft(20);
    band->SetTop(30);
    auto* memo = Add<TvlmMemoView>(*band);
    memo->SetLeft(5);
    memo->SetTop(7);
    EXPECT_DOUBLE_EQ(memo->AbsLeft(), 25);
    EXPECT_DOUBLE_EQ(memo->AbsTop(), 37);
    EXPECT_DOUBLE_EQ(band->AbsLeft(), 20);
}

TEST(ComponentTree, DialogPageDoesNotOffsetItsChildren) {
    TvlmDialogPage dialog;
    // The dialog gets a position of its own so that a wrong sum would show: adding it would give
    // 108 and 59 instead of 8 and 9.
    dialog.SetLeft(100);
    dialog.SetTop(50);
    auto* memo = Add<TvlmMemoView>(dialog);
    memo->SetLeft(8);
    memo->SetTop(9);
    EXPECT_DOUBLE_EQ(memo->AbsLeft(), 8);
    EXPECT_DOUBLE_EQ(memo->AbsTop(), 9);
}

TEST(ComponentTree, FindObjectIgnoresLetterCaseAndSearchesAllLevels) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page, "MasterData1");
    auto* memo = Add<TvlmMemoView>(*band, "Memo1");
    EXPECT_EQ(page.FindObject("memo1"), memo);
    EXPECT_EQ(page.FindObject("MASTERDATA1"), band);
    EXPECT_EQ(page.FindObject("Memo2"), nullptr);
    EXPECT_EQ(memo->FindObject("memo1"), nullptr);  // only descendants, not the component itself
}

TEST(ComponentFont, ChildFollowsParentUntilItGetsItsOwnFont) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page);
    auto* memo = Add<TvlmMemoView>(*band);
    TvlmXMLSerializer s;
    ASSERT_TRUE(memo->ParentFont());
    // An inherited font is left out of the file altogether, so after loading the component takes
    // whatever font its parent has.
    EXPECT_FALSE(Contains(s.PropertiesToText(*memo, ""), "Font."));

    // Font() hands out the component's own font object, and a change made through it is noticed:
    // the band stops following the page, and the memo, which still inherits, follows the band.
    band->Font().SetName("Times New Roman");
    band->Font().SetSize(14);
    EXPECT_EQ(memo->Font().Name(), "Times New Roman");
    EXPECT_EQ(memo->Font().Size(), 14);
    EXPECT_TRUE(memo->ParentFont());
    EXPECT_FALSE(band->ParentFont());  // the band's own change ended its inheritance

    TFont own;
    own.SetName("Courier New");
    memo->SetFont(own);
    EXPECT_FALSE(memo->ParentFont());
    std::string text = s.PropertiesToText(*memo, "");
    EXPECT_TRUE(Contains(text, " Font.Name=\"Courier New\"")) << text;
    // The flag has to be written along with the font. Inheriting is the default, so a file without
    // the flag would not say that this font is the memo's own.
    EXPECT_TRUE(Contains(text, " ParentFont=\"False\"")) << text;

    band->Font().SetName("Arial");
    EXPECT_EQ(memo->Font().Name(), "Courier New");

    // Switching inheritance back on takes the parent's font at once.
    memo->SetParentFont(true);
    EXPECT_EQ(memo->Font().Name(), "Arial");
    EXPECT_FALSE(Contains(s.PropertiesToText(*memo, ""), "Font."));
}

TEST(ComponentFont, NewChildTakesItsParentsFont) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page);
    // The size is set before the memo exists, so the memo can get it only on joining its parent
    // and not from a later change. Taking it over must not count as a change of its own, hence the
    // check that it still inherits.
    band->Font().SetSize(20);
    auto* memo = Add<TvlmMemoView>(*band);
    EXPECT_EQ(memo->Font().Size(), 20);
    EXPECT_TRUE(memo->ParentFont());
}

// The number is the first gap and not one above the highest: with Memo1 and Memo3 taken, the
// result is Memo2.
TEST(ComponentName, CreateUniqueNameTakesTheSmallestFreeNumber) {
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "Memo1"},
        {{"Memo1"}, "Memo2"},
        {{"Memo1", "Memo3"}, "Memo2"},
        {{"memo1", "MEMO2"}, "Memo3"},  // names compare without letter case
    };
    for (const Case& c : cases) {
        TvlmReport report;
        auto* page = Add<TvlmReportPage>(report, "Page1");
        auto* band = Add<TvlmMasterData>(*page, "MasterData1");
        for (const std::string& n : c.existing) Add<TvlmMemoView>(*band, n);
        // The new memo stands directly on the page while the existing ones are in the band, so the
        // search has to cover the whole report and not just the memo's siblings.
        auto* memo = Add<TvlmMemoView>(*page);
        memo->CreateUniqueName();
        EXPECT_EQ(memo->Name(), c.expected) << testing::PrintToString(c.existing);
    }
}

TEST(ComponentName, CreateUniqueNameWithoutReportLooksAtTheParentsDescendants) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page);
    Add<TvlmMemoView>(*band, "Memo1");
    auto* memo = Add<TvlmMemoView>(*band);
    memo->CreateUniqueName();
    EXPECT_EQ(memo->Name(), "Memo2");

    // The first band was never named, so it does not take up MasterData1 and the second one can
    // have it.
    auto* second = Add<TvlmMasterData>(page);
    second->CreateUniqueName();
    EXPECT_EQ(second->Name(), "MasterData1");
}

TEST(ComponentName, DuplicateNameInAReportFailsAndKeepsTheName) {
    TvlmReport report;
    auto* page = Add<TvlmReportPage>(report, "Page1");
    Add<TvlmMemoView>(*page, "Memo1");
    auto* other = Add<TvlmMemoView>(*page, "Memo2");
    try {
        other->SetName("MEMO1");
        // FAIL returns from the test at once, so the check of the kept name below is reached only
        // after a refusal.
        FAIL() << "duplicate accepted";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()), vlmGet("prDupl"));
    }
    // The name is checked for duplicates before it is stored, so a refused rename leaves the
    // component as it was. The comparison ignores letter case, as MEMO1 clashes with Memo1.
    EXPECT_EQ(other->Name(), "Memo2");
}

TEST(ComponentRestrictions, OnlyTheDesignerHonoursThem) {
    TvlmReportPage page;
    auto* band = Add<TvlmMasterData>(page);
    TvlmXMLSerializer s;
    // The restrictions come before the bounds in this text and forbid both moving and sizing; 6 is
    // the two bits together. Loading must still apply the bounds, or a locked component would come
    // back at the wrong place.
    TvlmComponent* loaded = s.ReadComponentStr(
        band, "TvlmMemoView Restrictions=\"6\" Left=\"50\" Top=\"60\" Width=\"70\" Height=\"80\"");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Restrictions, Bit(rfDontSize) | Bit(rfDontMove));
    EXPECT_DOUBLE_EQ(loaded->Left(), 50);
    EXPECT_DOUBLE_EQ(loaded->Top(), 60);
    EXPECT_DOUBLE_EQ(loaded->Width(), 70);

    // Only this flag makes the restrictions count. The same kind of assignment that worked during
    // loading now changes neither position nor size.
    loaded->IsDesigning = true;
    loaded->SetBounds(1, 2, 3, 4);
    EXPECT_DOUBLE_EQ(loaded->Left(), 50);
    EXPECT_DOUBLE_EQ(loaded->Top(), 60);
    EXPECT_DOUBLE_EQ(loaded->Width(), 70);
    EXPECT_DOUBLE_EQ(loaded->Height(), 80);
}

// ---- class registry ----

const std::vector<std::string> kRegistered = {
    "TvlmChild",         "TvlmColumnFooter",  "TvlmColumnHeader",   "TvlmCustomMemoView", "TvlmMasterData",
    "TvlmDetailData",    "TvlmSubdetailData", "TvlmDataBand4",      "TvlmDataBand5",      "TvlmDataBand6",
    "TvlmDialogPage",    "TvlmFooter",        "TvlmFrame",          "TvlmGroupFooter",    "TvlmGroupHeader",
    "TvlmHeader",        "TvlmHighlight",     "TvlmLineView",       "TvlmMemoView",       "TvlmOverlay",
    "TvlmPageFooter",    "TvlmPageHeader",    "TvlmPictureView",    "TvlmReport",         "TvlmReportPage",
    "TvlmReportSummary", "TvlmReportTitle",   "TvlmShapeView",      "TvlmSubreport",      "TvlmSysMemoView",
    "TvlmStyleItem",     "TvlmNullBand",      "TvlmCustomLineView", "TvlmDMPPage",        "TvlmDMPMemoView",
    "TvlmDMPLineView",
};

TEST(ClassRegistry, ResolvesEveryReportClassAndNothingElse) {
    TClassRegistry& r = TClassRegistry::Instance();
    // Ties the list to a fixed count, so an entry dropped from it by mistake is noticed.
    // Registering a further class means changing the list, this number and the one in the next
    // test.
    ASSERT_EQ(kRegistered.size(), 36u);
    for (const std::string& name : kRegistered) {
        const TClassInfo* cls = r.Find(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->Name(), name);
        // A class whose factory made an object of another class would read every element
        // of that tag wrongly.
        if (cls->Create()) {
            auto obj = cls->Create()();
            EXPECT_EQ(obj->ClassName(), name);
        }
    }
    // Every listed name was found above, so equal sizes mean that the registry holds nothing
    // beyond the list.
    EXPECT_EQ(r.Classes().size(), kRegistered.size());
    EXPECT_NE(r.Find("tvlmmasterdata"), nullptr);
    // TvlmBand and TvlmDataBand serve as bases for other bands and are deliberately not found by
    // name, unlike TvlmCustomMemoView and TvlmCustomLineView, which are on the list.
    EXPECT_EQ(r.Find("TvlmBand"), nullptr);
    EXPECT_EQ(r.Find("TvlmDataBand"), nullptr);
}

TEST(ClassRegistry, RegisteringTwiceHasNoEffect) {
    // A separate registry, not the shared instance, so the test begins with known contents and
    // leaves nothing behind for other tests.
    TClassRegistry r;
    RegisterStandardClasses(r);
    auto before = r.Classes();
    RegisterStandardClasses(r);
    r.Register(TvlmMasterData::Class());
    EXPECT_EQ(r.Classes(), before);
    EXPECT_EQ(before.size(), 36u);
}

TEST(ClassRegistry, ClassDescriptionsKnowTheirBases) {
    EXPECT_TRUE(TvlmMasterData::Class().InheritsFrom(TvlmDataBand::Class()));
    EXPECT_TRUE(TvlmChild::Class().InheritsFrom(TvlmBand::Class()));
    EXPECT_TRUE(TvlmBand::Class().InheritsFrom(TvlmReportComponent::Class()));
    EXPECT_TRUE(TvlmDMPPage::Class().InheritsFrom(TvlmReportPage::Class()));
    EXPECT_TRUE(TvlmDMPMemoView::Class().InheritsFrom(TvlmCustomMemoView::Class()));
    EXPECT_TRUE(TvlmDMPLineView::Class().InheritsFrom(TvlmCustomLineView::Class()));
    // The dot matrix line shares only the custom line base, so a check for TvlmLineView does not
    // match it; code meant for both has to ask for TvlmCustomLineView.
    EXPECT_FALSE(TvlmDMPLineView::Class().InheritsFrom(TvlmLineView::Class()));
}

// ---- style items ----

TEST(StyleItem, NewItemsTakeTheSmallestFreeNumber) {
    TvlmStyles styles;
    EXPECT_EQ(styles.Add()->Name(), "Style1");
    EXPECT_EQ(styles.Add()->Name(), "Style2");
    // Renaming the first item frees Style1, so the next item takes it although it comes after
    // Style2. The list is then Heading, Style2, Style1.
    styles.Items(0)->SetName("Heading");
    EXPECT_EQ(styles.Add()->Name(), "Style1");
    styles.Delete(1);  // Style2
    EXPECT_EQ(styles.Add()->Name(), "Style2");
    EXPECT_EQ(styles.Count(), 3);
    // Three items have indexes 0 to 2, so 3 is the first one past the end. Bad indexes raise an
    // error on both reading and deleting.
    EXPECT_THROW(styles.Items(3), plat::ListIndexError);
    EXPECT_THROW(styles.Delete(-1), plat::ListIndexError);
}

TEST(StyleItem, DuplicateNameFailsAndKeepsTheName) {
    TvlmStyles styles;
    TvlmStyleItem* a = styles.Add();
    TvlmStyleItem* b = styles.Add();
    try {
        b->SetName("STYLE1");
        FAIL() << "duplicate accepted";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Duplicate name");
    }
    EXPECT_EQ(b->Name(), "Style2");
    a->SetName("style1");  // renaming an item to its own name in another case is fine
    EXPECT_EQ(a->Name(), "style1");
    EXPECT_EQ(styles.Find("STYLE1"), a);
}

TEST(StyleItem, PublishesNameColorFontAndFrame) {
    TvlmStyles styles;
    TvlmStyleItem* item = styles.Add();
    TvlmXMLSerializer s;
    std::string text = s.PropertiesToText(*item, "");
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins. Font follows Name directly because the unset colour is left out.
    EXPECT_EQ(text.rfind(" Name=\"Style1\" Font.Charset=\"1\"", 0), 0u) << text;
    EXPECT_FALSE(Contains(text, "Color=\"536870911\"")) << text;  // clNone is the default

    item->Color = clRed;
    item->Font.SetSize(12);
    item->Frame.Typ = 15;
    // The copy belongs to no style list, so it can take the name Style1 without clashing with the
    // item it is read from.
    TvlmStyleItem copy;
    s.TextToProperties(s.PropertiesToText(*item, ""), copy);
    EXPECT_TRUE(s.Errors.empty());
    EXPECT_EQ(copy.Name(), "Style1");
    EXPECT_EQ(copy.Color, clRed);
    EXPECT_EQ(copy.Font.Size(), 12);
    EXPECT_EQ(copy.Frame.Typ, 15);
    // Compares addresses: the registry refers to the class's own description and holds no copy of
    // it.
    EXPECT_EQ(TClassRegistry::Instance().Find("TvlmStyleItem"), &TvlmStyleItem::Class());
}

}  // namespace
