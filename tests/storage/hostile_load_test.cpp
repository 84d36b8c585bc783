// Loading what a hostile file can hold: references and aliases by the thousand, element
// and object counts out of proportion to the file, classes that are rarely used, page
// ranges with odd ends. Each gives a result or a clear refusal, and nothing half-built.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "objects/memo.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "platform/recording_canvas.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "printing/page_range.h"
#include "storage/load_limits.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"
#include "support/test_support.h"

namespace {

// Feeds hand-made report files to the loader and checks that each one gives an exact result or is
// refused with an error. Report pastes page, source page and dictionary fragments into a document,
// Memo makes one memo element, and Load passes the text through a memory stream into a TvlmReport.
// Source pages are built during the load, but a preview page is built when GetPage asks for it, so
// a refusal can surface at either call. The load limits are shared by the whole program, and tests
// that change them do so under a scoped object. The last two tests need no file: they read limits
// from settings and parse page ranges.
const std::string kPage =
    "<TvlmReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
    "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">";

// The fragments go in as they are, without escaping, so callers pass finished XML. A page opened
// with kPage needs its closing tag from the caller.
std::string Report(const std::string& pages, const std::string& sources = "",
                   const std::string& dictionary = "") {
    return "<?xml version=\"1.0\"?><preparedreport><previewpages>" + pages + "</previewpages><sourcepages>" +
           sources + "</sourcepages><dictionary>" + dictionary + "</dictionary></preparedreport>";
}

// Number i sets the name, the top and the text, so a loaded object can be traced back to its
// place. extra stands directly before Memo.Text and has to end with its own space.
std::string Memo(int i, const std::string& extra = "") {
    return "<TvlmMemoView Name=\"Memo" + std::to_string(i) + "\" Top=\"" + std::to_string(i) +
           "\" Width=\"50\" Height=\"10\" " + extra + "Memo.Text=\"m" + std::to_string(i) + "\"/>";
}

// The stream dies when this returns, while GetPage builds pages later, so the container can't lean
// on it. Exceptions from the load pass through, and the refusal tests catch them.
void Load(TvlmReport& report, const std::string& xml) {
    report.EngineOptions.SilentMode = true;
    plat::MemoryStream stream(xml);
    report.PreviewPages().LoadFromStream(stream, false);
}

TEST(HostileLoad, ReferencesAndAliasesResolveByNameAmongThousands) {
    const int n = 5000;
    std::string sources = kPage;
    // Each memo points to the next, and the modulo closes the ring: memo 4999 points to (4999 + 1)
    // % 5000 = 0. All but that last reference name an object that comes later in the file.
    for (int i = 0; i < n; ++i)
        sources += Memo(i, "FlowTo=\"MEMO" + std::to_string((i + 1) % n) + "\" ");  // names ignore case
    sources += "</TvlmReportPage>";
    std::string dictionary, body;
    for (int i = 0; i < n; ++i)
        dictionary += "<m" + std::to_string(i) + " name=\"Page0.Memo" + std::to_string(i) + "\"/>";
    // Every hundredth alias is used, 0, 100 and so on to 4900, which makes the 50 objects expected
    // below as n / 100.
    for (int i = 0; i < n; i += 100) body += "<m" + std::to_string(i) + " x=\"v" + std::to_string(i) + "\"/>";
    TvlmReport report;
    Load(report, Report("<page0>" + body + "</page0>", sources, dictionary));
    TvlmPreviewPages& pages = report.PreviewPages();

    const TvlmReportPage& source = *pages.SourcePages().at(0);
    auto* first = static_cast<TvlmCustomMemoView*>(source.Objects(0));
    auto* last = static_cast<TvlmCustomMemoView*>(source.Objects(n - 1));
    EXPECT_EQ(first->FlowTo, source.Objects(1));
    EXPECT_EQ(last->FlowTo, first);  // a reference back to an earlier object
    // The dictionary holds m4321, so finding it as M4321 shows that aliases ignore case as well.
    EXPECT_EQ(pages.Dictionary().GetObject("M4321"), source.Objects(4321));
    EXPECT_EQ(pages.Dictionary().GetSourceName("m4321"), "Page0.Memo4321");

    TvlmReportPage* page = pages.GetPage(0);
    ASSERT_EQ(page->ObjectCount(), n / 100);
    EXPECT_EQ(page->Objects(1)->Name(), "Memo100");
    // The alias element's x replaces the source text m100, and Text() ends the line with CR LF
    // although the file has none.
    EXPECT_EQ(static_cast<TvlmCustomMemoView*>(page->Objects(1))->Memo.Text(), "v100\r\n");
}

TEST(HostileLoad, ReferencesFindTheFirstOfEqualNames) {
    // A page built from aliases resolves each reference among the objects built before it;
    // a page stored whole, once all its objects exist. Of equal names the first one wins.
    std::string sources = kPage + Memo(1) + "</TvlmReportPage>";
    // A and a are the same name once case is ignored, so B has to reach object 0 and not object 1.
    // C refers forward to D, which is where the two ways of building a page part.
    std::string body =
        "<TvlmMemoView Name=\"A\" Memo.Text=\"1\"/><TvlmMemoView Name=\"a\" Memo.Text=\"2\"/>"
        "<TvlmMemoView Name=\"B\" FlowTo=\"A\"/><TvlmMemoView Name=\"C\" FlowTo=\"D\"/>"
        "<TvlmMemoView Name=\"D\"/>";
    TvlmReport report;
    // Both pages hold the same body: index 0 is built from source page 0, index 1 is a page stored
    // whole.
    Load(report, Report("<page0>" + body + "</page0>" + kPage + body + "</TvlmReportPage>", sources));
    for (int index : {0, 1}) {
        TvlmReportPage* page = report.PreviewPages().GetPage(index);
        ASSERT_EQ(page->ObjectCount(), 5);
        EXPECT_EQ(static_cast<TvlmCustomMemoView*>(page->Objects(2))->FlowTo, page->Objects(0));
        EXPECT_EQ(static_cast<TvlmCustomMemoView*>(page->Objects(3))->FlowTo,
                  index == 0 ? nullptr : page->Objects(4));
    }
}

TEST(HostileLoad, CustomMemoViewsLoadDrawAndSave) {
    std::string sources =
        kPage +
        "<TvlmCustomMemoView Name=\"Custom1\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"40\"/>"
        "</TvlmReportPage>";
    // Loaded, drawn and saved; then the saved file goes through the same again.
    std::string xml =
        Report("<page0><c1 x=\"custom text\"/></page0>", sources, "<c1 name=\"Page0.Custom1\"/>");
    for (int round = 0; round < 2; ++round) {
        TvlmReport report;
        Load(report, xml);
        TvlmPreviewPages& pages = report.PreviewPages();
        TvlmReportPage* page = pages.GetPage(0);
        ASSERT_EQ(page->ObjectCount(), 1);
        EXPECT_EQ(page->Objects(0)->ClassName(), "TvlmCustomMemoView");
        EXPECT_EQ(static_cast<TvlmCustomMemoView*>(page->Objects(0))->Memo.Text(), "custom text\r\n");
        EXPECT_EQ(page->Objects(0)->Name(), "Custom1");
        plat::RecordingCanvas drawn;
        pages.DrawPage(0, drawn, 1, 1, 0, 0);
        // The line end that Text() reports isn't drawn: the memo gives one run with just its
        // words.
        ASSERT_EQ(drawn.TextRuns().size(), 1u);
        EXPECT_EQ(drawn.TextRuns()[0]->text, U"custom text");
        plat::MemoryStream saved;
        pages.SaveToStream(saved);
        xml = saved.Data();
    }
}

std::string Repeated(const std::string& piece, int count) {
    std::string s;
    s.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) s += piece;
    return s;
}

