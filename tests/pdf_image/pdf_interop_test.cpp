// PDF export read back by other programs: qpdf checks the structure, poppler's pdftotext
// extracts the text. Chinese text must come back as the characters it was, with fonts
// embedded and without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pdf_image/pdf_export.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using testsupport::A;
using testsupport::HaveTool;
using testsupport::Shell;

// The text must already be ANSI and is pasted into the attribute unescaped, so callers write a
// line break as &#13;&#10;. Only the font name is converted here. What comes in extra must be
// whole attributes, since it lands directly before the closing "/>".
std::string Memo(const char* name, int left, int top, int width, const std::string& ansiText,
                 const char* fontUtf8, int charset, const char* extra = "") {
    return std::string("<TvlmMemoView Name=\"") + name + "\" Left=\"" + std::to_string(left) + "\" Top=\"" +
           std::to_string(top) + "\" Width=\"" + std::to_string(width) +
           "\" Height=\"22\" GroupIndex=\"0\" ParentFont=\"False\" Font.Name=\"" + A(fontUtf8) +
           "\" Font.Height=\"-16\" Font.Charset=\"" + std::to_string(charset) + "\" Memo.Text=\"" + ansiText +
           "\" " + extra + "/>";
}

std::unique_ptr<TvlmReport> ReportOf(const std::string& pages) {
    return testsupport::ReportFromXml(testsupport::ReportXml(pages));
}

// Two pages of a Traditional Chinese report: a title in a Chinese face, Latin text, Chinese
// text in a Latin face (drawn by the fallback face), a frame, a line and an ellipse.
std::unique_ptr<TvlmReport> ChineseReport() {
    // Memos are 22 high and start 40 apart, so no two share a line of extracted text. The lowest
    // shape ends at 170 + 40 = 210, inside the band's height of 300.
    std::string page1 =
        "<TvlmReportPage Name=\"Page1\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" "
        "BottomMargin=\"10\"><TvlmMasterData Name=\"B\" Top=\"0\" Height=\"300\">" +
        Memo("Title", 0, 0, 500, A("印表機報表"), "新細明體", 136) +
        Memo("Latin", 0, 40, 500, "Total amount 1,234.56 (net)", "Arial", 0,
             "Frame.Typ=\"15\" Color=\"12632256\"") +
        Memo("Mixed", 0, 80, 500, A("合計: 印表機 3 台"), "Arial", 136) +
        Memo("Lines", 0, 120, 300, A("第一行&#13;&#10;Second line"), "新細明體", 136, "HAlign=\"haRight\"") +
        "<TvlmLineView Name=\"L1\" Left=\"0\" Top=\"170\" Width=\"400\" Height=\"0\"/>"
        "<TvlmShapeView Name=\"S1\" Left=\"420\" Top=\"170\" Width=\"60\" Height=\"40\" Shape=\"skEllipse\" "
        "Color=\"255\"/>"
        "</TvlmMasterData></TvlmReportPage>";
    // The second page has its own orientation and size, and its memo sits directly on the page
    // instead of in a band.
    std::string page2 =
        "<TvlmReportPage Name=\"Page2\" Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\">" +
        Memo("Second", 20, 20, 400, A("第二頁 page two"), "標楷體", 136) + "</TvlmReportPage>";
    auto r = ReportOf(page1 + page2);
    // This name is what the document's Title is compared with later.
    r->ReportOptions.Name = A("月報表");
    return r;
}

