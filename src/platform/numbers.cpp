/*
 * Converts between floating-point values, integers and number text without depending on the
 * process's C locale. The rounding functions funnel through one saturating cast, and the narrower
 * variants clamp that 64-bit result again. Float output uses a process-wide decimal separator, '.'
 * until the setter or the locale query changes it; float parsing accepts both separators and does
 * not consult it. The throwing parsers quote the caller's original text in their error, and the
 * integer one is a thin wrapper over the non-throwing one.
 */
#include "platform/numbers.h"
#include <algorithm>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/errors.h"

namespace plat {

namespace {

char g_decimalSeparator = '.';

// Casting a NaN or an out-of-range double to an integer is undefined, so both are settled before
// the cast. The bounds are 2^63 and -2^63, which a double holds exactly while INT64_MAX has no
// double of its own; hence >= rather than >.
int64_t Saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

bool IsBlank(char c) {
    return c == ' ';
}

}  // namespace

int64_t Round(double v) {
    // nearbyint follows the current rounding mode, which is round-half-even by default.
    return Saturate(std::nearbyint(v));
}

int64_t Trunc(double v) {
    return Saturate(std::trunc(v));
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Saturates twice: 1e300 first becomes INT64_MAX in Round, then INT32_MAX here.
int32_t Round32(double v) {
    return Clamp32(Round(v));
}
int32_t RoundDevice(double v) {
    return static_cast<int32_t>(std::clamp<int64_t>(Round(v), -kDeviceLimit, kDeviceLimit));
}

char DecimalSeparator() {
    return g_decimalSeparator;
}
void SetDecimalSeparator(char c) {
    g_decimalSeparator = c;
}

void InitDecimalSeparatorFromLocale() {
    // Query the environment's numeric locale without leaving the process in it: the
    // rest of the program relies on the "C" locale for its own number handling.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string that old points to.
    std::string saved = old ? old : "C";
    // If the environment names an unusable locale, the separator keeps its current value.
    if (std::setlocale(LC_NUMERIC, "")) {
        const lconv* lc = std::localeconv();
        if (lc && lc->decimal_point && (lc->decimal_point[0] == ',' || lc->decimal_point[0] == '.'))
            g_decimalSeparator = lc->decimal_point[0];
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

std::string FloatToText(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    // Catches -0.0 as well, which would otherwise come out with a minus sign.
    if (v == 0) return "0";
    // 15 significant digits in scientific form: d.dddddddddddddde[+-]x. to_chars ignores the
    // C library's locale, so a viewer running under a comma locale writes the same text.
    char buf[64];
    // Precision 14 means one digit before the point and 14 after it. The longest result, with a
    // sign and a three-digit exponent, is 22 characters, so buf cannot run out.
    const std::to_chars_result written =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string_view s(buf, static_cast<size_t>(written.ptr - buf));
    bool negative = s[0] == '-';
    size_t start = negative ? 1 : 0;
    size_t ePos = s.find('e');
    std::string digits;
    // Collects the bare digits without the point: 1234.5 becomes "12345" with exponent 3.
    for (size_t i = start; i < ePos; ++i)
        if (s[i] >= '0' && s[i] <= '9') digits += s[i];
    int exponent = 0;
    std::string_view exponentText = s.substr(ePos + 1);
    // from_chars does not accept a leading '+', and to_chars writes one for exponents of zero and
    // above.
    if (!exponentText.empty() && exponentText[0] == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (negative) out += '-';
    // exponent is the power of ten of the first digit; integer digits = exponent + 1.
    bool fixed = exponent >= -5 && exponent + 1 <= 15;
    if (fixed) {
        if (exponent < 0) {
            out += '0';
            out += g_decimalSeparator;
            // 0.00015 has digits "15" and exponent -4, so three zeros go between the separator and
            // the digits.
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            size_t intDigits = static_cast<size_t>(exponent) + 1;
            // The trailing zeros stripped above are put back when they belong to the integer part:
            // 1200 has digits "12" and four integer digits, so two zeros are appended.
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out.append(digits, 0, intDigits);
                out += g_decimalSeparator;
                out.append(digits, intDigits, std::string::npos);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += g_decimalSeparator;
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return out;
}

// Checks the whole grammar by hand first (sign, digits, point, exponent), then lets from_chars
// compute the value from the normalised copy.
double TextToFloat(std::string_view text) {
    // Either separator is accepted and blanks are dropped, so "1 234,5" reads as 1234.5.
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (IsBlank(c)) continue;
        s += (c == ',' ? '.' : c);
    }
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
    }
    // Digits on either side of the point will do, so "5." and ".5" pass while "." and the empty
    // text fail.
    bool ok = mantissaDigits > 0;
    if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        ok = expDigits > 0;
    }
    if (!ok || i != s.size()) throw ConversionError(InvalidFloatMessage(std::string(text)));
    // from_chars takes no leading '+' and ignores the C library's locale (strtod would read
    // "12.5" as 12 once the viewer runs under a comma locale).
    const char* first = s.data();
    // s holds at least one digit by now, so reading its first character is valid.
    if (*first == '+') ++first;
    double v = 0;
    const std::from_chars_result parsed = std::from_chars(first, s.data() + s.size(), v);
    if (parsed.ec != std::errc() || parsed.ptr != s.data() + s.size() || std::isinf(v))
        throw ConversionError(InvalidFloatMessage(std::string(text)));
    return v;
}

// Writes out only on success. Blanks are trimmed at the ends alone, so "1 234" fails here although
// TextToFloat reads it.
bool TryTextToInt(std::string_view text, int32_t& out) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects empty text, a lone sign and a prefix with no digits after it, such as "$" or "0x".
    if (i >= n) return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit accumulator cannot overflow however long the text is.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (base == 16) {
        // Hex text names the bit pattern, as colours written in hex do.
        uint32_t bits = static_cast<uint32_t>(v);
        // "$FFFFFFFF" gives -1, and so does "-$1", because the negation wraps in unsigned
        // arithmetic.
        out = static_cast<int32_t>(negative ? (0u - bits) : bits);
        return true;
    }
    if (negative) {
        // The magnitude 2147483648 is allowed only with a minus sign. It does not fit int32_t, so
        // the negation is done in 64 bits.
        if (v > 2147483648ull) return false;
        out = static_cast<int32_t>(-static_cast<int64_t>(v));
    } else {
        if (v > 2147483647ull) return false;
        out = static_cast<int32_t>(v);
    }
    return true;
}

int32_t TextToInt(std::string_view text) {
    int32_t v = 0;
    if (!TryTextToInt(text, v)) throw ConversionError(InvalidIntegerMessage(std::string(text)));
    return v;
}

}  // namespace plat
