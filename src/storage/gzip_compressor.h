// Compression of prepared-report files: the gzip layout this system writes (the time field
// carries the Adler-32 of the content, which the reader relies on) and its reader.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

class TvlmCustomCompressor;
using TvlmCompressorClass = std::unique_ptr<TvlmCustomCompressor> (*)();

// The compressor class that loads and saves of prepared pages use, or none (plain XML).
TvlmCompressorClass CompressorClass();

class TvlmCustomCompressor {
  public:
    // Remembers the current CompressorClass and installs this instance's class.
    explicit TvlmCustomCompressor(TvlmCompressorClass ownClass);
    // Restores the previous CompressorClass, frees Stream, deletes TempFile.
    virtual ~TvlmCustomCompressor();
    TvlmCustomCompressor(const TvlmCustomCompressor&) = delete;
    TvlmCustomCompressor& operator=(const TvlmCustomCompressor&) = delete;

    bool IsReportTemplate = false;
    std::unique_ptr<plat::Stream> Stream;  // the working stream
    std::string TempFile;                  // its file when it is a temporary file

    // Working stream: a temporary file ("vl" prefix in tempDir, or the system folder when
    // empty) for prepared pages with the file cache on; otherwise memory.
    void CreateStream(bool useFileCache, const std::string& tempDir);
    // Fills Stream from source (inflating when it starts with 1F 8B) and rewinds it.
    virtual void Decompress(plat::Stream& source) = 0;
    // Writes Stream, from its beginning, compressed to dest.
    virtual void Compress(plat::Stream& dest) = 0;

    // Streaming forms used for large files, so that the whole content never has to sit in
    // memory: a stream that yields the decompressed bytes of source as they are read, and
    // a stream that compresses what is written into dest (Finish writes the trailer).
    virtual std::unique_ptr<plat::Stream> OpenDecompressing(plat::Stream& source) = 0;
    virtual std::unique_ptr<plat::Stream> OpenCompressing(plat::Stream& dest) = 0;

  private:
    TvlmCompressorClass previous_;
};

class TvlmGZipCompressor : public TvlmCustomCompressor {
  public:
    TvlmGZipCompressor();
    static std::unique_ptr<TvlmCustomCompressor> Create();

    void Decompress(plat::Stream& source) override;
    void Compress(plat::Stream& dest) override;
    std::unique_ptr<plat::Stream> OpenDecompressing(plat::Stream& source) override;
    std::unique_ptr<plat::Stream> OpenCompressing(plat::Stream& dest) override;
};

// Completes a stream returned by OpenCompressing (deflate tail, checksums, size).
// Decompressing streams verify the checksum when their last byte has been read; reading
// to the end (DrainAndVerify) makes sure that happened. Both throw plat::DecompressError
// or plat::FileError.
void FinishCompressing(plat::Stream& compressing);
void DrainAndVerify(plat::Stream& decompressing);
