// Registration with the desktop: the files written under temporary XDG folders.
#include "app/shell_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "ui/toolbar_icons.h"

namespace {

// A missing or unreadable file gives the same empty string as an empty one. A check that expects
// some text therefore fails when the file was not written, while a check that text is absent
// passes.
std::string Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// What desktop-file-validate says against a file; empty when it is satisfied.
std::string Validate(const QString& path) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("desktop-file-validate", {path});
    // This is also false when the tool could not be started, so a machine without it gets a
    // non-empty answer and the comparison with "" fails instead of passing unnoticed.
    if (!tool.waitForFinished(60000)) return "desktop-file-validate did not run (desktop-file-utils)";
    std::string out = tool.readAll().toStdString();
    // Satisfied needs both a zero exit code and no "error" in the text; warnings that come with
    // exit code 0 are dropped here.
    return tool.exitCode() == 0 && out.find("error") == std::string::npos ? "" : out;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The keys of a desktop entry's main group.
std::map<std::string, std::string> EntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    // Group headers and blank lines have no '=' and drop out. The split is at the first '=', so a
    // value may hold more of them, and a key that appears again replaces the earlier value.
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

}  // namespace

// The expected values are raw literals, so each backslash shown stands in the file. Two layers of
// escaping add up: inside the quotes a backslash goes before ", $, ` and \, then the entry's
// string format doubles every backslash. One backslash in a path thus becomes two and then four. A
// percent sign would start a field code like %F and is doubled instead.
TEST(ShellRegistration, ExecQuotesTheProgramPath) {
    struct Case {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/vl3view", R"("/usr/bin/vl3view" %F)"},
        {"/opt/my apps/vl3view", R"("/opt/my apps/vl3view" %F)"},
        {"/tmp/a\"b$c`d", R"("/tmp/a\\"b\\$c\\`d" %F)"},
        {"/tmp/100%/v", R"("/tmp/100%%/v" %F)"},
        {"/tmp/back\\slash", R"("/tmp/back\\\\slash" %F)"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::DesktopExec(c.program), c.exec) << c.program;
}

TEST(ShellRegistration, WritesTypeEntryAssociationAndLauncher) {
    QTemporaryDir dir;
    shell::Folders folders{(dir.path() + "/data").toStdString(), (dir.path() + "/config").toStdString(),
                           (dir.path() + "/Desktop").toStdString()};
    // Only this folder is made beforehand, because QFile::open creates a file but not its parent
    // folder; the data and Desktop folders are left for Register to create.
    QDir().mkpath(dir.path() + "/config");
    // Other associations of the user survive.
    QFile list(dir.path() + "/config/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(
        "[Default Applications]\ntext/plain=editor.desktop\napplication/x-velmar3-report=old.desktop\n"
        "[Added Associations]\nimage/png=viewer.desktop\n");
    list.close();

    for (const char* program : {"/old place/vl3view", "/new place/vl3view"}) {
        shell::Result r = shell::Register(program, folders, {"<svg app/>", "<svg type/>"}, false);
        ASSERT_TRUE(r.ok) << r.failedValue;
    }
    std::string mime = Read(dir.path() + "/data/mime/packages/vl3view.xml");
    EXPECT_NE(mime.find("<glob pattern=\"*.vl3\"/>"), std::string::npos);
    EXPECT_NE(mime.find("*.VL3"), std::string::npos);
    EXPECT_NE(mime.find("<comment xml:lang=\"zh_TW\">Velmar3 報表檔</comment>"), std::string::npos);
    std::string entry = Read(dir.path() + "/data/applications/vl3view.desktop");
    EXPECT_NE(entry.find("Exec=\"/new place/vl3view\" %F\n"), std::string::npos);
    EXPECT_EQ(entry.find("old place"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-velmar3-report;"), std::string::npos);
    EXPECT_EQ(Read(dir.path() + "/data/icons/hicolor/scalable/apps/vl3view.svg"), "<svg app/>");
    EXPECT_EQ(Read(dir.path() + "/data/icons/hicolor/scalable/mimetypes/application-x-velmar3-report.svg"),
              "<svg type/>");
    std::string apps = Read(dir.path() + "/config/mimeapps.list");
    EXPECT_NE(apps.find("application/x-velmar3-report=vl3view.desktop"), std::string::npos);
    // The default for the report type was old.desktop and has to be replaced, while the lines for
    // other types in both groups are kept.
    EXPECT_EQ(apps.find("old.desktop"), std::string::npos);
    EXPECT_NE(apps.find("text/plain=editor.desktop"), std::string::npos);
    EXPECT_NE(apps.find("image/png=viewer.desktop"), std::string::npos);
    QString launcher = dir.path() + "/Desktop/" + QString::fromUtf8("Velmar3報表工具.desktop");
    EXPECT_NE(Read(launcher).find("Name=Velmar3報表工具"), std::string::npos);
    struct stat st {};
    // The assertion stops the test if the launcher is missing, before the mode of an unfilled
    // struct is read.
    ASSERT_EQ(::stat(launcher.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Running twice leaves one launcher.
    EXPECT_EQ(QDir(dir.path() + "/Desktop").entryList(QDir::Files).size(), 1);
}

// Registration runs on every start: a second one with nothing new touches no file and runs
// no database tool; a moved program rewrites only what names it, and a database that went
// missing is built again.
TEST(ShellRegistration, OnlyWhatChangedIsWrittenAndRefreshed) {
    QTemporaryDir dir;
    // Stand-ins for the database tools, first on the PATH: each notes its run and builds
    // the file the real tool builds.
    QDir().mkpath(dir.path() + "/bin");
    const QString log = dir.path() + "/runs.log";
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
        const QString cache = QString(tool) == "update-mime-database" ? "mime.cache" : "mimeinfo.cache";
        QFile script(dir.path() + "/bin/" + tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // %1, %2 and %3 become the tool's name, the log and the cache name. Run with a folder as
        // its argument, the script adds its name to the log and leaves an empty cache file in that
        // folder, for example mime.cache in data/mime.
        script.write(QString("#!/bin/sh\necho %1 >> '%2'\n: > \"$1/%3\"\n").arg(tool, log, cache).toUtf8());
        script.close();
        // Without the execute bit the PATH search would pass over the script and could run an
        // installed tool of the same name.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    // Changes PATH for the life of the object, here the whole test. The destructor restores it
    // even when an assertion returns early, so later tests in the process see the old value.
    struct PathAhead {
        // Copied before the constructor body runs, since setenv may overwrite the memory getenv
        // points to. An unset PATH counts as empty.
        std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
        explicit PathAhead(const QString& folder) {
            setenv("PATH", (folder + ":" + QString::fromStdString(old)).toLocal8Bit().constData(), 1);
        }
        ~PathAhead() { setenv("PATH", old.c_str(), 1); }
    } path(dir.path() + "/bin");
    shell::Folders folders{(dir.path() + "/data").toStdString(), (dir.path() + "/config").toStdString(),
                           (dir.path() + "/Desktop").toStdString()};
    // The order matters in one place: files[5] is the launcher further down. The two names ending
    // in .desktop are the files that contain the program's path.
    const QStringList files = {"/data/mime/packages/vl3view.xml",
                               "/data/icons/hicolor/scalable/apps/vl3view.svg",
                               "/data/icons/hicolor/scalable/mimetypes/application-x-velmar3-report.svg",
                               "/data/applications/vl3view.desktop",
                               "/config/mimeapps.list",
                               QString::fromUtf8("/Desktop/Velmar3報表工具.desktop")};
    // Files are written through a new file renamed over the old, so a rewrite shows as a
    // new inode.
    auto inodes = [&] {
        std::map<QString, ino_t> out;
        for (const QString& f : files) {
            struct stat st {};
            // 0 stands for a missing file, which the check after the first registration relies on.
            out[f] = ::stat((dir.path() + f).toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
        }
        return out;
    };
    auto runs = [&] {
        // Removing the log after reading makes each call return only the runs since the last call;
        // no runs at all means no log and an empty string.
        std::string text = Read(log);
        QFile::remove(log);
        return text;
    };
    auto reg = [&](const char* program) {
        shell::Result r = shell::Register(program, folders, {"<svg app/>", "<svg type/>"});
        EXPECT_TRUE(r.ok) << r.failedValue;
    };

    reg("/opt/vl3/vl3view");
    EXPECT_EQ(runs(), "update-mime-database\nupdate-desktop-database\n");
    const std::map<QString, ino_t> first = inodes();
    for (const auto& [file, inode] : first) EXPECT_NE(inode, 0u) << file.toStdString();

    reg("/opt/vl3/vl3view");
    EXPECT_EQ(runs(), "");
    EXPECT_EQ(inodes(), first);

    // Moved: the entry, the launcher and their database change; the type and icons stay.
    reg("/usr/local/bin/vl3view");
    EXPECT_EQ(runs(), "update-desktop-database\n");
    std::map<QString, ino_t> moved = inodes();
    for (const QString& f : files) {
        // mimeapps.list refers to the entry by its file name vl3view.desktop, not by the program's
        // path, so a move leaves it alone.
        const bool namesProgram = f.endsWith(".desktop");
        EXPECT_EQ(moved[f] != first.at(f), namesProgram) << f.toStdString();
    }
    EXPECT_NE(Read(dir.path() + "/data/applications/vl3view.desktop").find("/usr/local/bin/vl3view"),
              std::string::npos);

    // A launcher that lost its executable bit, or a changed association, is put right.
    QFile launcher(dir.path() + files[5]);
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile list(dir.path() + "/config/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\napplication/x-velmar3-report=other.desktop\n");
    list.close();
    QFile::remove(dir.path() + "/data/mime/mime.cache");
    reg("/usr/local/bin/vl3view");
    // Only the type database is rebuilt, since its cache was removed. The repaired launcher and
    // association do not make the desktop database run again.
    EXPECT_EQ(runs(), "update-mime-database\n");
    EXPECT_TRUE(launcher.permissions() & QFile::ExeOwner);
    EXPECT_NE(Read(dir.path() + "/config/mimeapps.list").find("=vl3view.desktop"), std::string::npos);
    EXPECT_EQ(inodes()["/data/mime/packages/vl3view.xml"], first.at("/data/mime/packages/vl3view.xml"));
}

TEST(ShellRegistration, AFolderThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    // A plain file in the way makes creating anything under data fail for every user; a read-only
    // folder would not stop root.
    QFile blocker(dir.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where a folder should be
    blocker.close();
    shell::Folders folders{(dir.path() + "/data").toStdString(), (dir.path() + "/config").toStdString(), ""};
    shell::Result r = shell::Register("/usr/bin/vl3view", folders, {"<svg/>", "<svg/>"}, false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.failedValue.find("vl3view.xml"), std::string::npos);
}

// Covers four cases: empty text and a missing group get a new group at the end; a present key is
// replaced where it stands, with the same key in [H] untouched; a missing key goes at the end of
// its own group, before [H].
TEST(ShellRegistration, IniValuesAreSetInTheirGroup) {
    EXPECT_EQ(shell::SetIniValue("", "G", "k", "v"), "[G]\nk=v\n");
    EXPECT_EQ(shell::SetIniValue("[A]\nx=1\n", "G", "k", "v"), "[A]\nx=1\n[G]\nk=v\n");
    EXPECT_EQ(shell::SetIniValue("[G]\nk=old\nz=2\n[H]\nk=keep\n", "G", "k", "v"),
              "[G]\nk=v\nz=2\n[H]\nk=keep\n");
    EXPECT_EQ(shell::SetIniValue("[G]\na=1\n[H]\n", "G", "k", "v"), "[G]\na=1\nk=v\n[H]\n");
}

TEST(ShellRegistration, NoProgramPathWritesMoreThanItsOwnValue) {
    struct Case {
        std::string program;
        bool written;  // control characters and bytes that are no UTF-8 leave the entries out
    } cases[] = {
        {"/opt/my apps/vl3view", true},
        {"/tmp/a\"b'c/vl3view", true},
        {"/tmp/$HOME/vl3view", true},
        {"/tmp/`id`/vl3view", true},
        {"/tmp/100%/vl3view %f", true},
        {"/tmp/back\\slash\\n/vl3view", true},
        {"/tmp/報表/vl3view", true},
        {"/tmp/x\n[Desktop Entry]\nExec=/bin/sh -c evil\n/vl3view", false},
        {"/tmp/tab\there/vl3view", false},
        {"/tmp/cr\r/vl3view", false},
        {std::string("/tmp/ctl\x01/vl3view"), false},
        {"/tmp/del\x7f/vl3view", false},
        {"/tmp/latin\xe9/vl3view", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        QTemporaryDir dir;
        shell::Folders folders{(dir.path() + "/data").toStdString(), (dir.path() + "/config").toStdString(),
                               (dir.path() + "/Desktop").toStdString()};
        // Leaving out the entries is no failure: the result is ok for every path in the table.
        ASSERT_TRUE(shell::Register(c.program, folders, {"<svg/>", "<svg/>"}, false).ok);
        QString entry = dir.path() + "/data/applications/vl3view.desktop";
        QString launcher = dir.path() + "/Desktop/" + QString::fromUtf8("Velmar3報表工具.desktop");
        EXPECT_TRUE(QFile::exists(dir.path() + "/data/mime/packages/vl3view.xml"));
        if (!c.written) {
            EXPECT_FALSE(QFile::exists(entry));
            EXPECT_FALSE(QFile::exists(launcher));
            EXPECT_EQ(Read(dir.path() + "/config/mimeapps.list").find("vl3view.desktop"), std::string::npos);
            continue;
        }
        for (const QString& file : {entry, launcher}) {
            EXPECT_EQ(Validate(file), "") << file.toStdString();
            std::string text = Read(file);
            // The header must appear once: a line break carried over from a path could begin a
            // group or key of its own.
            EXPECT_EQ(Count(text, "[Desktop Entry]"), 1);
            // The leading newline ties the match to the start of a line, so a TryExec= line would
            // not be counted.
            EXPECT_EQ(Count(text, "\nExec="), 1);
        }
    }
}

// The user's copies replace the installed files of the same names in menus and in the type
// database; they say the same, so that the program looks the same before and after its
// first start, and the icons are the installed pictures.
TEST(ShellRegistration, UserCopiesAgreeWithTheInstalledFiles) {
    QTemporaryDir dir;
    shell::Folders folders{(dir.path() + "/data").toStdString(), (dir.path() + "/config").toStdString(), ""};
    ASSERT_TRUE(
        shell::Register("/opt/vl3/bin/vl3view", folders, {AppIconSvg(), FileTypeIconSvg()}, false).ok);
    const std::string installed = VL3_DATA_DIR;
    EXPECT_EQ(Read(dir.path() + "/data/mime/packages/vl3view.xml"),
              Read(QString::fromStdString(installed + "/vl3view.xml")));
    std::map<std::string, std::string> user =
        EntryKeys(Read(dir.path() + "/data/applications/vl3view.desktop"));
    std::map<std::string, std::string> system =
        EntryKeys(Read(QString::fromStdString(installed + "/vl3view.desktop")));
    // Exec is checked separately and then erased from both maps: the user's copy holds the full
    // quoted path, the installed one a bare name looked up on the PATH.
    EXPECT_EQ(user["Exec"], R"("/opt/vl3/bin/vl3view" %F)");
    EXPECT_EQ(system["Exec"], "vl3view %F");
    // TryExec would name the program as found on the PATH, which a moved program is not.
    system.erase("TryExec");
    user.erase("Exec");
    system.erase("Exec");
    // Maps compare keys and values only, so line order and lines without '=' may differ between
    // the two entries. The type file above had to match byte for byte.
    EXPECT_EQ(user, system);
    EXPECT_EQ(AppIconSvg(), Read(QString::fromStdString(installed + "/icons/vl3view.svg")));
    EXPECT_EQ(FileTypeIconSvg(),
              Read(QString::fromStdString(installed + "/icons/application-x-velmar3-report.svg")));
    // QIcon does not give a pixmap larger than asked but may give a smaller one, so equal width
    // shows that the icon can fill each size up to 256.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_EQ(AppIcon().pixmap(size, size).width(), size) << size;
}
