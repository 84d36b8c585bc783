// Registration with the desktop, written on every start so that a moved program is found
// again: the report file type (a MIME package for *.vl3 and *.VL3 with its description and
// icon), the program's desktop entry, the default-application association for the type,
// and a launcher in the user's desktop folder. Everything goes under the user's XDG
// folders; nothing needs root.
#pragma once

#include <string>
#include <vector>

namespace shell {

constexpr const char* kMimeType = "application/x-velmar3-report";
constexpr const char* kDesktopId = "vl3view.desktop";
constexpr const char* kIconName = "vl3view";

struct Folders {
    std::string dataHome;    // $XDG_DATA_HOME or ~/.local/share
    std::string configHome;  // $XDG_CONFIG_HOME or ~/.config
    std::string desktop;     // the user's desktop folder; empty when there is none
};

// The folders of the current user from the environment and user-dirs.dirs.
Folders UserFolders();

// The Exec line of a desktop entry for program: the path quoted as the desktop entry
// rules ask ("\\", "\"", "`" and "$" escaped inside the quotes, "%" doubled), then %F.
std::string DesktopExec(const std::string& program);

struct Result {
    bool ok = true;
    std::string failedValue;  // the file that could not be written
};

struct Icons {
    std::string app;       // SVG text of the viewer's icon
    std::string fileType;  // and of the report file type's
};

// Writes every file, with the names and texts of the installed ones (so that the user's
// copies take their place rather than adding to them); a file that already holds its text
// is not touched. The MIME and desktop databases are refreshed when their tools are
// installed (run directly, never through a shell), and only when their files changed or
// the database is missing.
Result Register(const std::string& program, const Folders& folders, const Icons& icons,
                bool refreshDatabases = true);

// Sets key=value in the group of an INI-style file's text, keeping everything else.
std::string SetIniValue(const std::string& text, const std::string& group, const std::string& key,
                        const std::string& value);

}  // namespace shell
