/*
 * Turns the text of the preview's boxes into numbers and back. The parsers strip blanks first and
 * answer unreadable input with nullopt, so a caller tests the result instead of catching a
 * conversion error.
 */
#include "preview/preview_numbers.h"

#include <charconv>
#include <cmath>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "preview/page_list.h"

namespace {

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// Infinity and NaN count as unreadable too, so a caller gets a finite number or none.
std::optional<double> ReadFloat(const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        double v = plat::TextToFloat(text);
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    } catch (const plat::Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<double> ParseZoomText(std::string_view text) {
    std::string s(text);
    // The sign becomes a blank, which WithoutBlanks then drops: " 87,5 % " reaches ReadFloat as
    // "87,5" and gives 0.875.
    if (size_t pct = s.find('%'); pct != std::string::npos) s[pct] = ' ';
    std::optional<double> v = ReadFloat(WithoutBlanks(s));
    if (!v) return std::nullopt;
    return *v / 100;
}

std::string ZoomPercentText(double zoom) {
    return std::to_string(RoundPixels(zoom * 100)) + "%";
}

std::optional<int> ParsePageNumber(std::string_view text) {
    std::string s = WithoutBlanks(text);
    int32_t v = 0;
    if (s.empty() || !plat::TryTextToInt(s, v)) return std::nullopt;
    return v;
}

std::optional<double> ParseDimension(std::string_view text) {
    return ReadFloat(WithoutBlanks(text));
}

std::string DimensionText(double value) {
    // The bound keeps the cast within long long. 21.0 gives "21"; 29.7 falls through to two
    // decimals, "29.70".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    // Fixed notation writes every digit, so a value such as 1e300 overflows the buffer and ends
    // here.
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}
