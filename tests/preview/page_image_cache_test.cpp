// Drawing a page for the screen survives whatever the page's drawing throws: the page says
// it could not be shown, the report's errors say why, and the next page draws as usual.
#include "preview/page_image_cache.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "objects/class_info.h"
#include "objects/graphic_views.h"
#include "platform/bitmap.h"
#include "preview/night_view.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

// A view whose page fails while it is built, the way a real one can when memory runs out,
// or with an error of a kind the drawing code does not know. (A failure of a view's own
// drawing never reaches the cache: the view is left out and reported, the page draws.)
template <bool OutOfMemory>
class FailingView : public TvlmShapeView {
  public:
    static const TClassInfo& Class() {
        static const TClassInfo cls(OutOfMemory ? "TvlmOutOfMemoryView" : "TvlmStrangeErrorView",
                                    &TvlmShapeView::Class(), [] { return std::make_unique<FailingView>(); },
                                    {});
        return cls;
    }
    const TClassInfo& ClassInfo() const override { return Class(); }
    void Loaded() override {
        if (OutOfMemory) throw std::bad_alloc();
        throw std::runtime_error("strange");
    }
};

int NonWhitePixels(const plat::Bitmap& b) {
    int n = 0;
    for (uint32_t p : b.Pixels()) n += (p & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

}  // namespace

TEST(PageImageCache, APageWhoseDrawingThrowsShowsAsFailedAndTheRestGoesOn) {
    TClassRegistry::Instance().Register(FailingView<true>::Class());
    TClassRegistry::Instance().Register(FailingView<false>::Class());
    const std::string page = "<TvlmReportPage Name=\"P\">";
    auto report = testsupport::ReportFromXml(testsupport::ReportXml(
        page +
        "<TvlmOutOfMemoryView Name=\"A\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"50\"/></TvlmReportPage>" +
        page +
        "<TvlmStrangeErrorView Name=\"B\" Left=\"0\" Top=\"0\" Width=\"50\" "
        "Height=\"50\"/></TvlmReportPage>" +
        page +
        "<TvlmShapeView Name=\"C\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"50\"/></TvlmReportPage>"));
    TvlmPreviewPages& pages = report->PreviewPages();
    ASSERT_EQ(pages.Count(), 3);
    TvlmPageImageCache cache;
    for (int i = 0; i < 2; ++i) {
        const plat::Bitmap* sheet = nullptr;
        ASSERT_NO_THROW(sheet = cache.Get(pages, i, 1.0, 1.0)) << i;
        EXPECT_GT(sheet->Width(), 100);
        EXPECT_GT(NonWhitePixels(*sheet), 0) << "page " << i + 1 << " shows no message";
    }
    ASSERT_EQ(report->Errors().size(), 2u);
    EXPECT_NE(report->Errors()[0].find("1"), std::string::npos);
    EXPECT_NE(report->Errors()[1].find("strange"), std::string::npos);
    // The failed sheets are kept: painting again neither redraws nor repeats the error.
    cache.Get(pages, 0, 1.0, 1.0);
    EXPECT_EQ(report->Errors().size(), 2u);
    EXPECT_GT(NonWhitePixels(*cache.Get(pages, 2, 1.0, 1.0)), 0);  // the rectangle
    EXPECT_EQ(report->Errors().size(), 2u);
}

TEST(NightView, TurnsLightnessOverAndKeepsHue) {
    struct Case {
        uint32_t day, night;
    } cases[] = {
        {0xFFFFFFFF, 0xFF000000},                            // paper goes dark
        {0xFF000000, 0xFFFFFFFF},                            // type goes light
        {0xFF404040, 0xFFBFBFBF}, {0xFFFF0000, 0xFFFF0000},  // a pure red is as light as it is dark
        {0xFFFFC0C0, 0xFF3F0000},                            // a pale red becomes a dark red
        {0x00102030, 0x00CFDFEF},                            // the alpha byte stays
    };
    for (const Case& c : cases) EXPECT_EQ(NightPixel(c.day), c.night) << std::hex << c.day;
}

TEST(NightView, CacheDrawsNightImagesUntilSwitchedBack) {
    auto report = testsupport::ReportFromXml(testsupport::ReportXml(
        "<TvlmReportPage Name=\"P\"><TvlmShapeView Name=\"C\" Left=\"0\" Top=\"0\" Width=\"50\" "
        "Height=\"50\"/></TvlmReportPage>"));
    TvlmPreviewPages& pages = report->PreviewPages();
    TvlmPageImageCache cache;
    const std::vector<uint32_t> day = cache.Get(pages, 0, 1, 1)->Pixels();
    cache.SetNight(true);
    EXPECT_EQ(cache.Count(), 0);
    const std::vector<uint32_t>& night = cache.Get(pages, 0, 1, 1)->Pixels();
    ASSERT_EQ(night.size(), day.size());
    for (size_t i = 0; i < day.size(); i += 97) ASSERT_EQ(night[i], NightPixel(day[i])) << i;
    cache.SetNight(false);
    EXPECT_EQ(cache.Get(pages, 0, 1, 1)->Pixels(), day);
}
