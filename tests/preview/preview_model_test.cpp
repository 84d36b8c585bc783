// The preview's state without widgets: zoom modes, the current page as the view scrolls,
// keys, find with F3 and its highlight, links, the outline, page settings and the page
// image cache.
#include "preview/preview_model.h"

#include <gtest/gtest.h>

#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "preview/outline_nodes.h"
#include "preview/page_image_cache.h"
#include "preview/page_settings.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

std::string Memo(int left, int top, const std::string& text, const std::string& url = "") {
    return "<TvlmMemoView Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
           "\" Width=\"200\" Height=\"20\" GroupIndex=\"0\" Memo.Text=\"" + text + "\"" +
           (url.empty() ? "" : " URL=\"" + url + "\"") + "/>";
}

// Five A4 pages (794 x 1123 at zoom 1, no margins); page 2 holds links, pages 1 and 3 text.
std::string FiveA4Pages() {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    const std::string page =
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">";
    xml += page + Memo(100, 100, "abc one") + Memo(100, 200, "xABCx two") + "</TvlmReportPage>";
    xml += page + Memo(0, 0, "to page 4", "@4") + Memo(0, 40, "to anchor", "#there") +
           Memo(0, 80, "web", "https://example.com/") + Memo(0, 120, "file", "file:///etc/passwd") +
           Memo(0, 160, "nowhere", "#missing") + "</TvlmReportPage>";
    xml += page + Memo(300, 500, "abc three") + "</TvlmReportPage>";
    xml += page + "</TvlmReportPage>" + page + "</TvlmReportPage>";
    xml += "</previewpages><anchors><item text=\"there\" page=\"2\" top=\"300\"/></anchors>";
    xml +=
        "<outline><item text=\"One\" page=\"0\" top=\"0\"><item text=\"One.a\" page=\"0\" "
        "top=\"201\"/></item>";
    xml += "<item text=\"Two\" page=\"1\" top=\"0\"/></outline></preparedreport>";
    return xml;
}

class Model : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::SetCodePage(950);
        plat::MemoryStream s(FiveA4Pages());
        report_.PreviewPages().LoadFromStream(s, false);
        m_.SetClientSize(1000, 800);
        m_.Init(&report_.PreviewPages());
        m_.OnPageChanged = [this](int n) { changes_.push_back(n); };
    }
    TvlmReport report_;
    TvlmPreviewModel m_;
    std::vector<int> changes_;
};

}  // namespace

TEST_F(Model, StartsOnPageOneAtZoomOne) {
    EXPECT_EQ(m_.PageCount(), 5);
    EXPECT_EQ(m_.PageNo(), 1);
    EXPECT_EQ(m_.Zoom(), 1.0);
    EXPECT_EQ(m_.VertPosition(), 0);
    EXPECT_EQ(m_.VertRange(), 5 * 1133 + 10);
    EXPECT_EQ(m_.HorzRange(), 814);
}

TEST_F(Model, ZoomModesFitTheCurrentPage) {
    m_.SetZoom(0.1);
    EXPECT_EQ(m_.Zoom(), 0.25);
    m_.SetZoomMode(zmWholePage);
    EXPECT_DOUBLE_EQ(m_.Zoom(), (800 - 20) / 1123.0);
    m_.SetZoomMode(zmPageWidth);
    EXPECT_DOUBLE_EQ(m_.Zoom(), (1000 - 20) / 794.0);
    m_.SetZoomMode(zmManyPages);
    EXPECT_DOUBLE_EQ(m_.Zoom(), (1000 - 32) / (2 * 794.0));
    EXPECT_EQ(m_.PageList().Columns(), 2);
    // A zoom tool click in the two-page mode returns to one column.
    m_.SetZoom(m_.Zoom() + 0.25);
    EXPECT_EQ(m_.ZoomMode(), zmDefault);
    EXPECT_EQ(m_.PageList().Columns(), 1);
    // Resizing refits; a tiny window may go below 0.25 but never to zero or below.
    m_.SetZoomMode(zmWholePage);
    m_.SetClientSize(1000, 120);
    EXPECT_LT(m_.Zoom(), 0.25);
    m_.SetClientSize(1000, 5);
    EXPECT_GT(m_.Zoom(), 0);
}

