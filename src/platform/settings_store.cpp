/*
 * Loads the whole file into memory once, answers reads from there and writes everything back when
 * Save runs, so changes that were not saved go with the object. A value is kept as the text after
 * its '='; the typed reads check the prefix and decode it on each call, and the typed writes build
 * that text and pass it to Put. Sections and values sit in vectors that keep their order, beside
 * hash maps from folded name to position, and the two must agree. Comments and lines Parse skips
 * are not stored, so Save drops them from the file.
 */
#include "platform/settings_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/temp_file.h"

namespace plat {

namespace {

// Folds ASCII letters only, whatever the locale. Other bytes pass unchanged, so names that differ
// in the case of a non-ASCII letter stay different.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// "\Software\X\" and "Software\X" are the same key.
std::string_view NormalKey(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    // A view into the argument, so it must not outlive the caller's string. Doubled backslashes
    // inside the path are kept.
    return key;
}

// A CR is cut at the end too, so files with CRLF line ends parse like those with LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Takes both letter cases; -1 marks anything else, and callers must test for it before combining
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string HexByte(unsigned char b) {
    static const char* digits = "0123456789abcdef";
    return {digits[b >> 4], digits[b & 15]};
}

// Key paths and value names may hold anything but what structures the file: those
// characters become %XX (backslashes of key paths stay readable).
std::string EscapeName(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Compared as unsigned: where char is signed, UTF-8 bytes would be negative and count as
        // control characters below.
        unsigned char u = static_cast<unsigned char>(c);
        // '%' is in the list so that unescaping is exact, and everything up to the space because
        // line breaks would split the entry and Trim would cut blanks. "My Key" becomes
        // "My%20Key".
        if (c == '%' || c == '=' || c == '[' || c == ']' || c == ';' || c == '#' || u <= ' ') {
            out += '%';
            out += HexByte(u);
        } else {
            out += c;
        }
    }
    return out;
}

// On false, out holds whatever was decoded before the bad escape, so callers must discard it.
bool UnescapeName(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must exist: in "a%2" the '%' is at 1 and 1 + 2 reaches the size 3, so it
        // fails.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Keeps a string on one line, since Parse splits at each LF. The backslash is doubled so that a
// literal "\n" in the text does not come back as a line break.
std::string EscapeText(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool UnescapeText(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and makes the whole text invalid, as
        // does an unknown letter after it.
        if (++i >= s.size()) return false;
        if (s[i] == '\\')
            out += '\\';
        else if (s[i] == 'r')
            out += '\r';
        else if (s[i] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

// mkdir -p; an existing folder is fine.
void MakeFolders(const std::string& dir) {
    std::string path;
    size_t i = 0;
    // Creates each prefix in turn. For "/a/b" the first prefix is empty and skipped, then come
    // "/a" and "/a/b"; the last step sets i to 5, past the size 4, which ends the loop.
    while (i <= dir.size()) {
        size_t slash = dir.find('/', i);
        if (slash == std::string::npos) slash = dir.size();
        path = dir.substr(0, slash);
        i = slash + 1;
        if (path.empty()) continue;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileError(Text("plCreateFolder", {path, std::strerror(errno)}));
    }
}

}  // namespace

std::string SettingsStore::DefaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeDir() + "/.config";
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/vl3view/settings.ini";
}

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    // A path that is missing or is not a regular file leaves the store empty instead of failing.
    if (FileExists(path_)) Parse(ReadWholeFile(path_));
}

void SettingsStore::Parse(std::string_view content) {
    // Points into sections_, which may reallocate when a section is added. Only a header line adds
    // one here, and it sets this pointer anew.
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = Trim(content.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Cleared before the header is checked, so values under a damaged header are skipped
            // instead of landing in the section before it.
            current = nullptr;
            if (line.back() != ']') continue;
            std::string key;
            // A lone "[" was dropped above because it does not end in ']', so size() - 2 cannot
            // wrap around.
            if (!UnescapeName(line.substr(1, line.size() - 2), key)) continue;
            current = &SectionFor(NormalKey(key));
            continue;
        }
        // The first '=' separates, as EscapeName turns one inside a name into %3d; the value may
        // hold more of them.
        size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string name;
        if (!UnescapeName(Trim(line.substr(0, eq)), name)) continue;
        // The text is stored undecoded. A name given twice in a section keeps its first place and
        // takes the last text.
        current->Put(name, std::string(Trim(line.substr(eq + 1))));
    }
}

// The pointer is valid only until the section's values change.
const SettingsStore::Value* SettingsStore::Section::Find(std::string_view name) const {
    auto it = index.find(Lower(name));
    return it == index.end() ? nullptr : &values[it->second];
}

void SettingsStore::Section::Put(std::string_view name, std::string text) {
    // The size before the push is the position the new value gets. For a known name the map stays
    // untouched, and the value keeps its spelling and place.
    auto [it, added] = index.try_emplace(Lower(name), values.size());
    if (added)
        values.push_back({std::string(name), std::move(text)});
    else
        values[it->second].text = std::move(text);
}

void SettingsStore::Section::Erase(std::string_view name) {
    auto it = index.find(Lower(name));
    if (it == index.end()) return;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Every value behind the erased one moved down by one, so the positions are rebuilt: erasing 1
    // of three values turns position 2 into 1.
    index.clear();
    for (size_t i = 0; i < values.size(); ++i) index.emplace(Lower(values[i].name), i);
}

const SettingsStore::Section* SettingsStore::FindSection(std::string_view key) const {
    auto it = sectionIndex_.find(Lower(NormalKey(key)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

// Creates the section when it is missing, so lookups must go through FindSection. The reference
// holds only until another section is added.
SettingsStore::Section& SettingsStore::SectionFor(std::string_view key) {
    const std::string_view k = NormalKey(key);
    auto [it, added] = sectionIndex_.try_emplace(Lower(k), sections_.size());
    if (added) sections_.push_back({std::string(k), {}, {}});
    return sections_[it->second];
}

const SettingsStore::Value* SettingsStore::Find(std::string_view key, std::string_view name) const {
    const Section* s = FindSection(key);
    return s ? s->Find(name) : nullptr;
}

void SettingsStore::Put(std::string_view key, std::string_view name, std::string text) {
    SectionFor(key).Put(name, std::move(text));
}

// Also true for a section without values, for instance after its last value was deleted; Save
// still writes its header.
bool SettingsStore::KeyExists(std::string_view key) const {
    return FindSection(key) != nullptr;
}

bool SettingsStore::ValueExists(std::string_view key, std::string_view name) const {
    return Find(key, name) != nullptr;
}

std::optional<int32_t> SettingsStore::ReadInteger(std::string_view key, std::string_view name) const {
    const Value* v = Find(key, name);
    if (!v || v->text.rfind("dword:", 0) != 0) return std::nullopt;
    std::string_view digits = std::string_view(v->text).substr(6);
    // Eight digits fill 32 bits, so the sum below cannot overflow. Fewer are accepted: "dword:2a"
    // gives 2 * 16 + 10 = 42.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t n = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        n = n * 16 + static_cast<uint32_t>(d);
    }
    // Brings negative numbers back: ffffffff reads as -1.
    return static_cast<int32_t>(n);
}

std::optional<bool> SettingsStore::ReadBool(std::string_view key, std::string_view name) const {
    std::optional<int32_t> n = ReadInteger(key, name);
    if (!n) return std::nullopt;
    return *n != 0;
}

// Bare "hex:" yields an empty string, not none.
std::optional<std::string> SettingsStore::ReadBinary(std::string_view key, std::string_view name) const {
    const Value* v = Find(key, name);
    if (!v || v->text.rfind("hex:", 0) != 0) return std::nullopt;
    std::string_view hex = std::string_view(v->text).substr(4);
    std::string bytes;
    size_t i = 0;
    while (i < hex.size()) {
        if (i + 2 > hex.size()) return std::nullopt;
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        // Pairs need one comma between them: "0001" is refused, while a comma after the last pair
        // is accepted.
        if (i < hex.size()) {
            if (hex[i] != ',') return std::nullopt;
            ++i;
        }
    }
    return bytes;
}

std::optional<double> SettingsStore::ReadFloat(std::string_view key, std::string_view name) const {
    std::optional<std::string> bytes = ReadBinary(key, name);
    if (!bytes || bytes->size() != sizeof(double)) return std::nullopt;
    uint64_t bits = 0;
    // The lowest byte is stored first, so the bytes are taken from the last down, whatever the
    // machine's byte order. 00,00,00,00,00,00,f0,3f gives 0x3ff0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>((*bytes)[static_cast<size_t>(i)]);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::optional<std::string> SettingsStore::ReadString(std::string_view key, std::string_view name) const {
    const Value* v = Find(key, name);
    if (!v || v->text.rfind("sz:", 0) != 0) return std::nullopt;
    std::string out;
    if (!UnescapeText(std::string_view(v->text).substr(3), out)) return std::nullopt;
    return out;
}

std::optional<std::string> SettingsStore::ReadText(std::string_view key, std::string_view name) const {
    const Value* v = Find(key, name);
    if (!v) return std::nullopt;
    return v->text;
}

void SettingsStore::WriteInteger(std::string_view key, std::string_view name, int32_t value) {
    // Unsigned, so that the shifts are well defined for negative values. The highest byte goes
    // first, always as eight digits: 42 becomes "dword:0000002a".
    uint32_t u = static_cast<uint32_t>(value);
    std::string text = "dword:";
    for (int shift = 24; shift >= 0; shift -= 8)
        text += HexByte(static_cast<unsigned char>((u >> shift) & 0xFF));
    Put(key, name, std::move(text));
}

void SettingsStore::WriteBool(std::string_view key, std::string_view name, bool value) {
    WriteInteger(key, name, value ? 1 : 0);
}

void SettingsStore::WriteBinary(std::string_view key, std::string_view name, std::string_view bytes) {
    std::string text = "hex:";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ',';
        text += HexByte(static_cast<unsigned char>(bytes[i]));
    }
    Put(key, name, std::move(text));
}

void SettingsStore::WriteFloat(std::string_view key, std::string_view name, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes(8, '\0');
    // Lowest byte first, the order ReadFloat expects.
    for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    WriteBinary(key, name, bytes);
}

void SettingsStore::WriteString(std::string_view key, std::string_view name, std::string_view value) {
    Put(key, name, "sz:" + EscapeText(value));
}

void SettingsStore::DeleteValue(std::string_view key, std::string_view name) {
    // Looks in the index directly, because SectionFor would create the section when the key is
    // unknown.
    auto it = sectionIndex_.find(Lower(NormalKey(key)));
    if (it != sectionIndex_.end()) sections_[it->second].Erase(name);
}

void SettingsStore::Save() const {
    std::string out;
    for (const Section& s : sections_) {
        out += "[" + EscapeName(s.key) + "]\n";
        // Names are escaped here, but the text goes out as it is, so whatever is passed to Put
        // must already be free of line breaks.
        for (const Value& v : s.values) out += EscapeName(v.name) + "=" + v.text + "\n";
        out += "\n";
    }
    // Must come first: AtomicFileWriter throws when the target's folder is missing.
    MakeFolders(DirectoryOf(path_));
    AtomicFileWriter writer(path_);
    {
        FileStream f(writer.TempPath(), FileStream::Mode::Create);
        f.Write(out);
        // Closed before Commit, so the data is flushed and synced before the rename puts it in
        // place. If anything throws earlier, the writer's destructor removes the temporary file
        // and the old settings remain.
        f.Close();
    }
    writer.Commit();
}

}  // namespace plat
