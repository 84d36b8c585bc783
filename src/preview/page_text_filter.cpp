#include "preview/page_text_filter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "objects/graphic_views.h"
#include "objects/html_tags.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "preview/text_matcher.h"
#include "storage/preview_pages.h"
#include "storage/xml_document.h"

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The lines of a memo as its layout engine receives them when the page is drawn.
std::vector<std::string> DrawnLines(const TvlmCustomMemoView& memo, bool expressions, int totalPages) {
    std::vector<std::string> lines = memo.Memo.Lines;
    if (expressions) ReplaceTotalPagesIn(lines, totalPages);
    return lines;
}

// Stored text is ANSI bytes; ASCII letters compare without regard to case. Folding every
// byte (trail bytes of double-byte characters too) can only add matches, never lose one.
char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ContainsFolded(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (hay.size() < needle.size()) return false;
    // Candidates are found with memchr on the first byte's two cases: pages are searched by
    // the thousand, and a byte-by-byte compare would cost more than loading them did.
    const char upper = FoldAscii(needle.front());
    const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
    const char* const last = hay.data() + (hay.size() - needle.size());
    auto next = [last](const char* from, char c) -> const char* {
        if (from > last) return nullptr;
        return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(last - from) + 1));
    };
    const char* atUpper = next(hay.data(), upper);
    const char* atLower = lower == upper ? nullptr : next(hay.data(), lower);
    while (atUpper || atLower) {
        const bool takeUpper = atUpper && (!atLower || atUpper < atLower);
        const char* at = takeUpper ? atUpper : atLower;
        size_t k = 1;
        while (k < needle.size() && FoldAscii(at[k]) == FoldAscii(needle[k])) ++k;
        if (k == needle.size()) return true;
        if (takeUpper)
            atUpper = next(at + 1, upper);
        else
            atLower = next(at + 1, lower);
    }
    return false;
}

// Characters whose case the search folds beyond ASCII (Latin, Greek, Cyrillic, full-width
// forms): a stored byte sequence cannot be compared with them byte for byte.
bool HasFoldedCase(char32_t c) {
    return (c >= 0x80 && c < 0x530) || (c >= 0xFF00 && c < 0xFFF0);
}

// Stored attribute text escapes a few characters ("&#60;" for "<"). The text with every
// escaped tag span taken out, as tag removal could join what stood around it; false when
// an escape could stand for other characters (a numeric reference to a letter).
bool WithoutTagSpans(std::string_view bytes, std::string& out) {
    static constexpr std::string_view kOpen[] = {"&#60;", "&lt;"};
    static constexpr std::string_view kClose[] = {"&#62;", "&gt;"};
    static constexpr std::string_view kOther[] = {"&#13;", "&#10;", "&#34;", "&#38;", "&quot;", "&amp;"};
    auto startsWithAny = [](std::string_view text, const auto& list) -> size_t {
        for (std::string_view e : list)
            if (text.substr(0, e.size()) == e) return e.size();
        return 0;
    };
    out.clear();
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        if (bytes[at] != '&') {
            out += bytes[at++];
            continue;
        }
        const std::string_view rest = bytes.substr(at);
        if (const size_t n = startsWithAny(rest, kOpen)) {
            size_t end = std::string_view::npos;
            for (std::string_view close : kClose) end = std::min(end, rest.find(close, n));
            if (end != std::string_view::npos) {
                at += end + startsWithAny(rest.substr(end), kClose);
                continue;
            }
            out.append(rest.substr(0, n));
            at += n;
            continue;
        }
        const size_t n = startsWithAny(rest, kClose) + startsWithAny(rest, kOther);
        if (n == 0) return false;
        out.append(rest.substr(0, n));
        at += n;
    }
    return true;
}

// Where needle (ASCII letters in either case) first stands in hay from `from` on, or npos.
size_t FindFolded(std::string_view hay, std::string_view needle, size_t from) {
    for (size_t at = from; at <= hay.size();) {
        const std::string_view rest = hay.substr(at);
        const size_t p = rest.find(needle.front());
        const char other = static_cast<char>(needle.front() ^ 0x20);
        const size_t q = std::isalpha(static_cast<unsigned char>(needle.front())) ? rest.find(other) : p;
        const size_t first = std::min(p, q);
        if (first == std::string_view::npos) return std::string_view::npos;
        if (ContainsFolded(rest.substr(first, needle.size()), needle)) return at + first;
        at += first + 1;
    }
    return std::string_view::npos;
}

