// Temporary files and the writing of outputs. Temporary files get unique names in a chosen
// folder, are created safely (O_EXCL, mode 0600) and are removed when the program is
// interrupted; outputs are replaced only when complete, and never through a path that
// leads somewhere else than the user asked.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The system temporary folder ($TMPDIR, else /tmp), with a trailing slash.
std::string SystemTempDir();
// Creates a new empty file with a unique name "<dir>/<prefix>XXXXXX" and returns its path.
// An empty dir means the system temporary folder. The file is removed if the program is
// interrupted before DeleteFileIfExists (or a commit) takes it. Throws FileError.
std::string CreateTempFile(const std::string& dir, const std::string& prefix);
// Removes a file, ignoring a missing one.
void DeleteFileIfExists(const std::string& path);
// The folder part of a path ("." when there is none).
std::string DirectoryOf(const std::string& path);

// Paths removed when SIGINT, SIGTERM or SIGHUP ends the program: unfinished temporary files
// and the side folders an export made (removed only if still empty). Registration is
// bounded; paths beyond the bound are simply not cleaned up.
void RemoveOnInterrupt(const std::string& path, bool folder = false);
void KeepOnInterrupt(const std::string& path);
// Installs the handlers that do the removal and then end the program as the signal would.
void InstallInterruptCleanup();

// Makes a folder for an export's side files, or accepts an existing one only when it is a
// real folder (not a link) owned by the user: files are later created in it by name.
// Returns true when the folder was made by this call. Throws FileError.
bool MakeSideFolder(const std::string& folder);
// Creates a side file exclusively and without following links: a stale file or link of the
// same name is removed first, never written through. Throws FileError.
void WriteSideFile(const std::string& path, std::string_view bytes);

// Writes an output so that the target is replaced only when everything was written.
// A regular file (or, for an output the user named, the file a symbolic link names) is
// written to a temporary file in its folder and renamed over it by Commit, keeping the
// file's permissions. A character device or FIFO (also /dev/stdout) is written in place.
// Anything else (a folder, a block device, a link that names nothing) is refused.
class AtomicFileWriter {
  public:
    enum class Links {
        Follow,  // an output the user named: write the file the link names
        Replace  // a side file: a link of that name is replaced, never followed
    };
    explicit AtomicFileWriter(const std::string& target, Links links = Links::Follow);
    ~AtomicFileWriter();  // removes the temporary file unless Commit succeeded
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The path to write to: the temporary file, or the target itself when written in place.
    const std::string& TempPath() const { return temp_; }
    // True for a device or FIFO: written in place, so it cannot be read back or seeked.
    bool Direct() const { return direct_; }
    // A folder for other temporary data of the same output (beside the target, or the
    // system temporary folder for a device).
    const std::string& Folder() const { return folder_; }
    // Renames the finished temporary file over the target. Throws FileError.
    void Commit();

  private:
    std::string target_;  // the file replaced by Commit (a link already resolved)
    std::string temp_;
    std::string folder_;
    bool direct_ = false;
    bool committed_ = false;
};

}  // namespace plat
