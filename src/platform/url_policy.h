// Which links from a file may lead out of a report. Links come from the file, so only web
// and mail addresses may leave it: the viewer opens them through the desktop's handler, the
// HTML export writes them as links, and everything else stays plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The link with the blanks and control characters around it removed, when it is an http:
// or https: address (with "//") or a mailto: address with a recipient, and no control
// character is left inside. The scheme is compared without regard to case and with blanks
// and control characters taken out, as browsers read it ("JaVa\tScript:" is javascript:).
std::optional<std::string> SafeExternalUrl(std::string_view url);

}  // namespace plat
