#include "pdf_image/pdf_spool.h"

#include <algorithm>
#include <vector>

#include "pdf_image/pdf_file.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/resources.h"

TvlmPDFSpool::TvlmPDFSpool(const std::string& folder) {
    const std::string path = plat::CreateTempFile(folder, ".vl3-pdf-");
    try {
        file_ = std::make_unique<plat::FileStream>(path, plat::FileStream::Mode::ReadWrite);
    } catch (...) {
        plat::DeleteFileIfExists(path);
        throw;
    }
    plat::DeleteFileIfExists(path);
}

TvlmPDFSpool::~TvlmPDFSpool() = default;

uint64_t TvlmPDFSpool::Append(std::string_view bytes) {
    const uint64_t at = end_;
    // CopyTo moves the file position, so an append first seeks back to the end.
    file_->Seek(end_);
    file_->Write(bytes.data(), bytes.size());
    end_ += bytes.size();
    return at;
}

void TvlmPDFSpool::CopyTo(TvlmPDFOutput& out, uint64_t at, uint64_t size) {
    file_->Flush();
    file_->Seek(at);
    std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(size, 1u << 16)));
    while (size > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size, piece.size()));
        if (file_->Read(piece.data(), want) != want) throw plat::FileError(vlmGet("pdSpoolEnded"));
        out.Raw(std::string_view(piece.data(), want));
        size -= want;
    }
}
