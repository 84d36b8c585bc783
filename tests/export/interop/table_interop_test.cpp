// The table exports read back by the programs people open them with: tidy checks the HTML,
// LibreOffice opens the RTF, the XML spreadsheet and the workbook (one headless run
// converts them all to PDF, whose text poppler extracts), openpyxl reads the workbook's
// values and types. The files are made through the command-line tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../table_test_support.h"

namespace {

using namespace tabletest;

// Runs a command line through the shell and collects its output, with the error stream folded in
// so that failures can be shown. Returns the exit code, or -1 if the command could not be started
// or was ended by a signal. The added redirection binds to the last command of the line only, so a
// chain of commands should be wrapped in its own shell.
int Shell(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Read to the end before this call: pclose waits for the child, which could otherwise block on
    // a full pipe.
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes one shell word of any text. Within single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Asks the shell to resolve the name and reads only the exit code. The name goes in unquoted,
// which suits the fixed tool names used here.
bool Have(const std::string& tool) {
    std::string out;
    return Shell("command -v " + tool, out) == 0;
}

// A python that has openpyxl, or empty.
std::string PythonWithOpenpyxl() {
    // The first python3 on the path may be an installation without the module, so the system one
    // gets a try as well. The import itself is the test; the first that succeeds is returned.
    for (const char* p : {"python3", "/usr/bin/python3"}) {
        std::string out;
        if (Shell(std::string(p) + " -c 'import openpyxl'", out) == 0) return p;
    }
    return {};
}

// Two pages of a Traditional Chinese report with numbers, markup characters, a merged
// heading, a line and a picture.
std::string ReportXml() {
    std::string head = "ParentFont=\"False\" Font.Name=\"" + A("新細明體") + "\" Font.Height=\"-16\"";
    // The first page is the crowded one: its cells, shapes and values are what the tests below
    // look for by text, so changing a value here means changing the expectations too.
    std::string page1 =
        Memo("Title", 0, 0, 300, 30, A("月報表 <測試> & Co"),
             head + " Frame.Typ=\"15\" HAlign=\"haCenter\"") +
        Memo("Code", 0, 40, 100, 20, "A-000001", "Frame.Typ=\"15\"") +
        Memo("Name", 100, 40, 100, 20, A("印表機"), "Frame.Typ=\"15\"") +
        Memo("Amount", 200, 40, 100, 20, "4357.42", "Frame.Typ=\"15\" HAlign=\"haRight\"") +
        Memo("Neg", 200, 60, 100, 20, "-476.14", "Frame.Typ=\"15\" HAlign=\"haRight\" Color=\"12632256\"") +
        Memo("Count", 0, 60, 100, 20, "12", "Frame.Typ=\"15\"") +
        "<TvlmLineView Name=\"L\" Left=\"0\" Top=\"90\" Width=\"300\" Height=\"0\"/>"
        "<TvlmShapeView Name=\"Pic\" Left=\"0\" Top=\"100\" Width=\"40\" Height=\"30\" Shape=\"skEllipse\" "
        "Color=\"255\"/>"
        // A wide band picture under a subtotal: cut into pieces that must keep their cells.
        "<TvlmShapeView Name=\"Band\" Left=\"0\" Top=\"140\" Width=\"299\" Height=\"25\" "
        "Shape=\"skRoundRectangle\" Color=\"65535\"/>" +
        Memo("Sub", 40, 140, 160, 26, A("小計"), "HAlign=\"haCenter\"") +
        Memo("Link", 0, 180, 100, 20, A("第三頁"), "URL=\"@3\"") +
        // Values whose shown form a spreadsheet must keep.
        Memo("Pct", 0, 210, 60, 20, "5%") + Memo("Fixed", 60, 210, 60, 20, "1,234.50") +
        Memo("Paren", 120, 210, 60, 20, "(12.00)") + Memo("Zeros", 180, 210, 60, 20, "00123") +
        Memo("Date", 240, 210, 60, 20, "2024/01/05") + Memo("Exp", 0, 230, 60, 20, "1e5") +
        Memo("Dash", 100, 230, 60, 20, "dashed",
             "Frame.Typ=\"15\" Frame.Style=\"fsDash\" Frame.Width=\"2\" Frame.Color=\"255\"");
    std::string page2 = Memo("Second", 0, 0, 300, 20, A("第二頁 合計"), head);
    // 600 pixels wide, so this page makes use of its landscape paper. The heading on page 2 and
    // this one also give the page breaks and the page sizes something to show.
    std::string page3 = Memo("Third", 0, 0, 600, 20, A("橫向第三頁"), head);
    return testsupport::ReportXml(
        Page(page1) + Page(page2) +
        Page(page3, "Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\""));
}

// Each test gets its own folder and its own copy of the report. The exports go through the
// command-line tool, so reading the report and parsing the options are tested along with the
// writers.
class TableInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        input_ = dir_.Path("report.vl3");
        plat::WriteWholeFile(input_, ReportXml());
    }
    // Exports the report in one format and returns the path of the target. The extra options are
    // appended unquoted so that the shell splits them into separate arguments. A failed export is
    // recorded but does not stop the test, and the path is returned even when the mode writes no
    // file there.
    std::string Export(const std::string& format, const std::string& name, const std::string& extra = "") {
        std::string out;
        const std::string path = dir_.Path(name);
        int rc = Shell(std::string(VL3_CLI) + " --quiet export " + format + " " + Quote(input_) + " " +
                           Quote(path) + " " + extra,
                       out);
        EXPECT_EQ(rc, 0) << out;
        return path;
    }
    ScratchDir dir_;
    std::string input_;
};

