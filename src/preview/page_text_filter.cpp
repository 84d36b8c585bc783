#include "preview/page_text_filter.h"

#include <algorithm>

#include "objects/graphic_views.h"
#include "objects/html_tags.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The lines of a memo as its layout engine receives them when the page is drawn.
std::vector<std::string> DrawnLines(const TvlmCustomMemoView& memo, int totalPages) {
    std::vector<std::string> lines = memo.Memo.Lines;
    if (memo.AllowExpressions) {
        static const std::string kPlaceholder = "[TOTALPAGES#]";
        for (std::string& line : lines) {
            const size_t at = plat::AnsiFindText(line, kPlaceholder);
            if (at == std::string::npos) continue;
            line.replace(at, kPlaceholder.size(), std::to_string(totalPages));
            break;
        }
    }
    return lines;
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

bool TvlmPageTextFilter::AsciiLineMayContain(std::string_view line) const {
    // An ASCII line holds no other character, so a needle with one cannot be in it.
    if (!asciiNeedle_) return false;
    if (caseSensitive_) return line.find(asciiBytes_) != std::string_view::npos;
    // The needle is upper-cased already; ASCII letters upper-case one to one.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return std::search(line.begin(), line.end(), asciiBytes_.begin(), asciiBytes_.end(),
                       [&upper](char a, char b) { return upper(a) == b; }) != line.end();
}

bool TvlmPageTextFilter::MayContain(TvlmReportPage& page) const {
    if (needle_.empty() || onlyBlanks_) return true;
    const TPicture& background = page.BackgroundView().Picture;
    if (background.GraphicClass() == "TMetafile") return true;
    for (TvlmComponent* c : page.AllObjects()) {
        if (!c->IsView()) continue;
        if (c->IsTextObject()) {
            const auto& memo = static_cast<const TvlmCustomMemoView&>(*c);
            if (needsHyphen_ && memo.WordBreak) return true;
            TvlmHTMLTagsList tags;
            tags.Init(0, 10, 0);
            tags.AllowTags = memo.AllowHTMLTags;
            for (const std::string& line : DrawnLines(memo, totalPages_)) {
                // Most report text is plain ASCII: it is searched as it is, without the code
                // page conversion that would otherwise cost more than the rest of the test.
                if (!memo.AllowHTMLTags && IsAscii(line)) {
                    if (AsciiLineMayContain(line)) return true;
                    continue;
                }
                std::u32string text = plat::AnsiToUnicode(line);
                tags.NewLine();
                tags.ParseLine(text);
                if (!caseSensitive_) text = plat::UnicodeUpperCase(text);
                if (text.find(needle_) != std::u32string::npos) return true;
            }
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
