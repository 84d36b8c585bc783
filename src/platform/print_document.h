// The document a print job sends: pages drawn through the canvas onto a PDF surface, each
// at its own paper size, written into a file as they are finished.
//
// A page's canvas works in printer pixels (dpi as asked) with its origin at the corner of
// the printable area, as printer drawing has always been measured; the PDF page itself is
// the whole sheet.
#pragma once

#include <memory>
#include <string>

#include "platform/c_handles.h"
#include "platform/canvas.h"

namespace plat {

class PdfPrintDocument {
  public:
    // Creates (or truncates) the file. Throws FileError.
    explicit PdfPrintDocument(const std::string& path, const std::string& title = {});
    ~PdfPrintDocument();
    PdfPrintDocument(const PdfPrintDocument&) = delete;
    PdfPrintDocument& operator=(const PdfPrintDocument&) = delete;

    // Starts a sheet of width x height millimetres; the canvas's (0, 0) lies originX, originY
    // millimetres inside the sheet. The canvas lives until EndPage.
    Canvas& BeginPage(double widthMM, double heightMM, int32_t dpiX, int32_t dpiY, double originXMM,
                      double originYMM);
    void EndPage();
    // Completes the file. Throws Error when anything could not be written.
    void Finish();
    int Pages() const { return pages_; }

  private:
    std::string path_;
    CairoSurface surface_;
    CairoContext cr_;
    std::unique_ptr<Canvas> canvas_;
    int pages_ = 0;
    bool finished_ = false;
};

}  // namespace plat
