/*
 * Keeps the table of user-interface texts and converts between UTF-8, in which it is stored, and
 * the ANSI code page. The table fills itself from BuiltInResources on first use, and later Add and
 * AddUtf8 calls replace single entries. vlmGet is the usual way in and is also registered with the
 * platform layer, so that messages made there come from the same table. An unknown key yields the
 * key itself, so a lookup does not fail.
 */
#include "storage/resources.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/errors.h"

namespace {
// The layers below take their message texts from this table.
[[maybe_unused]] const bool lookupInstalled = (plat::SetTextLookup(&vlmGet), true);
}  // namespace

// A local static is created on the first call, so the table can be used while other files are
// still initializing their globals.
TvlmResources& TvlmResources::Instance() {
    static TvlmResources instance;
    return instance;
}

TvlmResources::TvlmResources() {
    // Repeats the registration made at file level, which may not have run yet when another file's
    // global asks for a text first. Only the address is passed: calling vlmGet from in here would
    // enter Instance again while its static is being initialized.
    plat::SetTextLookup(&vlmGet);
    // Assignment means that of two entries with the same key the later one stays.
    for (const TvlmResourceEntry& e : BuiltInResources()) texts_[std::string(e.key)] = std::string(e.text);
}

std::string TvlmResources::Get(std::string_view key) const {
    auto it = texts_.find(std::string(key));
    // The key goes back unconverted; use Has to tell a missing entry from a text that equals its
    // key.
    if (it == texts_.end()) return std::string(key);
    // Converted on every call: the code page can change at run time (--codepage).
    return plat::Utf8ToAnsi(it->second);
}

std::string TvlmResources::GetUtf8(std::string_view key) const {
    auto it = texts_.find(std::string(key));
    return it == texts_.end() ? std::string(key) : it->second;
}

bool TvlmResources::Has(std::string_view key) const {
    return texts_.count(std::string(key)) != 0;
}

void TvlmResources::AddUtf8(std::string_view key, std::string_view utf8Text) {
    texts_[std::string(key)] = std::string(utf8Text);
}

void TvlmResources::Add(std::string_view key, std::string_view ansiText) {
    // Converted once, when stored, so that texts_ holds UTF-8 only and Get can convert every entry
    // the same way.
    texts_[std::string(key)] = plat::AnsiToUtf8(ansiText);
}

// Splits one entry at its line feeds and leaves out empty lines: "A=1\r\nB=2\n\n" gives "A=1" and
// "B=2". Spaces are kept, so captions may begin or end with them.
std::vector<std::string> TvlmResources::LocalizationLines(std::string_view className) const {
    std::vector<std::string> lines;
    auto it = texts_.find(std::string(className));
    if (it == texts_.end()) return lines;
    // A view into the stored text; the returned lines are copies and stay valid when the entry is
    // replaced later.
    std::string_view rest = it->second;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A list stored through Add may come with CR LF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
        // The last line needs no line feed: substr has already taken everything up to the end.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> TvlmResources::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(texts_.size());
    for (const auto& [key, text] : texts_) keys.push_back(key);
    // The map has no order of its own, so without the sort the result could differ from one
    // library to another. The order is by bytes.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string vlmGet(std::string_view key) {
    return TvlmResources::Instance().Get(key);
}
