// The viewer's command line. Every argument is a file name, whatever it looks like: Qt is
// given none of them, so a file called "-reverse" or "-style" opens instead of changing the
// toolkit. The only options are --help and --version; "--" ends them, and any other
// argument starting with "--" before it is a usage error rather than a file that does not
// exist.
#pragma once

#include <string>
#include <vector>

namespace app {

struct ViewerCommandLine {
    enum class Action { Open, Help, Version, UsageError };
    Action action = Action::Open;
    std::vector<std::string> files;  // in the order given
    std::string unknownOption;       // for UsageError
};

ViewerCommandLine ParseViewerCommandLine(int argc, const char* const* argv);

// The usage text, one option a line.
extern const char* const kViewerUsage;

}  // namespace app
