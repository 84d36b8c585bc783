// The command-line contract: output, exit status 1 for errors, 2 for usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "pdf_image/export_formats.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/resources.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What the tool prints for a message of the resource table (UTF-8), up to the first blank
// the test leaves unfilled.
std::string Said(std::string_view key, std::initializer_list<std::string> args = {}) {
    std::string text = plat::AnsiToUtf8(plat::Text(key, args));
    // When no blank is left, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find("%s"));
}

struct Result {
    int status;
    std::string out;
};

// The arguments are a piece of shell command line, which the tests use for quotes, redirections
// and background jobs. Paths go in unquoted, so the temporary directory must have no blanks in its
// name. Error messages are looked for in out as well, so a test that means standard output alone
// redirects standard error away.
Result RunVl3(const std::string& args) {
    const testsupport::CommandResult r = testsupport::RunCommand(std::string(VL3_CLI) + " " + args);
    return {r.status, r.output};
}

// Each test gets a directory of its own, named after the process and the test, so that tests run
// side by side do not meet in each other's files.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vl3-cli-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }
    fs::path dir_;
};

// Tests below count on its three pages, the third one landscape: page 3 exists, pages 4 and 7-9 do
// not.
const std::string kFixture = std::string(VL3_TEST_DATA) + "/small_report.xml";

}  // namespace

TEST_F(CliTest, InfoPrintsPagesSizesOutlineAndAnchors) {
    Result r = RunVl3("info " + kFixture);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"pages\": 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"sizes\": [[794, 1123], [794, 1123], [1123, 794]]"), std::string::npos);
    EXPECT_NE(r.out.find("{\"text\": \"Sub\", \"pageIndex\": 1, \"top\": 5}"), std::string::npos);
    EXPECT_NE(r.out.find("{\"text\": \"A1\", \"pageIndex\": 2, \"top\": 4}"), std::string::npos);
}

TEST_F(CliTest, SaveWritesACompressedFileThatLoadsAgain) {
    Result r = RunVl3("save " + kFixture + " " + Path("out.vl3"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string bytes = plat::ReadWholeFile(Path("out.vl3"));
    ASSERT_GT(bytes.size(), 20u);
    // The gzip signature, then method 8, deflate, and flag 8, which says that a file name follows
    // in the header.
    EXPECT_EQ(bytes.substr(0, 4), "\x1f\x8b\x08\x08");
    EXPECT_EQ(RunVl3("info " + Path("out.vl3")).status, 0);
    // The standard tool has to unpack it as well. It checks the length and CRC at the end of the
    // data, so a truncated stream would fail here.
    EXPECT_EQ(std::system(("gzip -dc < " + Path("out.vl3") + " > /dev/null").c_str()), 0);
}

// A pipe cannot go back to patch a gzip header or a zip directory: what arrives through it
// is still whole, and the FIFO stays a FIFO.
TEST_F(CliTest, OutputsIntoAFifo) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* command;
        const char* starts;
    } cases[] = {{"save", "\x1f\x8b"}, {"export xlsx", "PK"}, {"export pdf", "%PDF"}};
    for (const Case& c : cases) {
        const std::string copy = Path("copy");
        // Opening a FIFO to write waits for a reader, so vl3 runs in the background while cat
        // drains it. The closing wait $! makes the shell return the status of vl3 instead of that
        // of cat, and it comes after cat has seen the end of the data.
        Result r = RunVl3(std::string(c.command) + " " + kFixture + " " + fifo + " --quiet & cat " + fifo +
                          " > " + copy + "; wait $!");
        ASSERT_EQ(r.status, 0) << c.command << r.out;
        const std::string bytes = plat::ReadWholeFile(copy);
        EXPECT_GT(bytes.size(), 10u) << c.command;
        EXPECT_EQ(bytes.rfind(c.starts, 0), 0u) << c.command;
        if (std::string(c.command) == "save") {
            EXPECT_EQ(RunVl3("info " + copy).status, 0);
        }
        struct stat st {};
        // A writer that fills a temporary file and renames it over the target would leave a
        // regular file here. lstat looks at the name itself, without following a link.
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.command;
    }
}

