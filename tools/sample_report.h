// The sample prepared report: a deterministic report built the way the report engine
// builds one, through the prepared-pages building operations only. Tests, benchmarks and
// fixtures rely on its content, so every text and position follows from the page and row
// numbers alone.
//
// Layout of a report of N pages:
//   page 1           the cover, from source page 1 ("Cover", landscape A4): title, picture,
//                    table of contents with "@page" and "#anchor" links;
//   pages 2 .. N-1   data pages, from source page 0 ("Page1", portrait A4): page header,
//                    column header, kRowsPerPage master-data rows (the last one a subtotal),
//                    page footer with a picture replaced on every page;
//   page N           (N >= 2) a dot-matrix listing, from source page 2 ("DMPPage").
#pragma once

#include <memory>
#include <string>

class TvlmReport;

namespace sample {

constexpr int kRowsPerPage = 20;
constexpr int kPagesPerSection = 5;

struct Options {
    int pages = 12;
};

// Number of data pages in a report of `pages` pages.
int DataPageCount(int pages);
// Texts of the sample, in the ANSI code page (the report's bytes).
// "頁 P / N" in the data pages' header (P and N 1-based).
std::string PageNumberText(int pageNumber, int pageCount);
// Product text of global row g (1-based); a multi-line text joins its lines with CR LF.
std::string ItemText(int g);
// Amount of global row g in cents, and its text ("-1,234.56").
long long Amount(int g);
std::string AmountText(long long cents);

class SampleReport {
  public:
    explicit SampleReport(const Options& options);
    ~SampleReport();
    SampleReport(const SampleReport&) = delete;
    SampleReport& operator=(const SampleReport&) = delete;

    // Fills report.PreviewPages(). The templates stay with this object: the source pages
    // are linked to them, so it has to outlive every later use of the built pages.
    void Build(TvlmReport& report);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sample
