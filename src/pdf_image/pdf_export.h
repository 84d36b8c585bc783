// The PDF export filter: the selected pages into one PDF document, written at the end of
// the run to a temporary file beside the target and renamed over it only when the whole
// run succeeded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/export_filter.h"

class TvlmPDFFile;
class TvlmPDFPage;
class TvlmView;
namespace plat {
class AtomicFileWriter;
}

class TvlmPDFExport : public TvlmCustomExportFilter {
  public:
    explicit TvlmPDFExport(bool unlisted = false);
    ~TvlmPDFExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool Compressed = true;
    bool EmbeddedFonts = false;
    std::string FileName;
    bool OpenAfterExport = false;

    std::string Description() const override;
    int RunOptionsDialog() override;
    bool BeginExport() override;
    void BeginPage(TvlmReportPage& page, int index) override;
    void PutObject(TvlmComponent& object) override;
    void EndPage(TvlmReportPage& page, int index) override;
    void EndExport() override;

  private:
    // Drops the document and the temporary file.
    void Discard();
    // A link of the view, kept until the run knows which report pages it exported.
    void AddLink(TvlmView& view);
    // Turns the pending links into the pages' links and the report's outline into the
    // document's bookmarks; targets on pages not exported are left out.
    void AddNavigation();

    struct Exported {
        int32_t page;      // 1-based page of the document
        double topMargin;  // report units
    };
    struct PendingLink {
        TvlmPDFPage* page;  // owned by writer_
        int32_t target;     // 0-based report page; -1 for an address
        double top;         // from the target page's printable top
        std::string uri;    // ASCII
        double left, y, width, height;
    };
    std::map<int32_t, Exported> exported_;  // by 0-based report page
    std::vector<PendingLink> links_;

    std::unique_ptr<TvlmPDFFile> writer_;
    TvlmPDFPage* currentPage_ = nullptr;  // owned by writer_
    std::unique_ptr<plat::AtomicFileWriter> output_;
    bool failed_ = false;
};
