/*
 * Checks how report objects become attribute text and XML items, and how they are read back. Most
 * tests put one memo on a page, pass it through a TvlmXMLSerializer and inspect the resulting text
 * or properties. Bad values and unknown classes met while reading properties or a tree are
 * collected in the serializer's Errors and reading goes on, whereas ReadComponentStr throws for a
 * class it cannot create. The last tests cover the hex helpers and the copying of objects with
 * Assign.
 */
#include "storage/serializer.h"

#include <gtest/gtest.h>

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "platform/numbers.h"

#include <functional>
#include "storage/xml_document.h"

namespace {

// The page owns the memo handed back through the parameter, so callers must keep the returned page
// alive for as long as they use the memo, even if they never touch the page.
std::unique_ptr<TvlmReportPage> PageWithMemo(TvlmMemoView*& memo) {
    auto page = std::make_unique<TvlmReportPage>();
    page->SetName("Page1");
    memo = static_cast<TvlmMemoView*>(page->AddChild(std::make_unique<TvlmMemoView>()));
    memo->SetName("Memo1");
    return page;
}

}  // namespace

TEST(Serializer, DefaultMemoWritesOnlyWhatDiffersAndEveryFloat) {
    TvlmMemoView* memo;
    auto page = PageWithMemo(memo);
    memo->SetBounds(10, 20, 100, 18.5);
    // The line break must come out as "&#13;&#10;": an XML reader turns a raw line break inside an
    // attribute into blanks, which would join the two lines.
    memo->Memo.SetText("A\r\nB");
    TvlmXMLSerializer s;
    // GroupIndex has no default and is always written; floats always; the memo list always;
    // Frame and DisplayFormat at their defaults contribute nothing.
    EXPECT_EQ(s.WriteComponentStr(*memo),
              "TvlmMemoView Left=\"10\" Top=\"20\" Width=\"100\" Height=\"18.5\" GroupIndex=\"0\" "
              "Memo.Text=\"A&#13;&#10;B\"");
}

TEST(Serializer, BooleansEnumsSetsAndFontsByName) {
    TvlmMemoView* memo;
    auto page = PageWithMemo(memo);
    memo->WordWrap = false;
    memo->HAlign = haBlock;
    // Sets are written as a number, here 8 + 1 = 9, while a single enum value such as haBlock is
    // written by name.
    memo->Frame.Typ = Bit(ftLeft) | Bit(ftBottom);
    TFont f;
    f.SetName("Courier New");
    f.SetStyle(fsBold | fsItalic);
    // ParentFont is not set anywhere in this test, yet "False" is expected below: giving the memo
    // its own font switches it off.
    memo->SetFont(f);
    TvlmXMLSerializer s;
    std::string text = s.PropertiesToText(*memo, "");
    // The leading blank in the searched text ties the match to the start of an attribute name.
    EXPECT_NE(text.find(" WordWrap=\"False\""), std::string::npos) << text;
    EXPECT_NE(text.find(" HAlign=\"haBlock\""), std::string::npos);
    EXPECT_NE(text.find(" Frame.Typ=\"9\""), std::string::npos);
    EXPECT_NE(text.find(" Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Courier New\" "
                        "Font.Style=\"3\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" ParentFont=\"False\""), std::string::npos);
    // The font comes before the frame in the memo's list, and the list is written in order.
    EXPECT_LT(text.find("Font.Name"), text.find("Frame.Typ"));
}

