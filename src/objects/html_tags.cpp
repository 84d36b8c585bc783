#include "objects/html_tags.h"

#include <algorithm>
#include <cstddef>

#include "platform/numbers.h"

namespace {

constexpr int32_t kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;

char32_t UpperAscii(char32_t c) {
    return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
}

// Upper case for the letters hyphenation cares about: Latin ASCII and Cyrillic.
char32_t UpperLetter(char32_t c) {
    if (c >= U'\u0430' && c <= U'\u044F') return c - 0x20;  // а..я
    if (c >= U'\u0450' && c <= U'\u045F') return c - 0x50;  // ѐ..џ, ё among them
    return UpperAscii(c);
}

// Flags for the bold, italic and underline letters of the short tags; 0 for any other.
int32_t StyleOfLetter(char32_t c) {
    switch (UpperAscii(c)) {
        case U'B':
            return kBold;
        case U'I':
            return kItalic;
        case U'U':
            return kUnderline;
        default:
            return 0;
    }
}

// Reads the text of the line from a 0-based index; past the end it reads as nothing, so
// tag forms near the end of a line simply do not match.
class Cursor {
  public:
    explicit Cursor(const std::u32string& s) : s_(s) {}
    char32_t At(size_t k) const { return k < s_.size() ? s_[k] : U'\0'; }
    // True when the text at k reads word (ASCII, upper-case letters), ignoring case.
    bool Reads(size_t k, std::u32string_view word) const {
        if (k > s_.size() || s_.size() - k < word.size()) return false;
        for (size_t n = 0; n < word.size(); ++n)
            if (UpperAscii(s_[k + n]) != word[n]) return false;
        return true;
    }
    size_t Size() const { return s_.size(); }

  private:
    const std::u32string& s_;
};

int HexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    c = UpperAscii(c);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

// The quoted "#RRGGBB" value as a colour. The digits are one number of at most 32 bits whose
// low three bytes are red, green and blue; anything that is not such a number gives false,
// and the caller then leaves the tag in the text.
bool ParseHexColor(std::u32string_view digits, int32_t& color) {
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char32_t c : digits) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    color = static_cast<int32_t>(r | g << 8 | b << 16);
    return true;
}

// Colour of a font tag value, either quoted hex or a colour name without its "cl" prefix.
bool ColorOfValue(std::u32string_view value, int32_t& color) {
    if (value.size() > 3 && value.front() == U'"' && value[1] == U'#' && value.back() == U'"')
        return ParseHexColor(value.substr(2, value.size() - 3), color);
    std::string name = "cl";
    for (char32_t c : value) {
        if (c > 0x7F) return false;  // every colour name is ASCII
        name += static_cast<char>(c);
    }
    return ColorByName(name, color);
}

bool IsVowel(char32_t c) {
    static constexpr std::u32string_view kVowels = U"АЕЁИОУЫЭЮЯ";
    return kVowels.find(c) != std::u32string_view::npos;
}

bool IsConsonant(char32_t c) {
    static constexpr std::u32string_view kConsonants = U"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ";
    return kConsonants.find(c) != std::u32string_view::npos;
}

}  // namespace

void TvlmHTMLTagsList::Init(int32_t color, int32_t size, int32_t style) {
    DefColor = CurColor = color;
    DefSize = CurSize = size;
    DefStyle = CurStyle = style;
    CurLowered = 0;
    Position = 1;
    Lines.clear();
}

void TvlmHTMLTagsList::NewLine() {
    Lines.emplace_back();
}

