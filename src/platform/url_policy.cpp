/*
 * Trims a link, reads its scheme up to the first colon and returns the trimmed text for http,
 * https and mailto; anything else gives nullopt.
 */
#include "platform/url_policy.h"

namespace plat {

namespace {
bool BlankOrControl(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}
}  // namespace

std::optional<std::string> SafeExternalUrl(std::string_view url) {
    while (!url.empty() && BlankOrControl(static_cast<unsigned char>(url.front()))) url.remove_prefix(1);
    while (!url.empty() && BlankOrControl(static_cast<unsigned char>(url.back()))) url.remove_suffix(1);
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string scheme;
    for (char ch : url.substr(0, colon)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (BlankOrControl(c)) continue;
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    // Needed although the loop above skipped such characters: that only cleaned the copy in
    // scheme, and url itself is what gets returned.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    const std::string_view rest = url.substr(colon + 1);
    const bool web = (scheme == "http" || scheme == "https") && rest.size() > 2 && rest.substr(0, 2) == "//";
    const bool mail = scheme == "mailto" && !rest.empty();
    if (!web && !mail) return std::nullopt;
    return std::string(url);
}

}  // namespace plat