TEST(Serializer, ReadsEveryValueFormTheFilesUse) {
    // Several inputs are converted on the way in: a font size of 12 becomes height -16 (12 * 96 /
    // 72, negated), rotation 450 becomes 450 - 360 = 90, and Frame.Typ 255 is cut to the four side
    // bits, 15. "$FF" is hexadecimal, a comma may stand for the decimal point, and blanks inside a
    // number are skipped.
    struct Case {
        // Short names are accepted next to the long ones: l, t, w and h for the bounds, and x for
        // the text, which replaces a Memo.Text given before it.
        const char* attrs;
        std::function<void(TvlmMemoView&)> check;
    } cases[] = {
        {"WordWrap=\"0\"", [](TvlmMemoView& m) { EXPECT_FALSE(m.WordWrap); }},
        {"WordWrap=\"False\"", [](TvlmMemoView& m) { EXPECT_FALSE(m.WordWrap); }},
        {"Printable=\"1\" WordWrap=\"True\"",
         [](TvlmMemoView& m) { EXPECT_TRUE(m.Printable && m.WordWrap); }},
        {"Font.Style=\"1\"", [](TvlmMemoView& m) { EXPECT_EQ(m.Font().Style(), fsBold); }},
        {"Font.Size=\"12\"", [](TvlmMemoView& m) { EXPECT_EQ(m.Font().Height(), -16); }},
        {"Left=\"12,5\"", [](TvlmMemoView& m) { EXPECT_DOUBLE_EQ(m.Left(), 12.5); }},
        {"Left=\"12.5\"", [](TvlmMemoView& m) { EXPECT_DOUBLE_EQ(m.Left(), 12.5); }},
        {"Left=\"1 234.5\"", [](TvlmMemoView& m) { EXPECT_DOUBLE_EQ(m.Left(), 1234.5); }},
        {"l=\"5\" t=\"6\" w=\"7\" h=\"8\"",
         [](TvlmMemoView& m) { EXPECT_EQ(m.Left() + m.Top() + m.Width() + m.Height(), 26); }},
        {"Memo.Text=\"A&#13;&#10;B\"",
         [](TvlmMemoView& m) {
             EXPECT_EQ(m.Memo.Lines, (std::vector<std::string>{"A", "B"}));
         }},
        {"Memo.Text=\"A\" x=\"Hi\"",
         [](TvlmMemoView& m) { EXPECT_EQ(m.Memo.Lines, std::vector<std::string>{"Hi"}); }},
        {"HAlign=\"2\"", [](TvlmMemoView& m) { EXPECT_EQ(m.HAlign, haCenter); }},
        {"Frame.Typ=\"255\"", [](TvlmMemoView& m) { EXPECT_EQ(m.Frame.Typ, 15); }},
        {"Rotation=\"450\"", [](TvlmMemoView& m) { EXPECT_EQ(m.Rotation(), 90); }},
        {"Color=\"$FF\"", [](TvlmMemoView& m) { EXPECT_EQ(m.Color, 255); }},
        {"Nonsense=\"1\" Frame.Nonsense.Deeper=\"2\" URL=\"a&amp;b\"",
         [](TvlmMemoView& m) { EXPECT_EQ(m.URL, "a&amp;b"); }},
    };
    // Each case gets a new page, memo and serializer, so neither values nor errors carry over.
    for (const Case& c : cases) {
        TvlmMemoView* memo;
        auto page = PageWithMemo(memo);
        TvlmXMLSerializer s;
        s.TextToProperties(c.attrs, *memo);
        SCOPED_TRACE(c.attrs);
        c.check(*memo);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(s.Errors.empty()) << s.Errors.front();
    }
}

TEST(Serializer, BadAttributeValuesAreCollectedAndReadingGoesOn) {
    TvlmMemoView* memo;
    auto page = PageWithMemo(memo);
    TvlmXMLSerializer s;
    // A bad number, an unknown member name, and an ordinal outside the members (which
    // would otherwise leave an impossible alignment in the object) each fail alone.
    s.TextToProperties(
        "Left=\"abc\" HAlign=\"haNowhere\" VAlign=\"7\" Top=\"3\" Memo.Text=\"&#x;\" Width=\"4\"", *memo);
    // Top and Width stand after bad values and must still arrive, while the alignments keep their
    // defaults. Four values fail, but the two alignments share a message, which leaves three.
    EXPECT_DOUBLE_EQ(memo->Top(), 3);
    EXPECT_DOUBLE_EQ(memo->Width(), 4);
    EXPECT_EQ(memo->HAlign, haLeft);
    EXPECT_EQ(memo->VAlign, vaTop);
    // The list is sorted without duplicates: both alignments give the same message.
    EXPECT_EQ(s.Errors.size(), 3u);
}

TEST(Serializer, PicturePropDataLayout) {
    TvlmPictureView pic;
    // 2 + 52 = 54 bytes, the size of the two headers of a BMP file (14 + 40) with no pixels behind
    // them.
    std::string bmp = "BM" + std::string(52, '\0');
    pic.Picture.SetFromFile("TBitmap", bmp);
    TvlmXMLSerializer s;
    // The prefix makes the names relative to the owner, so the same text can be read back into a
    // whole picture view below.
    std::string text = s.PropertiesToText(pic.Picture, "Picture.");
    // length byte 4 and "Data", binary value type, 32-bit length, then class name and data.
    ASSERT_EQ(text.rfind(" Picture.PropData=\"04446174610A", 0), 0u) << text;
    TvlmPictureView back;
    TvlmXMLSerializer r;
    r.TextToProperties(text, back);
    EXPECT_EQ(back.Picture.GraphicClass(), "TBitmap");
    EXPECT_EQ(back.Picture.FileBytes(), bmp);
    EXPECT_TRUE(back.PictureChanged);
}

