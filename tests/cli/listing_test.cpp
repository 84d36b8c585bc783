// A report engine's long listing (hundreds of short difference elements per page) opens
// under the default limits in every command that reads a report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_support.h"

#ifdef VL3_SAMPLE_TOOL

namespace fs = std::filesystem;

namespace {

// The listing is generated once and shared by the tests, which read it and put their own outputs
// beside it in the same directory under other names.
class ListingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The directory comes first because the listing's path is built from it. Both are held by
        // pointer so that they are made here and deleted in TearDownTestSuite.
        dir_ = new testsupport::TempDir;
        // 1,500 pages: over 300,000 elements of about 17 bytes, past what a count of
        // elements used to let in, and quick to make.
        file_ = new std::string(dir_->File("listing.vl3"));
        const auto r = testsupport::RunCommand(std::string(VL3_SAMPLE_TOOL) + " " +
                                               testsupport::ShellQuote(*file_) + " --listing --pages 1500");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite() {
        delete file_;
        delete dir_;
    }
    static testsupport::CommandResult Vl3(const std::string& args) {
        return testsupport::RunCommand(std::string(VL3_CLI) + " --quiet " + args);
    }
    static std::string File() { return testsupport::ShellQuote(*file_); }
    static std::string Out(const std::string& name) { return testsupport::ShellQuote(dir_->File(name)); }

    static inline testsupport::TempDir* dir_ = nullptr;
    static inline std::string* file_ = nullptr;
};

}  // namespace

TEST_F(ListingTest, OpensInInfoAndFind) {
    const auto info = Vl3("info " + File());
    ASSERT_EQ(info.status, 0) << info.output.substr(0, 500);
    EXPECT_NE(info.output.find("\"pages\": 1500"), std::string::npos);

    // Rows 44996-45000 are on the last page; 44999 once, as an entry number.
    const auto hit = Vl3("find " + File() + " 44999");
    ASSERT_EQ(hit.status, 0) << hit.output;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The last page is right because 30 rows a page times 1500 pages makes 45000 rows.
    EXPECT_EQ(hit.output.rfind("1500 ", 0), 0u) << hit.output;
    EXPECT_EQ(std::count(hit.output.begin(), hit.output.end(), '\n'), 1);
    // The total pages in every header: "/ 1500" on every page, found from page 1499 on.
    const auto total = Vl3("find " + File() + " '/ 1500' --from-page 1499");
    ASSERT_EQ(total.status, 0) << total.output;
    EXPECT_EQ(std::count(total.output.begin(), total.output.end(), '\n'), 2) << total.output;
    const auto none = Vl3("find " + File() + " nowhere");
    // Finding nothing is a success with empty output, not an error status.
    EXPECT_EQ(none.status, 0) << none.output;
    EXPECT_EQ(none.output, "");
}

TEST_F(ListingTest, TextGivesTheRowsInReadingOrderAndAsTypedTable) {
    const auto plain = Vl3("text " + File() + " --pages 2");
    ASSERT_EQ(plain.status, 0) << plain.output;
    // Page 2 starts with row 31, after the 30 rows of page 1; the line above it is the page's
    // header.
    EXPECT_EQ(
        plain.output.rfind("中文報表 Ledger 頁 2 / 1500\n31 2026-08-04 AC1031 印表機 Printer 5 455.89\n", 0),
        0u)
        << plain.output.substr(0, 300);
    EXPECT_EQ(plain.output.find('\f'), std::string::npos);

    // The form feed stands between pages, not after the last: none for one page, one for two.
    const auto two = Vl3("text " + File() + " --pages 1-2");
    EXPECT_EQ(std::count(two.output.begin(), two.output.end(), '\f'), 1);

    const auto layout = Vl3("text " + File() + " --pages 2 --layout");
    ASSERT_EQ(layout.status, 0) << layout.output;
    // The amounts end in one column on every row.
    const size_t first = layout.output.find("455.89"), second = layout.output.find("535.08");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // The distance from the line end before it gives the amount's column, in bytes. Both amounts
    // are six characters long, so equal starts mean equal ends.
    const size_t lineOfFirst = layout.output.rfind('\n', first),
                 lineOfSecond = layout.output.rfind('\n', second);
    EXPECT_EQ(first - lineOfFirst, second - lineOfSecond);

    const auto tsv = Vl3("text " + File() + " --pages 2 --tsv");
    ASSERT_EQ(tsv.status, 0) << tsv.output;
    EXPECT_NE(tsv.output.find("\n31\t2026-08-04\tAC1031\t印表機 Printer\t"), std::string::npos)
        << tsv.output.substr(0, 300);

    // Two output forms at once, and a range that is no number, are usage errors: 2 and not 1.
    const auto both = Vl3("text " + File() + " --layout --tsv");
    EXPECT_EQ(both.status, 2);
    const auto badRange = Vl3("text " + File() + " --pages x");
    EXPECT_EQ(badRange.status, 2) << badRange.output;
}

TEST_F(ListingTest, OpensInEveryExport) {
    // Exporting page 1500 alone shows that the listing opens to its end, without the cost of
    // writing all its pages in nine formats.
    for (const char* format : {"txt", "html", "rtf", "xml", "xlsx", "pdf", "bmp", "jpeg", "tiff"}) {
        const std::string out = std::string("out.") + format;
        const auto r = Vl3(std::string("export ") + format + " " + File() + " " + Out(out) + " --pages 1500");
        EXPECT_EQ(r.status, 0) << format << ": " << r.output;
    }
    const auto saved = Vl3("save " + File() + " " + Out("saved.vl3"));
    EXPECT_EQ(saved.status, 0) << saved.output;
}

#else

// Takes the place of the tests above when they are compiled out, so that the run reports a skip
// instead of no listing test at all.
TEST(ListingTest, NeedsTheGenerator) {
    GTEST_SKIP() << "built without VL3_SAMPLE_TOOL";
}

#endif