TEST_F(TableInterop, TidyFindsNoErrorsInTheHtml) {
    if (!Have("tidy")) GTEST_SKIP() << "tidy is not installed";
    // The navigator export also makes the two files named after it, the main page and the button
    // page. They are checked on their own because tidy reads just the file it is given and does
    // not follow frames.
    std::vector<std::string> files = {Export("html", "single.html"),
                                      Export("html", "nav.html", "--set Navigator=True"),
                                      dir_.Path("nav.files/main.html"), dir_.Path("nav.files/nav.html")};
    // The returned path is dropped on purpose: Multipage writes numbered pages and no multi.html.
    Export("html", "multi.html", "--set Multipage=True");
    files.push_back(dir_.Path("multi.files/1.html"));
    files.push_back(dir_.Path("multi.files/2.html"));
    for (const std::string& f : files) {
        std::string out;
        // Exit 2 means errors; 1 only warnings (the documents are transitional HTML).
        int rc = Shell("tidy -e -q " + Quote(f), out);
        // The output is shown with the file name, as the same check runs over several documents.
        EXPECT_LT(rc, 2) << f << "\n" << out;
        EXPECT_EQ(out.find("Error:"), std::string::npos) << f << "\n" << out;
    }
    std::string html = ReadFile(dir_.Path("single.html"));
    EXPECT_NE(html.find("月報表 &lt;測試&gt; &amp; Co"), std::string::npos);
}

