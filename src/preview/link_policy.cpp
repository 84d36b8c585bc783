/*
 * Judges a link by its control characters, its scheme and what follows the colon.
 */
#include "preview/link_policy.h"

#include <cctype>

bool IsSafeExternalUrl(std::string_view url) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
    return scheme == "mailto" && !rest.empty();
}
