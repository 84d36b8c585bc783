/*
 * Gives tests their surroundings: a private folder, a code page that is put back, shell commands
 * with captured output, and a report filled from XML in memory. Shell and HaveTool both run
 * through RunCommand, and RowPagesXml wraps its pages with ReportXml, whose text ReportFromXml can
 * read. The font setting goes into the process environment before main, so the commands started
 * later inherit it.
 */
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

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
    // The process id keeps parallel executables apart and the counter keeps folders of one process
    // apart: "vl3 test 4711-0", then "vl3 test 4711-1".
    path_ = std::filesystem::temp_directory_path() /
            ("vl3 test " + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder left by an earlier run is removed first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, which would end the process from
    // a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        out.push_back(e.path().filename().string());
    // directory_iterator promises no order, so sorting makes the list comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::set<std::string> TempDir::Entries() const {
    const std::vector<std::string> names = Names();
    return std::set<std::string>(names.begin(), names.end());
}

CodePageGuard::CodePageGuard(int codePage) : saved_(plat::CodePage()) {
    plat::SetCodePage(codePage);
}

CodePageGuard::~CodePageGuard() {
    plat::SetCodePage(saved_);
}

CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // A failed popen leaves the defaults: status -1 and empty output.
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit; death by a signal becomes -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int Shell(const std::string& command, std::string& out) {
    const CommandResult r = RunCommand(command);
    out = r.output;
    return r.status;
}

bool HaveTool(const char* name) {
    std::string out;
    return Shell(std::string("command -v ") + name, out) == 0;
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string A(const char* utf8) {
    return plat::Utf8ToAnsi(utf8);
}

std::unique_ptr<TvlmReport> ReportFromXml(const std::string& xml) {
    auto report = std::make_unique<TvlmReport>();
    // Set before the load, because the load is what may report problems.
    report->EngineOptions.SilentMode = true;
    plat::MemoryStream stream(xml);
    report->PreviewPages().LoadFromStream(stream, false);
    return report;
}

std::string ReportXml(const std::string& pages) {
    return "<?xml version=\"1.0\"?><preparedreport><previewpages>" + pages +
           "</previewpages></preparedreport>";
}

std::string RowPagesXml(int count) {
    std::string pages;
    for (int i = 0; i < count; ++i)
        pages +=
            "<TvlmReportPage Name=\"P\"><TvlmMemoView Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" "
            "GroupIndex=\"0\" Memo.Text=\"row " +
            std::to_string(i) + " total\"/></TvlmReportPage>";
    return ReportXml(pages);
}

}  // namespace testsupport
