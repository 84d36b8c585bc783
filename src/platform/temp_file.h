// Temporary files: unique names in a chosen folder, created safely (O_EXCL, mode 0600).
#pragma once

#include <string>

namespace plat {

// The system temporary folder ($TMPDIR, else /tmp), with a trailing slash.
std::string SystemTempDir();
// Creates a new empty file with a unique name "<dir>/<prefix>XXXXXX" and returns its path.
// An empty dir means the system temporary folder. Throws FileError.
std::string CreateTempFile(const std::string& dir, const std::string& prefix);
// Removes a file, ignoring a missing one.
void DeleteFileIfExists(const std::string& path);
// The folder part of a path ("." when there is none).
std::string DirectoryOf(const std::string& path);

// Writes a file so that the target is replaced only when everything was written: the
// data goes to a temporary file in the target's folder, which is then renamed over it.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::string& target);
    ~AtomicFileWriter();  // removes the temporary file unless Commit succeeded
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    const std::string& TempPath() const { return temp_; }
    // Renames the finished temporary file over the target. Throws FileError.
    void Commit();

  private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

}  // namespace plat