void TvlmHTMLTagsList::ParseLine(std::u32string& text) {
    const Cursor in(text);
    const int32_t reducedSize = plat::Round32(DefSize / 1.5);
    // Tags are dropped by copying the kept characters down; what lies ahead of the read
    // index is still the untouched source, which is all the tag matching looks at.
    size_t w = 0;
    size_t i = 0;
    size_t nextEquals = 0, valueStart = 0, nextClose = 0;
    while (i < in.Size()) {
        size_t tagLen = 0;
        if (AllowTags && in.At(i) == U'<') {
            const char32_t next = in.At(i + 1);
            if (in.At(i + 2) == U'>') {
                if (int32_t f = StyleOfLetter(next)) {
                    CurStyle |= f;
                    tagLen = 3;
                }
            } else if (in.At(i + 4) == U'>') {
                // Any tag of this length goes, known or not.
                if (in.Reads(i + 1, U"SUB>")) {
                    CurSize = reducedSize;
                    CurLowered = 1;
                } else if (in.Reads(i + 1, U"SUP>")) {
                    CurSize = reducedSize;
                    CurLowered = 0;
                }
                tagLen = 5;
            } else if (UpperAscii(next) == U'S') {
                if (in.Reads(i + 1, U"STRIKE>")) {
                    CurStyle |= kStrikeOut;
                    tagLen = 8;
                }
            } else if (next != U'/') {
                if (in.Reads(i + 1, U"FONT COLOR")) {
                    // The searches only move forward over the line, however many tags
                    // share one "=" or ">" ahead.
                    if (nextEquals < i + 11) {
                        nextEquals = i + 11;
                        while (nextEquals < in.Size() && in.At(nextEquals) != U'=') ++nextEquals;
                        valueStart = nextEquals + 1;
                        while (valueStart < in.Size() && in.At(valueStart) == U' ') ++valueStart;
                    }
                    const size_t j = valueStart;
                    if (nextClose < j) {
                        nextClose = std::min(j, in.Size());
                        while (nextClose < in.Size() && in.At(nextClose) != U'>') ++nextClose;
                    }
                    const size_t k = nextClose;
                    int32_t color = 0;
                    if (k > j && ColorOfValue(std::u32string_view(text).substr(j, k - j), color)) {
                        CurColor = color;
                        // A tag cut off by the end of the line ends there.
                        tagLen = std::min(k + 1, in.Size()) - i;
                    }
                }
            } else if (in.At(i + 3) == U'>') {
                if (int32_t f = StyleOfLetter(in.At(i + 2))) {
                    CurStyle &= ~f;
                    tagLen = 4;
                }
            } else if (in.Reads(i + 2, U"STRIKE>")) {
                CurStyle &= ~kStrikeOut;
                tagLen = 9;
            } else if (in.Reads(i + 2, U"FONT>")) {
                CurColor = DefColor;
                tagLen = 7;
            } else if (in.Reads(i + 2, U"SUB>") || in.Reads(i + 2, U"SUP>")) {
                CurSize = DefSize;
                CurLowered = 0;
                tagLen = 6;
            }
        }
        if (tagLen > 0) {
            i += tagLen;
            Position += static_cast<int32_t>(tagLen);
        } else {
            AddRecord();
            text[w++] = text[i++];
            ++Position;
        }
    }
    text.resize(w);
}

void TvlmHTMLTagsList::AddRecord() {
    if (Lines.empty()) Lines.emplace_back();
    TvlmHTMLTag t;
    t.SourcePos = Position;
    t.FontSize = CurSize;
    t.FontStyle = CurStyle;
    t.FontColor = CurColor;
    t.Lowered = CurLowered;
    t.Reduced = CurSize != DefSize;
    if (!AllowTags) {
        t.SameAsPrevious = true;
    } else {
        // Drawing carries the font from one line to the next, so the comparison is with the
        // last record of any earlier line when this one has none yet.
        int32_t size = DefSize, style = DefStyle, color = DefColor;
        for (auto line = Lines.rbegin(); line != Lines.rend(); ++line) {
            if (line->empty()) continue;
            size = line->back().FontSize;
            style = line->back().FontStyle;
            color = line->back().FontColor;
            break;
        }
        t.SameAsPrevious = size == CurSize && style == CurStyle && color == CurColor;
    }
    Lines.back().push_back(t);
}

void TvlmHTMLTagsList::SplitLine(int count, bool hyphen) {
    if (Lines.empty()) return;
    const size_t keep = static_cast<size_t>(std::max(count, 0));
    if (Lines.back().size() <= keep) return;
    TvlmHTMLTags rest(Lines.back().begin() + static_cast<std::ptrdiff_t>(keep), Lines.back().end());
    Lines.back().resize(keep);
    if (hyphen && keep > 0) Lines.back().push_back(Lines.back().back());
    Lines.push_back(std::move(rest));
}

void TvlmHTMLTagsList::SplitLines(const std::vector<Split>& splits) {
    if (Lines.empty() || splits.empty()) return;
    TvlmHTMLTags source = std::move(Lines.back());
    Lines.pop_back();
    size_t from = 0;  // the records before it went to earlier lines
    for (const Split& split : splits) {
        const size_t keep = static_cast<size_t>(std::max(split.Count, 0));
        if (source.size() - from <= keep) continue;
        const auto first = source.begin() + static_cast<std::ptrdiff_t>(from);
        TvlmHTMLTags& part = Lines.emplace_back(first, first + static_cast<std::ptrdiff_t>(keep));
        if (split.Hyphen && keep > 0) part.push_back(part.back());
        from += keep;
    }
    if (from == 0) {
        Lines.push_back(std::move(source));
    } else {
        Lines.emplace_back(source.begin() + static_cast<std::ptrdiff_t>(from), source.end());
    }
}

