// Printing the prepared pages of a report: each selected page set up on the current
// printer with its own paper, orientation, paper source and duplex mode, then drawn.
#pragma once

#include <string>

class TvlmReport;
class TvlmPreviewPages;

// Makes the printer named in the report's PrintOptions current when the list has it;
// otherwise the current printer stays.
void SelectPrinter(TvlmReport& report);

// Prints with the report's PrintOptions (through the print dialog when ShowDialog is set).
// Returns false when nothing was printed: the dialog was cancelled, no page was selected,
// or StopRequested cancelled the document. Errors (a malformed page range, a page that
// cannot be built, a job the printing system refuses) throw; the document is then dropped,
// never half-printed. fallbackTitle names the job when the report has neither a name nor a
// file name.
bool PrintPreparedPages(TvlmPreviewPages& pages, const std::string& fallbackTitle = {});
