// vl3 print and vl3 printers where no printing system answers: usage errors, the virtual
// printer, a clear "the server cannot be reached" instead of a silent nothing, and print to
// file, which needs no printer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "print_test_support.h"

using namespace printtest;

namespace {

// vl3 with a CUPS server that does not exist; output (both streams) and exit code.
std::pair<std::string, int> Vl3(const TempDir& dir, const std::string& args) {
    std::string out = dir / "cli.out";
    std::string command =
        "CUPS_SERVER=" + Quote(dir / "no server.sock") + " " VL3_CLI " " + args + " >" + Quote(out) + " 2>&1";
    int rc = std::system(command.c_str());
    return {plat::ReadWholeFile(out), WEXITSTATUS(rc)};
}

}  // namespace

TEST(PrintCommand, UsageErrorsAndNoPrinters) {
    TempDir dir;
    TestReport report({A4()});
    std::string file = dir / "one page.vl3";
    report.Pages().SaveToFile(file);

    for (const char* bad : {"--odd --even", "--copies 0", "--copies many", "--to-file ''", "--duplex both",
                            "--number-up 3", "--color --monochrome"}) {
        auto [out, rc] = Vl3(dir, "print " + Quote(file) + " " + bad);
        EXPECT_EQ(rc, 2) << bad << ": " << out;
    }
    auto [none, rc] = Vl3(dir, "print " + Quote(file));
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(none, "vl3: 無法連線到列印伺服器\n");
    auto [named, rc2] = Vl3(dir, "print " + Quote(file) + " --printer laser");
    EXPECT_EQ(rc2, 1);
    EXPECT_EQ(named, "vl3: 無法連線到列印伺服器\n");

    auto [list, rc3] = Vl3(dir, "printers");
    EXPECT_EQ(rc3, 0);
    EXPECT_EQ(list, "vl3: 無法連線到列印伺服器\n* 虛擬\n");

    // The file is the document as it would print; no printer is needed for it, and
    // uncollated copies are all in it.
    std::string pdf = dir / "copies.pdf";
    auto [toFile, rc4] =
        Vl3(dir, "print " + Quote(file) + " --copies 2 --no-collate --to-file " + Quote(pdf));
    EXPECT_EQ(rc4, 0) << toFile;
    EXPECT_EQ(ReadPdf(pdf).texts, (std::vector<std::string>{"Page 1", "Page 1"}));

    // The job's choices are options of the command, taken with a file as with a printer.
    for (const char* good :
         {"--duplex long-edge", "--duplex printer", "--number-up 2", "--fit", "--color", "--monochrome"}) {
        auto [out, rc5] = Vl3(dir, "print " + Quote(file) + " " + good + " --to-file " + Quote(pdf));
        EXPECT_EQ(rc5, 0) << good << ": " << out;
    }
}