TEST_F(Model, CurrentPageFollowsTheViewAndExplicitPagesStick) {
    m_.SetPageNo(3);
    EXPECT_EQ(m_.VertPosition(), 2 * 1133 + 10 - 10);
    EXPECT_EQ(changes_.back(), 3);
    // Within a fifth of the next page's height below the top: that page is current.
    m_.SetVertPosition(3 * 1133 + 10 - 224);
    EXPECT_EQ(m_.PageNo(), 4);
    m_.SetVertPosition(3 * 1133 + 10 - 226);
    EXPECT_EQ(m_.PageNo(), 3);
    m_.Last();
    EXPECT_EQ(m_.VertPosition(), 4 * 1133);
    // In a tall window the last page cannot scroll to the top, and is still the page asked for.
    m_.SetClientSize(1000, 2000);
    m_.SetPageNo(1);
    m_.Last();
    EXPECT_EQ(m_.PageNo(), 5);
    EXPECT_EQ(m_.VertPosition(), m_.VertRange() - 2000);
    m_.SetClientSize(1000, 800);
    m_.SetPageNo(0);
    EXPECT_EQ(m_.PageNo(), 1);
    m_.SetPageNo(99);
    EXPECT_EQ(m_.PageNo(), 5);
    TvlmPreviewModel empty;
    empty.Init(nullptr);
    empty.SetPageNo(3);
    EXPECT_EQ(empty.PageNo(), 0);
    EXPECT_TRUE(empty.VisiblePages().empty());
}

TEST_F(Model, ZoomKeepsTheCurrentPageInView) {
    m_.SetPageNo(3);
    for (TvlmZoomMode mode : {zmPageWidth, zmWholePage, zmManyPages}) {
        m_.SetZoomMode(mode);
        EXPECT_EQ(m_.PageNo(), 3) << mode;
        EXPECT_NEAR(m_.VertPosition(), m_.PageBounds(2).top, 25) << mode;
    }
    m_.SetZoom(2.0);
    EXPECT_NEAR(m_.VertPosition(), m_.PageBounds(2).top, 25);
}

TEST_F(Model, KeysWheelAndClamping) {
    m_.HandleKey(TvlmPreviewKey::PageDown);
    EXPECT_EQ(m_.VertPosition(), 300);
    m_.HandleKey(TvlmPreviewKey::Up);
    EXPECT_EQ(m_.VertPosition(), 292);
    m_.MouseWheel(-2);
    EXPECT_EQ(m_.VertPosition(), 332);
    m_.HandleKey(TvlmPreviewKey::End);
    EXPECT_EQ(m_.PageNo(), 5);
    m_.SetVertPosition(1 << 30);
    EXPECT_EQ(m_.VertPosition(), m_.VertRange() - 800);
    m_.HandleKey(TvlmPreviewKey::Home);
    EXPECT_EQ(m_.VertPosition(), 0);
    m_.HandleKey(TvlmPreviewKey::Left);
    EXPECT_EQ(m_.HorzPosition(), 0);  // the page fits: nothing to scroll
    m_.SetZoom(2);
    m_.HandleKey(TvlmPreviewKey::Right);
    EXPECT_EQ(m_.HorzPosition(), 8);
}

TEST_F(Model, VisiblePagesAreThoseMeetingTheWindow) {
    std::vector<TvlmVisiblePage> v = m_.VisiblePages();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].Bounds, (TvlmPageRect{103, 10, 897, 1134}));  // one row more for the shadow
    m_.SetVertPosition(1000);
    v = m_.VisiblePages();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].Index, 1);
    m_.Lock();
    EXPECT_TRUE(m_.VisiblePages().empty());
    // Unlocking leaves the view where it was and names the page in it.
    m_.Unlock();
    EXPECT_EQ(m_.VertPosition(), 1000);
    EXPECT_EQ(m_.PageNo(), 2);
}

