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

int Shell(const std::string& cmd, std::string& out) {
    out.clear();
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool Have(const std::string& tool) {
    std::string out;
    return Shell("command -v " + tool, out) == 0;
}

// A python that has openpyxl, or empty.
std::string PythonWithOpenpyxl() {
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
        "Color=\"255\"/>";
    std::string page2 = Memo("Second", 0, 0, 300, 20, A("第二頁 合計"), head);
    return testsupport::ReportXml(Page(page1) + Page(page2));
}

class TableInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        input_ = dir_.Path("report.vl3");
        plat::WriteWholeFile(input_, ReportXml());
    }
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
    std::vector<std::string> files = {Export("html", "single.html"),
                                      Export("html", "nav.html", "--set Navigator=True"),
                                      dir_.Path("nav.files/main.html"), dir_.Path("nav.files/nav.html")};
    Export("html", "multi.html", "--set Multipage=True");
    files.push_back(dir_.Path("multi.files/1.html"));
    files.push_back(dir_.Path("multi.files/2.html"));
    for (const std::string& f : files) {
        std::string out;
        // Exit 2 means errors; 1 only warnings (the documents are transitional HTML).
        int rc = Shell("tidy -e -q " + Quote(f), out);
        EXPECT_LT(rc, 2) << f << "\n" << out;
        EXPECT_EQ(out.find("Error:"), std::string::npos) << f << "\n" << out;
    }
    std::string html = ReadFile(dir_.Path("single.html"));
    EXPECT_NE(html.find("月報表 &lt;測試&gt; &amp; Co"), std::string::npos);
}

TEST_F(TableInterop, LibreOfficeOpensTheRtfTheXmlSpreadsheetAndTheWorkbook) {
    if (!Have("soffice") || !Have("pdftotext"))
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    const std::vector<std::string> files = {Export("rtf", "doc.rtf"), Export("xml", "sheet.xls"),
                                            Export("xlsx", "book.xlsx")};
    const std::string profile = "file:///tmp/vl3_lo_profile_" + std::to_string(getpid());
    std::string cmd = "cd " + Quote(dir_.Root().string()) + " && soffice -env:UserInstallation=" + profile +
                      " --headless --convert-to pdf --outdir pdf doc.rtf sheet.xls book.xlsx";
    std::string out;
    int rc = Shell("timeout 300 sh -c " + Quote(cmd), out);
    std::error_code ec;
    fs::remove_all("/tmp/vl3_lo_profile_" + std::to_string(getpid()), ec);
    ASSERT_EQ(rc, 0) << out;
    for (const char* name : {"doc", "sheet", "book"}) {
        std::string pdf = dir_.Path(std::string("pdf/") + name + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << name << "\n" << out;
        std::string text;
        ASSERT_EQ(Shell("pdftotext " + Quote(pdf) + " -", text), 0);
        for (const char* expected :
             {"月報表 <測試> & Co", "印表機", "A-000001", "4357.42", "476.14", "第二頁 合計"})
            EXPECT_NE(text.find(expected), std::string::npos) << name << " lacks " << expected << "\n"
                                                              << text;
    }
}

TEST_F(TableInterop, OpenpyxlReadsTheWorkbookValuesAndTypes) {
    const std::string python = PythonWithOpenpyxl();
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string book = Export("xlsx", "book.xlsx");
    const std::string script =
        "import sys, zipfile, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value is not None: print(c.coordinate, type(c.value).__name__, c.value)\n"
        "print('merged', len(ws.merged_cells.ranges))\n"
        "print('breaks', len(ws.row_breaks.brk))\n"
        "media = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith('xl/media/')]\n"
        "print('images', len(media))\n";
    plat::WriteWholeFile(dir_.Path("read.py"), script);
    std::string out;
    ASSERT_EQ(Shell(python + " " + Quote(dir_.Path("read.py")) + " " + Quote(book), out), 0) << out;
    for (const char* expected : {" str 月報表 <測試> & Co", " str A-000001", " str 印表機", " float 4357.42",
                                 " float -476.14", " int 12", " str 第二頁 合計", "breaks 1", "images 1"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

}  // namespace
