/*
 * Decides whether a report's text can go into a spreadsheet cell as a number, and builds the
 * number format that shows it as the report did. TvlmCellValue::Of trims the text, converts it to
 * UTF-8 and tries ReadNumber first and ReadDateTime second. Both must account for the whole string
 * and write to the result only once their checks have passed, so a failed first try leaves nothing
 * behind for the second. A text that neither accepts comes back with IsNumber false.
 */
#include "export/cell_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "export/export_output.h"
#include "platform/codepage.h"

namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Currency signs that may stand before an amount, each kept in the cell's format.
constexpr std::string_view kCurrencies[] = {"NT$",      "US$",          "HK$",          "$",
                                            "\xC2\xA5", "\xEF\xBF\xA5", "\xE2\x82\xAC", "\xC2\xA3"};

// A format literal: the sign in double quotes (a '"' never occurs in the signs above).
std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A plain decimal number: digits with optional thousands commas in groups of three, an
// optional fraction. Fills the digits without commas and what the format needs.
bool ReadAmount(std::string_view s, std::string& digits, bool& grouped, int& decimals, int& significant) {
    size_t i = 0, groupLen = 0;
    grouped = false;
    bool leading = true;
    significant = 0;
    std::string whole;
    while (i < s.size() && (Digit(s[i]) || s[i] == ',')) {
        if (s[i] == ',') {
            // The first group may hold one to three digits, later ones exactly three: "1,234"
            // passes, while "1234,567" and "1,23,456" fail. The last group has no comma after it
            // and is checked below the loop.
            if (i == 0 || (grouped ? groupLen != 3 : groupLen > 3)) return false;
            grouped = true;
            groupLen = 0;
        } else {
            whole += s[i];
            ++groupLen;
        }
        ++i;
    }
    if (grouped && groupLen != 3) return false;
    // "00123" read as 123 would lose what the report shows.
    if (whole.size() > 1 && whole[0] == '0') return false;
    digits = whole;
    // -1 means that there is no decimal point. A point without digits after it, as in "5.", is
    // refused.
    decimals = -1;
    if (i < s.size() && s[i] == '.') {
        ++i;
        decimals = 0;
        digits += '.';
        while (i < s.size() && Digit(s[i])) digits += s[i++], ++decimals;
        if (decimals == 0) return false;
    }
    // Leftover characters reject the text, which is how "1e5" stays text. An empty whole part is
    // fine with a fraction, as in ".5", but an empty string is not.
    if (i != s.size() || (whole.empty() && decimals <= 0)) return false;
    // Leading zeros do not count as significant, zeros after the first other digit do: "0.050" has
    // 2.
    for (char c : digits) {
        if (!Digit(c)) continue;
        if (c != '0') leading = false;
        if (!leading) ++significant;
    }
    return true;
}

std::string AmountFormat(bool grouped, int decimals, bool noWhole) {
    // "#" shows no digit for an empty whole part, where "0" would turn .5 into 0.5. So ".5" gives
    // "#.0" and "1,234.50" gives "#,##0.00".
    std::string f = noWhole ? "#" : grouped ? "#,##0" : "0";
    if (decimals > 0) f += "." + std::string(static_cast<size_t>(decimals), '0');
    return f;
}

