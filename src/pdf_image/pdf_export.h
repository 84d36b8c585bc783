// The PDF export filter: the selected pages into one PDF document, written at the end of
// the run to a temporary file beside the target and renamed over it only when the whole
// run succeeded.
#pragma once

#include <memory>
#include <string>

#include "export/export_filter.h"

class TvlmPDFFile;
class TvlmPDFPage;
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

    std::unique_ptr<TvlmPDFFile> writer_;
    TvlmPDFPage* currentPage_ = nullptr;  // owned by writer_
    std::unique_ptr<plat::AtomicFileWriter> output_;
    bool failed_ = false;
};
