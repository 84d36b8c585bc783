// The PDF export filter: its published properties, what a run writes, and that a run which
// fails leaves no file behind (and an existing target as it was).
#include "pdf_image/pdf_export.h"
#include "pdf_image/pdf_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "objects/graphic_views.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/serializer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// Pages with one named memo each (and one unnamed); the second page is landscape.
std::unique_ptr<TvlmReport> Report(int pages, const std::string& extraObjects = "",
                                   const std::string& tail = "") {
    std::string xml;
    for (int i = 0; i < pages; ++i) {
        xml += i == 1 ? "<TvlmReportPage Name=\"P\" Orientation=\"poLandscape\" PaperWidth=\"297\" "
                        "PaperHeight=\"210\">"
                      : "<TvlmReportPage Name=\"P\">";
        xml +=
            "<TvlmMemoView Name=\"M\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"20\" GroupIndex=\"0\" "
            "Memo.Text=\"page " +
            std::to_string(i + 1) +
            "\"/><TvlmMemoView Left=\"10\" Top=\"40\" Width=\"200\" Height=\"20\" Memo.Text=\"unnamed\"/>" +
            extraObjects + "</TvlmReportPage>";
    }
    // The outline and anchors follow the pages in the file.
    std::string doc = testsupport::ReportXml(xml);
    doc.insert(doc.rfind("</preparedreport>"), tail);
    return testsupport::ReportFromXml(doc);
}

// Matches may overlap, because the search resumes one character after each hit: "aa" is counted
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Fails on the second page, after the first went well.
class FailingExport : public TvlmPDFExport {
  public:
    FailingExport() : TvlmPDFExport(true) {}
    void BeginPage(TvlmReportPage& page, int index) override {
        // The base class begins the page first, so the exception interrupts a run that already has
        // a page under way.
        TvlmPDFExport::BeginPage(page, index);
        if (index == 1) throw plat::Error("broken page");
    }
};

TEST(PdfExport, PublishedPropertiesInOrderAndSetByName) {
    TvlmPDFExport f(true);
    std::vector<std::string> names;
    // Comparing the whole list checks the order and also that no further property is published.
    for (const TPropInfo& p : f.ClassInfo().Props()) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"ShowDialog", "Compressed", "EmbeddedFonts", "FileName",
                                               "OpenAfterExport"}));
    // The defaults are checked before the text is read, so the same three flags are later seen to
    // change and not merely to hold a value they already had.
    EXPECT_TRUE(f.Compressed);
    EXPECT_FALSE(f.EmbeddedFonts);
    EXPECT_FALSE(f.OpenAfterExport);
    TvlmXMLSerializer s;
    // The file name contains a blank, which must not end the value inside its quotes.
    s.TextToProperties(
        " ShowDialog=\"False\" Compressed=\"False\" EmbeddedFonts=\"True\" FileName=\"/tmp/a b.pdf\" "
        "OpenAfterExport=\"True\"",
        f);
    EXPECT_TRUE(s.Errors.empty());
    EXPECT_FALSE(f.ShowDialog);
    EXPECT_FALSE(f.Compressed);
    EXPECT_TRUE(f.EmbeddedFonts);
    EXPECT_EQ(f.FileName, "/tmp/a b.pdf");
    EXPECT_TRUE(f.OpenAfterExport);
    // The literal is UTF-8 while the description comes in the ANSI code page, so it is converted
    // before the comparison.
    EXPECT_EQ(f.Description(), plat::Utf8ToAnsi("PDF 檔"));
    // A listed filter takes its place in the export menu's list.
    {
        // The filter lives only in this block, so its address has to be looked up in the list
        // before the block ends.
        TvlmPDFExport listed;
        EXPECT_EQ(ExportFilterList().Items().back(), &listed);
    }
}

