// Helpers shared by the test executables of every layer: a temporary folder, the code page
// for the length of a test, running a command, code-page text, and a report made from XML
// text. Every test
// executable is linked with this file, which also points the fonts at the test
// configuration (the project's fonts only) before anything draws.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TvlmReport;

namespace testsupport {

// A fresh folder under the system's temporary folder, with a blank in its name so that
// every test also runs on a path with blanks; removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string operator/(const std::string& name) const { return File(name); }
    // The names in the folder, sorted (temporary files included).
    std::vector<std::string> Names() const;
    std::set<std::string> Entries() const;
    int FileCount() const { return static_cast<int>(Names().size()); }

  private:
    std::filesystem::path path_;
};

// Sets the process code page and puts the old one back at the end of the scope.
class CodePageGuard {
  public:
    explicit CodePageGuard(int codePage);
    ~CodePageGuard();
    CodePageGuard(const CodePageGuard&) = delete;
    CodePageGuard& operator=(const CodePageGuard&) = delete;

  private:
    int saved_;
};

struct CommandResult {
    int status = -1;     // exit status; -1 when the command did not exit normally
    std::string output;  // standard output and standard error together
};
// Runs a shell command line.
CommandResult RunCommand(const std::string& command);
// The same, for tests that read the output and check the status in one line: the output
// goes to out and the exit status is returned.
int Shell(const std::string& command, std::string& out);
// Whether a program is on the PATH; tests of what other programs read back skip without it.
bool HaveTool(const char* name);
// The text quoted for a shell (single quotes).
std::string ShellQuote(const std::string& text);

// Code-page text of a UTF-8 literal.
std::string A(const char* utf8);
// Whether text holds part.
inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whole contents of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// A report whose prepared pages are read from XML text (not compressed), silent so that
// load problems stay in its Errors.
std::unique_ptr<TvlmReport> ReportFromXml(const std::string& xml);
// XML of a report with the given page elements inside <previewpages>.
std::string ReportXml(const std::string& pages);
// XML of a report of `count` pages, page i holding one memo "row i total": many small pages
// for the threads that work through a whole report.
std::string RowPagesXml(int count);

}  // namespace testsupport
