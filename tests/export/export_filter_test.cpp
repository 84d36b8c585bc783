// The export loop: which pages a range selects, the order objects arrive in, page origins.
#include "export/export_filter.h"

#include <gtest/gtest.h>

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "printing/page_range.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

// Drives RunExport over small generated reports and checks which calls reach an export filter, in
// what order and with what values. Report builds the pages from XML, and RecordingFilter writes no
// output but appends one Event per protocol call. The tests then read that record back, either
// through Pages or by position. Other cases cover ranges that fail to parse or select nothing, the
// state of cached pages after an export, and the global filter list.
struct Event {
    std::string what;
    int index;
    double left = 0, top = 0;
    std::string text, font;
    bool operator==(const Event& o) const { return what == o.what && index == o.index; }
};

Event Ev(const std::string& what, int index) {
    Event e;
    e.what = what;
    e.index = index;
    return e;
}

class RecordingFilter : public TvlmCustomExportFilter {
  public:
    RecordingFilter() : TvlmCustomExportFilter(true) {}
    std::vector<Event> events;
    // Zero-based index of the page last begun, kept because PutObject is not told which page it is
    // on.
    int page = -1;
    bool BeginExport() override {
        events.push_back(Ev("begin", -1));
        return true;
    }
    void BeginPage(TvlmReportPage&, int index) override {
        page = index;
        events.push_back(Ev("page", index));
    }
    void PutObject(TvlmComponent& o) override {
        // Position, text and font are copied during the call, because the object may show other
        // values once RunExport has returned.
        Event e = Ev(o.ClassName(), page);
        e.left = o.AbsLeft();
        e.top = o.AbsTop();
        // For anything but a memo the cast gives null, and text and font stay empty.
        if (auto* m = dynamic_cast<TvlmMemoView*>(&o)) e.text = m->Memo.Text(), e.font = m->Font().Name();
        events.push_back(e);
    }
    void EndPage(TvlmReportPage&, int index) override { events.push_back(Ev("endpage", index)); }
    void EndExport() override { events.push_back(Ev("end", -1)); }
    // Adds 1 to each recorded index, so the result compares directly with page numbers as typed in
    // a range.
    std::vector<int> Pages() const {
        std::vector<int> out;
        for (const Event& e : events)
            if (e.what == "page") out.push_back(e.index + 1);
        return out;
    }
};

// All pages are identical, so differences in position come from the mirrored margins alone. Zero
// pages gives a report with an empty body.
std::unique_ptr<TvlmReport> Report(int pages) {
    std::string xml;
    for (int i = 0; i < pages; ++i)
        xml +=
            "<TvlmReportPage Name=\"P\" LeftMargin=\"10\" RightMargin=\"20\" TopMargin=\"5\" "
            "MirrorMargins=\"True\"><TvlmMasterData Name=\"B\" Top=\"3\" Height=\"20\">"
            "<TvlmMemoView Name=\"M\" Left=\"1\" Width=\"50\" Height=\"10\" GroupIndex=\"0\" "
            "Memo.Text=\"of [totalPages#]\"/></TvlmMasterData></TvlmReportPage>";
    return testsupport::ReportFromXml(testsupport::ReportXml(xml));
}

}  // namespace