// Loads each mode in a real browser, presses the navigator buttons and checks that no request
// failed, nothing overflowed and the main frame shows the right page. A link to a file that was
// not written shows up here even if the HTML is well formed.
TEST_F(TableInterop, ChromiumLoadsEveryHtmlModeWithoutAFailedRequest) {
    // Distributions name the program differently, so both names are tried; an empty string means
    // neither was found.
    const std::string chromium = Have("chromium")           ? "chromium"
                                 : Have("chromium-browser") ? "chromium-browser"
                                                            : "";
    if (chromium.empty() || !Have("python3")) GTEST_SKIP() << "chromium is not installed";
    // The expected pages are ends of addresses, because the folder in front of them differs from
    // run to run. The modes without buttons have an empty list and are only loaded.
    struct Mode {
        const char* name;
        const char* options;
        // Navigator buttons pressed in turn and the main frame's page after each.
        std::vector<std::pair<const char*, const char*>> clicks;
    } modes[] = {
        {"single", "", {}},
        {"same", "--set PicsInSameFolder=True", {}},
        {"multi", "--set Multipage=True", {}},
        {"nav", "--set Navigator=True", {{"bNext", "main.html#2"}, {"bLast", "main.html#3"}}},
        {"multinav",
         "--set Multipage=True --set Navigator=True",
         {{"bNext", "multinav.files/2.html"},
          {"bLast", "multinav.files/3.html"},
          {"bFirst", "multinav.files/1.html"}}},
        {"moz",
         "--set Multipage=True --set Navigator=True --set MozillaFrames=True",
         {{"bNext", "moz.files/2.html"}, {"bNext", "moz.files/3.html"}, {"bPrev", "moz.files/2.html"}}},
        {"samenav",
         "--set Multipage=True --set Navigator=True --set PicsInSameFolder=True",
         {{"bLast", "samenav.3.html"}}},
    };
    // The command grows by one quoted JSON argument for each mode, so the script is started once
    // for them all.
    std::string cmd = "python3 " + Quote(std::string(VL3_INTEROP_DIR) + "/chromium_check.py") + " " +
                      chromium + " " + Quote(dir_.Path("profile"));
    for (const Mode& m : modes) {
        Export("html", std::string(m.name) + ".html", m.options);
        std::string check = "{\"url\": \"file://" + dir_.Path(std::string(m.name) + ".html") + "\"";
        // This mode has no page at the target path; its first numbered page is opened instead.
        if (std::string(m.name) == "multi")
            check = "{\"url\": \"file://" + dir_.Path("multi.files/1.html") + "\"";
        check += ", \"widths\": \"" + std::string(m.clicks.empty() ? "" : "mainFrame") + "\", \"clicks\": [";
        // For "nav" the list becomes [["topFrame", "bNext"], ["topFrame", "bLast"]]. The buttons
        // are in the top frame, while the result is read from the main frame.
        for (size_t i = 0; i < m.clicks.size(); ++i)
            check += std::string(i ? ", " : "") + "[\"topFrame\", \"" + m.clicks[i].first + "\"]";
        cmd += " " + Quote(check + "]}");
    }
    std::string out;
    // The limit covers all modes together. When it runs out, timeout returns a code other than 0
    // and the test ends with the output collected so far.
    ASSERT_EQ(Shell("timeout 120 " + cmd, out), 0) << out;
    std::vector<std::string> lines;
    // Browser messages may be mixed in, as the error stream is folded into the output. Only lines
    // that start like a JSON object are results.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        if (out.compare(at, 2, "{\"") == 0) lines.push_back(out.substr(at, end - at));
    // Results are matched to modes by position, so a missing line must end the test before the
    // loop uses the index.
    ASSERT_EQ(lines.size(), std::size(modes)) << out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Mode& m = modes[i];
        const std::string& line = lines[i];
        EXPECT_NE(line.find("\"failed\": []"), std::string::npos) << m.name << ": " << line;
        EXPECT_NE(line.find("\"overflow\": []"), std::string::npos) << m.name << ": " << line;
        // Each step's frames, in order: the main frame shows the page the button asked for.
        size_t at = line.find("\"frames\": [");
        // The first entry of the list is the state before any button. Each turn therefore first
        // skips to the next entry, then reads the main frame's address from there.
        for (const auto& [button, page] : m.clicks) {
            at = line.find("}, {", at);
            ASSERT_NE(at, std::string::npos) << m.name << " " << button << ": " << line;
            const size_t main = line.find("\"mainFrame\": \"", at);
            // 14 is the length of the text just searched for, from the quote before mainFrame to
            // the one that opens the address.
            const size_t end = line.find('"', main + 14);
            const std::string url = line.substr(main + 14, end - main - 14);
            EXPECT_EQ(url.substr(url.size() - std::string(page).size()), page) << m.name << " " << button;
            // Moves past the address just read, so that the next search cannot find the same step
            // again.
            at = end;
        }
    }
}