// The stored bytes as a page with every memo's expressions on draws them: in each quoted
// attribute value the total-pages placeholder (any case) becomes the page count, as the
// memo's drawing does with its text. Values are taken between the quotes, since no quote
// stands unescaped inside one. Drawing replaces one placeholder each time a built page is
// drawn, so a value with two of them can show either; that answers Mixed.
enum class Placeholders { None, Replaced, Mixed };

Placeholders WithTotalPages(std::string_view bytes, const std::string& count, std::string& out) {
    constexpr std::string_view kPlaceholder = kTotalPagesPlaceholder;
    Placeholders found = Placeholders::None;
    size_t copied = 0, lastValue = std::string_view::npos;
    for (size_t at = FindFolded(bytes, kPlaceholder, 0); at != std::string_view::npos;
         at = FindFolded(bytes, kPlaceholder, at + kPlaceholder.size())) {
        // The value it stands in begins after the last quote before it.
        const size_t value = bytes.rfind('"', at);
        if (value == lastValue) return Placeholders::Mixed;
        lastValue = value;
        if (found == Placeholders::None) {
            out.clear();
            out.reserve(bytes.size());
        }
        out.append(bytes.substr(copied, at - copied));
        out.append(count);
        copied = at + kPlaceholder.size();
        found = Placeholders::Replaced;
    }
    if (found == Placeholders::Replaced) out.append(bytes.substr(copied));
    return found;
}

}  // namespace

TvlmPageTextFilter::TvlmPageTextFilter(std::u32string needle, bool caseSensitive, int totalPages)
    : needle_(std::move(needle)), caseSensitive_(caseSensitive), totalPages_(totalPages) {
    needsHyphen_ = needle_.find(U'-') != std::u32string::npos;
    onlyBlanks_ = std::all_of(needle_.begin(), needle_.end(), [](char32_t c) { return c == U' '; });
    asciiNeedle_ = std::all_of(needle_.begin(), needle_.end(), [](char32_t c) { return c < 0x80; });
    if (asciiNeedle_)
        for (char32_t c : needle_) asciiBytes_ += static_cast<char>(c);
}

TvlmPageTextFilter::TvlmPageTextFilter(const TvlmTextMatcher& matcher, int totalPages)
    : TvlmPageTextFilter(matcher.FoldedNeedle(), matcher.Options().CaseSensitive, totalPages) {
    matcher_ = &matcher;
}

bool TvlmPageTextFilter::TextMayContain(const std::u32string& text) const {
    if (matcher_) return matcher_->Contains(text);
    return (caseSensitive_ ? text : plat::UnicodeUpperCase(text)).find(needle_) != std::u32string::npos;
}

bool TvlmPageTextFilter::AsciiLineMayContain(std::string_view line) const {
    // Grouped numbers and variants need the matcher; ASCII widens to Unicode as it is.
    if (matcher_ && (matcher_->ReadsNumbers() || matcher_->UsesVariants()))
        return matcher_->Contains(std::u32string(line.begin(), line.end()));
    // An ASCII line holds no other character, so a needle with one cannot be in it.
    if (!asciiNeedle_) return false;
    if (caseSensitive_) return line.find(asciiBytes_) != std::string_view::npos;
    // The needle is upper-cased already; ASCII letters upper-case one to one.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return std::search(line.begin(), line.end(), asciiBytes_.begin(), asciiBytes_.end(),
                       [&upper](char a, char b) { return upper(a) == b; }) != line.end();
}

bool TvlmPageTextFilter::MemoMayContain(const TvlmCustomMemoView& memo, bool expressions, bool tagsOn) const {
    if (needsHyphen_ && memo.WordBreak) return true;
    TvlmHTMLTagsList tags;
    tags.Init(0, 10, 0);
    tags.AllowTags = tagsOn;
    for (const std::string& line : DrawnLines(memo, expressions, totalPages_)) {
        // Most report text is plain ASCII: it is searched as it is, without the code page
        // conversion that would otherwise cost more than the rest of the test.
        if (!tagsOn && IsAscii(line)) {
            if (AsciiLineMayContain(line)) return true;
            continue;
        }
        std::u32string text = plat::AnsiToUnicode(line);
        tags.NewLine();
        tags.ParseLine(text);
        if (TextMayContain(text)) return true;
    }
    return false;
}

