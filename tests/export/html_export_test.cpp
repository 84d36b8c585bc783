// The HTML export: the document, cells, links, pages, files and the escaping of texts.
#include "export/html_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/export_output.h"
#include "platform/errors.h"
#include "table_test_support.h"

namespace {

using namespace tabletest;

// Runs one export with a fresh exporter and hands back what was written at the target path. A null
// setup keeps the default options. Not every mode writes the target itself: with Multipage and no
// Navigator the pages go to a side folder, and the result is then an empty string instead of a
// read error.
std::string Export(TvlmReport& report, const std::string& path, void (*setup)(TvlmHTMLExport&) = nullptr) {
    TvlmHTMLExport f(true);
    RunFilter(report, f, path, [setup](TvlmHTMLExport& x) {
        if (setup) setup(x);
    });
    return fs::exists(path) ? ReadFile(path) : std::string();
}

// Decoding and encoding again gives the same bytes only for well-formed UTF-8. The second
// condition is needed because U+FFFD, the mark left where a character could not be converted, is
// itself well formed and would survive the round trip.
bool ValidUtf8(const std::string& s) {
    return plat::UnicodeToUtf8(plat::Utf8ToUnicode(s)) == s && s.find("\xEF\xBF\xBD") == std::string::npos;
}

TEST(HTMLExport, CellTextsAndTheirEdgeCases) {
    struct Case {
        std::string text;
        std::string cell;  // expected content of the <td>
    } cases[] = {
        {"", "&nbsp"},
        {"   ", "&nbsp"},
        {"say \"hi\"\r\nline two\r\n", "say &quot;hi&quot;<br>line two"},
        {"<script>alert(1)</script> & co", "&lt;script&gt;alert(1)&lt;/script&gt; &amp; co"},
        {A("印表機"), "印表機"},
    };
    // A folder and report for each case, so a cell found in the output can only come from the text
    // under test.
    for (const Case& c : cases) {
        ScratchDir dir;
        auto report = ReportOf(Page(Memo("M", 0, 0, 100, 20, c.text)));
        std::string html = Export(*report, dir.Path("r.html"));
        // The needle starts at the end of the opening tag and runs to the closing one, so it pins
        // the whole content of the cell. For the quoted text this shows that the inner line break
        // becomes one <br> while the one at the end leaves nothing behind.
        EXPECT_NE(html.find(">" + c.cell + "</td>"), std::string::npos) << c.cell << "\n" << html;
        // An equality, so it checks both directions: a cell whose text trims to nothing must carry
        // the one-pixel font size, and a cell with visible text must not.
        EXPECT_EQ(TrimText(c.text).empty(), html.find(" style=\"font-size:1px\"") != std::string::npos);
        EXPECT_EQ(html.find("<script"), std::string::npos);
    }
}

TEST(HTMLExport, StyleTagsBecomeHtmlAndRawMarkupStaysOnRequest) {
    ScratchDir dir;
    // The last piece, "a<b", opens something that never closes as a tag. It has to come out as
    // text even in a memo whose tags are allowed.
    const std::string text = "<b>bold</b> <i>it</i> H<sub>2</sub>O <font color=\"#FF0000\">red</font> a<b";
    auto report = ReportOf(Page(Memo("M", 0, 0, 300, 20, text, "AllowHTMLTags=\"True\"") +
                                Memo("Raw", 0, 40, 300, 20, "<u>kept</u> as is")));
    std::string html = Export(*report, dir.Path("r.html"));
    // Recognised tags are written anew, not copied: the colour given as #FF0000 comes back in
    // lower case, and the lone less-than sign is escaped.
    EXPECT_NE(html.find("<b>bold</b> <i>it</i> H<sub>2</sub>O <font color=\"#ff0000\">red</font> a&lt;b"),
              std::string::npos)
        << html;
    // This memo does not set AllowHTMLTags, so the same kind of markup is shown literally. The
    // choice belongs to the memo, not to the export.
    EXPECT_NE(html.find("&lt;u&gt;kept&lt;/u&gt; as is"), std::string::npos);

    // RawMarkup overrides both memos at once. The colour keeps its capitals here because nothing
    // parses the tags, and "Raw" keeps its markup although it never allowed any.
    std::string raw = Export(*report, dir.Path("raw.html"), [](TvlmHTMLExport& f) { f.RawMarkup = true; });
    // Raw text changes only its double quotes.
    EXPECT_NE(
        raw.find("><b>bold</b> <i>it</i> H<sub>2</sub>O <font color=&quot;#FF0000&quot;>red</font> a<b</td>"),
        std::string::npos);
    EXPECT_NE(raw.find("><u>kept</u> as is</td>"), std::string::npos);
}

TEST(HTMLExport, DocumentIsUtf8WithEscapedTitleAndStyles) {
    ScratchDir dir;
    // The attributes are picked so that each leaves its own trace in the style: height -13 gives
    // 13px, style 3 gives bold and italic together, and colour 255 gives #ff0000, since the low
    // byte of the number is red.
    auto report =
        ReportOf(Page(Memo("M", 0, 0, 100, 20, "x",
                           "ParentFont=\"False\" Font.Name=\"" + A("新細明體") +
                               "\" Font.Height=\"-13\" Font.Style=\"3\" Color=\"255\"") +
                      Memo("Dotted", 0, 30, 100, 20, "y", "Frame.Typ=\"15\" Frame.Style=\"fsDot\"")));
    // The title mixes Chinese text with markup characters, so it needs both the conversion to
    // UTF-8 and the escaping. Doing one without the other would fail one of the two checks below.
    report->ReportOptions.Name = A("報表 <b>&");
    std::string html = Export(*report, dir.Path("r.html"));
    EXPECT_TRUE(ValidUtf8(html));
    EXPECT_NE(html.find("<title>報表 &lt;b&gt;&amp;</title>"), std::string::npos);
    // The match includes line ends and spacing, so a change in how the style block is laid out
    // breaks it even if browsers would see no difference.
    EXPECT_NE(html.find(" font-family: 新細明體;\r\n font-size: 13px;\r\n color: #000000; font-weight: bold; "
                        "font-style: italic;\r\n"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(" background-color: #ff0000;"), std::string::npos);
    EXPECT_NE(html.find(" border-color:#000000; border-style: dotted;"), std::string::npos) << html;
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
              std::string::npos);
}

TEST(HTMLExport, SpansRowsHeightsAndWidths) {
    ScratchDir dir;
    // A memo over two columns and three rows, with neighbours that make the grid.
    auto report = ReportOf(Page(Memo("Big", 0, 0, 100, 30.9, "big") + Memo("A", 0, 40, 50, 10.3, "a") +
                                Memo("B", 50, 40, 50, 10.3, "b") + Memo("C", 100, 0, 10, 10, "c") +
                                Memo("D", 100, 10, 10, 10, "d")));
    // The edges of the memos form the grid. Columns break at 0, 50, 100 and 110, rows at 0, 10,
    // 20, 30.9, 40 and 50.3. "Big" reaches from 0 to 100 and from 0 to 30.9, hence two columns and
    // three rows.
    std::string html = Export(*report, dir.Path("r.html"));
    EXPECT_NE(html.find("<td colspan=\"2\" rowspan=\"3\" class=\"s0\">big</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr height=\"10\">"), std::string::npos);  // 10.3 / 1.03
    // 110 is the right edge of "C" and "D", 100 plus 10. With a fixed table layout the browser
    // takes the widths as given and does not fit them to the texts.
    EXPECT_NE(html.find("<table width=\"110\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                        "style=\"table-layout:fixed\">"),
              std::string::npos);
    // The second row holds only the cell right of the span: no <td> for covered cells.
    EXPECT_NE(html.find("<tr height=\"10\">\r\n<td class=\"s0\">d</td>\r\n</tr>"), std::string::npos) << html;
}

TEST(HTMLExport, PagesGetTablesAnchorsAndBreaks) {
    ScratchDir dir;
    std::string pages;
    for (int i = 1; i <= 3; ++i) pages += Page(Memo("M", 0, 0, 100, 20, "page " + std::to_string(i)));
    auto report = ReportOf(pages);
    std::string html = Export(*report, dir.Path("r.html"));
    // One table for each page, opened and closed. The breaks stand between pages, so three pages
    // have two.
    EXPECT_EQ(Count(html, "<table"), 3);
    EXPECT_EQ(Count(html, "</table>"), 3);
    EXPECT_EQ(Count(html, " class=\"page_break\">"), 2);
    EXPECT_NE(html.find("<a name=\"1\"></a>"), std::string::npos);
    // The order matters as well as the presence: a link must land above the text of its page. A
    // missing anchor fails too, because npos is never less than a position.
    EXPECT_LT(html.find("<a name=\"2\"></a>"), html.find("page 2"));
    EXPECT_LT(html.find("<a name=\"3\"></a>"), html.find("page 3"));
    // Together with the check before it this places the third anchor between the texts of pages 2
    // and 3.
    EXPECT_GT(html.find("<a name=\"3\"></a>"), html.find("page 2"));

    // A range that selects nothing is an error and writes nothing.
    TvlmHTMLExport f(true);
    // The report has three pages, so page 9 matches none of them.
    f.PageRange = "9";
    EXPECT_THROW(RunFilter(*report, f, dir.Path("none.html"), [](TvlmHTMLExport&) {}), plat::Error);
    EXPECT_FALSE(fs::exists(dir.Path("none.html")));
}

TEST(HTMLExport, PageLinksInBothModes) {
    ScratchDir dir;
    // The address is written with XML character references. Reading the report turns them into a
    // plain ampersand and quote, which the export must escape again for the href attribute.
    auto report =
        ReportOf(Page(Memo("L", 0, 0, 100, 20, "to three", "URL=\"@3\"") +
                      Memo("U", 0, 30, 100, 20, "web", "URL=\"http://x.example/?a=1&#38;b=&#34;\"")) +
                 Page(Memo("M", 0, 0, 10, 10, "2")) + Page(Memo("M", 0, 0, 10, 10, "3")));
    std::string single = Export(*report, dir.Path("r.html"));
    // The link target "@3" means page 3 of the report. In a single document that is the anchor of
    // the page; with a file for each page it becomes the name of that file.
    EXPECT_NE(single.find("<a href=\"#3\">to three</a>"), std::string::npos);
    EXPECT_NE(single.find("<a href=\"http://x.example/?a=1&amp;b=&quot;\">web</a>"), std::string::npos);
    // The returned text is ignored, since this mode leaves nothing at m.html. The pages are
    // numbered files in m.files.
    Export(*report, dir.Path("m.html"), [](TvlmHTMLExport& f) { f.Multipage = true; });
    std::string page1 = ReadFile(dir.Path("m.files/1.html"));
    EXPECT_NE(page1.find("<a href=\"3.html\">to three</a>"), std::string::npos);
}

TEST(HTMLExport, FilesOfEachMode) {
    ScratchDir dir;
    std::string pages;
    // Each page carries an ellipse, which is exported as a picture. The numbering runs on over the
    // pages: page 1 gives img0 and page 2 gives img1, also when each page has its own file.
    for (int i = 1; i <= 2; ++i)
        pages += Page(Memo("M", 0, 0, 100, 20, "p") +
                      "<TvlmShapeView Name=\"S\" Left=\"0\" Top=\"30\" Width=\"20\" Height=\"20\" "
                      "Shape=\"skEllipse\" Color=\"255\"/>");
    auto report = ReportOf(pages);
    // The files a mode must write and those it must not. The second list catches output that went
    // to the wrong place, such as a side folder made although the pictures belong beside the page.
    struct Case {
        const char* name;
        void (*setup)(TvlmHTMLExport&);
        std::vector<std::string> files;
        std::vector<std::string> absent;
    } cases[] = {
        {"single",
         [](TvlmHTMLExport&) {},
         {"single.html", "single.files/img0.jpg", "single.files/img1.jpg"},
         {}},
        {"bmp",
         [](TvlmHTMLExport& f) { f.UseJpeg = false; },
         {"bmp.html", "bmp.files/img0.bmp", "bmp.files/img1.bmp"},
         {}},
        {"same",
         [](TvlmHTMLExport& f) { f.PicsInSameFolder = true; },
         {"same.html", "same.img0.jpg"},
         {"same.files"}},
        {"multi",
         [](TvlmHTMLExport& f) { f.Multipage = true; },
         {"multi.files/1.html", "multi.files/2.html", "multi.files/img0.jpg", "multi.files/img1.jpg"},
         {"multi.html"}},
        {"nav",
         [](TvlmHTMLExport& f) { f.Navigator = true; },
         {"nav.html", "nav.files/main.html", "nav.files/nav.html"},
         {}},
        {"multinav",
         [](TvlmHTMLExport& f) { f.Multipage = f.Navigator = true; },
         {"multinav.html", "multinav.files/nav.html", "multinav.files/1.html", "multinav.files/2.html"},
         {"multinav.files/main.html"}},
    };
    // The cases share one folder and are kept apart by their names, because side folders and
    // pictures take their prefix from the target file.
    for (const Case& c : cases) {
        std::string target = dir.Path(std::string(c.name) + ".html");
        Export(*report, target, c.setup);
        for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(dir.Path(f))) << c.name << ": " << f;
        for (const std::string& f : c.absent) EXPECT_FALSE(fs::exists(dir.Path(f))) << c.name << ": " << f;
    }
    // Links are relative to the page, whatever the current folder was.
    EXPECT_NE(ReadFile(dir.Path("single.html")).find("<img src=\"single.files/img0.jpg\" alt=\"\"/>"),
              std::string::npos);
    EXPECT_NE(ReadFile(dir.Path("multi.files/1.html")).find("<img src=\"img0.jpg\" alt=\"\"/>"),
              std::string::npos);
    std::string frameset = ReadFile(dir.Path("nav.html"));
    EXPECT_NE(frameset.find("<frame name=\"mainFrame\" src=\"nav.files/main.html\">"), std::string::npos);
    // The button page gets the number of pages as a script variable, here 2 for the two pages of
    // the report.
    EXPECT_NE(ReadFile(dir.Path("nav.files/nav.html")).find("var vlPgCnt = 2;"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.Path("nav.files/main.html")).substr(0, 12), "<html><head>");
    // The navigator's main page sits with its pictures.
    EXPECT_NE(ReadFile(dir.Path("nav.files/main.html")).find("<img src=\"img0.jpg\" alt=\"\"/>"),
              std::string::npos);
}

