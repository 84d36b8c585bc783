// What a link on a page leads to. Links come from the file, so only web and mail addresses
// may leave the program, and always through the desktop's handler, never through a shell.
#pragma once

#include <string>
#include <string_view>

#include "platform/url_policy.h"

struct TvlmLinkTarget {
    enum class Kind { None, Page, Anchor, External, Refused };
    Kind What = Kind::None;
    int Page = 0;     // 1-based, for Page and Anchor
    int Top = 0;      // for Anchor
    std::string Url;  // UTF-8, for External and Refused
};

// True for the links plat::SafeExternalUrl lets leave the program.
inline bool IsSafeExternalUrl(std::string_view url) {
    return plat::SafeExternalUrl(url).has_value();
}