bool TvlmPageTextFilter::MayContain(TvlmReportPage& page, bool anySettings) const {
    if (needle_.empty() || onlyBlanks_) return true;
    const TPicture& background = page.BackgroundView().Picture;
    if (background.GraphicClass() == "TMetafile") return true;
    for (TvlmComponent* c : page.AllObjects()) {
        if (!c->IsView()) continue;
        if (c->IsTextObject()) {
            const auto& memo = static_cast<const TvlmCustomMemoView&>(*c);
            if (MemoMayContain(memo, memo.AllowExpressions, memo.AllowHTMLTags)) return true;
            // A page may switch tags or expressions of an object whose text it inherits.
            if (anySettings && (MemoMayContain(memo, !memo.AllowExpressions, memo.AllowHTMLTags) ||
                                MemoMayContain(memo, memo.AllowExpressions, !memo.AllowHTMLTags) ||
                                MemoMayContain(memo, !memo.AllowExpressions, !memo.AllowHTMLTags)))
                return true;
            continue;
        }
        if (auto* picture = dynamic_cast<const TvlmPictureView*>(c)) {
            if (picture->Picture.GraphicClass() == "TMetafile") return true;
            continue;
        }
        // Lines and shapes draw no text; anything else might.
        if (dynamic_cast<const TvlmCustomLineView*>(c) || dynamic_cast<const TvlmShapeView*>(c)) continue;
        return true;
    }
    return false;
}

void TvlmPageTextFilter::PrepareStoredTextTest(TvlmPreviewPages& pages) {
    storedTest_ = false;
    if (needle_.empty() || onlyBlanks_) return;
    if (matcher_ && !PrepareStoredAlternatives()) return;
    // Characters stored as escapes, or that end a line, never match stored bytes as they are.
    for (char32_t c : needle_)
        if (c == U'\r' || c == U'\n' || c == U'"' || c == U'&' || c == U'<' || c == U'>' ||
            (!caseSensitive_ && HasFoldedCase(c)))
            return;
    const std::string ansi = plat::UnicodeToAnsi(needle_);
    if (!matcher_ && plat::AnsiToUnicode(ansi) != needle_) return;
    // Objects of a prepared page keep only what differs from their source object: text
    // the source pages could show is on every page, whatever its stored bytes say.
    for (const auto& source : pages.SourcePages())
        if (source && MayContain(*source, true)) return;
    storedNeedle_ = ansi;
    storedTest_ = true;
}

bool TvlmPageTextFilter::RuledOutByStoredText(TvlmPreviewPages& pages, int index) const {
    if (!storedTest_) return false;
    TvlmXMLItem* list = pages.PagesElement();
    if (!list || index < 0 || index >= list->Count()) return false;
    const TvlmXMLItem* element = list->Items(index);
    // Only while the page exists as its stored bytes alone are they the whole truth.
    if (!element->Deferred()) return false;
    static const std::string kMetafileClassHex = "544D65746166696C65";  // "TMetafile" in picture data
    auto holdsNeedle = [this](std::string_view bytes) {
        if (matcher_) return StoredBytesHold(bytes);
        return caseSensitive_ ? bytes.find(storedNeedle_) != std::string_view::npos
                              : ContainsFolded(bytes, storedNeedle_);
    };
    const std::string count = std::to_string(totalPages_);
    std::string untagged, replaced;
    for (const std::string_view stored : {std::string_view(element->Text()), element->KeptBytes()}) {
        // Metafile pictures and subreport captions make text of their own, and a memo that
        // breaks words adds hyphens (the source pages were checked for that).
        if (ContainsFolded(stored, kMetafileClassHex) || ContainsFolded(stored, "TVLMSUBREPORT") ||
            (needsHyphen_ && ContainsFolded(stored, "WORDBREAK")))
            return false;
        // A memo draws its text as stored or, with expressions on, with the placeholder
        // replaced; either way the needle is in the bytes as stored, or joined by taking
        // tags out.
        const Placeholders placeholders = WithTotalPages(stored, count, replaced);
        if (placeholders == Placeholders::Mixed) return false;
        for (const std::string_view bytes : {stored, std::string_view(replaced)}) {
            if (holdsNeedle(bytes)) return false;
            // Without escapes there are no tags to take out.
            if (bytes.find('&') != std::string_view::npos &&
                (!WithoutTagSpans(bytes, untagged) || holdsNeedle(untagged)))
                return false;
            if (placeholders == Placeholders::None) break;
        }
    }
    return true;
}