TEST(Serializer, TreeRoundTripSkipsUnknownClassesWithTheirChildren) {
    TvlmXMLDocument doc;
    plat::MemoryStream in(
        "<?xml version=\"1.0\"?><TvlmReportPage Name=\"Page1\" PaperSize=\"9\" LeftMargin=\"10\">"
        "<TvlmNoSuchBand Name=\"X\"><TvlmMemoView Name=\"Lost\"/></TvlmNoSuchBand>"
        "<TvlmMemoView Name=\"Memo1\" Left=\"3\" Memo.Text=\"Hi\" FlowTo=\"Memo2\"/>"
        "<TvlmMemoView Name=\"Memo2\" Left=\"4\"/></TvlmReportPage>");
    doc.LoadFromStream(in, false);
    TvlmReportPage page;
    TvlmXMLSerializer s;
    // Memo1 names Memo2 in FlowTo before Memo2 has been read, so the reference can be resolved
    // only once the later sibling exists.
    s.ReadRootComponent(page, doc.Root());
    // One error for the unknown band and none for the memo inside it, which is dropped along with
    // its parent.
    ASSERT_EQ(s.Errors.size(), 1u);
    EXPECT_EQ(s.Errors[0], "Couldn't find class TvlmNoSuchBand");
    EXPECT_EQ(page.Name(), "Page1");
    EXPECT_DOUBLE_EQ(page.LeftMargin, 10);
    ASSERT_EQ(page.ObjectCount(), 2);
    auto* m1 = static_cast<TvlmMemoView*>(page.FindObject("memo1"));
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->FlowTo, page.FindObject("Memo2"));
    EXPECT_EQ(page.FindObject("Lost"), nullptr);

    TvlmXMLItem out;
    TvlmXMLSerializer w;
    w.WriteRootComponent(page, true, &out);
    EXPECT_EQ(out.Name(), "TvlmReportPage");
    ASSERT_EQ(out.Count(), 2);
    // The link between objects goes back into the file as the target's name.
    EXPECT_NE(out.Items(0)->Text().find("FlowTo=\"Memo2\""), std::string::npos) << out.Items(0)->Text();
}

TEST(Serializer, ReadComponentStrRefusesUnknownAndNonComponentClasses) {
    TvlmReportPage page;
    TvlmXMLSerializer s;
    // Blank text is not an error: it gives null, while a class that cannot be created as a
    // component throws.
    EXPECT_EQ(s.ReadComponentStr(&page, "   "), nullptr);
    EXPECT_THROW(s.ReadComponentStr(&page, "TvlmNothing Left=\"1\""), plat::ClassNotFoundError);
    EXPECT_THROW(s.ReadComponentStr(&page, "TvlmFrame Width=\"1\""), plat::ClassNotFoundError);
    TvlmComponent* c = s.ReadComponentStr(&page, "TvlmMemoView Left=\"7\"");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Parent(), &page);
    EXPECT_DOUBLE_EQ(c->Left(), 7);
}

TEST(Serializer, HexConversions) {
    // The length is given explicitly because the data starts with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(StreamToHex(std::string("\x00\xab\x10", 3)), "00AB10");
    // Lower-case digits are accepted, and the single F left at the end is dropped, since a byte
    // needs two digits.
    EXPECT_EQ(HexToStream("00ab10F"), std::string("\x00\xab\x10", 3));
    // Reading stops at the first character that is not a hex digit, so the 42 after "zz" is not
    // used.
    EXPECT_EQ(HexToStream("41zz42"), "A");
}

TEST(Serializer, AssignCopiesPropertiesNotChildren) {
    TvlmMemoView* memo;
    auto page = PageWithMemo(memo);
    memo->SetBounds(1, 2, 3, 4);
    memo->URL = "@3";
    memo->Memo.Add("x");
    TvlmMemoView copy;
    copy.Assign(*memo);
    EXPECT_DOUBLE_EQ(copy.Height(), 4);
    EXPECT_EQ(copy.URL, "@3");
    EXPECT_EQ(copy.Memo.Lines, memo->Memo.Lines);
    TvlmReportPage pageCopy;
    pageCopy.Assign(*page);
    EXPECT_EQ(pageCopy.ObjectCount(), 0);
    // Copies the children as well, where the plain Assign above left the page empty.
    pageCopy.AssignWithChildren(*page);
    ASSERT_EQ(pageCopy.ObjectCount(), 1);
    EXPECT_EQ(pageCopy.Objects(0)->Name(), "Memo1");
}
