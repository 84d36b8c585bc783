// Byte streams: the in-memory and file streams documents are read from and written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

class Stream {
  public:
    virtual ~Stream() = default;
    // Reads up to n bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t n) = 0;
    // Writes all n bytes or throws FileError.
    virtual void Write(const void* buffer, size_t n) = 0;
    virtual uint64_t Position() const = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual uint64_t Size() const = 0;

    // Reads exactly n bytes or throws FileError ("Stream read error").
    void ReadExact(void* buffer, size_t n);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Copies everything from the source's current position to its end.
    void CopyFrom(Stream& source);
};

class MemoryStream : public Stream {
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::string data) : data_(std::move(data)) {}
    size_t Read(void* buffer, size_t n) override;
    void Write(const void* buffer, size_t n) override;
    using Stream::Write;
    uint64_t Position() const override { return pos_; }
    void Seek(uint64_t position) override { pos_ = position; }
    uint64_t Size() const override { return data_.size(); }

    const std::string& Data() const { return data_; }
    std::string& Data() { return data_; }
    void Clear() {
        data_.clear();
        pos_ = 0;
    }

  private:
    std::string data_;
    uint64_t pos_ = 0;
};

// A read-only view of bytes owned elsewhere (no copy).
class ViewStream : public Stream {
  public:
    explicit ViewStream(std::string_view data) : data_(data) {}
    size_t Read(void* buffer, size_t n) override;
    void Write(const void*, size_t) override;
    using Stream::Write;
    uint64_t Position() const override { return pos_; }
    void Seek(uint64_t position) override { pos_ = position; }
    uint64_t Size() const override { return data_.size(); }

  private:
    std::string_view data_;
    uint64_t pos_ = 0;
};

class FileStream : public Stream {
  public:
    enum class Mode { Read, Create, ReadWrite };
    // Throws FileError with the platform's open-error text when the file cannot be opened.
    FileStream(const std::string& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t Read(void* buffer, size_t n) override;
    void Write(const void* buffer, size_t n) override;
    using Stream::Write;
    uint64_t Position() const override;
    void Seek(uint64_t position) override;
    uint64_t Size() const override;
    // Flushes buffered data and reports a failed write as FileError.
    void Flush();
    // Flushes, syncs to disk and closes; errors throw FileError.
    void Close();
    const std::string& Path() const { return path_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

bool FileExists(const std::string& path);
// Whole-file helpers for tools and tests; throw FileError.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace plat
