#include "app/shell_registration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace shell {

namespace fs = std::filesystem;

namespace {

// An unset variable reads as an empty string, so callers need not tell unset from empty.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The XDG rules ignore relative paths in these variables.
std::string XdgFolder(const char* variable, const std::string& fallback) {
    std::string v = Env(variable);
    return !v.empty() && v[0] == '/' ? v : fallback;
}

// A file that cannot be opened reads as empty text. DesktopFolder then finds no key in it, and
// SetIniValue starts a new file from nothing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

enum class Written { Unchanged, Changed, Failed };

// Writes next to the target and renames, so a reader never sees half a file. A file that
// already says the same is left alone: the viewer registers on every start, and rewriting
// unchanged files would make the desktop's databases be rebuilt each time for nothing.
Written WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uintmax_t>(st.st_size) == text.size() && (!executable || (st.st_mode & S_IXUSR)) &&
        ReadFile(path) == text)
        return Written::Unchanged;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Written::Failed;
        out << text;
        if (!out.flush()) return Written::Failed;
    }
    if (executable) ::chmod(temp.c_str(), 0755);
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return ec ? Written::Failed : Written::Changed;
}

// The desktop folder from user-dirs.dirs ("$HOME/Desktop" style values), else ~/Desktop
// when it exists.
std::string DesktopFolder(const std::string& home, const std::string& configHome) {
    std::istringstream dirs(ReadFile(fs::path(configHome) / "user-dirs.dirs"));
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_DESKTOP_DIR=";
        // Only a line that begins with the key counts, which skips comment lines; the first such
        // line decides the result.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // "$HOME/Desktop" with home /home/u becomes /home/u/Desktop: substr(5) drops the five
        // characters of $HOME and keeps the slash.
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        if (v.empty() || v[0] != '/') return "";
        // A desktop folder that is the home folder itself means "no desktop".
        return fs::path(v) == fs::path(home) ? "" : v;
    }
    std::error_code ec;
    return fs::is_directory(fs::path(home) / "Desktop", ec) ? (fs::path(home) / "Desktop").string() : "";
}

std::string Which(const std::string& tool) {
    std::istringstream path(Env("PATH"));
    for (std::string dir; std::getline(path, dir, ':');) {
        // An empty PATH entry would stand for the current directory, which is not searched.
        if (dir.empty()) continue;
        fs::path p = fs::path(dir) / tool;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return "";
}

void RunQuietly(const std::string& program, const std::string& argument) {
    std::string exe = Which(program);
    // The tools are optional, so a missing one is no error and the registration still counts as
    // done.
    if (exe.empty()) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn takes pointers to non-const characters, so the arguments are copied into strings
    // that live until the call returns.
    std::string arg0 = program;
    std::string arg1 = argument;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // Waiting reaps the child and keeps the two tools from running at the same time. The exit
        // status is not used.
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A desktop entry's values are UTF-8, one per line: a line feed in one would start a line
// (a group, an Exec) of its own, and the other control characters have no escape.
bool FitsDesktopEntry(const std::string& text) {
    for (char c : text)
        if (IsControl(static_cast<unsigned char>(c))) return false;
    return IsUtf8(text);
}

// The program path as the user can read it on a terminal: control characters, and every
// byte above 0x7F of a path that is no UTF-8, as \xNN.
std::string Printable(const std::string& text) {
    std::string out;
    bool utf8 = IsUtf8(text);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (IsControl(c) || (c >= 0x80 && !utf8)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string DesktopEntry(const std::string& name, const std::string& program, bool launcher) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    if (launcher) {
        text += "Name=" + name + "\n";
        text += "Comment=Velmar3 報表檔\n";
    } else {
        // The installed entry's texts, in English and Chinese.
        text +=
            "Name=Velmar3 Report Viewer\n"
            "Name[zh_TW]=" +
            name +
            "\n"
            "GenericName=Report Viewer\n"
            "GenericName[zh_TW]=報表檢視器\n"
            "Comment=View, search, print and export Velmar3 report files\n"
            "Comment[zh_TW]=檢視、搜尋、列印及匯出 Velmar3 報表檔\n";
    }
    text += "Exec=" + DesktopExec(program) + "\n";
    text += "Icon=" + std::string(kIconName) + "\n";
    text += "Terminal=false\n";
    text += "MimeType=" + std::string(kMimeType) + ";\n";
    text += "Categories=Office;Viewer;\n";
    if (!launcher)
        text +=
            "Keywords=report;VL3;print;export;PDF;\n"
            "Keywords[zh_TW]=報表;列印;匯出;\n"
            "StartupWMClass=vl3view\n";
    return text;
}

}  // namespace

Folders UserFolders() {
    std::string home = Env("HOME");
    Folders f;
    f.dataHome = XdgFolder("XDG_DATA_HOME", home + "/.local/share");
    f.configHome = XdgFolder("XDG_CONFIG_HOME", home + "/.config");
    // configHome has to be set before this call, because user-dirs.dirs is looked up in it.
    f.desktop = DesktopFolder(home, f.configHome);
    return f;
}

std::string DesktopExec(const std::string& program) {
    // Two passes add two layers of escaping. For /opt/a$b the first gives "/opt/a\$b" and the
    // second doubles the backslash to "/opt/a\\$b". A backslash in the path itself ends up as
    // four.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += "\"";
    // The whole value is a desktop-entry string as well, whose own escape is the backslash.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    // The field code stands outside the quotes, since the desktop replaces it with the list of
    // files.
    return value + " %F";
}

std::string SetIniValue(const std::string& text, const std::string& group, const std::string& key,
                        const std::string& value) {
    // Works line by line and compares exactly: "key=" must start the line, with no space before
    // the equals sign. Every copied line gets a newline, even a last one that had none.
    std::istringstream in(text);
    std::string out, line, header = "[" + group + "]";
    bool inGroup = false, done = false, sawGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // The group ends here without the key, so the pair goes in just before the next
            // header.
            if (inGroup && !done) {
                out += key + "=" + value + "\n";
                done = true;
            }
            inGroup = line == header;
            sawGroup = sawGroup || inGroup;
        } else if (inGroup && line.rfind(key + "=", 0) == 0) {
            // The first match is replaced where it stands; further lines with the same key in the
            // group are dropped, so one value remains.
            if (!done) out += key + "=" + value + "\n";
            done = true;
            continue;
        }
        out += line + "\n";
    }
    // Reached when the group is the last one and lacks the key, or when there is no such group and
    // its header has to be added first.
    if (!done) {
        if (!sawGroup) out += (out.empty() || out.back() == '\n' ? "" : "\n") + header + "\n";
        out += key + "=" + value + "\n";
    }
    return out;
}