// Tiny elements that are built as a tree cost thirty times their bytes and more: past a
// memory budget the file is refused with nothing left behind. In page content, which stays
// bytes until a page is built, what counts is whether one page could ever be built.
TEST(HostileLoad, TinyElementsByTheMillionAreRefusedAndLeaveNothing) {
    TvlmScopedLoadLimits small({.MinItemMemory = 4 << 20, .ObjectsPerPage = 50000});
    struct Case {
        const char* what;
        std::string xml;
        TvlmLoadLimits raised;  // limits under which the same file opens
    } cases[] = {
        {"pages", Report(Repeated("<a/>", 200000)), {.MinItemMemory = 256 << 20}},
        {"nesting",
         "<?xml version=\"1.0\"?><preparedreport><outline>" + Repeated("<a>", 200000),
         {.MinItemMemory = 256 << 20}},
        {"page content",
         Report("<page0>" + Repeated("<m1/>", 120000) + "</page0>"),
         {.ObjectsPerPage = 60000}},
        {"nested page content",
         "<?xml version=\"1.0\"?><preparedreport><previewpages><page0>" + Repeated("<a>", 120000),
         {.ObjectsPerPage = 60000}},
    };
    for (const Case& c : cases) {
        TvlmReport report;
        try {
            Load(report, c.xml);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find(vlmGet("clTooManyElements")), std::string::npos) << c.what;
        }
        EXPECT_EQ(report.PreviewPages().Count(), 0) << c.what;
        TvlmScopedLoadLimits raised(c.raised);
        TvlmReport large;
        EXPECT_NO_THROW(Load(large, c.xml)) << c.what;
    }
}

