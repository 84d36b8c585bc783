/*
 * Implements byte streams over a growable string, a borrowed view and a stdio file. Exact reads
 * and copying are built in the base class on the virtual Read and Write, so they work for each
 * kind. The in-memory streams may be positioned past their end, where reads return 0. Callers that
 * must know whether file data was written have to call Close, because the destructor closes
 * without reporting errors.
 */
#include "platform/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/errors.h"

namespace plat {

namespace {

// A read of the bytes in memory from pos on, which it moves past what was read.
size_t ReadAt(std::string_view data, uint64_t& pos, void* buffer, size_t n) {
    // Tested before the subtraction, which would wrap around for a position past the end.
    if (pos >= data.size()) return 0;
    const size_t avail = data.size() - static_cast<size_t>(pos);
    if (n > avail) n = avail;
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    return n;
}

}  // namespace

// On failure the position has already moved and the buffer may be partly filled.
void Stream::ReadExact(void* buffer, size_t n) {
    if (Read(buffer, n) != n) throw FileError(Text("plStreamRead"));
}

void Stream::CopyFrom(Stream& source) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        size_t got = source.Read(buf.data(), buf.size());
        // A short read is not the end; only 0 is.
        if (got == 0) break;
        Write(buf.data(), got);
    }
}

size_t MemoryStream::Read(void* buffer, size_t n) {
    return ReadAt(data_, pos_, buffer, n);
}

void MemoryStream::Write(const void* buffer, size_t n) {
    // Writing nothing must not stretch the data after a seek past the end.
    if (n == 0) return;
    size_t pos = static_cast<size_t>(pos_);
    if (pos == data_.size()) {
        data_.append(static_cast<const char*>(buffer), n);
    } else {
        // A gap left by such a seek is filled with zero bytes: writing 2 bytes at 10 into 4 gives
        // 12, with 4 to 9 zero.
        if (pos + n > data_.size()) data_.resize(pos + n);
        std::memcpy(&data_[pos], buffer, n);
    }
    pos_ += n;
}

size_t ViewStream::Read(void* buffer, size_t n) {
    return ReadAt(data_, pos_, buffer, n);
}

void ViewStream::Write(const void*, size_t) {
    throw FileError(Text("plStreamWrite"));
}

namespace {
std::string OpenErrorText(const std::string& path, int err) {
    return Text("plFileOpen", {path, std::strerror(err)});
}
}  // namespace

FileStream::FileStream(const std::string& path, Mode mode) : path_(path) {
    // Create empties an existing file; ReadWrite needs one that exists.
    const char* m = mode == Mode::Read ? "rb" : mode == Mode::Create ? "w+b" : "r+b";
    struct stat st {};
    // A pipe opened for reading too would keep itself open: with no reader, what was written
    // would be lost when it closes. Devices and FIFOs are only written.
    if (mode == Mode::Create && stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
        m = "wb";
    file_ = std::fopen(path.c_str(), m);
    if (!file_) throw FileError(OpenErrorText(path, errno));
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

size_t FileStream::Read(void* buffer, size_t n) {
    size_t got = std::fread(buffer, 1, n, file_);
    // A short count means either the end or an error, and only ferror tells them apart.
    if (got < n && std::ferror(file_)) throw FileError(Text("plFileRead", {path_}));
    return got;
}

void FileStream::Write(const void* buffer, size_t n) {
    if (n && std::fwrite(buffer, 1, n, file_) != n)
        throw FileError(Text("plFileWrite", {path_, std::strerror(errno)}));
}

uint64_t FileStream::Position() const {
    return static_cast<uint64_t>(ftello(file_));
}

void FileStream::Seek(uint64_t position) {
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0)
        throw FileError(Text("plFileSeek", {path_}));
}

uint64_t FileStream::Size() const {
    // fstat does not see bytes still in the stdio buffer.
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

void FileStream::Flush() {
    if (std::fflush(file_) != 0) throw FileError(Text("plFileWrite", {path_, std::strerror(errno)}));
}

void FileStream::Close() {
    if (!file_) return;
    // If this throws, file_ stays set and the destructor closes it.
    Flush();
    // EINVAL and EROFS mean the target cannot be synced, as with a pipe, not that data was lost.
    if (fsync(fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) {
        // Saved because fclose may change errno.
        int err = errno;
        std::fclose(file_);
        file_ = nullptr;
        throw FileError(Text("plFileWrite", {path_, std::strerror(err)}));
    }
    int rc = std::fclose(file_);
    // Cleared before the throw, so the destructor does not close it twice.
    file_ = nullptr;
    if (rc != 0) throw FileError(Text("plFileWrite", {path_, std::strerror(errno)}));
}

// Links are followed; folders and devices count as not existing.
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadWholeFile(const std::string& path) {
    FileStream f(path, FileStream::Mode::Read);
    std::string data;
    char buf[1 << 16];
    for (;;) {
        size_t got = f.Read(buf, sizeof buf);
        if (!got) break;
        data.append(buf, got);
    }
    return data;
}

// Overwrites in place, so a failed write leaves a partial file, unlike AtomicFileWriter.
void WriteWholeFile(const std::string& path, std::string_view bytes) {
    FileStream f(path, FileStream::Mode::Create);
    f.Write(bytes);
    f.Close();
}

}  // namespace plat
