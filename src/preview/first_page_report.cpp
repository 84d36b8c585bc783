#include "preview/first_page_report.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "storage/gzip_compressor.h"
#include "storage/parallel_inflate.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// A first page larger than this (a page of big pictures) waits for the whole load.
constexpr size_t kMaxHead = size_t{32} << 20;
constexpr size_t kFirstHeadChunk = size_t{64} << 10;
// How far back from the end the tail is read (compressed bytes): enough for the source pages
// and the dictionary of most reports, and for a long outline too.
constexpr uint64_t kSourcesReach = uint64_t{256} << 10, kOutlineReach = uint64_t{2} << 20;
constexpr size_t kMaxTail = size_t{64} << 20;

constexpr std::string_view kPagesSection = "<previewpages";

bool IsNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// The end of the tag that starts at text[at] ('<'), past its '>', with quoted attribute
// values skipped (they may hold '>'); npos when text ends first.
size_t TagEnd(std::string_view text, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The memos of the page show the page count: the count is not known before the whole file
// is read.
bool ShowsPageCount(TvlmReportPage& page) {
    const std::vector<TvlmComponent*> objects = page.AllObjects();
    return std::any_of(objects.begin(), objects.end(), [](TvlmComponent* c) {
        return c->IsTextObject() && static_cast<TvlmCustomMemoView*>(c)->ShowsTotalPages();
    });
}

// The beginning of the file's text, up to and with its first page element and
// "</previewpages>" closing the section; empty when it cannot be had within kMaxHead.
std::string ReadHead(const std::string& fileName, const std::atomic<bool>& stop) {
    plat::FileStream file(fileName, plat::FileStream::Mode::Read);
    TvlmGZipCompressor gzip;
    std::unique_ptr<plat::Stream> in = gzip.OpenDecompressing(file);
    std::string text;
    // Each look scans everything read so far; doubling the reads keeps the whole linear.
    size_t want = kFirstHeadChunk;
    while (!stop && text.size() < kMaxHead) {
        const size_t had = text.size();
        text.resize(had + want);
        const size_t got = in->Read(text.data() + had, want);
        text.resize(had + got);
        std::optional<size_t> end = FirstPageEnd(text);
        if (end) {
            if (*end == 0) return {};
            text.resize(*end);
            return text + "</previewpages>";
        }
        if (got == 0) return {};
        want = std::min(want * 2, kMaxHead);
    }
    return {};
}

std::string ReadSections(const std::string& fileName, const std::atomic<bool>& stop, bool outline) {
    // Every read inflates the whole file (in parallel), whatever its reach: one read, far
    // enough back for what is wanted.
    std::optional<std::string> tail =
        ReadFileEnd(fileName, outline ? kOutlineReach : kSourcesReach, kMaxTail, &stop);
    return tail ? SectionsAfterPages(*tail, outline) : std::string();
}

}  // namespace

std::optional<size_t> FirstPageEnd(std::string_view text) {
    size_t at = 0;
    // The pages section: its start tag, then its first child.
    for (;;) {
        at = text.find(kPagesSection, at);
        if (at == std::string_view::npos)
            return text.size() > kMaxHead ? std::optional<size_t>(0) : std::nullopt;
        if (at + kPagesSection.size() >= text.size()) return std::nullopt;
        if (IsNameEnd(text[at + kPagesSection.size()])) break;
        at += kPagesSection.size();
    }
    size_t pos = TagEnd(text, at);
    if (pos == std::string_view::npos) return std::nullopt;
    if (text[pos - 2] == '/') return 0;
    // Element by element to the end of the first child; depth 0 is inside the section.
    int depth = 0;
    for (;;) {
        const size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos || lt + 1 >= text.size()) return std::nullopt;
        const char next = text[lt + 1];
        if (next == '!' || next == '?') return 0;
        const size_t end = TagEnd(text, lt);
        if (end == std::string_view::npos) return std::nullopt;
        if (next == '/') {
            if (depth == 0) return 0;  // the section closed with no page in it
            if (--depth == 0) return end;
        } else if (text[end - 2] != '/') {
            ++depth;
        } else if (depth == 0) {
            return end;  // an empty page
        }
        pos = end;
    }
}

std::string SectionsAfterPages(std::string_view tail, bool outline) {
    // Sections follow each other in this order; the earliest end found keeps the most. The
    // anchors come along only where nothing else separates them from the outline.
    for (std::string_view marker : {"</previewpages>", "</anchors>", "</outline>"}) {
        if (!outline && marker != "</outline>") continue;
        const size_t at = tail.find(marker);
        if (at == std::string_view::npos) continue;
        std::string_view rest = tail.substr(at + marker.size());
        std::string_view body = rest;
        while (!body.empty() && (body.back() == ' ' || body.back() == '\r' || body.back() == '\n' ||
                                 body.back() == '\t' || body.back() == '\0'))
            body.remove_suffix(1);
        constexpr std::string_view kEnd = "</preparedreport>";
        if (body.size() < kEnd.size() || body.substr(body.size() - kEnd.size()) != kEnd) return {};
        if (rest.find("<sourcepages") == std::string_view::npos) return {};
        return std::string(body);
    }
    return {};
}

std::unique_ptr<TvlmReport> LoadFirstPageReport(const std::string& fileName, const std::atomic<bool>& stop,
                                                const TvlmFirstPageOptions& options) {
    try {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(fileName, ec);
        if (ec || size < options.minFileSize || size > options.maxFileSize) return nullptr;
        std::string text = ReadHead(fileName, stop);
        if (text.empty() || stop) return nullptr;
        std::string sections = ReadSections(fileName, stop, options.outline);
        if (sections.empty() || stop) return nullptr;
        text += sections;
        auto report = std::make_unique<TvlmReport>();
        report->EngineOptions.SilentMode = true;
        plat::ViewStream in(text);
        report->PreviewPages().LoadFromStream(in, false);
        TvlmPreviewPages& pages = report->PreviewPages();
        if (pages.Count() != 1 || !report->ErrorsText().empty() || stop) return nullptr;
        if (ShowsPageCount(*pages.GetPage(0))) return nullptr;
        report->EngineOptions.SilentMode = false;
        return report;
    } catch (const std::exception&) {
        // Whatever fails here, the whole load will find and report.
        return nullptr;
    }
}
