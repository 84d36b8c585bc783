// Outputs land where the user pointed and nowhere else: regular files are replaced whole,
// devices and FIFOs are written in place, links are followed only for the output itself,
// and an interrupted run leaves nothing behind. Every special file here is made inside a
// temporary folder, never taken from the machine's own /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/errors.h"
#include "platform/print_document.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/resources.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using plat::AtomicFileWriter;

namespace {

void WriteThrough(const std::string& target, const std::string& bytes,
                  AtomicFileWriter::Links links = AtomicFileWriter::Links::Follow) {
    AtomicFileWriter w(target, links);
    plat::WriteWholeFile(w.TempPath(), bytes);
    w.Commit();
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::FileError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(AtomicFileWriter, ReplacesARegularFileKeepingItsMode) {
    testsupport::TempDir dir;
    const std::string target = dir / "out.txt";
    plat::WriteWholeFile(target, "old");
    chmod(target.c_str(), 0640);
    WriteThrough(target, "new");
    EXPECT_EQ(plat::ReadWholeFile(target), "new");
    EXPECT_EQ(ModeOf(target) & 07777, 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFileWriter, WritesTheFileALinkNamesAndKeepsTheLink) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "real");
    plat::WriteWholeFile(dir / "real/file.txt", "old");
    fs::create_symlink("real/file.txt", dir / "link.txt");
    WriteThrough(dir / "link.txt", "new");
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "link.txt")));
    EXPECT_EQ(plat::ReadWholeFile(dir / "real/file.txt"), "new");
    // A side file never writes through a link: the link itself is replaced.
    WriteThrough(dir / "link.txt", "side", AtomicFileWriter::Links::Replace);
    EXPECT_TRUE(S_ISREG(ModeOf(dir / "link.txt")));
    EXPECT_EQ(plat::ReadWholeFile(dir / "real/file.txt"), "new");
}

TEST(AtomicFileWriter, WritesAFifoInPlace) {
    testsupport::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] { return plat::ReadWholeFile(fifo); });
    WriteThrough(fifo, "through the pipe");
    EXPECT_EQ(reader.get(), "through the pipe");
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"fifo"});
}

TEST(AtomicFileWriter, WritesACharacterDeviceInPlace) {
    testsupport::TempDir dir;
    const std::string null = dir / "null";
    // A private copy of the null device; only root may make one.
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
    fs::create_symlink("null", dir / "stdout-like");
    WriteThrough(null, "gone");
    WriteThrough(dir / "stdout-like", "gone too");
    EXPECT_TRUE(S_ISCHR(ModeOf(null)));
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "stdout-like")));
    AtomicFileWriter w(null);
    EXPECT_TRUE(w.Direct());
    EXPECT_EQ(w.Folder(), plat::SystemTempDir());
    EXPECT_EQ(dir.Names().size(), 2u);
}

TEST(AtomicFileWriter, RefusesWhatIsNotAFileAndNamesAMissingFolder) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_symlink("nothing", dir / "dangling");
    EXPECT_EQ(MessageOf([&] { AtomicFileWriter w(dir / "folder"); }),
              plat::Text("plNotAFile", {dir / "folder"}));
    EXPECT_EQ(MessageOf([&] { AtomicFileWriter w(dir / "dangling"); }),
              plat::Text("plDanglingLink", {dir / "dangling"}));
    // The missing folder is named as such, not as a temporary file that cannot be made.
    const std::string missing = MessageOf([&] { AtomicFileWriter w(dir / "nodir/x.pdf"); });
    EXPECT_EQ(missing, plat::Text("plNoFolder", {dir / "nodir/x.pdf", dir / "nodir"}));
    EXPECT_FALSE(fs::exists(dir / "nothing"));
}

TEST(SideFiles, AreNeverWrittenThroughLinksOrForeignFolders) {
    testsupport::TempDir dir;
    const std::string victim = dir / "victim";
    plat::WriteWholeFile(victim, "precious");
    EXPECT_TRUE(plat::MakeSideFolder(dir / "out.files/"));
    EXPECT_FALSE(plat::MakeSideFolder(dir / "out.files/"));  // an earlier run's folder is used again
    fs::create_symlink("../victim", dir / "out.files/img0.jpg");
    plat::WriteSideFile(dir / "out.files/img0.jpg", "picture");
    EXPECT_EQ(plat::ReadWholeFile(victim), "precious");
    EXPECT_TRUE(S_ISREG(ModeOf(dir / "out.files/img0.jpg")));
    EXPECT_EQ(plat::ReadWholeFile(dir / "out.files/img0.jpg"), "picture");

    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink("elsewhere", dir / "linked.files");
    EXPECT_EQ(MessageOf([&] { plat::MakeSideFolder(dir / "linked.files/"); }),
              plat::Text("plFolderIsLink", {dir / "linked.files"}));
    plat::WriteWholeFile(dir / "plain.files", "");
    EXPECT_EQ(MessageOf([&] { plat::MakeSideFolder(dir / "plain.files/"); }),
              plat::Text("plExistsNotFolder", {dir / "plain.files"}));
    if (geteuid() == 0) {
        fs::create_directory(dir / "theirs.files");
        ASSERT_EQ(chown((dir / "theirs.files").c_str(), 12345, 12345), 0);
        EXPECT_EQ(MessageOf([&] { plat::MakeSideFolder(dir / "theirs.files/"); }),
                  plat::Text("plFolderOtherUser", {dir / "theirs.files"}));
    }
}

// A child process stands in for a run that is killed halfway through.
TEST(InterruptCleanup, RemovesTemporaryFilesAndEmptySideFolders) {
    testsupport::TempDir dir;
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string folder = dir / ("side" + std::to_string(sig));
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::InstallInterruptCleanup();
            mkdir(folder.c_str(), 0777);
            plat::RemoveOnInterrupt(folder, true);
            AtomicFileWriter w(dir / "target.pdf");
            plat::CreateTempFile(dir.Path().string(), ".vl");
            raise(sig);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_TRUE(dir.Names().empty()) << dir.Names().front();
    }
}

// A sheet size from the file is named with a readable number of digits.
TEST(PrintDocument, ASheetOfAbsurdSizeIsRefusedInFewDigits) {
    testsupport::TempDir dir;
    plat::PdfPrintDocument doc(dir / "x.pdf", "t");
    try {
        doc.BeginPage(1e308, 210, 300, 300, 0, 0);
        ADD_FAILURE() << "accepted";
    } catch (const plat::Error& e) {
        EXPECT_EQ(std::string(e.what()), plat::Text("plSheetSize", {"1e+308", "210"}));
    }
}
