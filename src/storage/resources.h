// The process-wide table of user-interface texts, filled from the compiled-in Traditional
// Chinese lists. Texts are kept in UTF-8 and handed out in the ANSI code page (the bytes the
// system writes into files and shows) or in UTF-8 (for the GUI toolkit).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TvlmResources {
  public:
    // The table, created and filled on first use.
    static TvlmResources& Instance();

    // The text under key in the ANSI code page, or the key itself when there is none.
    std::string Get(std::string_view key) const;
    // The same text in UTF-8.
    std::string GetUtf8(std::string_view key) const;
    bool Has(std::string_view key) const;
    // Stores a UTF-8 text, replacing an existing one.
    void AddUtf8(std::string_view key, std::string_view utf8Text);
    // Stores an ANSI text, replacing an existing one.
    void Add(std::string_view key, std::string_view ansiText);

    // The localization lines registered under a window class name ("Component.Property=Text"
    // or "Property=Text"), UTF-8; empty when none. The entry under the class name holds these
    // lines separated by line feeds, so Add can replace a whole list.
    std::vector<std::string> LocalizationLines(std::string_view className) const;
    // Every key, sorted.
    std::vector<std::string> Keys() const;

  private:
    TvlmResources();
    std::unordered_map<std::string, std::string> texts_;  // UTF-8
};

// Shorthand for TvlmResources::Instance().Get(key).
std::string vlmGet(std::string_view key);

// One compiled-in entry (UTF-8). A window's localization list is one entry named like the
// window class whose text holds the lines separated by "\n".
struct TvlmResourceEntry {
    std::string_view key;
    std::string_view text;
};

// The compiled-in entries the table starts with.
std::span<const TvlmResourceEntry> BuiltInResources();
