// Drawing whole prepared pages and finding the object under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/recording_canvas.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

using Kind = plat::DrawingRecord::Kind;

namespace {

// Two complete pages with margins 10 mm left, 20 mm right, 5 mm top: a filled memo with a
// link to page 2, a non-printable shape over it, and an anchor.
const char* kReport =
    "<?xml version=\"1.0\"?><preparedreport><previewpages>"
    "<TvlmReportPage Name=\"P1\" PaperSize=\"9\" LeftMargin=\"10\" RightMargin=\"20\" TopMargin=\"5\" "
    "MirrorMargins=\"True\" Color=\"15658734\">"
    "<TvlmMemoView Name=\"A\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" GroupIndex=\"0\" "
    "Color=\"255\" "
    "URL=\"@2\" Memo.Text=\"\"/>"
    "<TvlmShapeView Name=\"B\" Left=\"50\" Top=\"0\" Width=\"100\" Height=\"20\" GroupIndex=\"0\" "
    "Printable=\"False\" Cursor=\"-3\"/>"
    "<TvlmMemoView Name=\"C\" Left=\"0\" Top=\"100\" Width=\"100\" Height=\"20\" GroupIndex=\"0\" "
    "URL=\"#there\" Memo.Text=\"\"/>"
    "<TvlmMemoView Name=\"D\" Left=\"0\" Top=\"200\" Width=\"100\" Height=\"20\" GroupIndex=\"0\" "
    "URL=\"http://example.com/x\" Memo.Text=\"\"/>"
    "<TvlmPictureView Name=\"E\" Left=\"0\" Top=\"300\" Width=\"10\" Height=\"10\" GroupIndex=\"0\" "
    "Picture.PropData=\"0444617461"
    "0A0C000000"
    "0754426974"
    "6D6170"
    "0200000042"
    "4D\"/>"
    "</TvlmReportPage>"
    "<TvlmReportPage Name=\"P2\" PaperSize=\"9\" LeftMargin=\"10\" RightMargin=\"20\" MirrorMargins=\"True\">"
    "<TvlmMemoView Name=\"F\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" GroupIndex=\"0\" "
    "Color=\"255\" "
    "Memo.Text=\"\"/></TvlmReportPage>"
    "</previewpages><anchors><item text=\"there\" page=\"1\" top=\"40\"/></anchors></preparedreport>";

class PageDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        report_.EngineOptions.SilentMode = true;
        plat::MemoryStream s(kReport);
        report_.PreviewPages().LoadFromStream(s, false);
        ASSERT_EQ(report_.PreviewPages().Count(), 2);
    }
    TvlmReport report_;
};

class PrinterRecording : public plat::RecordingCanvas {
  public:
    bool IsPrinter() const override { return true; }
};

std::vector<const plat::DrawingRecord*> Fills(const plat::RecordingCanvas& c) {
    std::vector<const plat::DrawingRecord*> out;
    for (const auto& r : c.Records())
        if (r.kind == Kind::FillRect) out.push_back(&r);
    return out;
}

}  // namespace

TEST_F(PageDrawing, BackgroundFirstThenObjectsAtTheMarginsWithMirroring) {
    plat::RecordingCanvas c;
    report_.PreviewPages().DrawPage(0, c, 1, 1, 0, 0);
    auto fills = Fills(c);
    ASSERT_GE(fills.size(), 2u);
    // Background of the printable area, then memo A at the left and top margins.
    EXPECT_EQ(fills[0]->points[0], (plat::Point{38, 19}));
    EXPECT_EQ(fills[1]->points[0], (plat::Point{38, 19}));
    EXPECT_EQ(fills[1]->points[1], (plat::Point{138, 39}));

    // The second page of a mirrored report has its margins swapped: 20 mm on the left.
    plat::RecordingCanvas d;
    report_.PreviewPages().DrawPage(1, d, 1, 1, 0, 0);
    EXPECT_EQ(Fills(d)[0]->points[0], (plat::Point{76, 0}));
    EXPECT_DOUBLE_EQ(report_.PreviewPages().GetPage(1)->LeftMargin, 10);  // restored
}