TEST_F(CliTest, ErrorsAndUsage) {
    Result missing = RunVl3("info " + Path("nothing.vl3"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("nothing.vl3"), std::string::npos);

    // A gzip file from a standard tool has a time stamp where the checksum belongs.
    plat::WriteWholeFile(Path("plain.xml"), plat::ReadWholeFile(kFixture));
    // Gzip gets the file by name, since that is how it comes to store the file's time stamp in the
    // header.
    ASSERT_EQ(std::system(("gzip -c " + Path("plain.xml") + " > " + Path("foreign.vl3")).c_str()), 0);
    Result foreign = RunVl3("info " + Path("foreign.vl3"));
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.out.find("Stream decompress error"), std::string::npos) << foreign.out;

    plat::WriteWholeFile(Path("bad.vl3"), "<?xml version=\"1.0\"?><preparedreport><a></b></preparedreport>");
    Result bad = RunVl3("info " + Path("bad.vl3"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("Invalid file format"), std::string::npos) << bad.out;

    EXPECT_EQ(RunVl3("").status, 2);
    EXPECT_EQ(RunVl3("frobnicate x").status, 2);
    EXPECT_EQ(RunVl3("save only-one").status, 2);

    // A mistyped or misplaced option is a usage error, not silently ignored; the global
    // options go with every command.
    const std::pair<std::string, std::string> mistyped[] = {
        {"info " + kFixture + " --bogus", "bogus"},
        {"save " + kFixture + " " + Path("o.vl3") + " --page 2", "page"},
        {"render " + kFixture + " " + Path("o.png") + " --pages 1", "pages"},
        {"find " + kFixture + " x --zoom 2", "zoom"},
        {"export txt " + kFixture + " " + Path("o.txt") + " --printer p", "printer"},
        {"printers --copies 2", "copies"},
        {"print " + kFixture + " --to-file " + Path("o.pdf") + " --case", "case"},
    };
    // Options such as page, pages, zoom and case are valid with other commands, so the check has
    // to go by command and not by one common list. The message gives the name without its dashes.
    for (const auto& [args, option] : mistyped) {
        Result r = RunVl3(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find("vl3: " + Said("cliUnknownOption", {option}) + "\n"), std::string::npos)
            << r.out;
    }
    EXPECT_EQ(RunVl3("info " + kFixture + " --quiet --codepage 950").status, 0);
    // The refused save above named this target: the options are checked before anything is
    // written.
    EXPECT_FALSE(fs::exists(Path("o.vl3")));
    // The usage text names every export format, in the order of the export menu.
    EXPECT_NE(RunVl3("help").out.find("FORMAT: txt html xlsx xml rtf bmp jpeg tiff pdf\n"),
              std::string::npos);
}

// The shell completion offers the formats the export table has, in its order.
TEST(CliCompletion, OffersTheExportFormats) {
    const std::string script = plat::ReadWholeFile(std::string(VL3_TEST_DATA) + "/../../data/completion/vl3");
    // The closing quote and line end are part of the search, so an extra format at the end of the
    // script's list fails too.
    EXPECT_NE(script.find("local formats=\"" + ExportFormatNames() + "\"\n"), std::string::npos) << script;
}

// Help and version go to standard output and succeed, wherever they stand.
TEST_F(CliTest, HelpAndVersion) {
    for (const char* args : {"--help", "help", "export --help", "--quiet --help"}) {
        Result help = RunVl3(std::string(args) + " 2>/dev/null");
        EXPECT_EQ(help.status, 0) << args;
        EXPECT_EQ(help.out.rfind("usage: vl3 ", 0), 0u) << args << ": " << help.out;
    }
    Result version = RunVl3("--version 2>/dev/null");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("vl3 [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST_F(CliTest, FailedSaveKeepsTheOldFile) {
    plat::WriteWholeFile(Path("keep.vl3"), "precious");
    // The source does not load: nothing may touch the target.
    EXPECT_EQ(RunVl3("save " + Path("none.vl3") + " " + Path("keep.vl3")).status, 1);
    EXPECT_EQ(plat::ReadWholeFile(Path("keep.vl3")), "precious");
}

TEST_F(CliTest, RenderWritesThePageAsPng) {
    Result r = RunVl3("render " + kFixture + " " + Path("p.png") + " --page 3 --zoom 0.5");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string png = plat::ReadWholeFile(Path("p.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG numbers have their high byte first. Each char goes through unsigned char, because a
    // signed one from 0x80 up would be widened with ones and spoil the higher bytes of the result.
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    // Width and height sit at offsets 16 and 20 of a PNG, behind the signature and the IHDR length
    // and type, hence the 24 bytes asked for above. 1123 x 0.5 = 561.5 becomes 562, and 794 x 0.5
    // = 397.
    EXPECT_EQ(be32(16), 562u);  // the landscape page at half size
    EXPECT_EQ(be32(20), 397u);

    EXPECT_EQ(RunVl3("render " + kFixture + " " + Path("q.png") + " --page 9").status, 1);
    EXPECT_EQ(RunVl3("render " + kFixture + " " + Path("q.png") + " --zoom fast").status, 2);
    EXPECT_FALSE(fs::exists(Path("q.png")));
}

TEST_F(CliTest, FindPrintsOneLinePerHit) {
    std::string xml =
        "<?xml version=\"1.0\"?><preparedreport><previewpages>"
        "<TvlmReportPage Name=\"P1\"><TvlmMemoView Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
        "GroupIndex=\"0\" Memo.Text=\"Total 12\"/></TvlmReportPage>"
        "<TvlmReportPage Name=\"P2\"><TvlmMemoView Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
        "GroupIndex=\"0\" Memo.Text=\"total 13\"/></TvlmReportPage></previewpages></preparedreport>";
    plat::WriteWholeFile(Path("f.vl3"), xml);
    Result all = RunVl3("find " + Path("f.vl3") + " TOTAL");
    ASSERT_EQ(all.status, 0) << all.out;
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 2);
    // A hit starts with its page and the left and top of its box: page 1, then 2 and 1, a little
    // inside the memo that starts at 0, 0.
    EXPECT_EQ(all.out.rfind("1 2 1 ", 0), 0u) << all.out;
    Result cased = RunVl3("find " + Path("f.vl3") + " total --case");
    EXPECT_EQ(cased.out.rfind("2 ", 0), 0u) << cased.out;
    EXPECT_EQ(RunVl3("find " + Path("f.vl3") + " Total --from-page 2").out.rfind("2 ", 0), 0u);
}

// Each option of find on one small report: width folding on by default and off on request,
// variants, number queries with a column, boxes of the match, the line around it and JSON.
TEST_F(CliTest, FindOptionsMatchAndReportAsAsked) {
    // Memo text goes into the file in the ANSI code page, while the search terms are passed to vl3
    // in UTF-8.
    auto memo = [](int left, int top, const char* utf8) {
        return "<TvlmMemoView Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
               "\" Width=\"200\" Height=\"20\" GroupIndex=\"0\" Memo.Text=\"" + plat::Utf8ToAnsi(utf8) +
               "\"/>";
    };
    plat::WriteWholeFile(Path("o.vl3"),
                         "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage Name=\"P1\">" +
                             memo(0, 0, "ＡＢＣ 合計") + memo(0, 20, "外接硬碟") + memo(300, 40, "12,500") +
                             memo(0, 60, "20000") + memo(300, 80, "9,000") +
                             "</TvlmReportPage></previewpages></preparedreport>");
    const std::string file = Path("o.vl3");
    auto lines = [](const std::string& out) { return std::count(out.begin(), out.end(), '\n'); };

    EXPECT_EQ(lines(RunVl3("find " + file + " ABC").out), 1);
    EXPECT_EQ(lines(RunVl3("find " + file + " ABC --no-fold-width").out), 0);
    // The memo has 硬碟; 硬盘 finds it only through the variants.
    EXPECT_EQ(lines(RunVl3("find " + file + " 硬盘").out), 0);
    EXPECT_EQ(lines(RunVl3("find " + file + " 硬盘 --variants").out), 1);
    EXPECT_EQ(lines(RunVl3("find " + file + " 12500").out), 1);

    // The run's box by default, the match's with --match-boxes: same start, narrower.
    int page, l1, t1, r1, b1, l2, t2, r2, b2;
    ASSERT_EQ(
        std::sscanf(RunVl3("find " + file + " ABC").out.c_str(), "%d %d %d %d %d", &page, &l1, &t1, &r1, &b1),
        5);
    ASSERT_EQ(std::sscanf(RunVl3("find " + file + " ABC --match-boxes").out.c_str(), "%d %d %d %d %d", &page,
                          &l2, &t2, &r2, &b2),
              5);
    // ABC opens the run ＡＢＣ 合計, so both boxes start at the same left; the match's box ends before
    // 合計.
    EXPECT_EQ(l1, l2);
    EXPECT_LT(r2, r1);

    Result context = RunVl3("find " + file + " 合計 --context");
    EXPECT_NE(context.out.find("\tＡＢＣ «合計»\n"), std::string::npos) << context.out;

    // The single quotes matter: bare, the > would make the shell redirect the output to a file
    // named 10000. 12,500 and 20000 pass, 9,000 does not.
    Result numbers = RunVl3("find " + file + " --number '>10000' --context");
    ASSERT_EQ(numbers.status, 0) << numbers.out;
    EXPECT_EQ(lines(numbers.out), 2) << numbers.out;
    // All three numbers are at least 9000, so the column alone decides: 12,500 and 9,000 lie in
    // memos from 300 to 500, which overlap 320..400, while the memo of 20000 ends at 200.
    Result column = RunVl3("find " + file + " --number '>=9000' --column 320..400");
    EXPECT_EQ(lines(column.out), 2) << column.out;  // 12,500 and 9,000, not 20000

    Result json = RunVl3("find " + file + " ABC --json");
    EXPECT_EQ(json.out.rfind("[\n  {\"page\": 1, \"box\": [", 0), 0u) << json.out;
    // Match positions count characters: ＡＢＣ gives 3, though it takes nine bytes in UTF-8.
    EXPECT_NE(json.out.find("\"text\": \"ＡＢＣ 合計\", \"match\": [0, 3]}\n]\n"), std::string::npos)
        << json.out;
    EXPECT_EQ(RunVl3("find " + file + " zzz --json").out, "[]\n");

    // Refused are a number without a comparison, a text together with a number query, and a column
    // whose end lies before its start.
    EXPECT_EQ(RunVl3("find " + file + " --number 10000").status, 2);
    EXPECT_EQ(RunVl3("find " + file + " ABC --number '>1'").status, 2);
    EXPECT_EQ(RunVl3("find " + file + " ABC --column 9..1").status, 2);
}

TEST_F(CliTest, ExportWritesOneImagePerSelectedPage) {
    Result r = RunVl3("export bmp " + kFixture + " " + Path("out.bmp") +
                      " --pages 3,1 --set CropImages=False --quiet");
    ASSERT_EQ(r.status, 0) << r.out;
    // Images are numbered by their place in the selection, not by page: 3,1 gives two files, 1 and
    // 2, and no out.3.bmp.
    EXPECT_TRUE(fs::exists(Path("out.1.bmp")));
    EXPECT_TRUE(fs::exists(Path("out.2.bmp")));
    EXPECT_FALSE(fs::exists(Path("out.3.bmp")));
    EXPECT_EQ(plat::ReadWholeFile(Path("out.1.bmp")).substr(0, 2), "BM");

    // An unknown property, a value that is no Boolean and an unknown format are usage errors; a
    // folder that does not exist is a failure of the export itself, hence 1.
    EXPECT_EQ(RunVl3("export bmp " + kFixture + " " + Path("x.bmp") + " --set NoSuch=1").status, 2);
    EXPECT_EQ(RunVl3("export bmp " + kFixture + " " + Path("x.bmp") + " --set CropImages=maybe").status, 2);
    EXPECT_EQ(RunVl3("export gif " + kFixture + " " + Path("x.gif")).status, 2);
    EXPECT_EQ(RunVl3("export bmp " + kFixture + " " + Path("nofolder/x.bmp")).status, 1);
}

// Every format, one answer: no file name, or a page selection without pages, is an error
// that writes nothing and leaves an older file alone.
TEST_F(CliTest, ExportWithoutFileNameOrPagesIsAnError) {
    plat::WriteWholeFile(Path("keep.txt"), "precious");
    for (const char* format : {"txt", "pdf", "bmp", "jpeg", "tiff"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(RunVl3(std::string("export ") + format + " " + kFixture + " '' --quiet").status, 2);
        // An empty filename property takes away the name given as argument, and the answer is the
        // same as for an empty argument.
        EXPECT_EQ(RunVl3(std::string("export ") + format + " " + kFixture + " " + Path("x") +
                         " --set filename= --quiet")
                      .status,
                  2);
        const std::string target = Path(std::string("keep.") + format);
        if (!fs::exists(target)) plat::WriteWholeFile(target, "precious");
        // Both selections are well formed but hold none of the pages 1 to 3, so the status is 1,
        // and the message gives the page count.
        for (const char* selection : {"--pages 7-9", "--pages 0"}) {
            Result r = RunVl3(std::string("export ") + format + " " + kFixture + " " + target + " " +
                              selection + " --quiet");
            EXPECT_EQ(r.status, 1) << selection << r.out;
            EXPECT_NE(r.out.find("報表共 3 頁"), std::string::npos) << selection << r.out;
            EXPECT_EQ(plat::ReadWholeFile(target), "precious") << selection;
        }
        // A current page outside the report is a mistake on the command line, whatever the number.
        for (const char* current : {"0", "-1", "4", "2147483647"}) {
            // 0 and 4 lie just outside 1 to 3; 2147483647 is the largest 32-bit int, where adding
            // one in a range check would overflow.
            Result r = RunVl3(std::string("export ") + format + " " + kFixture + " " + target +
                              " --current " + current + " --quiet");
            EXPECT_EQ(r.status, 2) << current << r.out;
            EXPECT_NE(r.out.find(Said("cliCurrentNotAPage", {current, "3"})), std::string::npos)
                << current << r.out;
            EXPECT_EQ(plat::ReadWholeFile(target), "precious") << current;
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        // Whatever is not one of the keep files, such as x or a half-written temporary, was left
        // by a refused export.
        EXPECT_EQ(name.rfind("keep.", 0), 0u) << "left behind: " << name;
    }
}

TEST_F(CliTest, ExportPdfOfTheCurrentPage) {
    Result r = RunVl3("export pdf " + kFixture + " " + Path("all.pdf") + " --quiet");
    ASSERT_EQ(r.status, 0) << r.out;
    r = RunVl3("export pdf " + kFixture + " " + Path("third.pdf") + " --current 3 --quiet");
    ASSERT_EQ(r.status, 0) << r.out;
    auto pages = [](const std::string& pdf) {
        const std::string bytes = plat::ReadWholeFile(pdf);
        EXPECT_EQ(bytes.rfind("%PDF-1.3", 0), 0u);
        // The page count is read from the first /Count entry. 7 is the length of the search text,
        // atoi stops behind the digits, and -1 stands for no entry, which matches no expected
        // count.
        const size_t at = bytes.find("/Count ");
        return at == std::string::npos ? -1 : std::atoi(bytes.c_str() + at + 7);
    };
    EXPECT_EQ(pages(Path("all.pdf")), 3);
    EXPECT_EQ(pages(Path("third.pdf")), 1);
    // The landscape page: its media box is wider than high.
    EXPECT_NE(plat::ReadWholeFile(Path("third.pdf")).find("/MediaBox [0 0 842"), std::string::npos);
    EXPECT_EQ(RunVl3("export pdf " + kFixture + " " + Path("x.pdf") + " --current third").status, 2);
}

// The code page decides how the file's bytes read: B5 E5 is one character in 950 and two
// in 1252.
TEST_F(CliTest, CodePageChangesHowTextReads) {
    // The two bytes are written as escapes because they are not valid UTF-8 like the rest of this
    // source. The blank after them ends the escape, which would otherwise take in further hex
    // digits.
    const std::string xml =
        "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage Name=\"P1\">"
        "<TvlmMemoView Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" GroupIndex=\"0\" "
        "Memo.Text=\"\xB5\xE5 x\"/></TvlmReportPage></previewpages></preparedreport>";
    plat::WriteWholeFile(Path("cp.vl3"), xml);
    // Without the option the file reads as 950. The search term is UTF-8 in all these runs; the
    // code page applies to the bytes of the file.
    EXPECT_EQ(RunVl3("find " + Path("cp.vl3") + " \xE8\x90\x84").out.rfind("1 ", 0), 0u);  // 萄 in 950
    EXPECT_EQ(RunVl3("--codepage 1252 find " + Path("cp.vl3") + " \xE8\x90\x84").out, "");
    EXPECT_EQ(RunVl3("--codepage 1252 find " + Path("cp.vl3") + " \xC2\xB5\xC3\xA5").out.rfind("1 ", 0),
              0u);  // µå in 1252
    EXPECT_NE(RunVl3("--codepage 99999 find " + Path("cp.vl3") + " x").status, 0);
}