TEST_F(Model, FindThenF3WalksTheRunsAndHighlightsTheWholeRun) {
    EXPECT_FALSE(m_.FindNext());  // F3 before any find does nothing
    ASSERT_TRUE(m_.Find(U"abc", false, true));
    EXPECT_EQ(m_.FoundPage(), 0);
    TvlmPageRect h = m_.Highlight(0);
    EXPECT_EQ(h.left, 103 + 100 + 2 - 1);  // the run starts at the memo's left gap
    EXPECT_GT(h.bottom, h.top);
    EXPECT_EQ(m_.Highlight(1), TvlmPageRect{});
    ASSERT_TRUE(m_.FindNext());  // "xABCx two", same page
    EXPECT_EQ(m_.FoundPage(), 0);
    EXPECT_GT(m_.Highlight(0).top, h.top);
    ASSERT_TRUE(m_.FindNext());
    EXPECT_EQ(m_.FoundPage(), 2);
    // The hit is brought into view.
    EXPECT_GE(m_.Highlight(2).top, 0);
    EXPECT_LE(m_.Highlight(2).bottom, 800);
    EXPECT_FALSE(m_.FindNext());
    EXPECT_FALSE(m_.Found());

    // Not from the top: the search starts on the current page; case can matter.
    m_.SetPageNo(3);
    ASSERT_TRUE(m_.Find(U"abc", true, false));
    EXPECT_EQ(m_.FoundPage(), 2);
    EXPECT_FALSE(m_.Find(U"ABC", true, false));
    // Rebuilding the page list (a zoom mode) ends the search for F3.
    m_.SetZoomMode(zmPageWidth);
    EXPECT_FALSE(m_.FindDone());
}

TEST_F(Model, LinksGoToPagesAndAnchorsAndOnlySafeUrlsLeave) {
    m_.SetPageNo(2);
    TvlmPageRect b = m_.PageBounds(1);
    auto at = [&](int top) {
        return m_.HitTest(static_cast<int>(b.left) + 10,
                          static_cast<int>(b.top - m_.VertPosition()) + top + 5, true, 50);
    };
    TvlmPreviewModel::Hit web = at(80);
    EXPECT_EQ(web.Link.What, TvlmLinkTarget::Kind::External);
    EXPECT_EQ(web.Link.Url, "https://example.com/");
    EXPECT_EQ(web.Cursor, -21);
    EXPECT_EQ(web.Hint, "https://example.com/");
    EXPECT_EQ(at(120).Link.What, TvlmLinkTarget::Kind::Refused);
    EXPECT_EQ(at(160).Link.What, TvlmLinkTarget::Kind::None);
    EXPECT_EQ(m_.PageNo(), 2);

    TvlmPreviewModel::Hit anchor = at(40);
    EXPECT_EQ(anchor.Link.What, TvlmLinkTarget::Kind::Anchor);
    EXPECT_EQ(m_.VertPosition(), m_.PageBounds(2).top + 300 - 10);
    EXPECT_EQ(m_.PageNo(), 3);

    m_.SetPageNo(2);
    EXPECT_EQ(at(0).Link.What, TvlmLinkTarget::Kind::Page);
    EXPECT_EQ(m_.PageNo(), 4);
    // Hovering (no click) moves nothing.
    m_.SetPageNo(2);
    EXPECT_EQ(m_.HitTest(static_cast<int>(b.left) + 10, 15, false, 50).Link.What, TvlmLinkTarget::Kind::None);
    EXPECT_EQ(m_.PageNo(), 2);
}

TEST_F(Model, OutlineNodesKeepTheTreeAndHalvedTops) {
    std::vector<TvlmOutlineNode> nodes = CollectOutline(report_.PreviewPages());
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].Text, "One");
    EXPECT_EQ(nodes[0].Parent, -1);
    EXPECT_EQ(nodes[1].Text, "Two");
    EXPECT_EQ(nodes[1].PageIndex, 1);
    EXPECT_EQ(nodes[2].Text, "One.a");
    EXPECT_EQ(nodes[2].Parent, 0);
    EXPECT_EQ(nodes[2].HalfTop, 100);
}

TEST(OutlineNodes, DeepOutlineNeedsNoRecursion) {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages/><outline>";
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) xml += "<item text=\"x\" page=\"0\" top=\"0\">";
    for (int i = 0; i < depth; ++i) xml += "</item>";
    xml += "</outline></preparedreport>";
    TvlmReport report;
    plat::MemoryStream s(xml);
    report.PreviewPages().LoadFromStream(s, false);
    std::vector<TvlmOutlineNode> nodes = CollectOutline(report.PreviewPages());
    // One chain: every item under the one before it.
    ASSERT_EQ(nodes.size(), static_cast<size_t>(depth));
    for (int i = 0; i < depth; ++i) ASSERT_EQ(nodes[static_cast<size_t>(i)].Parent, i - 1) << i;
    EXPECT_EQ(nodes.back().Text, "x");
}