// One conversion run handles the three files because starting the office program is the slow part.
// The PDFs then show whether the texts arrived, and for the RTF also the number and the sizes of
// the pages.
TEST_F(TableInterop, LibreOfficeOpensTheRtfTheXmlSpreadsheetAndTheWorkbook) {
    if (!Have("soffice") || !Have("pdftotext"))
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    const std::vector<std::string> files = {Export("rtf", "doc.rtf"), Export("xml", "sheet.xls"),
                                            Export("xlsx", "book.xlsx")};
    // A profile named after the process keeps this run apart from an office program already in use
    // and from other test processes.
    const std::string profile = "file:///tmp/vl3_lo_profile_" + std::to_string(getpid());
    std::string cmd = "cd " + Quote(dir_.Root().string()) + " && soffice -env:UserInstallation=" + profile +
                      " --headless --convert-to pdf --outdir pdf doc.rtf sheet.xls book.xlsx";
    std::string out;
    // The inner shell is needed because timeout can only start a program, while the command begins
    // with the builtin cd. It also puts the whole chain under the time limit and into the
    // collected output.
    int rc = Shell("timeout 300 sh -c " + Quote(cmd), out);
    std::error_code ec;
    // Removed before the exit code is checked, so a failed conversion leaves no profile behind.
    // With the error code argument a problem in the removal does not throw.
    fs::remove_all("/tmp/vl3_lo_profile_" + std::to_string(getpid()), ec);
    ASSERT_EQ(rc, 0) << out;
    // One page per report page, each at its own size (portrait, portrait, landscape A4).
    std::string info;
    // The range asks for the size of each page. It reaches beyond the three expected, so that
    // extra pages would be listed in the failure message.
    ASSERT_EQ(Shell("pdfinfo -f 1 -l 9 " + Quote(dir_.Path("pdf/doc.pdf")), info), 0) << info;
    // The line end belongs to the match; without it, 30 pages would pass as 3.
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    // A4 is about 595 by 842 points, and the pages come out a fraction larger. The first number is
    // the width, so 843 shows that the third page is landscape.
    for (const char* size : {"Page    1 size:  596", "Page    2 size:  596", "Page    3 size:  843"})
        EXPECT_NE(info.find(size), std::string::npos) << size << "\n" << info;
    for (const char* name : {"doc", "sheet", "book"}) {
        std::string pdf = dir_.Path(std::string("pdf/") + name + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << name << "\n" << out;
        std::string text;
        // The dash sends the text to standard output, where Shell picks it up.
        ASSERT_EQ(Shell("pdftotext " + Quote(pdf) + " -", text), 0);
        // The negative amount is looked for without its sign, so the way a program draws the minus
        // does not matter.
        for (const char* expected :
             {"月報表 <測試> & Co", "印表機", "A-000001", "4357.42", "476.14", "第二頁 合計"})
            EXPECT_NE(text.find(expected), std::string::npos) << name << " lacks " << expected << "\n"
                                                              << text;
    }
}

// Checks what is stored in the cells, which a PDF cannot show: a number must be a number with a
// format that brings back the printed form, and a text that only looks like a number must stay
// text.
TEST_F(TableInterop, OpenpyxlReadsTheWorkbookValuesAndTypes) {
    const std::string python = PythonWithOpenpyxl();
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string book = Export("xlsx", "book.xlsx");
    // Prints one line for each filled cell with its position, type, value and number format, then
    // the counts of merged ranges, page breaks and pictures. The pictures are counted in the
    // archive itself, as files under xl/media.
    const std::string script =
        "import sys, zipfile, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value is not None: print(c.coordinate, type(c.value).__name__, c.value, "
        "c.number_format)\n"
        "for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value == 'dashed': print('border', c.border.left.style, c.border.left.color.rgb)\n"
        "print('merged', len(ws.merged_cells.ranges))\n"
        "print('breaks', len(ws.row_breaks.brk))\n"
        "media = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith('xl/media/')]\n"
        "print('images', len(media))\n";
    // Kept in a file because the script has quotes of its own; the shell then has to carry only
    // two paths.
    plat::WriteWholeFile(dir_.Path("read.py"), script);
    std::string out;
    ASSERT_EQ(Shell(python + " " + Quote(dir_.Path("read.py")) + " " + Quote(book), out), 0) << out;
    // "5%" is stored as 0.05 with the format 0%, and "(12.00)" as -12 with a format that puts
    // negatives in brackets. "00123" and "1e5" stay strings, since a number would lose their
    // written form. The leading space follows the cell position, which is left open. Three report
    // pages give two breaks.
    for (const char* expected :
         {" str 月報表 <測試> & Co", " str A-000001", " str 印表機", " float 4357.42 0.00",
          " float -476.14 0.00", " int 12 General", " str 第二頁 合計", " float 0.05 0%",
          " float 1234.5 #,##0.00", " int -12 0.00;(0.00)", " str 00123",
          " datetime 2024-01-05 00:00:00 yyyy/mm/dd", " str 1e5", "breaks 2", "images 3"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

}  // namespace
