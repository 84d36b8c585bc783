// What a report's text and links can do to the text-format exports: control characters
// that readers refuse, links that would run in a browser, and memos of very many lines.
#include <gtest/gtest.h>

#include <chrono>

#include "export/html_export.h"
#include "export/rtf_export.h"
#include "export/xml_export.h"
#include "table_test_support.h"

namespace {

using namespace tabletest;

bool HasStrayControl(const std::string& bytes) {
    for (unsigned char c : bytes)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    return false;
}

// Text with NUL, BEL, ESC, a form feed and a tab, as a file can carry it.
const std::string kControlMemo =
    "<TvlmMemoView Name=\"C\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
    "Memo.Text=\"a&#0;b&#7;c&#27;d&#12;e&#9;f\" URL=\"#x&#1;y\"/>";

TEST(TextExports, DropControlCharactersReadersRefuse) {
    ScratchDir dir;
    auto report = ReportOf(Page(kControlMemo));
    TvlmHTMLExport html(true);
    RunFilter(*report, html, dir.Path("r.html"), [](TvlmHTMLExport&) {});
    TvlmHTMLExport raw(true);
    RunFilter(*report, raw, dir.Path("raw.html"), [](TvlmHTMLExport& f) { f.RawMarkup = true; });
    TvlmRTFExport rtf(true);
    RunFilter(*report, rtf, dir.Path("r.rtf"), [](TvlmRTFExport&) {});
    TvlmXMLExport xml(true);
    RunFilter(*report, xml, dir.Path("r.xml"), [](TvlmXMLExport&) {});
    for (const char* name : {"r.html", "raw.html", "r.rtf", "r.xml"}) {
        const std::string out = ReadFile(dir.Path(name));
        EXPECT_FALSE(HasStrayControl(out)) << name;
        EXPECT_NE(out.find("abcde"), std::string::npos) << name;  // only the controls go
    }
    EXPECT_NE(ReadFile(dir.Path("r.html")).find("abcde\tf"), std::string::npos);
    EXPECT_NE(ReadFile(dir.Path("r.rtf")).find("abcde\tf"), std::string::npos);
    // A strict XML parser takes the workbook.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + dir.Path("r.xml") + "'").c_str()), 0);
    }
}

TEST(HTMLExport, OnlyPageWebAndMailLinksBecomeLinks) {
    struct Case {
        const char* url;   // attribute text in the file
        const char* href;  // what the page links to, or nullptr for plain text
    } cases[] = {
        {"http://x.example/a", "http://x.example/a"},
        {" HTTPS://x.example ", "HTTPS://x.example"},
        {"mailto:a@x.example", "mailto:a@x.example"},
        {"#top", "#top"},
        {"@2", "#2"},
        {"javascript:alert(1)", nullptr},
        {"JaVaScRiPt:alert(1)", nullptr},
        {"  javascript:alert(1)", nullptr},
        {"java&#9;script:alert(1)", nullptr},
        {"jav ascript:alert(1)", nullptr},
        {"data:text/html,&#60;script&#62;", nullptr},
        {"file:///etc/passwd", nullptr},
        {"vbscript:x", nullptr},
        {"report.pdf", nullptr},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        auto report = ReportOf(Page("<TvlmMemoView Name=\"L\" Left=\"0\" Top=\"0\" Width=\"100\" "
                                    "Height=\"20\" Memo.Text=\"go\" URL=\"" +
                                    std::string(c.url) + "\"/>") +
                               Page(Memo("M", 0, 0, 10, 10, "2")));
        TvlmHTMLExport f(true);
        RunFilter(*report, f, dir.Path("r.html"), [](TvlmHTMLExport&) {});
        const std::string html = ReadFile(dir.Path("r.html"));
        if (c.href) {
            EXPECT_NE(html.find("<a href=\"" + std::string(c.href) + "\">go</a>"), std::string::npos)
                << c.url;
        } else {
            EXPECT_EQ(html.find("<a href"), std::string::npos) << c.url << "\n" << html;
        }
        EXPECT_NE(html.find(">go"), std::string::npos) << c.url;
    }
}

// Made quadratic, a memo of half a million lines takes minutes; in one pass, well under a
// second. The bound is loose so that a slow machine does not fail it.
TEST(HTMLExport, AMemoOfManyLinesIsWrittenInOnePass) {
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 500000; ++i) text += "&#13;&#10;";
    auto report =
        ReportOf(Page("<TvlmMemoView Name=\"B\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" "
                      "WordWrap=\"0\" Memo.Text=\"x" +
                      text + "y\"/>"));
    const auto start = std::chrono::steady_clock::now();
    TvlmHTMLExport f(true);
    RunFilter(*report, f, dir.Path("r.html"), [](TvlmHTMLExport&) {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Count(ReadFile(dir.Path("r.html")), "<br>"), 500000);
}

}  // namespace
