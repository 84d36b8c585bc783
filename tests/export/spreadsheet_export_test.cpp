// The Excel XML spreadsheet and the workbook export: cell texts, merged cells, styles,
// page breaks, numbers, and what a failed save leaves behind.
#include <gtest/gtest.h>

#include "export/cell_value.h"
#include "export/xlsx_export.h"
#include "export/xml_export.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "table_test_support.h"

namespace {

using namespace tabletest;

// Goes through the whole export run and reads the saved file back, so the checks see the bytes on
// disk. The filter is new on each call, so no settings carry over between exports.
std::string ExportXml(TvlmReport& report, const std::string& path) {
    TvlmXMLExport f(true);
    RunFilter(report, f, path, [](TvlmXMLExport&) {});
    return ReadFile(path);
}

// Digits come out as character references by their code, so "1" is &#49; and "90" is &#57;&#48;. A
// line break inside the text becomes a single &#10;, while one at the end is dropped.
TEST(XMLExport, CellTexts) {
    struct Case {
        std::string ansi, xml;
    } cases[] = {
        {"A1", "A&#49;"},
        {"one\r\ntwo", "one&#10;two"},
        {"trailing\r\n", "trailing"},
        {"R&D <b> \"q\"", "R&amp;D &lt;b&gt; &quot;q&quot;"},
        {A("金額 90"), "金額 &#57;&#48;"},
    };
    for (const Case& c : cases) EXPECT_EQ(TvlmXMLExport::XmlText(c.ansi), c.xml);
}

TEST(XMLExport, WorkbookCellsStylesAndBreaks) {
    ScratchDir dir;
    const std::string framed = "Frame.Typ=\"15\" Frame.Width=\"2\"";
    // The memo edges make the grid. Left and right edges at 0, 50, 100, 150 and 160 give the
    // columns, so Span, 150 wide, covers three. E and F meet at height 20, which splits Span's 40
    // into two rows; without them it would cover one row and MergeDown would not be 1.
    std::string pages =
        Page(Memo("Span", 0, 0, 150, 40, "span", framed) + Memo("A", 0, 40, 50, 20, "a", "Frame.Typ=\"1\"") +
             Memo("B", 50, 40, 50, 20, "b", "Frame.Typ=\"1\"") +
             Memo("C", 100, 40, 50, 20, "c", "Frame.Typ=\"1\"") +
             Memo("D", 0, 60, 50, 20, "d", "Frame.Typ=\"1\"") +
             Memo("E", 150, 0, 10, 20, "e", "Frame.Typ=\"1\"") +
             Memo("F", 150, 20, 10, 20, "f", "Frame.Typ=\"1\"") +
             Memo("White", 0, 100, 50, 20, "hidden", "Color=\"16777215\"") +
             Memo("Dashed", 100, 100, 50, 20, "dash", "Frame.Typ=\"15\" Frame.Style=\"fsDash\"") +
             Memo("Name", 0, 130, 50, 20, "n",
                  "ParentFont=\"False\" Font.Name=\"" + A("新細明體") +
                      "\" Font.Height=\"-16\" Color=\"255\"")) +
        Page(Memo("P2", 0, 0, 50, 20, "two")) + Page(Memo("P3", 0, 0, 50, 20, "three"));
    auto report = ReportOf(pages);
    report->ReportOptions.Name = A("R&D 報表");
    report->ReportOptions.Author = "<me>";
    // A comma as the decimal separator shows that the numbers in the XML do not follow the local
    // setting. The point is put back right after the export, because the setting outlives this
    // test.
    plat::SetDecimalSeparator(',');
    std::string xml = ExportXml(*report, dir.Path("r.xls"));
    plat::SetDecimalSeparator('.');
    EXPECT_NE(xml.find("<Title>R&amp;D 報表</Title>"), std::string::npos);
    EXPECT_NE(xml.find("<Author>&lt;me&gt;</Author>"), std::string::npos);
    EXPECT_NE(xml.find("ss:FontName=\"新細明體\""), std::string::npos);
    // The memo over three columns and two rows is written once, on its first cell.
    EXPECT_NE(xml.find("<Cell ss:Index=\"1\" ss:MergeAcross=\"2\" ss:MergeDown=\"1\" ss:StyleID=\"s"),
              std::string::npos)
        << xml;
    EXPECT_EQ(Count(xml, "<Data ss:Type=\"String\">span</Data>"), 1);
    // A white memo without frame keeps its text, without fill.
    EXPECT_EQ(Count(xml, "<Data ss:Type=\"String\">hidden</Data>"), 1);
    EXPECT_EQ(xml.find("<Interior ss:Color=\"#ffffff\""), std::string::npos);
    EXPECT_NE(xml.find("<Interior ss:Color=\"#ff0000\" ss:Pattern=\"Solid\"/>"), std::string::npos);
    // Only Span has Frame.Width 2, and its frame has four sides, so exactly four borders carry the
    // heavier weight. Dashed gives its four dashed borders in the same way.
    EXPECT_EQ(Count(xml, "ss:Weight=\"3\" "), 4);
    EXPECT_GE(Count(xml, "ss:Weight=\"1\" "), 1);
    // Breaks stand between pages, so three pages give two.
    EXPECT_EQ(Count(xml, "<RowBreak>"), 2);
    EXPECT_EQ(Count(xml, "ss:LineStyle=\"Dash\""), 4);
    // The width of 50 is divided by 1.43, giving 34.965034965035. The row height checked below is
    // 20 / 1.35 = 14.8148148148148, and the margin is 10 mm / 25.4 = 0.393700787401575 inches.
    EXPECT_NE(xml.find("<Column ss:AutoFitWidth=\"0\" ss:Width=\"34.965034965035\"/>"), std::string::npos);
    EXPECT_EQ(xml.find("Width=\"34,"), std::string::npos);
    EXPECT_NE(xml.find("<PageMargins x:Bottom=\"0.393700787401575\""), std::string::npos);
    EXPECT_NE(xml.find("<Row ss:Height=\"14.8148148148148\">"), std::string::npos);
}

TEST(XLSXExport, CellNamesNumbersAndTexts) {
    struct Name {
        int col, row;
        // Column letters count without a zero: 26 is Z, 27 starts again at AA, 53 = 2 * 26 + 1 is
        // BA, and 702 = 26 * 26 + 26 is ZZ, the last name of two letters.
        const char* name;
    } names[] = {{1, 1, "A1"},   {26, 2, "Z2"},  {27, 3, "AA3"},
                 {52, 4, "AZ4"}, {53, 5, "BA5"}, {702, 6, "ZZ6"}};
    for (const Name& n : names) EXPECT_EQ(TvlmXLSExport::CellName(n.col, n.row), n.name);

    // Text counts as a number only if nothing is lost by it. Leading zeros, a plus sign, or a
    // comma that does not group three digits ("1,23") keep it text. Brackets mean negative, and a
    // percent sign divides by 100.
    struct Number {
        const char* text;
        bool number;
        double value;
    } numbers[] = {
        {"4357.42", true, 4357.42},
        {"-476.14", true, -476.14},
        {"12", true, 12},
        {" 7 ", true, 7},
        {"1,234.5", true, 1234.5},
        {"(30)", true, -30},
        {"5%", true, 0.05},
        {"1e3", false, 0},  // a number would show 1000
        {"00123", false, 0},
        {"+886", false, 0},
        {".5", true, 0.5},
        {"A-000001", false, 0},
        {"1,23", false, 0},
        {"12a", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1.2.3", false, 0},
        {"1234567890123456", false, 0},  // 16 digits would lose the last one
        {"=1+1", false, 0},
    };
    for (const Number& n : numbers) {
        double v = -1;
        EXPECT_EQ(TvlmXLSExport::ParseNumber(n.text, v), n.number) << n.text;
        // The value is compared only for accepted texts; what a refused one leaves in v is not
        // checked.
        if (n.number) {
            EXPECT_DOUBLE_EQ(v, n.value) << n.text;
        }
    }
    // CR LF becomes one LF, the control character goes, and all line breaks at the end are
    // dropped, not just one.
    EXPECT_EQ(TvlmXLSExport::CleanCellText("a\r\nb\x01\n\n"), "a\nb");
}

// Each text must give both a value and a format that shows it again as it was: "12.50%" is stored
// as 0.125 with two decimals, and "(12.00)" as -12 with a bracketed negative part. Dates are day
// numbers, 45296 for 5 January 2024, and times are fractions of a day, so 12:30 is 12.5 / 24.
// Dates or times that do not exist, such as 2023/02/29 and 24:00, stay text.
TEST(XLSXExport, CellValuesKeepTheFormTheReportShowed) {
    struct Case {
        std::string text;
        bool number;
        double value;
        const char* format;
    } cases[] = {
        {"5%", true, 0.05, "0%"},
        {"12.50%", true, 0.125, "0.00%"},
        {"792.90", true, 792.9, "0.00"},
        {"1,234.50", true, 1234.5, "#,##0.00"},
        {"(12.00)", true, -12, "0.00;(0.00)"},
        {"(1,200)", true, -1200, "#,##0;(#,##0)"},
        {"-476.14", true, -476.14, "0.00"},
        {"12", true, 12, ""},
        {"0", true, 0, ""},
        {".5", true, 0.5, "#.0"},
        {"$1,234.50", true, 1234.5, "\"$\"#,##0.00"},
        {"NT$-80", true, -80, "\"NT$\"0"},
        {A("￥300"), true, 300, "\"\xEF\xBF\xA5\"0"},
        {"2024/01/05", true, 45296, "yyyy/mm/dd"},
        {"2024-1-5", true, 45296, "yyyy-m-d"},
        {"12:30", true, 0.5208333333333334, "hh:mm"},
        {"2024/01/05 08:15:30", true, 45296 + (8 * 3600 + 15 * 60 + 30) / 86400.0, "yyyy/mm/dd hh:mm:ss"},
        {"2023/02/29", false, 0, ""},
        {"24:00", false, 0, ""},
        {"00123", false, 0, ""},
        {"1e5", false, 0, ""},
        {"0912-345-678", false, 0, ""},
        {"1234567890123456", false, 0, ""},
        {A("民國113年1月5日"), false, 0, ""},
    };
    for (const Case& c : cases) {
        const TvlmCellValue v = TvlmCellValue::Of(c.text);
        EXPECT_EQ(v.IsNumber, c.number) << c.text;
        // For plain text, Number and Format are left unchecked.
        if (!c.number) continue;
        EXPECT_DOUBLE_EQ(v.Number, c.value) << c.text;
        EXPECT_EQ(v.Format, c.format) << c.text;
    }
}

TEST(XLSXExport, SavesAtomicallyAndReportsFailures) {
    ScratchDir dir;
    auto report = ReportOf(Page(Memo("M", 0, 0, 100, 20, "12")));
    TvlmXLSExport f(true);
    RunFilter(*report, f, dir.Path("r.xlsx"), [](TvlmXLSExport&) {});
    // A workbook is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(ReadFile(dir.Path("r.xlsx")).substr(0, 2), "PK");
    // A folder that does not exist is an error; nothing is left anywhere.
    TvlmXLSExport g(true);
    EXPECT_THROW(RunFilter(*report, g, dir.Path("no/r.xlsx"), [](TvlmXLSExport&) {}), plat::FileError);
    // A failing run keeps the old file.
    plat::WriteWholeFile(dir.Path("old.xlsx"), "old");
    TvlmXLSExport h(true);
    // The report has one page, so asking for page 4 makes the run fail although the target can be
    // written.
    h.PageRange = "4";
    EXPECT_THROW(RunFilter(*report, h, dir.Path("old.xlsx"), [](TvlmXLSExport&) {}), plat::Error);
    EXPECT_EQ(ReadFile(dir.Path("old.xlsx")), "old");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Root())) ++files;
    // Only r.xlsx and old.xlsx may remain. A leftover temporary file, or a newly made "no" folder,
    // would raise the count.
    EXPECT_EQ(files, 2u);
}

}  // namespace
