// Shows the text export's preview in a text box with every character exactly as wide as the
// cells it takes on the character printer: a Chinese character two, a frame character one,
// whatever widths the font gives them, so that frames and columns line up on screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QFont;
class QTextEdit;
struct TvlmTXTPreview;

void ShowTxtPreview(QTextEdit& box, const TvlmTXTPreview& shown, const QFont& font);

// The cells each character of a screen line takes, read from the printed bytes of the same
// line: a double-byte character two, a frame's box-drawing byte one.
std::vector<int> PreviewCells(std::string_view printedLine, std::u32string_view shownLine);
