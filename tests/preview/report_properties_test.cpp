// The properties of a report: papers counted by size, every font named once with a face.
#include "preview/report_properties.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

TEST(ReportProperties, PapersByPageAndFontsWithTheirFaces) {
    // The code page is set before any XML is built, because memo() converts font names from UTF-8
    // to ANSI bytes.
    testsupport::CodePageGuard cp(950);
    auto memo = [](const std::string& font) {
        return "<TvlmMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" ParentFont=\"0\" "
               "Font.Name=\"" +
               plat::Utf8ToAnsi(font) + "\" Memo.Text=\"x\"/>";
    };
    const std::string a4 =
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">";
    // The same sheet turned: PaperSize is 256 on both, so only width and height can tell the two
    // papers apart.
    const std::string wide =
        "<TvlmReportPage Name=\"P\" PaperWidth=\"297\" PaperHeight=\"210\" PaperSize=\"256\">";
    // The A4 pages are first and third, so their count of 2 needs merging across the wide page
    // between them; the third has no objects yet still counts.
    auto report = testsupport::ReportFromXml(
        testsupport::ReportXml(a4 + memo("新細明體") + "</TvlmReportPage>" + wide + memo("Arial") +
                               memo("新細明體") + "</TvlmReportPage>" + a4 + "</TvlmReportPage>"));
    const TvlmReportProperties p = TvlmReportProperties::Of(report->PreviewPages());
    EXPECT_EQ(p.PageCount, 3);
    EXPECT_EQ(p.PagesScanned, 3);
    ASSERT_EQ(p.Papers.size(), 2u);
    EXPECT_DOUBLE_EQ(p.Papers[0].WidthMM, 210);
    EXPECT_EQ(p.Papers[0].Pages, 2);
    EXPECT_EQ(p.Papers[1].Pages, 1);
    ASSERT_EQ(p.Fonts.size(), 2u);
    // Arial is listed first though page one uses the other font, which appears on two pages but is
    // listed once, in UTF-8.
    EXPECT_EQ(p.Fonts[0].Name, "Arial");
    EXPECT_EQ(p.Fonts[1].Name, "新細明體");
    for (const TvlmFontUse& f : p.Fonts) EXPECT_FALSE(f.DrawnAs.empty()) << f.Name;
}
