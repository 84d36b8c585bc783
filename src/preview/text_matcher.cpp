#include "preview/text_matcher.h"

#include <algorithm>

#include "platform/codepage.h"
#include "preview/chinese_variants.h"

struct TvlmTextMatcher::Folded : TvlmFoldedText {
    // Without variants and removed separators the folded text has the original's places,
    // and the ranges stay empty.
    bool identity = true;
    size_t Start(size_t i) const { return identity ? i : from[i]; }
    size_t End(size_t i) const { return identity ? i + 1 : to[i]; }
};

namespace {

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Half-width forms of the full-width signs the code pages of East Asia hold, and full-width
// forms of the half-width punctuation.
constexpr std::pair<char32_t, char32_t> kWidthPairs[] = {
    {0x3000, U' '},   {0xFFE0, 0x00A2}, {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC},
    {0xFFE3, 0x00AF}, {0xFFE4, 0x00A6}, {0xFFE5, 0x00A5}, {0xFFE6, 0x20A9},
    {0xFF61, 0x3002}, {0xFF62, 0x300C}, {0xFF63, 0x300D}, {0xFF64, 0x3001},
};

}  // namespace

char32_t TvlmTextMatcher::FoldChar(char32_t c, bool foldWidth, bool caseSensitive) {
    if (foldWidth) {
        if (c >= 0xFF01 && c <= 0xFF5E) {
            c -= 0xFEE0;
        } else if (c == 0x3000 || (c >= 0xFF61 && c <= 0xFFE6)) {
            for (const auto& [wide, narrow] : kWidthPairs)
                if (c == wide) c = narrow;
        }
    }
    return caseSensitive ? c : plat::UnicodeUpperChar(c);
}

bool TvlmTextMatcher::IsGroupSeparator(char32_t c) {
    return c == U',' || c == U' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

TvlmTextMatcher::TvlmTextMatcher(std::u32string_view needle, TvlmMatchOptions options)
    : needle_(needle), options_(options) {
    variants_ = options_.Variants;
    if (variants_) TvlmChineseVariants::Shared();  // a missing conversion fails here, before any search
    const Folded folded = Fold(needle_);
    if (variants_ && folded.identity) variants_ = false;
    foldedNeedle_ = folded.text;
    if (std::any_of(foldedNeedle_.begin(), foldedNeedle_.end(), IsDigit)) {
        // The needle may be typed with or without grouping, and partly ("166,6" while the
        // user is still typing): every separator between two digits goes.
        for (size_t i = 0; i < foldedNeedle_.size(); ++i) {
            const char32_t c = foldedNeedle_[i];
            if (IsGroupSeparator(c) && i > 0 && i + 1 < foldedNeedle_.size() &&
                IsDigit(foldedNeedle_[i - 1]) && IsDigit(foldedNeedle_[i + 1]))
                continue;
            numberNeedle_ += c;
        }
    }
}

TvlmTextMatcher::~TvlmTextMatcher() = default;

TvlmTextMatcher::Folded TvlmTextMatcher::Fold(std::u32string_view text) const {
    Folded f;
    f.text.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        f.text[i] = FoldChar(text[i], options_.FoldWidth, options_.CaseSensitive);
    // Only Chinese characters have variants: other text, and a needle without any, skip
    // the conversion, which costs more than the rest of the comparison.
    if (variants_ && std::any_of(f.text.begin(), f.text.end(), [](char32_t c) { return c >= 0x2E80; })) {
        f.Identity(f.text);
        static_cast<TvlmFoldedText&>(f) = TvlmChineseVariants::Shared().Fold(f);
        f.identity = false;
    }
    return f;
}

void TvlmTextMatcher::FindIn(const Folded& text, const std::u32string& needle,
                             std::vector<TvlmTextMatch>& out) {
    if (needle.empty()) return;
    for (size_t at = text.text.find(needle); at != std::u32string::npos;
         at = text.text.find(needle, at + needle.size()))
        out.push_back({text.Start(at), text.End(at + needle.size() - 1)});
}

std::vector<TvlmTextMatch> TvlmTextMatcher::FindAll(std::u32string_view text) const {
    std::vector<TvlmTextMatch> found;
    if (foldedNeedle_.empty() || text.empty()) return found;
    const Folded folded = Fold(text);
    FindIn(folded, foldedNeedle_, found);
    if (numberNeedle_.empty()) return found;
    // The text without the separators that group its numbers in threes ("166,604.92",
    // "1 000 000"); a comma in "12,34" or "1, 2" is not grouping and stays. Both readings
    // count, so what matched as typed still matches.
    Folded grouped;
    grouped.identity = false;
    const std::u32string& t = folded.text;
    bool removed = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsGroupSeparator(t[i]) && i > 0 && IsDigit(t[i - 1]) && i + 3 < t.size() && IsDigit(t[i + 1]) &&
            IsDigit(t[i + 2]) && IsDigit(t[i + 3]) && (i + 4 >= t.size() || !IsDigit(t[i + 4]))) {
            removed = true;
            continue;
        }
        grouped.text += t[i];
        grouped.from.push_back(static_cast<uint32_t>(folded.Start(i)));
        grouped.to.push_back(static_cast<uint32_t>(folded.End(i)));
    }
    if (!removed && numberNeedle_ == foldedNeedle_) return found;
    FindIn(removed ? grouped : folded, numberNeedle_, found);
    // One list in text order; where two readings found overlapping places, the first
    // (and at the same start the longer) stays.
    std::sort(found.begin(), found.end(), [](const TvlmTextMatch& a, const TvlmTextMatch& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::vector<TvlmTextMatch> out;
    for (const TvlmTextMatch& m : found)
        if (out.empty() || m.start >= out.back().end) out.push_back(m);
    return out;
}

bool TvlmTextMatcher::Contains(std::u32string_view text) const {
    return !FindAll(text).empty();
}
