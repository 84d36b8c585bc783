/*
 * Strips the wrapping of a typed number, then walks the rest once from left to right, copying it
 * without commas into digits. Sign, percent and digit count are noted on the way and applied at
 * the end. Any character left over refuses the text, and value is written only on success.
 */
#include "platform/typed_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace plat {

bool ReadTypedNumber(std::string_view text, double& value) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    std::string s(text.substr(b, e - b));
    bool negative = false, percent = false;
    // Accounting style for a negative: "(12.5)" gives -12.5. The percent sign is looked for
    // inside, so "(5%)" gives -0.05 while "(5)%" is refused.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s.pop_back();
    }
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        // "(-5)" would carry two signs.
        if (negative) return false;
        negative = s[i] == '-';
        ++i;
    }
    std::string digits;  // the number without thousands separators
    // Counts from the first nonzero digit, so "0.0012" has 2; zeros after that digit count too.
    int significant = 0;
    bool leading = true;
    auto digit = [&](char c) {
        digits += c;
        if (c != '0') leading = false;
        if (!leading) ++significant;
    };
    // Integer part, optionally grouped by commas in threes.
    size_t groupStart = i, groupLen = 0;
    bool grouped = false;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ',')) {
        if (s[i] == ',') {
            // The first group has one to three digits, later ones exactly three: "1234,567" and
            // "1,23,456" are refused.
            if (i == groupStart || (grouped ? groupLen != 3 : groupLen > 3)) return false;
            grouped = true;
            groupLen = 0;
        } else {
            digit(s[i]);
            ++groupLen;
        }
        ++i;
    }
    if (grouped && groupLen != 3) return false;
    bool any = !digits.empty();
    if (i < s.size() && s[i] == '.') {
        digits += '.';
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            digit(s[i]);
            any = true;
            ++i;
        }
    }
    if (!any) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        digits += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) digits += s[i++];
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) digits += s[i++];
    }
    if (i != s.size() || significant > 15) return false;
    double v = std::strtod(digits.c_str(), nullptr);  // only digits, '.' and 'e': no locale involved
    // A large exponent, as in "1e999", overflows to infinity.
    if (!std::isfinite(v)) return false;
    if (percent) v /= 100;
    value = negative ? -v : v;
    return true;
}

}  // namespace plat