bool TvlmPageTextFilter::PrepareStoredAlternatives() {
    const TvlmMatchOptions& o = matcher_->Options();
    if (matcher_->UsesVariants()) return false;  // phrases convert as wholes: no byte forms per character
    // Digits stand for themselves; the separators between them are allowed anywhere.
    std::u32string needle;
    const std::u32string& folded = matcher_->FoldedNeedle();
    auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    for (size_t i = 0; i < folded.size(); ++i)
        if (!(matcher_->ReadsNumbers() && TvlmTextMatcher::IsGroupSeparator(folded[i]) && i > 0 &&
              i + 1 < folded.size() && digit(folded[i - 1]) && digit(folded[i + 1])))
            needle += folded[i];
    storedAlternatives_.clear();
    separatorAfter_.clear();
    auto encoded = [](char32_t c, std::string& out) {
        out = plat::UnicodeToAnsi(std::u32string_view(&c, 1));
        return plat::AnsiToUnicode(out) == std::u32string_view(&c, 1);
    };
    for (size_t i = 0; i < needle.size(); ++i) {
        const char32_t n = needle[i];
        // Characters that other forms fold into beyond the ones listed here.
        if (n >= 0x80 && (HasFoldedCase(n) || n == 0xA2 || n == 0xA3 || n == 0xA5 || n == 0xA6 || n == 0xAC ||
                          n == 0xAF || n == 0x20A9 || (n >= 0x3000 && n <= 0x300D) || n >= 0xFF00))
            return false;
        std::vector<char32_t> forms{n};
        if (!o.CaseSensitive && n >= U'A' && n <= U'Z') forms.push_back(n - U'A' + U'a');
        if (o.FoldWidth) {
            const size_t narrow = forms.size();
            for (size_t k = 0; k < narrow; ++k) {
                if (forms[k] > 0x20 && forms[k] < 0x7F) forms.push_back(forms[k] + 0xFEE0);
                if (forms[k] == U' ') forms.push_back(0x3000);
            }
        }
        std::vector<std::string> bytes;
        std::string b;
        for (char32_t f : forms)
            if (encoded(f, b)) bytes.push_back(b);
        if (bytes.empty()) return false;
        storedAlternatives_.push_back(std::move(bytes));
        separatorAfter_.push_back(matcher_->ReadsNumbers() && digit(n) && i + 1 < needle.size() &&
                                  digit(needle[i + 1]));
    }
    firstBytes_.fill(false);
    for (const std::string& form : storedAlternatives_.front())
        firstBytes_[static_cast<unsigned char>(form[0])] = true;
    separators_.clear();
    std::string b;
    for (char32_t c : {U',', U' ', char32_t(0xFF0C), char32_t(0x3000)})
        if (encoded(c, b)) separators_.push_back(b);
    return true;
}

bool TvlmPageTextFilter::StoredBytesHold(std::string_view bytes) const {
    // Matches start on character boundaries only: the trail byte of a double-byte
    // character (許 is B3 5C, 一 is A4 40) never starts one.
    const bool dbcs = plat::IsDoubleByteCodePage();
    std::vector<size_t> states, next;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t start = 0; start < bytes.size();) {
        // Most places cannot start a match at all: their byte starts none of the forms.
        if (!firstBytes_[data[start]]) {
            start +=
                (dbcs && plat::IsLeadByte(data[start]) && start + 1 < bytes.size() && data[start + 1] >= 0x40)
                    ? 2
                    : 1;
            continue;
        }
        states.assign(1, start);
        for (size_t k = 0; k < storedAlternatives_.size() && !states.empty(); ++k) {
            next.clear();
            for (size_t at : states)
                for (const std::string& alt : storedAlternatives_[k])
                    if (bytes.compare(at, alt.size(), alt) == 0) next.push_back(at + alt.size());
            if (separatorAfter_[k]) {
                const size_t plain = next.size();
                for (size_t s = 0; s < plain; ++s)
                    for (const std::string& sep : separators_)
                        if (bytes.compare(next[s], sep.size(), sep) == 0)
                            next.push_back(next[s] + sep.size());
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            states.swap(next);
        }
        if (!states.empty()) return true;
        const unsigned char c = static_cast<unsigned char>(bytes[start]);
        start += (dbcs && plat::IsLeadByte(c) && start + 1 < bytes.size() &&
                  static_cast<unsigned char>(bytes[start + 1]) >= 0x40)
                     ? 2
                     : 1;
    }
    return false;
}
