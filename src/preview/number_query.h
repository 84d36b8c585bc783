// Number search: a query such as ">10000", "<=0", "=500" or "1000..5000" finds the text
// objects whose whole text reads as a number in that range, read the way the workbook
// export reads numbers ("1,234", "(12.5)", "5%", "NT$1,200"); dates and times are not amounts.
#pragma once

#include <optional>
#include <string_view>

struct TvlmNumberQuery {
    enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal, Between };
    Op op = Op::Equal;
    double low = 0, high = 0;  // high only for Between (both ends included)

    // UTF-8 text; full-width signs and digits are read as their half-width forms, blanks
    // are ignored, "≤" and "≥" stand for "<=" and ">=". None when it is no such query.
    static std::optional<TvlmNumberQuery> Parse(std::string_view utf8);
    bool Accepts(double value) const;
    // Whether an object's text (ANSI bytes, as stored) reads as a number the query accepts.
    bool AcceptsText(std::string_view ansi) const;
};
