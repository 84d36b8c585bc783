// The sample listing: what a report engine writes for a long ledger. Every page holds a
// page header with "頁 P / [TOTALPAGES#]" and kListingRows rows of six memos, and every
// printed memo is stored as one short difference such as <m3 x="17.50"/>; page elements
// hold hundreds of elements of about 17 bytes each. Texts follow from page and row alone.
#pragma once

#include <string>

class TvlmReport;

namespace sample {

constexpr int kListingRows = 30;

// The description text of global row g (1-based), in the ANSI code page.
std::string ListingText(int g);

// Fills report.PreviewPages() with a listing of `pages` pages (at least 1).
void BuildListing(TvlmReport& report, int pages);

}  // namespace sample
