// Compression of prepared-report files: the gzip layout this system writes (the time field
// carries the Adler-32 of the content, which the reader relies on) and its reader.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

class TvlmCustomCompressor;
using TvlmCompressorClass = std::unique_ptr<TvlmCustomCompressor> (*)();

// The compressor class that loads and saves of prepared pages use, or none (plain XML):
// the class of the most recently created compressor that still exists.
TvlmCompressorClass CompressorClass();

class TvlmCustomCompressor {
  public:
    // Installs this instance's class as CompressorClass for as long as it lives.
    explicit TvlmCustomCompressor(TvlmCompressorClass ownClass);
    // Gives CompressorClass back to the compressors still alive, frees Stream, deletes
    // TempFile. Temporary instances freed in any order leave the variable as it was.
    virtual ~TvlmCustomCompressor();
    TvlmCustomCompressor(const TvlmCustomCompressor&) = delete;
    TvlmCustomCompressor& operator=(const TvlmCustomCompressor&) = delete;

    bool IsReportTemplate = false;
    std::unique_ptr<plat::Stream> Stream;  // the working stream
    std::string TempFile;                  // its file when it is a temporary file

    // Working stream: a temporary file ("vl" prefix in tempDir, or the system folder when
    // empty) for prepared pages with the file cache on; otherwise memory. Replaces (and
    // deletes) a working stream made earlier.
    void CreateStream(bool useFileCache, const std::string& tempDir);
    // Fills Stream from source (inflating when it starts with 1F 8B) and rewinds it. The
    // previous content of Stream is discarded; without a Stream a memory one is made.
    virtual void Decompress(plat::Stream& source) = 0;
    // Writes Stream, from its beginning, compressed to dest (at dest's position; dest must
    // be seekable). No Stream compresses as empty content.
    virtual void Compress(plat::Stream& dest) = 0;

    // Streaming forms used for large files, so that the whole content never has to sit in
    // memory: a stream that yields the decompressed bytes of source as they are read, and
    // a stream that compresses what is written into dest (Finish writes the trailer).
    // The source must stay alive and untouched while the returned stream is used; so must
    // dest, which must be seekable.
    virtual std::unique_ptr<plat::Stream> OpenDecompressing(plat::Stream& source) = 0;
    virtual std::unique_ptr<plat::Stream> OpenCompressing(plat::Stream& dest) = 0;

  private:
    TvlmCompressorClass ownClass_;
};

class TvlmGZipCompressor : public TvlmCustomCompressor {
  public:
    TvlmGZipCompressor();
    static std::unique_ptr<TvlmCustomCompressor> Create();

    void Decompress(plat::Stream& source) override;
    void Compress(plat::Stream& dest) override;
    // Gzip content is inflated as it is read; anything else passes through unchanged from
    // the beginning of source. Position() counts the bytes handed out. A gzip reader can
    // only seek to its current position (a no-op) or rewind to 0 (plat::FileError
    // otherwise); its Size() is UINT64_MAX until the end has been read, then the real size.
    std::unique_ptr<plat::Stream> OpenDecompressing(plat::Stream& source) override;
    // The header goes out at once; Position() and Size() count the bytes written.
    std::unique_ptr<plat::Stream> OpenCompressing(plat::Stream& dest) override;
};

// Completes a stream returned by OpenCompressing (deflate tail, checksums, size).
// Decompressing streams verify the checksum when their last byte has been read; reading
// to the end (DrainAndVerify) makes sure that happened. Both throw plat::DecompressError
// or plat::FileError.
void FinishCompressing(plat::Stream& compressing);
void DrainAndVerify(plat::Stream& decompressing);
