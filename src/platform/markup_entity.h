// The character references HTML and XML output writes for the characters that would
// otherwise read as markup. The exports and the preview's copied HTML each decide around
// them what else to change (line breaks, stray controls, quotes outside attributes).
#pragma once

namespace plat {

// The reference for c, or null when c stands for itself.
constexpr const char* MarkupEntity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
    }
}

}  // namespace plat