TEST(PageRange, SelectsPagesAsTyped) {
    // Ranges are cut to the report, so "5-12" of 10 pages ends at 10, and "5-" runs to the last
    // page. Repeats collapse and the order is ascending: "3,1,3" gives 1 and 3. Numbers outside
    // the report are dropped, and an empty text selects every page.
    struct Case {
        const char* text;
        int total;
        std::vector<int> pages;
    } cases[] = {
        {"1,3,5-12", 10, {1, 3, 5, 6, 7, 8, 9, 10}},
        {"5-", 7, {5, 6, 7}},
        {"2 - 4", 7, {2, 3, 4}},
        {"3,1,3", 5, {1, 3}},
        {"1-3-5", 10, {3, 4, 5}},
        {"0,99,2", 5, {2}},
        {"", 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto report = Report(c.total);
        RecordingFilter f;
        f.PageRange = c.text;
        ASSERT_TRUE(RunExport(report->PreviewPages(), &f)) << c.text;
        EXPECT_EQ(f.Pages(), c.pages) << c.text;
        EXPECT_EQ(f.events.front().what, "begin");
        EXPECT_EQ(f.events.back().what, "end");
    }
    std::vector<std::string> list;
    // An item that is not a number, or is empty, throws, unlike a number that is merely out of
    // range.
    EXPECT_THROW(ParsePageRange("1,x", list, 5), plat::ConversionError);
    EXPECT_THROW(ParsePageRange("1,,2", list, 5), plat::ConversionError);
    ParsePageRange("1-2000000000", list, 3);
    EXPECT_EQ(list.size(), 3u);  // a huge range cannot fill memory
}

// A selection without pages is an error for every format, raised before the filter opens
// its output: no protocol call at all, so no file is made or replaced.
TEST(ExportLoop, ASelectionWithoutPagesIsAnErrorBeforeAnyOutput) {
    // The cases are a reversed range, numbers all outside the report, a current page 4 of 3, and a
    // report with no pages. The last field is text the message must contain.
    struct Case {
        const char* range;
        bool currentOnly;
        int current, total;
        const char* named;
    } cases[] = {
        {"7-3", false, 0, 10, "頁數範圍「7-3」"},
        {"0,99", false, 0, 5, "頁數範圍「0,99」"},
        {"", true, 4, 3, "本頁「4」"},
        {"", false, 0, 0, "沒有頁面"},
    };
    for (const Case& c : cases) {
        auto report = Report(c.total);
        report->PreviewPages().CurPreviewPage = c.current;
        RecordingFilter f;
        f.PageRange = c.range;
        f.CurrentPageOnly = c.currentOnly;
        try {
            RunExport(report->PreviewPages(), &f);
            ADD_FAILURE() << "no error for " << c.range;
        } catch (const plat::Error& e) {
            // The message arrives in the ANSI code page, while the expected text is compared as
            // UTF-8.
            std::string text = plat::AnsiToUtf8(e.what());
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
        }
        EXPECT_TRUE(f.events.empty()) << c.range;
    }
}

TEST(ExportLoop, BackgroundFirstThenEveryObjectFromThePaperEdge) {
    auto report = Report(2);
    RecordingFilter f;
    RunExport(report->PreviewPages(), &f);
    // begin, page 0: background, band, memo, end page; page 1 likewise; end.
    std::vector<std::string> kinds;
    for (const Event& e : f.events) kinds.push_back(e.what);
    // The checks below index into this sequence: 2 and 7 are the backgrounds, 4 is the first
    // page's memo.
    EXPECT_EQ(kinds, (std::vector<std::string>{"begin", "page", "TvlmPictureView", "TvlmMasterData",
                                               "TvlmMemoView", "endpage", "page", "TvlmPictureView",
                                               "TvlmMasterData", "TvlmMemoView", "endpage", "end"}));
    // The first page starts at its left margin, the second (mirrored) at its right margin.
    EXPECT_NEAR(f.events[2].left, 10 * 3.77953, 1e-9);
    // The memo adds its own Left of 1 to the margin: 37.7953 + 1 = 38.7953. Its top is the margin
    // plus the band's Top of 3.
    EXPECT_NEAR(f.events[4].left, 10 * 3.77953 + 1, 1e-9);
    EXPECT_NEAR(f.events[4].top, 5 * 3.77953 + 3, 1e-9);
    EXPECT_NEAR(f.events[7].left, 20 * 3.77953, 1e-9);
    EXPECT_EQ(f.events[4].text, "of 2\r\n");
}

TEST(ExportLoop, CachedPagesComeBackAsTheyWere) {
    auto report = Report(2);
    TvlmPreviewPages& pages = report->PreviewPages();
    // GetPage counts from zero, so this is the second page, whose memo is event 9 below.
    TvlmReportPage* page = pages.GetPage(1);
    auto* memo = static_cast<TvlmMemoView*>(page->FindObject("M"));
    ASSERT_NE(memo, nullptr);
    memo->Highlight.Active = true;
    memo->Highlight.Font.SetName("Courier New");
    const double left = memo->AbsLeft(), top = memo->AbsTop();
    const std::string font = memo->Font().Name();
    RecordingFilter f;
    RunExport(pages, &f);
    // The export saw the highlight font, from the paper edge; the page in the cache did not
    // move and is not built again.
    EXPECT_NEAR(f.events[9].left, 20 * 3.77953 + 1, 1e-9);
    EXPECT_EQ(f.events[9].font, "Courier New");
    EXPECT_EQ(pages.GetPage(1), page);
    // Compared exactly, without a tolerance: the position must be the same value as before, not
    // one that rounding has shifted.
    EXPECT_EQ(memo->AbsLeft(), left);
    EXPECT_EQ(memo->AbsTop(), top);
    EXPECT_EQ(memo->Font().Name(), font);
    // The font name alone would not show that the memo had been left with a font of its own.
    EXPECT_TRUE(memo->ParentFont());
}

TEST(ExportLoop, CurrentPageAndCancelledDialog) {
    auto report = Report(3);
    RecordingFilter f;
    f.CurrentPageOnly = true;
    RunExport(report->PreviewPages(), &f);
    EXPECT_EQ(f.Pages(), std::vector<int>{1});  // no preview: page 1
    // CurPreviewPage counts from one. A second filter is used because the first still holds its
    // events.
    report->PreviewPages().CurPreviewPage = 3;
    RecordingFilter g;
    g.CurrentPageOnly = true;
    RunExport(report->PreviewPages(), &g);
    EXPECT_EQ(g.Pages(), std::vector<int>{3});

    struct Cancelling : RecordingFilter {
        // With this result RunExport returns false and makes no protocol call, rather than
        // throwing.
        int RunOptionsDialog() override { return 2; }
    } c;
    EXPECT_FALSE(RunExport(report->PreviewPages(), &c));
    EXPECT_TRUE(c.events.empty());
}

TEST(ExportLoop, FiltersRegisterInCreationOrder) {
    // The list is shared by the whole process, so sizes are compared with the starting size.
    size_t before = ExportFilterList().Items().size();
    struct Listed : TvlmCustomExportFilter {
        void PutObject(TvlmComponent&) override {}
    };
    {
        Listed a, b;
        ASSERT_EQ(ExportFilterList().Items().size(), before + 2);
        EXPECT_EQ(ExportFilterList().Items()[before], &a);
        // Registering a filter that is already listed adds no second entry.
        ExportFilterList().Register(&a);
        EXPECT_EQ(ExportFilterList().Items().size(), before + 2);
    }
    // Both filters were destroyed at the end of the block, and their entries must go with them or
    // the list would hold dangling pointers.
    EXPECT_EQ(ExportFilterList().Items().size(), before);
}
