// How find compares a needle with the text a page draws. Beyond Latin case (as before), it
// reads the ways Traditional Chinese business reports write the same thing differently:
// full-width and half-width forms (１２３ and 123, Ａ and A, ， and ,), Traditional and
// Simplified variants (硬碟 and 硬盘, optional), and numbers whatever their grouping
// (166604.92 finds 166,604.92 and 166 604.92). Matches are ranges of characters of the
// text as drawn, so that their boxes can be taken from the page recording.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TvlmMatchOptions {
    bool CaseSensitive = false;
    bool FoldWidth = true;
    bool Variants = false;
};

struct TvlmTextMatch {
    size_t start = 0, end = 0;  // characters [start, end) of the searched text
    bool operator==(const TvlmTextMatch&) const = default;
};

class TvlmTextMatcher {
  public:
    // Throws plat::FileError when Variants is set and the conversion data cannot be loaded.
    TvlmTextMatcher(std::u32string_view needle, TvlmMatchOptions options);
    ~TvlmTextMatcher();

    bool Empty() const { return needle_.empty(); }
    const TvlmMatchOptions& Options() const { return options_; }

    // Every match in the text, in order, none overlapping another.
    std::vector<TvlmTextMatch> FindAll(std::u32string_view text) const;
    bool Contains(std::u32string_view text) const;

    // One character as width and case folding see it (the needle is compared in this form).
    static char32_t FoldChar(char32_t c, bool foldWidth, bool caseSensitive);
    // True for characters between digits that group them: "," and blanks.
    static bool IsGroupSeparator(char32_t c);
    // The needle as folded (width and case; variants and grouping not applied).
    const std::u32string& FoldedNeedle() const { return foldedNeedle_; }
    // True when the needle holds digits, so grouping separators in the text may be skipped.
    bool ReadsNumbers() const { return !numberNeedle_.empty(); }
    // True when variants were asked for and the needle has Chinese characters to vary.
    bool UsesVariants() const { return variants_; }

  private:
    struct Folded;
    Folded Fold(std::u32string_view text) const;
    static void FindIn(const Folded& text, const std::u32string& needle, std::vector<TvlmTextMatch>& out);

    std::u32string needle_;
    TvlmMatchOptions options_;
    bool variants_ = false;        // variants asked for and the needle has some
    std::u32string foldedNeedle_;  // width and case folded, variants applied when on
    std::u32string numberNeedle_;  // the same without separators between digits; empty when no digits
};