// What a report engine writes for a long listing: hundreds of difference elements of
// about 17 bytes per page, thousands of pages. Opens under the default limits.
TEST(HostileLoad, ListingsOfShortDifferenceElementsOpenByDefault) {
    const std::string sources =
        kPage + "<TvlmMasterData Name=\"Rows\" Height=\"30\" Left=\"0\" Top=\"0\" Width=\"718\">" + Memo(1) +
        "</TvlmMasterData></TvlmReportPage>";
    const std::string page =
        "<page0>" + Repeated("<b1 t=\"4\">" + Repeated("<m1 x=\"17.50\"/>", 6) + "</b1>", 30) + "</page0>";
    TvlmReport report;
    // 420,000 elements of 16 bytes on average: far past what a count of elements let in.
    ASSERT_NO_THROW(Load(report, Report(Repeated(page, 2000), sources,
                                        "<b1 name=\"Page0.Rows\"/><m1 name=\"Page0.Memo1\"/>")));
    TvlmPreviewPages& pages = report.PreviewPages();
    ASSERT_EQ(pages.Count(), 2000);
    EXPECT_EQ(pages.GetPage(1999)->AllObjects().size(), 210u);
}

TEST(HostileLoad, PagesWithTooManyObjectsAreRefusedOneByOne) {
    TvlmScopedLoadLimits small({.ObjectsPerPage = 100});
    std::string big, fine;
    for (int i = 0; i < 150; ++i) big += Memo(i);
    for (int i = 0; i < 50; ++i) fine += Memo(i);
    TvlmReport report;
    // This load must succeed even though page 0 holds 150 objects against a limit of 100: preview
    // pages aren't counted until they are built.
    Load(report, Report(kPage + big + "</TvlmReportPage>" + kPage + fine + "</TvlmReportPage>"));
    TvlmPreviewPages& pages = report.PreviewPages();
    try {
        pages.GetPage(0);
        ADD_FAILURE() << "a page of 150 objects was built";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()), vlmGet("clTooManyObjects"));
    }
    // The refusal of page 0 leaves the container usable, and page 1 with its 50 objects is still
    // built.
    EXPECT_EQ(pages.GetPage(1)->ObjectCount(), 50);
    // A source page past the limit refuses the whole file.
    TvlmReport refused;
    EXPECT_THROW(Load(refused, Report("<page0/>", kPage + big + "</TvlmReportPage>")), plat::Error);
    EXPECT_EQ(refused.PreviewPages().SourcePages().size(), 0u);
}