TEST(PdfExport, WritesTheSelectedPagesAtTheirOwnSizes) {
    TempDir dir;
    auto report = Report(3);
    // This name has to come back as the title of the document.
    report->ReportOptions.Name = "Quarterly";
    TvlmPDFExport f(true);
    f.FileName = dir.File("out.pdf");
    // With compression on, the searches for text operators below would find nothing in the raw
    // bytes.
    f.Compressed = false;
    f.PageRange = "2-3";
    EXPECT_TRUE(RunExport(report->PreviewPages(), &f));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pdf"});  // no temporary file left
    std::string pdf = plat::ReadWholeFile(f.FileName);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.3");
    EXPECT_NE(pdf.find("/Count 2\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Quarterly)"), std::string::npos);
    // Landscape page 2, then portrait page 3.
    std::regex box("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+) \\]");
    std::vector<std::pair<double, double>> boxes;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        boxes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    // The test must stop here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GT(boxes[0].first, boxes[0].second);
    EXPECT_LT(boxes[1].first, boxes[1].second);
    // Only the named memo is written; the background and the unnamed memo are not.
    EXPECT_EQ(Count(pdf, "(page 2) Tj"), 1);
    EXPECT_EQ(Count(pdf, "(page 3) Tj"), 1);
    EXPECT_EQ(Count(pdf, "unnamed"), 0);
    // A filled background would leave a rectangle, whose operator "re" ends its line.
    EXPECT_EQ(Count(pdf, " re\r\n"), 0);
}

