// Print documents made by the PDF writer: every sheet at its own size, drawn through a
// canvas straight into page content, fonts embedded as subsets, each picture stored once.
#pragma once

#include <memory>
#include <string>

#include "printing/print_output.h"

class TvlmPDFFile;
class TvlmPDFCanvas;
namespace plat {
class FileStream;
}

class TvlmPDFPrintOutput : public TvlmPrintOutput {
  public:
    // Creates (or truncates) the file. Throws plat::FileError.
    TvlmPDFPrintOutput(const std::string& path, const std::string& title);
    ~TvlmPDFPrintOutput() override;

    plat::Canvas& BeginPage(double widthMM, double heightMM, int32_t dpiX, int32_t dpiY, double originXMM,
                            double originYMM) override;
    void EndPage() override;
    void Finish() override;

    // Makes print jobs and print-to-file use this writer.
    static void Install();

  private:
    std::unique_ptr<plat::FileStream> file_;
    std::unique_ptr<TvlmPDFFile> writer_;
    std::unique_ptr<TvlmPDFCanvas> canvas_;
    bool finished_ = false;
};