class PdfInterop : public ::testing::Test {
  protected:
    // A skip here leaves dir_ empty and keeps the test body from running, but TearDown still runs.
    // The process id in the path keeps test processes running side by side out of each other's
    // files.
    void SetUp() override {
        if (!HaveTool("qpdf") || !HaveTool("pdftotext"))
            GTEST_SKIP() << "qpdf and poppler-utils are not installed";
        dir_ = fs::temp_directory_path() / ("vl3_pdf_interop_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // VL3_KEEP_PDF keeps the documents for a look.
        std::error_code ec;
        // After a skip there is no directory to remove. The error_code overload reports a failed
        // removal without throwing.
        if (!dir_.empty() && !std::getenv("VL3_KEEP_PDF")) fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // The filter lives on the stack, so it must not be used after RunExport returns. The path
    // handed back is read from the filter after the run, and the tools are then pointed at that
    // file.
    std::string Export(TvlmReport& report, const std::string& name, bool embedded, bool compressed) {
        TvlmPDFExport filter(true);
        filter.ShowDialog = false;
        filter.FileName = Path(name);
        filter.EmbeddedFonts = embedded;
        filter.Compressed = compressed;
        RunExport(report.PreviewPages(), &filter);
        return filter.FileName;
    }

    // Warnings count as failures too: the text is searched for them besides the exit status. The
    // path is put in single quotes, so it must not contain one itself.
    void ExpectValid(const std::string& pdf) {
        std::string out;
        EXPECT_EQ(Shell("qpdf --check '" + pdf + "'", out), 0) << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }

    // Page 0 means the whole document; page 2 adds " -f 2 -l 2", which limits the text to that
    // page. The final "-" sends the text to standard output, where Shell collects it.
    std::string Text(const std::string& pdf, int page = 0) {
        std::string out;
        std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
        EXPECT_EQ(Shell("pdftotext -enc UTF-8" + range + " '" + pdf + "' -", out), 0) << out;
        return out;
    }

    // pdfinfo and pdffonts belong to poppler-utils like pdftotext, so SetUp does not look for them
    // separately.
    std::string Info(const std::string& pdf) {
        std::string out;
        EXPECT_EQ(Shell("pdfinfo '" + pdf + "'", out), 0) << out;
        return out;
    }

    // The value of one "Name: value" line of pdfinfo.
    static std::string Field(const std::string& info, const std::string& name) {
        // The first match anywhere counts. For "Pages:   2" the search goes on behind the colon,
        // skips the blanks and returns "2".
        size_t at = info.find(name + ":");
        if (at == std::string::npos) return {};
        size_t from = info.find_first_not_of(' ', at + name.size() + 1);
        size_t to = info.find('\n', at);
        // With an empty value, from stops on the line break itself and the length is 0. A last
        // line without a break has to at npos, and the rest of the string is taken.
        return from == std::string::npos || from > to ? std::string() : info.substr(from, to - from);
    }

    fs::path dir_;
};

TEST_F(PdfInterop, ChineseTextExtractsWithAndWithoutEmbeddedFonts) {
    auto report = ChineseReport();
    struct Case {
        const char* name;
        bool embedded, compressed;
    } cases[] = {{"plain.pdf", false, true}, {"embedded.pdf", true, true}, {"uncompressed.pdf", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pdf = Export(*report, c.name, c.embedded, c.compressed);
        ExpectValid(pdf);
        std::string first = Text(pdf, 1);
        for (const char* expected :
             {"印表機報表", "Total amount 1,234.56 (net)", "合計: 印表機 3 台", "第一行", "Second line"})
            EXPECT_NE(first.find(expected), std::string::npos) << expected << " in:\n" << first;
        std::string second = Text(pdf, 2);
        EXPECT_NE(second.find("第二頁 page two"), std::string::npos) << second;
        // MuPDF's readers extract the same characters, with no replacement character.
        if (HaveTool("mutool")) {
            std::string mu;
            EXPECT_EQ(Shell("mutool draw -q -F txt '" + pdf + "'", mu), 0) << mu;
            for (const char* expected : {"印表機報表", "合計: 印表機 3 台", "第一行", "第二頁 page two"})
                EXPECT_NE(mu.find(expected), std::string::npos) << expected << " in:\n" << mu;
            EXPECT_EQ(mu.find("\xEF\xBF\xBD"), std::string::npos) << mu;
        }
        std::string info = Info(pdf);
        // The title's language mark (ESC "zh" ESC) is not shown by every reader.
        EXPECT_NE(Field(info, "Title").find("月報表"), std::string::npos) << info;
        EXPECT_EQ(Field(info, "Pages"), "2") << info;
    }
}

TEST_F(PdfInterop, EmbeddedFontsAreSubsetsOfTheFacesDrawn) {
    auto report =
        ReportOf("<TvlmReportPage Name=\"P\">" + Memo("Title", 0, 0, 500, A("印表機報表"), "新細明體", 136) +
                 Memo("Mixed", 0, 40, 500, A("合計: 印表機 3 台"), "Arial", 136) +
                 Memo("Latin", 0, 120, 500, "Latin only", "Arial", 0) + "</TvlmReportPage>");
    std::string pdf = Export(*report, "fonts.pdf", true, true);
    std::string fonts;
    ASSERT_EQ(Shell("pdffonts '" + pdf + "'", fonts), 0) << fonts;
    // Latin-only lines keep a simple TrueType font; Chinese ones a CID font of each face
    // that draws them (the Latin face's fallback included), embedded as a subset, one
    // subset per face whichever report fonts use it.
    auto count = [&fonts](const std::string& what) {
        int n = 0;
        for (size_t at = fonts.find(what); at != std::string::npos; at = fonts.find(what, at + 1)) ++n;
        return n;
    };
    // The last three columns say embedded, subset and with a Unicode map. Three memos give just
    // two CID fonts, because the Chinese characters of the Arial memo share the title's face. The
    // blanks follow pdffonts' column widths.
    EXPECT_EQ(count("CID TrueType      Identity-H       yes yes yes"), 2) << fonts;
    EXPECT_EQ(count("+UMingTW-Identity-H"), 1) << fonts;
    EXPECT_EQ(count("+LiberationSans-Identity-H"), 1) << fonts;
    // The simple font has no Unicode map, hence the "no"; its encoding already tells readers the
    // characters.
    EXPECT_EQ(count("TrueType          WinAnsi          yes yes no"), 1) << fonts;
    // The blank after the name ends the column, so a longer name beginning with Arial is not
    // counted.
    EXPECT_EQ(count("+Arial "), 1) << fonts;
    // Subsets keep the document far below the size of the Chinese face (megabytes).
    EXPECT_LT(fs::file_size(pdf), 1'000'000u);
    std::string text = Text(pdf);
    for (const char* expected : {"印表機報表", "合計: 印表機 3 台", "Latin only"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
}

TEST_F(PdfInterop, PredefinedCMapFontsAreNamedForTheCodePage) {
    auto report = ChineseReport();
    std::string pdf = Export(*report, "cmap.pdf", false, true);
    std::string fonts;
    ASSERT_EQ(Shell("pdffonts '" + pdf + "'", fonts), 0) << fonts;
    EXPECT_NE(fonts.find("CID TrueType      UniCNS-UCS2-H    no  no  yes"), std::string::npos) << fonts;
}

TEST_F(PdfInterop, SampleReportExportsEveryPage) {
    std::string tool = fs::path(VL3_CLI).parent_path() / "vl3-sample";
    if (!fs::exists(tool)) GTEST_SKIP() << "vl3-sample is not built";
    std::string out;
    ASSERT_EQ(Shell("'" + tool + "' '" + Path("sample.vl3") + "' --pages 4 --plain", out), 0) << out;
    TvlmReport report;
    report.PreviewPages().LoadFromFile(Path("sample.vl3"), true);
    for (bool embedded : {false, true}) {
        std::string pdf = Export(report, embedded ? "sample_e.pdf" : "sample.pdf", embedded, true);
        ExpectValid(pdf);
        EXPECT_EQ(Field(Info(pdf), "Pages"), "4");
        // Where words break is the reader's guess; the characters are what must be there.
        std::string text = Text(pdf);
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
                   text.end());
        for (const char* expected : {"頁2/4", "A-000001印表機Printer", "小計Subtotal", "4,357.42"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        // The report's outline is the document's bookmarks, with their pages and places.
        if (HaveTool("mutool")) {
            std::string outline;
            EXPECT_EQ(Shell("mutool show '" + pdf + "' outline", outline), 0) << outline;
            for (const char* expected :
                 {"\"中文報表 封面\"\t#page=1", "\t\"頁 2\"\t#page=2&zoom=nan,0,103.3465",
                  "\t\t\"小計 Subtotal\"\t#page=2&zoom=nan,0,505.3465"})
                EXPECT_NE(outline.find(expected), std::string::npos) << expected << "\n" << outline;
        }
    }
}

}  // namespace
