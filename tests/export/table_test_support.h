// Small reports for the table export tests, written as the file's XML, and a scratch
// folder per test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/xml_document.h"
#include "support/test_support.h"

namespace tabletest {

namespace fs = std::filesystem;

using testsupport::A;

// A memo element; text is attribute text (escape it with EscapeXMLText for CR LF etc.).
inline std::string Memo(const std::string& name, double left, double top, double width, double height,
                        const std::string& ansiText, const std::string& extra = "") {
    auto num = [](double v) {
        std::string s = std::to_string(v);
        return s;
    };
    return "<TvlmMemoView Name=\"" + name + "\" Left=\"" + num(left) + "\" Top=\"" + num(top) +
           "\" Width=\"" + num(width) + "\" Height=\"" + num(height) + "\" Memo.Text=\"" +
           EscapeXMLText(ansiText) + "\" " + extra + "/>";
}

// A page of 210 x 297 mm with 10 mm margins holding content.
inline std::string Page(const std::string& content, const std::string& extra = "") {
    return "<TvlmReportPage Name=\"P\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" "
           "BottomMargin=\"10\" " +
           extra + ">" + content + "</TvlmReportPage>";
}

inline std::unique_ptr<TvlmReport> ReportOf(const std::string& pages) {
    return testsupport::ReportFromXml(testsupport::ReportXml(pages));
}

inline std::string ReadFile(const std::string& path) {
    return plat::ReadWholeFile(path);
}

inline int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

// A scratch folder with a blank in its name, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        path_ = fs::temp_directory_path() /
                ("vl3 table " + std::to_string(getpid()) + "_" + std::to_string(next_++));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& Root() const { return path_; }

  private:
    fs::path path_;
    static inline int next_ = 0;
};

// Runs a filter over the report with no dialog.
template <class Filter, class Setup>
void RunFilter(TvlmReport& report, Filter& filter, const std::string& fileName, Setup setup) {
    filter.ShowDialog = false;
    filter.ShowProgress = false;
    filter.FileName = fileName;
    setup(filter);
    RunExport(report.PreviewPages(), &filter);
}

}  // namespace tabletest
