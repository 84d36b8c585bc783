// The first page of a large report file, read from the beginning of the file and from its
// end (where the source pages and the dictionary every page refers to are kept) without
// reading everything between: what a window shows while the whole file loads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TvlmReport;

// Files smaller than this load whole about as fast as their first page alone.
inline constexpr uint64_t kFirstPageMinFileSize = 1 << 20;
// Reading the end inflates the whole file from memory: larger files just load.
inline constexpr uint64_t kFirstPageMaxFileSize = uint64_t{256} << 20;

struct TvlmFirstPageOptions {
    // Smaller and larger files get none.
    uint64_t minFileSize = kFirstPageMinFileSize, maxFileSize = kFirstPageMaxFileSize;
    // The outline comes too (it costs the time to read it: the window shows it).
    bool outline = false;
};

// A report holding the first page of fileName, with the file's source pages, dictionary and,
// when asked for and found, its anchors and outline; null when the file is small or
// has no pages, or when the page cannot be had this way: its text needs the page count, or
// the file's end cannot be read without inflating all of it. It is provisional: shown until
// the whole file is loaded, never kept, saved or printed. stop ends the work early (null).
std::unique_ptr<TvlmReport> LoadFirstPageReport(const std::string& fileName, const std::atomic<bool>& stop,
                                                const TvlmFirstPageOptions& options = {});

// ---- the pieces, for tests ----

// Where the first page element of a report's text ends: nullopt while text (the beginning of
// the report) does not reach that far yet, 0 when there is no such page or the beginning is
// not the plain shape this reading handles (comments, character data, a page-less section).
std::optional<size_t> FirstPageEnd(std::string_view text);
// The sections that follow the pages ("<anchors ...>...</dictionary></preparedreport>"), cut
// from a known end of the text, from the outline on or only from the source pages on; empty
// when the end holds no whole source pages section.
std::string SectionsAfterPages(std::string_view tail, bool outline);
