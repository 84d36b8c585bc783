// The number a spreadsheet makes of a typed text. The workbook export stores such texts as
// numbers, and find's number search reads objects the same way, so that what a user finds
// as an amount is what the workbook shows as one.
#pragma once

#include <string_view>

namespace plat {

// "4357.42", "-476.14", "1,234", "5%", "(12.5)" read as numbers; "A-000001" does not.
// Blanks and control characters around the text are ignored. Numbers of more than 15
// significant digits stay text: as a double they would lose their last digits.
bool ReadTypedNumber(std::string_view text, double& value);

}  // namespace plat
