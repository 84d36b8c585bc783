// Finished content streams of a PDF document wait in a temporary file until the document is
// written, so that memory does not grow with the page count. The file has no name once it
// is open: nothing is left behind, however the run ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
class FileStream;
}
class TvlmPDFOutput;

class TvlmPDFSpool {
  public:
    // The file goes into folder (the target's folder, which has to hold the document
    // anyway), or the system temporary folder when it is empty. Throws FileError.
    explicit TvlmPDFSpool(const std::string& folder);
    ~TvlmPDFSpool();
    TvlmPDFSpool(const TvlmPDFSpool&) = delete;
    TvlmPDFSpool& operator=(const TvlmPDFSpool&) = delete;

    // Appends bytes; returns where they start.
    uint64_t Append(std::string_view bytes);
    // Reads back size bytes from at, into the output in pieces.
    void CopyTo(TvlmPDFOutput& out, uint64_t at, uint64_t size);

  private:
    std::unique_ptr<plat::FileStream> file_;
    uint64_t end_ = 0;
};
