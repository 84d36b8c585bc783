#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/errors.h"

namespace plat {

namespace {

// The paths the signal handler removes. The handler may only read what it finds in a slot,
// so each slot owns a heap copy that is released only after the slot was emptied.
// The first character tells a folder ('d') from a file ('f').
struct CleanupSlot {
    std::atomic<char*> path{nullptr};
};
std::array<CleanupSlot, 256> cleanupSlots;

extern "C" void RemoveAndReraise(int sig) {
    for (CleanupSlot& s : cleanupSlots) {
        const char* p = s.path.load();
        if (!p) continue;
        if (p[0] == 'd')
            rmdir(p + 1);
        else
            unlink(p + 1);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string Reason(int err) {
    return std::strerror(err);
}

// The folder of a target, checked so that a missing one is named as such instead of
// showing up as a temporary file that cannot be made.
std::string ExistingFolderOf(const std::string& target) {
    const std::string folder = DirectoryOf(target);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw FileError(Text("plNoFolder", {target, folder}));
        throw FileError(Text("plFolderUnusable", {target, folder, Reason(errno)}));
    }
    if (!S_ISDIR(st.st_mode)) throw FileError(Text("plNotAFolder", {target, folder}));
    return folder;
}

}  // namespace

std::string SystemTempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

void RemoveOnInterrupt(const std::string& path, bool folder) {
    char* copy = static_cast<char*>(std::malloc(path.size() + 2));
    if (!copy) return;
    copy[0] = folder ? 'd' : 'f';
    std::memcpy(copy + 1, path.c_str(), path.size() + 1);
    for (CleanupSlot& s : cleanupSlots) {
        char* expected = nullptr;
        if (s.path.compare_exchange_strong(expected, copy)) return;
    }
    std::free(copy);
}

void KeepOnInterrupt(const std::string& path) {
    for (CleanupSlot& s : cleanupSlots) {
        char* p = s.path.load();
        if (p && path == p + 1 && s.path.compare_exchange_strong(p, nullptr)) {
            std::free(p);
            return;
        }
    }
}

void InstallInterruptCleanup() {
    struct sigaction sa {};
    sa.sa_handler = RemoveAndReraise;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

std::string CreateTempFile(const std::string& dir, const std::string& prefix) {
    std::string folder = dir.empty() ? SystemTempDir() : dir;
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + prefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) throw FileError(Text("plTempFile", {folder, Reason(errno)}));
    close(fd);
    std::string path(buf.data());
    RemoveOnInterrupt(path);
    return path;
}

void DeleteFileIfExists(const std::string& path) {
    if (path.empty()) return;
    std::remove(path.c_str());
    KeepOnInterrupt(path);
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x".
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool MakeSideFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return false;
    if (mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) throw FileError(Text("plCreateFolder", {path, Reason(errno)}));
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) throw FileError(Text("plCreateFolder", {path, Reason(errno)}));
    if (S_ISLNK(st.st_mode)) throw FileError(Text("plFolderIsLink", {path}));
    if (!S_ISDIR(st.st_mode)) throw FileError(Text("plExistsNotFolder", {path}));
    if (st.st_uid != geteuid()) throw FileError(Text("plFolderOtherUser", {path}));
    return false;
}

void WriteSideFile(const std::string& path, std::string_view bytes) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw FileError(Text("plFolderInTheWay", {path}));
        // A picture from an earlier run (or a link someone left in its place) goes, so the
        // new file is made fresh below.
        unlink(path.c_str());
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw FileError(Text("plCannotCreate", {path, Reason(errno)}));
    RemoveOnInterrupt(path);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = errno;
            close(fd);
            unlink(path.c_str());
            KeepOnInterrupt(path);
            throw FileError(Text("plCannotWrite", {path, Reason(err)}));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    int rc = close(fd);
    KeepOnInterrupt(path);
    if (rc != 0) throw FileError(Text("plCannotWrite", {path, Reason(errno)}));
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, Links links) : target_(target) {
    struct stat st {};
    const bool follow = links == Links::Follow;
    const int rc = follow ? stat(target.c_str(), &st) : lstat(target.c_str(), &st);
    mode_t mode = 0;
    if (rc == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) && follow) {
        // Renaming over a device would replace it with a plain file for every program.
        direct_ = true;
        temp_ = target;
        folder_ = SystemTempDir();
        return;
    }
    if (rc == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 0777;
        if (follow) {
            std::unique_ptr<char, decltype(&std::free)> real(realpath(target.c_str(), nullptr), &std::free);
            if (!real) throw FileError(Text("plCannotCreateFile", {target, Reason(errno)}));
            target_ = real.get();
        }
    } else if (rc == 0 && S_ISLNK(st.st_mode)) {
        mode = 0666;  // a side file's link is replaced by a new file
    } else if (rc == 0) {
        throw FileError(Text("plNotAFile", {target}));
    } else if (errno != ENOENT) {
        throw FileError(Text("plCannotCreateFile", {target, Reason(errno)}));
    } else {
        struct stat link {};
        if (lstat(target.c_str(), &link) == 0) throw FileError(Text("plDanglingLink", {target}));
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    folder_ = ExistingFolderOf(target_);
    temp_ = CreateTempFile(folder_, ".vl");
    // An ordinary new file's permissions, or the replaced file's; not mkstemp's 0600.
    chmod(temp_.c_str(), mode);
    if (rc == 0 && S_ISREG(st.st_mode) && geteuid() == 0) {
        // Root replacing someone's file leaves it theirs.
        [[maybe_unused]] int kept = chown(temp_.c_str(), st.st_uid, st.st_gid);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_ && !direct_) DeleteFileIfExists(temp_);
}

void AtomicFileWriter::Commit() {
    if (direct_ || committed_) {
        committed_ = true;
        return;
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError(Text("plCannotCreateFile", {target_, Reason(errno)}));
    KeepOnInterrupt(temp_);
    committed_ = true;
}

}  // namespace plat
