#include "support/test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// Every test executable, and every vl3 it starts, draws with the test font configuration:
// the project's aliases over the project's fonts only. Set before main, so before the
// font registry loads its configuration on first use.
const bool g_hermeticFonts = [] {
    ::setenv("VL3_FONTS_CONF", VL3_TEST_FONTS_CONF, 1);
    return true;
}();

}  // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vl3 test " + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
