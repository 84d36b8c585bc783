// The document a print job draws its sheets into, written to a file as pages are finished:
// the file that goes to the printing system, or the one printed to. Which writer makes it is
// installed once by the program; without one, the platform's PDF surface does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {
class Canvas;
}

class TvlmPrintOutput {
  public:
    virtual ~TvlmPrintOutput() = default;
    // Starts a sheet of width x height millimetres; the canvas works in printer pixels (dpi
    // as asked) with its (0, 0) originX, originY millimetres inside the sheet, and lives
    // until EndPage. Throws plat::Error for a sheet that cannot be printed.
    virtual plat::Canvas& BeginPage(double widthMM, double heightMM, int32_t dpiX, int32_t dpiY,
                                    double originXMM, double originYMM) = 0;
    virtual void EndPage() = 0;
    // Completes the file. Throws plat::Error when anything could not be written.
    virtual void Finish() = 0;
};

// Makes the document for a file (created or truncated) and a UTF-8 title.
using TvlmPrintOutputMaker =
    std::function<std::unique_ptr<TvlmPrintOutput>(const std::string& path, const std::string& title)>;

void InstallPrintOutput(TvlmPrintOutputMaker maker);
std::unique_ptr<TvlmPrintOutput> MakePrintOutput(const std::string& path, const std::string& title);
