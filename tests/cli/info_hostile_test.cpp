// vl3 info on files a user may be handed: a UTF-8 name with blanks, an outline nested
// thousands deep, hundreds of pages that cannot be built. The output stays valid and in
// proportion to the file, and a failing run says why on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "storage/resources.h"

namespace fs = std::filesystem;

namespace {

// What the tool prints for a message of the resource table (UTF-8), up to the first blank
// the test leaves unfilled.
std::string Said(std::string_view key, std::initializer_list<std::string> args = {}) {
    std::string text = plat::AnsiToUtf8(plat::Text(key, args));
    return text.substr(0, text.find("%s"));
}

// Builds small report files, runs the vl3 binary's info command on them through the shell, and
// judges exit status, standard output and standard error separately. Each test passes the path
// returned by Write straight to Info and reads the InfoRun that comes back. The fixture's folder
// has a blank in its name, so the single quotes Info puts around the path are needed in every
// test.
struct InfoRun {
    int status = -1;
    std::string out, err;
};

InfoRun Info(const fs::path& file) {
    // popen hands back standard output alone, so standard error takes the way round through a
    // file. The process id in its name keeps test processes running side by side apart.
    const fs::path errFile = fs::temp_directory_path() / ("vl3-info-err-" + std::to_string(getpid()));
    const std::string cmd =
        std::string(VL3_CLI) + " info '" + file.string() + "' 2>'" + errFile.string() + "'";
    InfoRun r;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = pclose(p);
    // A run ended by a signal has no exit status and becomes -1, so a crash matches neither the 0
    // nor the 1 the tests expect.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    fs::remove(errFile);
    return r;
}

class InfoHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vl3 info " + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Write(const std::string& name, const std::string& previewPages,
                   const std::string& outline = "") {
        const fs::path path = dir_ / name;
        // The unnamed stream closes at the end of this statement, so the whole file is on disk
        // before the command reads it.
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\"?><preparedreport><previewpages>" << previewPages
            << "</previewpages><outline>" << outline << "</outline></preparedreport>";
        return path;
    }
    fs::path dir_;
};

const std::string kPage =
    "<TvlmReportPage PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\"></TvlmReportPage>";

TEST_F(InfoHostile, NamesTheFileAsGivenInUtf8) {
    const InfoRun r = Info(Write("報表 測試.xml", kPage));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"file\": \"" + (dir_ / "報表 測試.xml").string() + "\""), std::string::npos)
        << r.out;
}

TEST_F(InfoHostile, DeepOutlinesStayInProportion) {
    const int depth = 30000;
    std::string outline;
    for (int i = 0; i < depth; ++i) outline += "<item text=\"o\" page=\"0\" top=\"1\">";
    for (int i = 0; i < depth; ++i) outline += "</item>";
    const InfoRun r = Info(Write("deep.xml", kPage, outline));
    ASSERT_EQ(r.status, 0) << r.err;
    // Each level costs a line of bounded length, however deep it lies.
    EXPECT_LT(r.out.size(), static_cast<size_t>(depth) * 250);
    size_t opened = 0, closed = 0;
    for (char c : r.out) opened += c == '[' ? 1 : 0, closed += c == ']' ? 1 : 0;
    // Equal counts mean that no array is left open; at least one per level means that no level was
    // dropped.
    EXPECT_EQ(opened, closed);
    EXPECT_GE(opened, static_cast<size_t>(depth));
}

TEST_F(InfoHostile, ListsAHundredProblemsCountsAllAndSaysWhy) {
    std::string pages = kPage;
    for (int i = 0; i < 300; ++i) pages += "<zz/>";
    const InfoRun r = Info(Write("broken.xml", pages));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"problemCount\": 300"), std::string::npos);
    EXPECT_NE(r.out.find(Said("cliPageProblem", {"101"})), std::string::npos);
    EXPECT_EQ(r.out.find(Said("cliPageProblem", {"102"})), std::string::npos);
    EXPECT_NE(r.err.find(Said("cliPagesNotBuilt", {"300", "301"})), std::string::npos) << r.err;
}

}  // namespace