TEST(PdfExport, CurrentPageOnly) {
    TempDir dir;
    auto report = Report(10);
    // The current page counts from one, like the memo texts: 7 must give the text "page 7".
    report->PreviewPages().CurPreviewPage = 7;
    TvlmPDFExport f(true);
    f.FileName = dir.File("one.pdf");
    f.Compressed = false;
    f.CurrentPageOnly = true;
    RunExport(report->PreviewPages(), &f);
    std::string pdf = plat::ReadWholeFile(f.FileName);
    EXPECT_NE(pdf.find("/Count 1\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("(page 7) Tj"), std::string::npos);
}

TEST(PdfExport, FailedRunsLeaveNoFileAndTheOldOneUnchanged) {
    TempDir dir;
    auto report = Report(3);
    // An error inside a page.
    {
        // The target exists with known content beforehand, so a run that opened or emptied it
        // before failing would be noticed.
        plat::WriteWholeFile(dir.File("old.pdf"), "previous document");
        FailingExport f;
        f.FileName = dir.File("old.pdf");
        EXPECT_THROW(RunExport(report->PreviewPages(), &f), plat::Error);
        EXPECT_EQ(plat::ReadWholeFile(dir.File("old.pdf")), "previous document");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.pdf"});
    }
    // A range that selects nothing would make a document without pages.
    {
        TvlmPDFExport f(true);
        // This name must not turn up in the folder listing at the end of the test.
        f.FileName = dir.File("empty.pdf");
        f.PageRange = "7-3";
        EXPECT_THROW(RunExport(report->PreviewPages(), &f), plat::Error);
    }
    // The folder disappears while the pages are drawn: writing the document fails.
    {
        fs::create_directory(dir.File("gone"));
        struct Vanishing : TvlmPDFExport {
            std::string folder;
            Vanishing() : TvlmPDFExport(true) {}
            void EndPage(TvlmReportPage& page, int index) override {
                TvlmPDFExport::EndPage(page, index);
                // The folder goes when the first page ends. Calls for later pages do no harm,
                // because remove_all does not treat a missing path as an error.
                fs::remove_all(folder);
            }
        } f;
        f.folder = dir.File("gone");
        f.FileName = dir.File("gone/out.pdf");
        // The expected type is the file error, which tells this failure from one raised while
        // drawing.
        EXPECT_THROW(RunExport(report->PreviewPages(), &f), plat::FileError);
    }
    // One listing covers the last two runs together: neither empty.pdf nor the folder may be
    // there.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.pdf"});
}

TEST(PdfExport, OutlineBecomesBookmarksAndLinksBecomeAnnotations) {
    TempDir dir;
    const std::string links =
        "<TvlmMemoView Name=\"ToPage\" Left=\"10\" Top=\"70\" Width=\"100\" Height=\"20\" URL=\"@3\" "
        "Memo.Text=\"p3\"/>"
        "<TvlmMemoView Name=\"ToAnchor\" Left=\"10\" Top=\"100\" Width=\"100\" Height=\"20\" URL=\"#total\" "
        "Memo.Text=\"a\"/>"
        "<TvlmMemoView Name=\"Web\" Left=\"10\" Top=\"130\" Width=\"100\" Height=\"20\" "
        "URL=\"https://example.com/a b\" Memo.Text=\"w\"/>"
        "<TvlmMemoView Name=\"Script\" Left=\"10\" Top=\"160\" Width=\"100\" Height=\"20\" "
        "URL=\"javascript:alert(1)\" Memo.Text=\"s\"/>"
        "<TvlmMemoView Name=\"Gone\" Left=\"10\" Top=\"190\" Width=\"100\" Height=\"20\" URL=\"@2\" "
        "Memo.Text=\"g\"/>";
    const std::string outline =
        "<outline><item text=\"Cover\" page=\"0\" top=\"0\"><item text=\"Total\" page=\"2\" top=\"100\"/>"
        "<item text=\"Skipped\" page=\"1\" top=\"0\"/></item><item text=\"End\" page=\"2\" "
        "top=\"0\"/></outline>"
        "<anchors><item text=\"total\" page=\"2\" top=\"100\"/></anchors>";
    auto report = Report(3, links, outline);
    TvlmPDFExport f(true);
    f.FileName = dir.File("nav.pdf");
    f.Compressed = false;
    f.PageRange = "1,3";
    RunExport(report->PreviewPages(), &f);
    std::string pdf = plat::ReadWholeFile(f.FileName);
    // One font (5); pages 10 and 12; the outline 14 to 18; then the links of each page, 19 on.
    EXPECT_NE(pdf.find("/Outlines 14 0 R\r\n/PageMode /UseOutlines\r\n"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("14 0 obj\r\n<<\r\n/Type /Outlines\r\n/First 15 0 R\r\n/Last 16 0 R\r\n/Count 2\r\n"),
              std::string::npos);
    // "Cover": two children (closed), the first page's top; "Total" on the third report page,
    // which is the document's second, 100 units below its printable top.
    EXPECT_NE(
        pdf.find("/Title <FEFF0043006F007600650072>\r\n/Parent 14 0 R\r\n/Next 16 0 R\r\n/First 17 0 R\r\n"
                 "/Last 18 0 R\r\n/Count -2\r\n/Dest [10 0 R /XYZ 0 842.2500 null]"),
        std::string::npos)
        << pdf;
    const std::string totalTop = "/XYZ 0 767.2500";  // 100 units (75 points) below the top
    EXPECT_NE(
        pdf.find("/Title <FEFF0054006F00740061006C>\r\n/Parent 15 0 R\r\n/Next 18 0 R\r\n/Dest [12 0 R " +
                 totalTop),
        std::string::npos);
    // A bookmark of a page not exported stays in the tree without a destination.
    EXPECT_NE(pdf.find("/Prev 17 0 R\r\n>>"), std::string::npos);
    // Links: the page, the anchor and the web address; javascript and a page left out give none.
    EXPECT_NE(pdf.find("/Annots [19 0 R 20 0 R 21 0 R ]"), std::string::npos) << pdf;
    EXPECT_EQ(Count(pdf, "/Subtype /Link"), 6);  // three on each exported page
    EXPECT_NE(pdf.find("/Dest [12 0 R /XYZ 0 842.2500 null]"), std::string::npos);
    EXPECT_NE(pdf.find("/Dest [12 0 R " + totalTop), std::string::npos);
    EXPECT_NE(pdf.find("/A << /S /URI /URI (https://example.com/a%20b) >>"), std::string::npos);
    EXPECT_EQ(pdf.find("javascript"), std::string::npos);
}

TEST(PdfExport, DrawingProblemsGoToTheReportErrors) {
    TempDir dir;
    // A picture that says it is a JPEG and is not.
    auto le32 = [](size_t v) {
        // The lowest byte comes first: the ten bytes of the graphic give 0A 00 00 00.
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string graphic = "not a jpeg";
    // The class name is preceded by its length, 0x0A for ten letters, and the graphic by its size
    // in four bytes. That makes 1 + 10 + 4 + 10 = 25 bytes.
    std::string data = "\x0ATJPEGImage" + le32(graphic.size()) + graphic;
    // The literal is split after \x04 because D and a are hexadecimal digits and would otherwise
    // be read as part of the escape.
    std::string prop = std::string(
                           "\x04"
                           "Data\x0A") +
                       le32(data.size()) + data;
    auto report = Report(1,
                         "<TvlmPictureView Name=\"Pic\" Left=\"10\" Top=\"80\" Width=\"50\" Height=\"50\" "
                         "Picture.PropData=\"" +
                             StreamToHex(prop) + "\"/>");
    TvlmPDFExport f(true);
    f.FileName = dir.File("pic.pdf");
    RunExport(report->PreviewPages(), &f);
    // The bad picture must not stop the run: the document is still written, and the problem is
    // only recorded in the report.
    EXPECT_TRUE(fs::exists(f.FileName));
    EXPECT_FALSE(report->Errors().empty());
}

}  // namespace