TEST(HTMLExport, AFolderThatCannotBeMadeEndsTheRunWithItsError) {
    ScratchDir dir;
    auto report = ReportOf(Page(Memo("M", 0, 0, 100, 20, "x")));
    TvlmHTMLExport f(true);
    // The parent folder "missing" does not exist. The type is checked as well, so the file error
    // has to reach the caller as it is and not as a general one.
    EXPECT_THROW(RunFilter(*report, f, dir.Path("missing/r.html"), [](TvlmHTMLExport&) {}), plat::FileError);
    // An existing file stays as it was when a run fails.
    plat::WriteWholeFile(dir.Path("keep.html"), "old");
    // A new exporter, so nothing left from the failed run plays a part. Page 5 of a one-page
    // report selects nothing, and the old content proves that the target is not emptied before
    // that is known.
    TvlmHTMLExport g(true);
    g.PageRange = "5";
    EXPECT_THROW(RunFilter(*report, g, dir.Path("keep.html"), [](TvlmHTMLExport&) {}), plat::Error);
    EXPECT_EQ(ReadFile(dir.Path("keep.html")), "old");
}

// A FIFO stands in for a target that is not a regular file. A run that needs only the page itself
// must go through. One that would need pictures, numbered pages or a navigator beside the target
// must be refused and leave nothing in the folder.
TEST(HTMLExport, ADeviceTargetGetsNoSideFilesBesideIt) {
    const std::string shape =
        "<TvlmShapeView Name=\"S\" Left=\"0\" Top=\"30\" Width=\"20\" Height=\"20\" "
        "Shape=\"skEllipse\" Color=\"255\"/>";
    // "picture" adds a shape, which makes side files necessary even with default options, and
    // "refused" tells which of the two outcomes is expected.
    struct Case {
        const char* name;
        bool picture;
        void (*setup)(TvlmHTMLExport&);
        bool refused;
    } cases[] = {
        {"text", false, [](TvlmHTMLExport&) {}, false},
        {"picture", true, [](TvlmHTMLExport&) {}, true},
        {"same", true, [](TvlmHTMLExport& f) { f.PicsInSameFolder = true; }, true},
        {"multi", false, [](TvlmHTMLExport& f) { f.Multipage = true; }, true},
        {"nav", false, [](TvlmHTMLExport& f) { f.Navigator = true; }, true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // The exporter runs on this same thread and nothing is read until it returns, so the page
        // has to fit into the buffer of the pipe. Keep the report small.
        const std::string fifo = dir.Path("out");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Held open for reading and writing, the FIFO takes the page without a second process.
        int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        // Assertions that end the test, because the run below would make no sense without an open
        // pipe.
        ASSERT_GE(fd, 0);
        auto report = ReportOf(Page(Memo("M", 0, 0, 100, 20, "p") + (c.picture ? shape : "")));
        TvlmHTMLExport f(true);
        if (c.refused) {
            try {
                RunFilter(*report, f, fifo, c.setup);
                // Reached only if no exception was thrown, which would otherwise pass unnoticed.
                ADD_FAILURE() << c.name << ": not refused";
            } catch (const plat::Error& e) {
                // Error texts are in the ANSI code page and are converted before the comparison.
                // Looking for the words "not a regular file" makes sure the run stopped for this
                // reason and not for another error.
                EXPECT_NE(plat::AnsiToUtf8(e.what()).find("不是一般檔案"), std::string::npos)
                    << c.name << ": " << e.what();
            }
        } else {
            RunFilter(*report, f, fifo, c.setup);
            // Zero-filled, and read with one byte less than its size, so the text is terminated
            // whatever arrives. If the pipe is empty, the non-blocking read returns an error at
            // once and does not hang the test.
            char buf[256] = {};
            EXPECT_GT(read(fd, buf, sizeof buf - 1), 0) << c.name;
            EXPECT_EQ(std::string(buf).substr(0, 6), "<html>") << c.name;
        }
        close(fd);
        std::vector<std::string> beside;
        // Looked at after accepted and refused runs alike: even a refusal must come before the
        // first side file is made.
        for (const auto& entry : fs::directory_iterator(dir.Root()))
            if (entry.path().filename() != "out") beside.push_back(entry.path().filename().string());
        // The condition guards front(), which must not be called on an empty vector.
        EXPECT_TRUE(beside.empty()) << c.name << ": " << (beside.empty() ? "" : beside.front());
    }
}

}  // namespace
