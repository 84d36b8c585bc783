// The document a print job sends: pages drawn through the canvas onto a PDF surface, each
// at its own paper size, written into a file as they are finished.
//
// A page's canvas works in printer pixels (dpi as asked) with its origin at the corner of
// the printable area, as printer drawing has always been measured; the PDF page itself is
// the whole sheet.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/canvas.h"

namespace plat {

struct CairoSurfaceDestroyer {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroyer>;

struct CairoDestroyer {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoDestroyer>;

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
