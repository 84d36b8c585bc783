/*
 * Turns a typed query into an operator with one or two bounds and tests numbers against it. Parse
 * first reduces the query to plain ASCII, then looks for a leading comparison sign, and after that
 * for a range written with ".."; anything else gives no query. Bounds and report texts are both
 * folded and read through TvlmCellValue::Of, so an amount means the same in either place.
 * AcceptsText leaves the comparison itself to Accepts.
 */
#include "preview/number_query.h"

#include "export/cell_value.h"

#include <string>

#include "platform/codepage.h"
#include "preview/text_matcher.h"

std::optional<TvlmNumberQuery> TvlmNumberQuery::Parse(std::string_view utf8) {
    std::string s;
    for (char32_t c : plat::Utf8ToUnicode(utf8)) {
        c = TvlmTextMatcher::FoldChar(c, true, true);
        // Blanks go wherever they stand, so "> 10 000" is parsed as ">10000".
        if (c == U' ' || c == U'\t') continue;
        if (c == 0x2264) {
            s += "<=";
        } else if (c == 0x2265) {
            s += ">=";
        } else if (c == 0x2212) {
            s += '-';
        } else if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    // A bound is an amount as a report would show it ("10,000", "-5", "2.5%").
    auto amount = [](std::string_view text, double& out) {
        const TvlmCellValue v = TvlmCellValue::Of(std::string(text));
        out = v.Number;
        return v.IsNumber && !v.IsDateTime;
    };
    TvlmNumberQuery q;
    // The two-character signs must come first: were "<" tried before "<=", the query "<=5" would
    // leave "=5" to be read as an amount.
    static constexpr std::pair<std::string_view, Op> kOps[] = {{"<=", Op::LessEqual},
                                                               {">=", Op::GreaterEqual},
                                                               {"<", Op::Less},
                                                               {">", Op::Greater},
                                                               {"=", Op::Equal}};
    for (const auto& [sign, op] : kOps) {
        if (s.compare(0, sign.size(), sign) != 0) continue;
        if (!amount(std::string_view(s).substr(sign.size()), q.low)) return std::nullopt;
        q.op = op;
        return q;
    }
    const size_t dots = s.find("..");
    if (dots == std::string::npos) return std::nullopt;
    if (!amount(std::string_view(s).substr(0, dots), q.low) ||
        !amount(std::string_view(s).substr(dots + 2), q.high))
        return std::nullopt;
    // Bounds may be typed in either order: "5000..1000" becomes low 1000 and high 5000, the order
    // Accepts relies on.
    if (q.high < q.low) std::swap(q.low, q.high);
    q.op = Op::Between;
    return q;
}

bool TvlmNumberQuery::Accepts(double v) const {
    switch (op) {
        case Op::Less:
            return v < low;
        case Op::LessEqual:
            return v <= low;
        case Op::Greater:
            return v > low;
        case Op::GreaterEqual:
            return v >= low;
        case Op::Equal:
            return v == low;
        case Op::Between:
            return v >= low && v <= high;
    }
    return false;
}

bool TvlmNumberQuery::AcceptsText(std::string_view ansi) const {
    // Full-width digits are how many reports write amounts; they read as the digits they are.
    std::u32string text = plat::AnsiToUnicode(ansi);
    std::string ascii;
    ascii.reserve(text.size());
    for (char32_t c : text) {
        c = TvlmTextMatcher::FoldChar(c, true, true);
        // One character outside ASCII after folding rejects the whole text; nothing is skipped to
        // find a number inside it.
        if (c >= 0x80) return false;
        ascii += static_cast<char>(c);
    }
    // Read as the workbook export reads a cell; dates and times are not amounts.
    const TvlmCellValue v = TvlmCellValue::Of(ascii);
    return v.IsNumber && !v.IsDateTime && Accepts(v.Number);
}
