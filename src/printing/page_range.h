// Page-range text ("1,3,5-12", "5-", blanks ignored) to 1-based page numbers, shared by
// printing and every export.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Fills list with the decimal page numbers the text names, in the text's order; an empty
// list (empty text) means all pages, and text that names no page gives "0". Single numbers
// are kept as written, duplicates too; ranges add only pages of the report (1..total) not
// listed yet, so the list stays in proportion to the report and the text. A piece that is
// not an integer throws plat::ConversionError (the list keeps what was added before it).
void ParsePageRange(std::string_view text, std::vector<std::string>& list, int total);
// Whether the 1-based page is selected by such a list.
bool PageSelected(const std::vector<std::string>& list, int pageNumber);