TEST_F(Model, PageSettingsGoToOnePageOrToEveryPage) {
    TvlmPreviewPages& pages = report_.PreviewPages();
    TvlmPageSettings s = ReadPageSettings(*pages.GetPage(0));
    s.Orientation = 1;
    s.PaperWidth = 297;
    s.PaperHeight = 210;
    s.LeftMargin = 15;
    ApplyPageSettingsToPage(pages, 1, s);
    EXPECT_EQ(pages.PageSize(1), (std::pair<int, int>{1123, 794}));
    EXPECT_EQ(pages.PageSize(0), (std::pair<int, int>{794, 1123}));
    EXPECT_EQ(pages.GetPage(1)->LeftMargin, 15);
    int done = ApplyPageSettingsToAllPages(pages, s);
    EXPECT_EQ(done, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pages.PageSize(i).first, 1123) << i;
    // The pages keep their objects.
    m_.RebuildPageList();
    EXPECT_TRUE(m_.Find(U"abc three", false, true));
}

TEST_F(Model, PageImagesAreCachedWithinTheBudget) {
    TvlmPreviewPages& pages = report_.PreviewPages();
    size_t onePage = 794u * 1123u * 4u;
    TvlmPageImageCache cache(onePage * 2 + 1);
    const plat::Bitmap* a = cache.Get(pages, 0, 1.0, 1.0);
    EXPECT_EQ(a->Width(), 794);
    EXPECT_EQ(a->Height(), 1123);
    EXPECT_EQ(cache.Get(pages, 0, 1.0, 1.0), a);  // a hit is the same image
    cache.Get(pages, 1, 1.0, 1.0);
    cache.Get(pages, 2, 1.0, 1.0);
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_LE(cache.BytesUsed(), cache.Budget());
    // A device pixel ratio of 2 draws twice as many pixels each way; the images at the
    // other ratio go.
    EXPECT_EQ(cache.Get(pages, 0, 1.0, 2.0)->Width(), 1588);
    EXPECT_EQ(cache.Count(), 1);
    // A page too large for memory is drawn smaller, not refused.
    plat::Bitmap huge = TvlmPageImageCache::Render(pages, 0, 40.0, 1.0);
    EXPECT_LE(static_cast<double>(huge.Width()) * huge.Height(), 40e6 + 1e5);
}

// Told the screen's size, the cache keeps what a few screens need, whatever its fixed
// budget, and never fewer than a few images of the size it draws.
TEST_F(Model, PageImagesKeptFollowTheScreen) {
    TvlmPreviewPages& pages = report_.PreviewPages();
    const size_t onePage = 794u * 1123u * 4u;
    struct Case {
        int width, height;
        double zoom, ratio;
        size_t budget;
    } cases[] = {
        {1000, 800, 1.0, 1.0, TvlmPageImageCache::kImagesKept * onePage},  // pages larger than the screen
        {1000, 800, 0.25, 1.0, TvlmPageImageCache::kScreensKept * 1000 * 800 * 4},
        {1000, 800, 0.25, 2.0, TvlmPageImageCache::kScreensKept * 2000 * 1600 * 4},
        {8000, 8000, 1.0, 1.0, TvlmPageImageCache::kDefaultBudget},  // within the fixed budget
    };
    for (const Case& c : cases) {
        TvlmPageImageCache cache;
        cache.SetScreen(c.width, c.height, c.ratio);
        for (int turn = 0; turn < 40; ++turn) cache.Get(pages, turn % pages.Count(), c.zoom, c.ratio);
        const size_t image = cache.BytesUsed() / static_cast<size_t>(cache.Count());
        EXPECT_NEAR(static_cast<double>(cache.Budget()), static_cast<double>(c.budget),
                    static_cast<double>(image))
            << c.width << " " << c.zoom << " " << c.ratio;
        EXPECT_LE(cache.BytesUsed(), cache.Budget());
    }
}