std::vector<int> Hyphenate(const std::u32string& upperWord) {
    std::vector<int> result;
    const std::u32string_view w(upperWord);
    const size_t n = w.size();
    if (n <= 3) return result;
    // Vowels before each position, so that both halves are checked in constant time.
    std::vector<size_t> vowelsBefore(n + 1, 0);
    for (size_t k = 0; k < n; ++k) vowelsBefore[k + 1] = vowelsBefore[k] + (IsVowel(w[k]) ? 1 : 0);
    // j is the 0-based index of the character after which the break would go.
    for (size_t j = 0; j + 1 < n; ++j) {
        const char32_t c = w[j], next = w[j + 1];
        bool allowed = false;
        if (IsConsonant(c)) {
            allowed = !IsVowel(next) && next != U'Ъ' && next != U'Ь';
        } else if (IsVowel(c)) {
            const bool doubled = j + 3 < n && next == w[j + 2] && IsConsonant(next) && IsVowel(w[j + 3]);
            allowed = next != U'Й' && !doubled;
        }
        if (!allowed) continue;
        const size_t head = j + 1, tail = n - head;
        const bool headVowel = vowelsBefore[head] > 0, tailVowel = vowelsBefore[n] > vowelsBefore[head];
        if (head >= 2 && tail >= 2 && headVowel && tailVowel) result.push_back(static_cast<int>(j + 1));
    }
    return result;
}

std::u32string BreakWord(const std::u32string& s, int from, int upto) {
    const int len = static_cast<int>(s.size());
    if (from < 1 || from > len || upto <= from) return {};
    static constexpr std::u32string_view kWordEnds = U" .,-;";
    // No language has words this long: a run of letters past it is not hyphenated, which
    // keeps wrapping a line without blanks linear in its length.
    constexpr int kLongestWord = 256;
    int e = upto;
    while (e <= len && kWordEnds.find(s[static_cast<size_t>(e - 1)]) == std::u32string_view::npos) {
        if (e - from > kLongestWord) return {};
        ++e;
    }
    std::u32string word = s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(e - from));
    std::u32string upper(word);
    for (char32_t& c : upper) c = UpperLetter(c);
    const int limit = upto - from;
    int best = 0;
    for (int p : Hyphenate(upper))
        if (p < limit) best = std::max(best, p);
    return best > 0 ? word.substr(0, static_cast<size_t>(best)) : std::u32string();
}

bool ColorByName(const std::string& name, int32_t& color) {
    struct Entry {
        const char* Name;
        uint32_t Value;
    };
    constexpr uint32_t kSys = 0xFF000000;
    static constexpr Entry kColors[] = {
        {"clBlack", 0x000000},
        {"clMaroon", 0x000080},
        {"clGreen", 0x008000},
        {"clOlive", 0x008080},
        {"clNavy", 0x800000},
        {"clPurple", 0x800080},
        {"clTeal", 0x808000},
        {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},
        {"clLime", 0x00FF00},
        {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},
        {"clFuchsia", 0xFF00FF},
        {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},
        {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
        {"clScrollBar", kSys + 0},
        {"clBackground", kSys + 1},
        {"clActiveCaption", kSys + 2},
        {"clInactiveCaption", kSys + 3},
        {"clMenu", kSys + 4},
        {"clWindow", kSys + 5},
        {"clWindowFrame", kSys + 6},
        {"clMenuText", kSys + 7},
        {"clWindowText", kSys + 8},
        {"clCaptionText", kSys + 9},
        {"clActiveBorder", kSys + 10},
        {"clInactiveBorder", kSys + 11},
        {"clAppWorkSpace", kSys + 12},
        {"clHighlight", kSys + 13},
        {"clHighlightText", kSys + 14},
        {"clBtnFace", kSys + 15},
        {"clBtnShadow", kSys + 16},
        {"clGrayText", kSys + 17},
        {"clBtnText", kSys + 18},
        {"clInactiveCaptionText", kSys + 19},
        {"clBtnHighlight", kSys + 20},
        {"cl3DDkShadow", kSys + 21},
        {"cl3DLight", kSys + 22},
        {"clInfoText", kSys + 23},
        {"clInfoBk", kSys + 24},
        {"clHotLight", kSys + 26},
        {"clGradientActiveCaption", kSys + 27},
        {"clGradientInactiveCaption", kSys + 28},
        {"clMenuHighlight", kSys + 29},
        {"clMenuBar", kSys + 30},
    };
    auto sameIgnoringCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (UpperAscii(static_cast<unsigned char>(a[k])) != UpperAscii(static_cast<unsigned char>(b[k])))
                return false;
        return true;
    };
    for (const Entry& e : kColors) {
        if (sameIgnoringCase(name, e.Name)) {
            color = static_cast<int32_t>(e.Value);
            return true;
        }
    }
    return false;
}
