// The user's settings store: the registry values the system keeps, as an INI file. A key path
// such as "\Software\Kestrin\TxtAdvExport\1030" is a section, value names stay as they are.
// Key paths and value names compare without regard to case, as registry names do.
//
// Values keep their registry types: 32-bit integers ("dword:0000002a"), raw bytes
// ("hex:00,00,00,00,00,00,f0,3f", a double is its 8 bytes) and strings ("sz:text", with
// backslash escapes for backslash, CR and LF).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

class SettingsStore {
  public:
    // $XDG_CONFIG_HOME/vl3view/settings.ini; without that variable (or with a relative path
    // in it, which the XDG rules tell to ignore) ~/.config/vl3view/settings.ini.
    static std::string DefaultPath();

    // Reads the file when it exists. Lines that are not understood are left out, so a
    // damaged file loses those values only. Throws FileError when the file exists but
    // cannot be read.
    explicit SettingsStore(std::string path = DefaultPath());

    const std::string& Path() const { return path_; }

    bool KeyExists(std::string_view key) const;
    bool ValueExists(std::string_view key, std::string_view name) const;

    // A value of another type, or one that is missing, reads as none.
    std::optional<int32_t> ReadInteger(std::string_view key, std::string_view name) const;
    // A 32-bit integer value; not 0 is true.
    std::optional<bool> ReadBool(std::string_view key, std::string_view name) const;
    // Raw data of exactly 8 bytes holding a double.
    std::optional<double> ReadFloat(std::string_view key, std::string_view name) const;
    std::optional<std::string> ReadBinary(std::string_view key, std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    // The value's text after '=' as the file holds it, whatever its type; for values a
    // person writes by hand (a plain number), which no typed read accepts.
    std::optional<std::string> ReadText(std::string_view key, std::string_view name) const;

    void WriteInteger(std::string_view key, std::string_view name, int32_t value);
    void WriteBool(std::string_view key, std::string_view name, bool value);
    void WriteFloat(std::string_view key, std::string_view name, double value);
    void WriteBinary(std::string_view key, std::string_view name, std::string_view bytes);
    void WriteString(std::string_view key, std::string_view name, std::string_view value);
    void DeleteValue(std::string_view key, std::string_view name);

    // Writes the whole store: the folder is created when missing and the file is replaced
    // only once it is complete. Throws FileError.
    void Save() const;

  private:
    struct Value {
        std::string name;  // as first written
        std::string text;  // typed text after '='
    };
    // Values in file order, found through their folded names: a file of many values must
    // not make every start slow.
    struct Section {
        std::string key;  // as first written, without the leading backslash
        std::vector<Value> values;
        std::unordered_map<std::string, size_t> index;  // folded name -> position in values

        const Value* Find(std::string_view name) const;
        void Put(std::string_view name, std::string text);
        void Erase(std::string_view name);
    };

    const Section* FindSection(std::string_view key) const;
    Section& SectionFor(std::string_view key);
    const Value* Find(std::string_view key, std::string_view name) const;
    void Put(std::string_view key, std::string_view name, std::string text);
    void Parse(std::string_view content);

    std::string path_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> sectionIndex_;  // folded key -> position
};

}  // namespace plat
