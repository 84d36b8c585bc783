/*
 * Creates temporary files and uses them to replace a target in one step. AtomicFileWriter makes an
 * empty file beside the target; the caller fills and closes it through TempPath, then calls Commit
 * to rename it over the target. Without a successful Commit the destructor deletes it.
 */
#include "platform/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/errors.h"

namespace plat {

std::string SystemTempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string CreateTempFile(const std::string& dir, const std::string& prefix) {
    std::string folder = dir.empty() ? SystemTempDir() : dir;
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + prefix + "XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in a null.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0)
        throw FileError("Cannot create temporary file in \"" + folder + "\". " + std::strerror(errno));
    // Only the name is handed back; the empty file stays on disk to reserve it, and the caller
    // must delete it.
    close(fd);
    return std::string(buf.data());
}

void DeleteFileIfExists(const std::string& path) {
    if (!path.empty()) std::remove(path.c_str());
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x".
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

AtomicFileWriter::AtomicFileWriter(const std::string& target) : target_(target) {
    // The same folder means the same file system, which rename requires.
    temp_ = CreateTempFile(DirectoryOf(target), ".vl");
    // Keep the permissions an ordinary new file would get, not mkstemp's 0600.
    mode_t mask = umask(0);
    // umask can be read only by setting it, so the old value is put back at once. A mask of 022
    // gives a new file 0644.
    umask(mask);
    struct stat st {};
    mode_t mode = (stat(target.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~mask);
    chmod(temp_.c_str(), mode);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) DeleteFileIfExists(temp_);
}

void AtomicFileWriter::Commit() {
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError("Cannot create file \"" + target_ + "\". " + std::strerror(errno));
    // Set only after the rename, so a failed Commit still has its temporary file removed.
    committed_ = true;
}

}  // namespace plat
