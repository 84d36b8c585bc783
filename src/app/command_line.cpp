/*
 * Sorts the arguments in one pass from left to right and leaves all printing and exit codes to the
 * caller.
 */
#include "app/command_line.h"

namespace app {

const char* const kViewerUsage =
    "usage: vl3view [--] [FILE...]\n"
    "       vl3view --help | --version\n"
    "  Opens each FILE (a .VL3 report) in its own preview window. Every argument is a\n"
    "  file name, also one that starts with \"-\"; after \"--\", also one that starts\n"
    "  with \"--\".\n";

ViewerCommandLine ParseViewerCommandLine(int argc, const char* const* argv) {
    ViewerCommandLine result;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An empty argument or a lone "-" is a file name too.
        if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            result.files.push_back(a);
        } else if (a == "--") {
            // Only the first "--" is dropped: "-- -- a" gives the files "--" and "a".
            optionsEnded = true;
        } else if (a == "--help") {
            result.action = ViewerCommandLine::Action::Help;
            // The first deciding option wins: "--help --bad" gives Help, "--bad --help"
            // UsageError.
            return result;
        } else if (a == "--version") {
            result.action = ViewerCommandLine::Action::Version;
            return result;
        } else {
            result.action = ViewerCommandLine::Action::UsageError;
            result.unknownOption = a;
            return result;
        }
    }
    // Without arguments this is Open with no files.
    return result;
}

}  // namespace app
