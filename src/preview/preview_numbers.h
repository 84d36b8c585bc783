// Numbers the preview reads from and shows in its boxes: zoom percentages, page numbers and
// paper dimensions. They never depend on the C library's locale (the GUI sets it from the
// environment) and take both "," and "." as the decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "150", "150%", " 87,5 % " -> the zoom (1.5, 0.875); none for empty or unreadable text.
// The first "%" is dropped and blanks are ignored.
std::optional<double> ParseZoomText(std::string_view text);
// The zoom box's text for a zoom: the rounded percentage and "%".
std::string ZoomPercentText(double zoom);
// A page number typed in the page box; none when it is not a whole number.
std::optional<int> ParsePageNumber(std::string_view text);
// A length in the page settings dialog, blanks ignored; none when unreadable.
std::optional<double> ParseDimension(std::string_view text);
// A length for the page settings dialog: "%2.2f" with a fractional part, else the
// shortest form ("21", "29.70").
std::string DimensionText(double value);
