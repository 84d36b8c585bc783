// Traditional and Simplified Chinese brought to one written form, so that find matches 硬碟
// with 硬盘 and 記憶體 with 内存. The conversion is the system's OpenCC with its Taiwan-to-
// mainland phrase tables; both the text and the needle go through it, which makes a
// Simplified needle (already in that form) and a Traditional one meet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A text in its common form, with for each of its characters the range of characters of
// the original it came from (a converted phrase may change its length).
struct TvlmFoldedText {
    std::u32string text;
    std::vector<uint32_t> from, to;  // [from[i], to[i]) in the original, per character

    void Identity(std::u32string_view original);
};

class TvlmChineseVariants {
  public:
    // The process's converter, loaded once and shared by all threads (OpenCC converts
    // through read-only dictionaries). Throws plat::FileError with a message the user can
    // read when the conversion data is missing.
    static const TvlmChineseVariants& Shared();
    // The conversion file, named by its full path in OpenCC's data folder: a relative name
    // would first be looked for in the working folder.
    static std::string ConfigPath();

    ~TvlmChineseVariants();

    // Converts in's text and composes the character ranges with in's, so that the result
    // still points into the text in came from.
    TvlmFoldedText Fold(const TvlmFoldedText& in) const;

  private:
    TvlmChineseVariants();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
