// What a spreadsheet cell should hold for a text the report shows: a number with the
// number format that shows it as the report did ("1,234.50" is 1234.5 shown "#,##0.00"), a
// date or time with its format, or the text itself where a number would change what the
// reader sees ("00123", "1e5", "+886 2 1234").
#pragma once

#include <string>

struct TvlmCellValue {
    bool IsNumber = false;
    double Number = 0;
    // The cell's number format; empty for the sheet's general format.
    std::string Format;
    // A date or a time (Number is then the sheets' day count), not an amount.
    bool IsDateTime = false;

    // ANSI text in, after the cell text's clean-up.
    static TvlmCellValue Of(const std::string& text);
};
