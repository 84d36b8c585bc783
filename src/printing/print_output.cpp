/*
 * Chooses the document a print job draws into: the installed maker's if there is one, otherwise a
 * thin wrapper that passes each call on to the platform's PDF document.
 */
#include "printing/print_output.h"

#include "platform/print_document.h"

namespace {

class SurfacePrintOutput : public TvlmPrintOutput {
  public:
    SurfacePrintOutput(const std::string& path, const std::string& title) : document_(path, title) {}
    plat::Canvas& BeginPage(double widthMM, double heightMM, int32_t dpiX, int32_t dpiY, double originXMM,
                            double originYMM) override {
        return document_.BeginPage(widthMM, heightMM, dpiX, dpiY, originXMM, originYMM);
    }
    void EndPage() override { document_.EndPage(); }
    void Finish() override { document_.Finish(); }

  private:
    plat::PdfPrintDocument document_;
};

TvlmPrintOutputMaker& Installed() {
    static TvlmPrintOutputMaker maker;
    return maker;
}

}  // namespace

// MakePrintOutput tests the maker at each call, so a change takes effect from the next document,
// and an empty maker brings the PDF document back.
void InstallPrintOutput(TvlmPrintOutputMaker maker) {
    Installed() = std::move(maker);
}

std::unique_ptr<TvlmPrintOutput> MakePrintOutput(const std::string& path, const std::string& title) {
    if (Installed()) return Installed()(path, title);
    return std::make_unique<SurfacePrintOutput>(path, title);
}