Result Register(const std::string& program, const Folders& folders, const Icons& icons,
                bool refreshDatabases) {
    Result result;
    bool mimeChanged = false, entryChanged = false;
    auto write = [&result](const fs::path& path, const std::string& text, bool executable = false) {
        if (!result.ok) return false;
        const Written w = WriteFile(path, text, executable);
        if (w == Written::Failed) {
            result.ok = false;
            result.failedValue = path.string();
        }
        return w == Written::Changed;
    };
    fs::path data(folders.dataHome);
    std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(kMimeType) +
        "\">\n"
        "    <comment>Velmar3 report</comment>\n"
        "    <comment xml:lang=\"zh_TW\">Velmar3 報表檔</comment>\n"
        "    <icon name=\"application-x-velmar3-report\"/>\n"
        "    <glob pattern=\"*.vl3\"/>\n"
        "    <glob pattern=\"*.VL3\" case-sensitive=\"true\"/>\n"
        "    <root-XML namespaceURI=\"\" localName=\"preparedreport\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    mimeChanged = write(data / "mime/packages/vl3view.xml", mime);
    write(data / "icons/hicolor/scalable/apps/vl3view.svg", icons.app);
    write(data / "icons/hicolor/scalable/mimetypes/application-x-velmar3-report.svg", icons.fileType);
    // The program path is the one value here that comes from outside; one the entry cannot
    // hold as it is leaves the entry, its association and the launcher unwritten.
    if (FitsDesktopEntry(program)) {
        entryChanged =
            write(data / "applications" / kDesktopId, DesktopEntry("Velmar3 報表檔讀取工具", program, false));
        fs::path mimeapps = fs::path(folders.configHome) / "mimeapps.list";
        write(mimeapps, SetIniValue(ReadFile(mimeapps), "Default Applications", kMimeType, kDesktopId));
        if (!folders.desktop.empty())
            write(fs::path(folders.desktop) / "Velmar3報表工具.desktop",
                  DesktopEntry("Velmar3報表工具", program, true), true);
    } else {
        std::fprintf(stderr, "vl3view: 程式路徑含有控制字元或不是 UTF-8 文字，未寫入桌面項目與捷徑: %s\n",
                     Printable(program).c_str());
    }
    if (result.ok && refreshDatabases) {
        // A database is also built when it is missing: its tool may have been installed
        // since the files were written.
        std::error_code ec;
        if (mimeChanged || !fs::exists(data / "mime/mime.cache", ec))
            RunQuietly("update-mime-database", (data / "mime").string());
        if (entryChanged || !fs::exists(data / "applications/mimeinfo.cache", ec))
            RunQuietly("update-desktop-database", (data / "applications").string());
    }
    return result;
}

}  // namespace shell