bool ReadNumber(std::string s, TvlmCellValue& v) {
    bool parens = false, negative = false, percent = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        parens = true;
        s = s.substr(1, s.size() - 2);
    }
    // Inside parentheses a minus is left in place and ReadAmount then rejects it, so "(-5)" stays
    // text.
    if (!s.empty() && s.front() == '-' && !parens) negative = true, s.erase(0, 1);
    std::string_view currency;
    for (std::string_view c : kCurrencies)
        if (s.compare(0, c.size(), c) == 0) {
            currency = c;
            s.erase(0, c.size());
            break;
        }
    if (!currency.empty() && !negative && !parens && !s.empty() && s.front() == '-')
        negative = true, s.erase(0, 1);
    // After a currency sign the percent sign is not removed, so "$5%" fails in ReadAmount.
    if (!s.empty() && s.back() == '%' && currency.empty()) percent = true, s.pop_back();
    std::string digits;
    bool grouped = false;
    int decimals = -1, significant = 0;
    // A double keeps 15 significant decimal digits faithfully; beyond that the cell could show
    // other digits than the report, so "1234567890123456" stays text.
    if (!ReadAmount(s, digits, grouped, decimals, significant) || significant > 15) return false;
    double n = std::strtod(digits.c_str(), nullptr);  // digits and '.' only: no locale involved
    if (!std::isfinite(n)) return false;
    // A percent format multiplies by 100 for display, so "12.5%" is stored as 0.125 with the
    // format "0.0%".
    if (percent) n /= 100;
    v.IsNumber = true;
    v.Number = negative || parens ? -n : n;
    std::string f = AmountFormat(grouped, decimals, digits[0] == '.');
    if (percent) f += "%";
    if (!currency.empty()) f = Quoted(currency) + f;
    // The second section of a format applies to negative numbers: "(1,234.50)" is stored as
    // -1234.5 with "#,##0.00;(#,##0.00)" and shows parentheses in place of a minus.
    if (parens) f = f + ";(" + f + ")";
    // A plain integer shows as it is in the general format.
    v.Format = f == "0" ? std::string() : f;
    return true;
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from the sheets' day 0 (30 December 1899) to a date of the Gregorian calendar.
double Serial(int y, int m, int d) {
    // Days before each month of a common year; the leap day is added below from March on. The
    // month must be 1 to 12, which ReadDateTime checks before it calls.
    static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    auto daysTo = [](int year) {
        const int p = year - 1;
        return 365LL * p + p / 4 - p / 100 + p / 400;
    };
    const long long days = daysTo(y) + kBefore[m - 1] + (m > 2 && LeapYear(y) ? 1 : 0) + d;
    // December 1899 starts after 334 days, so 30 December is day 0, 1 January 1900 is 2 and 5
    // January 2024 is 45296.
    return static_cast<double>(days - (daysTo(1899) + 334 + 30));
}

// Digits of a fixed run: fills value, returns the count read.
size_t Number(std::string_view s, size_t at, int& value) {
    // Reading stops after four digits, so a longer run fails the caller's test of the count or of
    // the separator.
    size_t n = 0;
    value = 0;
    while (at + n < s.size() && Digit(s[at + n]) && n < 4) value = value * 10 + (s[at + n++] - '0');
    return n;
}

// "2024/01/05", "2024-1-5": a date; "12:30", "12:30:45": a time; both joined by a blank.
bool ReadDateTime(const std::string& s, TvlmCellValue& v) {
    size_t i = 0;
    std::string format;
    double value = 0;
    int y = 0, m = 0, d = 0;
    const size_t ny = Number(s, i, y);
    if (ny == 4 && i + ny < s.size() && (s[ny] == '/' || s[ny] == '-')) {
        const char sep = s[ny];
        i = ny + 1;
        const size_t nm = Number(s, i, m);
        if (nm < 1 || nm > 2 || i + nm >= s.size() || s[i + nm] != sep) return false;
        i += nm + 1;
        const size_t nd = Number(s, i, d);
        if (nd < 1 || nd > 2) return false;
        i += nd;
        static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is tested before it indexes kDays. The table grants February 29 days, and the
        // last test refuses the 29th in common years.
        if (y < 1901 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !LeapYear(y)))
            return false;
        value = Serial(y, m, d);
        // The format repeats the separator and the digit widths: "2024-1-5" gives "yyyy-m-d".
        format = std::string("yyyy") + sep + (nm == 2 ? "mm" : "m") + sep + (nd == 2 ? "dd" : "d");
        if (i == s.size()) {
            v = {true, value, format, true};
            return true;
        }
        if (s[i] != ' ') return false;
        ++i;
        format += ' ';
    } else {
        i = 0;
    }
    int h = 0, min = 0, sec = 0;
    const size_t nh = Number(s, i, h);
    if (nh < 1 || nh > 2 || i + nh >= s.size() || s[i + nh] != ':') return false;
    i += nh + 1;
    if (Number(s, i, min) != 2) return false;
    i += 2;
    format += (nh == 2 ? "hh" : "h") + std::string(":mm");
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (Number(s, i, sec) != 2) return false;
        i += 2;
        format += ":ss";
    }
    if (i != s.size() || h > 23 || min > 59 || sec > 59) return false;
    // A time is a fraction of a day: "12:30" adds 45000 / 86400, about 0.5208.
    v = {true, value + (h * 3600 + min * 60 + sec) / 86400.0, format, true};
    return true;
}

}  // namespace

TvlmCellValue TvlmCellValue::Of(const std::string& text) {
    TvlmCellValue v;
    // The currency signs are compared as UTF-8 bytes, so the text has to be converted before it is
    // read.
    const std::string s = plat::AnsiToUtf8(TrimText(text));
    if (s.empty() || s.size() > 64) return v;
    if (ReadNumber(s, v) || ReadDateTime(s, v)) return v;
    return TvlmCellValue{};
}
