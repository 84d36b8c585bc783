/*
 * Turns message keys into text through one shared look-up pointer, which the message builders
 * reach by way of the two Text overloads.
 */
#include "platform/errors.h"

namespace plat {

namespace {
TextLookup lookup = nullptr;
}

void SetTextLookup(TextLookup l) {
    lookup = l;
}

std::string Text(std::string_view key) {
    return lookup ? lookup(key) : std::string(key);
}

std::string Text(std::string_view key, std::initializer_list<std::string> args) {
    std::string text = Text(key);
    size_t from = 0;
    for (const std::string& arg : args) {
        size_t at = text.find("%s", from);
        // Arguments beyond the last mark are dropped; marks without an argument stay in the text.
        if (at == std::string::npos) break;
        text.replace(at, 2, arg);
        // Skips the inserted text: "%s-%s" with "%s" and "x" gives "%s-x".
        from = at + arg.size();
    }
    return text;
}

std::string InvalidIntegerMessage(const std::string& text) {
    return Text("plNotInteger", {text});
}

std::string InvalidFloatMessage(const std::string& text) {
    return Text("plNotFloat", {text});
}

std::string ClassNotFoundMessage(const std::string& name) {
    return Text("plClassNotFound", {name});
}

// With no look-up installed the bare key has no mark, so the index is lost.
std::string ListIndexMessage(long long index) {
    return Text("plListIndex", {std::to_string(index)});
}

}  // namespace plat