TEST_F(PageDrawing, PrintersSkipObjectsThatAreNotPrintable) {
    plat::RecordingCanvas screen;
    report_.PreviewPages().DrawPage(0, screen, 1, 1, 0, 0);
    PrinterRecording printer;
    report_.PreviewPages().DrawPage(0, printer, 1, 1, 0, 0);
    auto countRects = [](const plat::RecordingCanvas& c) {
        int n = 0;
        for (const auto& r : c.Records()) n += r.kind == Kind::Rectangle;
        return n;
    };
    EXPECT_EQ(countRects(screen), 1);  // the shape
    EXPECT_EQ(countRects(printer), 0);
}

TEST_F(PageDrawing, ObjectsOutsideTheClipAreSkippedAndBrokenPicturesReported) {
    plat::Bitmap sheet(800, 60);
    auto canvas = plat::CreateBitmapCanvas(sheet);
    report_.PreviewPages().DrawPage(0, *canvas, 1, 1, 0, 0);
    // Memo A is red at its place; the broken picture of object E (outside the sheet) was
    // not even drawn, so nothing was reported.
    EXPECT_EQ(sheet.Pixel(40, 25) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(report_.Errors().empty());

    plat::RecordingCanvas all;
    report_.PreviewPages().DrawPage(0, all, 1, 1, 0, 0);
    ASSERT_EQ(report_.Errors().size(), 1u);
    EXPECT_NE(report_.Errors()[0].find("Picture"), std::string::npos);
}

// Fails the way a library call can (not with one of the system's errors), after narrowing
// the clip.
class FailingView : public TvlmShapeView {
  public:
    void Draw(plat::Canvas& canvas, double, double, double, double) override {
        canvas.IntersectClipRect({0, 0, 1, 1});
        throw std::bad_alloc();
    }
};

TEST_F(PageDrawing, AViewFailingInAnyWayIsReportedAndTheRestOfThePageDraws) {
    TvlmReportPage* page = report_.PreviewPages().GetPage(1);
    auto* failing = page->AddChild(std::make_unique<FailingView>());
    failing->SetName("Broken");
    failing->SetBounds(0, 50, 10, 10);
    auto* after = static_cast<TvlmMemoView*>(page->AddChild(std::make_unique<TvlmMemoView>()));
    after->SetBounds(0, 100, 100, 20);
    after->Color = 0x00FF00;

    plat::RecordingCanvas c;
    report_.PreviewPages().DrawPage(1, c, 1, 1, 0, 0);
    ASSERT_EQ(report_.Errors().size(), 1u);
    EXPECT_EQ(report_.Errors()[0], testsupport::A("無法繪製物件 Broken: std::bad_alloc"));
    // The clip the failed view narrowed is given back before the next view draws.
    const auto& records = c.Records();
    auto clip = std::find_if(records.begin(), records.end(), [](const plat::DrawingRecord& r) {
        return r.kind == Kind::ClipRect && r.points[1] == plat::Point{1, 1};
    });
    ASSERT_NE(clip, records.end());
    ASSERT_NE(clip + 1, records.end());
    EXPECT_EQ(clip[1].kind, Kind::Restore);
    EXPECT_TRUE(std::any_of(clip, records.end(), [](const plat::DrawingRecord& r) {
        return r.kind == Kind::FillRect && r.brush.color == 0x00FF00;
    }));
}

TEST_F(PageDrawing, HitTestFindsTheTopmostViewAndItsLink) {
    TvlmPreviewPages& pages = report_.PreviewPages();
    // Over A and B: B lies on top, has its own cursor, no link.
    TvlmHitResult r = pages.HitTestObjects(0, 38 + 60, 19 + 5, 1, 0, 0, true, 0);
    ASSERT_NE(r.Object, nullptr);
    EXPECT_EQ(r.Object->Name(), "B");
    EXPECT_EQ(r.Cursor, -3);
    EXPECT_EQ(r.Act, TvlmHitResult::Action::None);

    r = pages.HitTestObjects(0, 38 + 10, 19 + 5, 1, 0, 0, false, 0);
    EXPECT_EQ(r.Object->Name(), "A");
    EXPECT_EQ(r.Cursor, -21);
    EXPECT_EQ(pages.HintText, "@2");
    EXPECT_EQ(r.Act, TvlmHitResult::Action::None);  // no click

    r = pages.HitTestObjects(0, 38 + 10, 19 + 5, 1, 0, 0, true, 0);
    EXPECT_EQ(r.Act, TvlmHitResult::Action::GoToPage);
    EXPECT_EQ(r.Page, 2);

    r = pages.HitTestObjects(0, 38, 19 + 100, 1, 0, 0, true, 0);  // left and top edges count
    EXPECT_EQ(r.Act, TvlmHitResult::Action::GoToPosition);
    EXPECT_EQ(r.Page, 2);
    EXPECT_EQ(r.Top, 40);

    r = pages.HitTestObjects(0, 38 + 10, 19 + 205, 1, 0, 0, true, 0);
    EXPECT_EQ(r.Act, TvlmHitResult::Action::OpenUrl);
    EXPECT_EQ(r.Url, "http://example.com/x");

    r = pages.HitTestObjects(0, 38 + 100, 19 + 100, 1, 0, 0, true, 7);  // right edge excluded
    EXPECT_EQ(r.Object, nullptr);
    EXPECT_EQ(r.Cursor, 7);
    EXPECT_EQ(pages.HintText, "");
    EXPECT_EQ(pages.HitTestObjects(5, 0, 0, 1, 0, 0, true, 0).Object, nullptr);
}

TEST_F(PageDrawing, APageLinkThatIsNotANumberIsAConversionError) {
    TvlmPreviewPages& pages = report_.PreviewPages();
    TvlmReportPage* page = pages.GetPage(0);
    ASSERT_NE(page, nullptr);
    auto* link = dynamic_cast<TvlmView*>(page->FindObject("A"));
    ASSERT_NE(link, nullptr);
    for (const char* url : {"@two", "@", "@2x"}) {
        link->URL = url;
        EXPECT_THROW(pages.HitTestObjects(0, 38 + 10, 19 + 5, 1, 0, 0, true, 0), plat::ConversionError)
            << url;
        // Pointing without a click only shows the link.
        EXPECT_EQ(pages.HitTestObjects(0, 38 + 10, 19 + 5, 1, 0, 0, false, 0).Act,
                  TvlmHitResult::Action::None);
    }
}

// Page indexes at the end of the integer range name no page, and following them must not
// overflow on the way there.
TEST(PageLinks, AnchorsAtTheEdgeOfTheIntegerRange) {
    auto report = testsupport::ReportFromXml(
        "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage Name=\"P\">"
        "<TvlmMemoView Name=\"A\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" URL=\"#far\" "
        "Memo.Text=\"a\"/>"
        "</TvlmReportPage></previewpages><anchors><item text=\"far\" page=\"2147483647\" top=\"5\"/>"
        "<item text=\"low\" page=\"-2147483648\" top=\"0\"/></anchors></preparedreport>");
    TvlmPreviewPages& pages = report->PreviewPages();
    EXPECT_EQ(pages.GetAnchorPage("far"), 2147483647);
    EXPECT_EQ(pages.GetAnchorPage("low"), -2147483647);
    TvlmHitResult r = pages.HitTestObjects(0, 10, 5, 1, 0, 0, true, 0);
    EXPECT_EQ(r.Act, TvlmHitResult::Action::GoToPosition);
    EXPECT_EQ(r.Page, 2147483647);
}