TEST(HostileLoad, TheUsersSettingRaisesTheLimitsButNeverLowersThem) {
    const TvlmLoadLimits defaults;
    struct Case {
        const char* name;
        const char* text;
        bool understood;
        uint64_t TvlmLoadLimits::*field;
        uint64_t expected;
    } cases[] = {
        {"MaxPageObjects", "500000", true, &TvlmLoadLimits::ObjectsPerPage, 500000},
        {"MaxPageObjects", " 250000 ", true, &TvlmLoadLimits::ObjectsPerPage, 250000},
        {"MaxPageObjects", "dword:0007a120", true, &TvlmLoadLimits::ObjectsPerPage, 500000},
        {"MaxPageObjects", "10", true, &TvlmLoadLimits::ObjectsPerPage, defaults.ObjectsPerPage},
        {"MaxItemMemory", "1024", true, &TvlmLoadLimits::MinItemMemory, 1024ull << 20},
        {"MaxElements", "5000000", true, &TvlmLoadLimits::MinItemMemory, 5000000ull * 160},
        // Not numbers, or none that means anything: the default stays and the user hears of it.
        {"MaxPageObjects", "0x100000", false, &TvlmLoadLimits::ObjectsPerPage, defaults.ObjectsPerPage},
        {"MaxPageObjects", "1e6", false, &TvlmLoadLimits::ObjectsPerPage, defaults.ObjectsPerPage},
        {"MaxPageObjects", "-5", false, &TvlmLoadLimits::ObjectsPerPage, defaults.ObjectsPerPage},
        {"MaxPageObjects", "", false, &TvlmLoadLimits::ObjectsPerPage, defaults.ObjectsPerPage},
        {"MaxItemMemory", "99999999999999999999", false, &TvlmLoadLimits::MinItemMemory,
         defaults.MinItemMemory},
    };
    for (const Case& c : cases) {
        TvlmScopedLoadLimits keep(defaults);
        testsupport::TempDir dir;
        const std::string path = dir.File("settings.ini");
        std::ofstream(path) << "[Software\\Kestrin\\vl3view\\Limits]\n" << c.name << "=" << c.text << "\n";
        std::vector<std::string> problems = ReadLoadLimits(plat::SettingsStore(path));
        EXPECT_EQ(LoadLimits().*c.field, c.expected) << c.name << "=" << c.text;
        ASSERT_EQ(problems.size(), c.understood ? 0u : 1u) << c.name << "=" << c.text;
        if (!c.understood) {
            EXPECT_EQ(problems[0].rfind(vlmGet("clBadLimitSetting"), 0), 0u);
            EXPECT_NE(problems[0].find(c.name), std::string::npos);
        }
    }
}

TEST(HostilePageRanges, ListsStayInProportionToTheReport) {
    // A $ marks a hexadecimal number, and $80000000 as a signed 32-bit value is -2147483648, so
    // that range starts far below page 1 and is cut to the real pages. Ranges skip numbers already
    // listed, which is why 3,1-4 gives 3, 1, 2, 4.
    struct Case {
        const char* text;
        int total;
        std::vector<std::string> list;
    } cases[] = {
        {"$80000000-1", 5, {"1"}},
        {"$FFC00000-2", 5, {"1", "2"}},
        {"-2147483648-3", 5, {}},  // an empty first piece is not a number
        {"1-5,1-5,2-3", 5, {"1", "2", "3", "4", "5"}},
        {"3,1-4", 4, {"3", "1", "2", "4"}},
        {"2,2,9", 4, {"2", "2", "9"}},  // single numbers stay as written
        {"1-2000000000", 3, {"1", "2", "3"}},
        {"0-0", 3, {"0"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list;
        try {
            ParsePageRange(c.text, list, c.total);
        } catch (const plat::ConversionError&) {
            // Pieces before the bad one may already be in the list, so it is emptied and a refusal
            // compares equal to an empty expected list.
            list.clear();
        }
        EXPECT_EQ(list, c.list) << c.text;
    }
    std::vector<std::string> list;
    // As a signed value $FFC00000 is -4194304, so the range spans over five million numbers, yet
    // the list must stop at the 10000 pages of the report.
    ParsePageRange("$FFC00000-1000000", list, 10000);
    EXPECT_EQ(list.size(), 10000u);
}

}  // namespace
