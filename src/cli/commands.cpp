/*
 * Holds the helpers that other commands share, JSON string writing and report loading, together
 * with the info and save commands. Both commands load through LoadReport, which turns collected
 * load errors into one exception. The info command builds its whole JSON text in memory and prints
 * it in one go, so an exception on the way leaves standard output empty.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// Length of the valid UTF-8 sequence at the start of s (no overlong forms, no surrogates),
// or 0.
size_t Utf8SequenceLength(std::string_view s) {
    // The caller must pass at least one byte, since s[0] is read unchecked.
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n;
    char32_t v;
    // C0 and C1 could only start overlong forms, and F5 and above would lie past U+10FFFF, so they
    // are not lead bytes here. For C3 A9, v starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, v = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[k]);
        if ((d & 0xC0) != 0x80) return 0;
        v = v << 6 | (d & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong; F4 90 80 80 decodes to 0x110000 and is refused as too
    // large.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

// Escapes UTF-8 text for a JSON string literal; a byte that does not belong to a valid
// sequence becomes U+FFFD, so that the output is always valid JSON.
std::string JsonLiteral(std::string_view u) {
    std::string out = "\"";
    for (size_t i = 0; i < u.size();) {
        const unsigned char c = static_cast<unsigned char>(u[i]);
        if (c >= 0x80) {
            const size_t n = Utf8SequenceLength(u.substr(i));
            if (n == 0) {
                // Only one byte is skipped, so valid text right after a bad byte is kept. A
                // cut-off sequence such as E2 82 therefore gives two replacement characters.
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(u.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out + "\"";
}

std::string JsonString(const std::string& ansi) {
    return JsonLiteral(plat::AnsiToUtf8(ansi));
}

std::unique_ptr<TvlmReport> LoadReport(const std::string& path) {
    // Tested first so that a missing file gets its own message.
    if (!plat::FileExists(path)) throw plat::FileError(plat::Text("cliFileNotFound", {path}));
    auto report = std::make_unique<TvlmReport>();
    // Messages go to standard error through the exception below, not a message box.
    report->EngineOptions.SilentMode = true;
    report->PreviewPages().LoadFromFile(path, true);
    // A single collected error is enough to refuse the report, even if pages were loaded; callers
    // get a report without load errors or an exception.
    if (!report->Errors().empty()) {
        std::string text = vlmGet("clErrors");
        for (const std::string& e : report->Errors()) text += "\n" + e;
        throw plat::Error(text);
    }
    return report;
}

namespace {

// Past this depth the outline is written without further indentation: the output stays
// in proportion to the outline however deep it nests.
constexpr size_t kMaxIndentLevels = 32;
// Problems listed by name; the rest are counted.
constexpr size_t kMaxProblemsListed = 100;

// Two spaces for each level, so level 3 gives 6 and level 40 stops at 64.
std::string Indent(size_t level) {
    return std::string(2 * std::min(level, kMaxIndentLevels), ' ');
}

// The outline as nested JSON arrays, written without recursion.
void WriteOutline(std::string& out, TvlmXMLItem* root, size_t level) {
    // One entry for each array still open. The vector takes the place of the call stack, so a
    // deeply nested outline costs heap memory and cannot overflow the stack.
    struct Open {
        TvlmXMLItem* item;
        int next;  // the next child to write
    };
    std::vector<Open> open{{root, 0}};
    out += "[";
    while (!open.empty()) {
        Open& top = open.back();
        // With level 1 the root's items are indented 4 spaces and its closing bracket 2; each
        // nested array adds 2 more.
        const size_t depth = level + open.size() - 1;
        if (top.next >= top.item->Count()) {
            if (top.item->Count()) out += "\n" + Indent(depth);
            out += "]";
            open.pop_back();
            // Every array but the root's sits inside an item's object, which is left open when its
            // children start and is closed here.
            if (!open.empty()) out += "}";
            continue;
        }
        TvlmXMLItem* c = top.item->Items(top.next);
        // The old value of next decides on the comma, and the step to the following child is made
        // now, so that this array resumes in the right place after the child's own array.
        out += top.next++ ? ",\n" : "\n";
        out += Indent(depth + 1) + "{\"text\": " + JsonString(c->Prop("text"));
        std::string page = c->Prop("page"), top_ = c->Prop("top");
        int32_t v;
        // A missing or non-numeric attribute leaves its key out, and a number is written as
        // stored.
        if (plat::TryTextToInt(page, v)) out += ", \"pageIndex\": " + std::to_string(v);
        if (plat::TryTextToInt(top_, v)) out += ", \"top\": " + std::to_string(v);
        if (c->Count()) {
            out += ", \"children\": [";
            // push_back may move the entries and leave the reference top dangling, so top must not
            // be used after this line.
            open.push_back({c, 0});
        } else {
            out += "}";
        }
    }
}

}  // namespace

int CommandInfo(const CliOptions& options) {
    options.AcceptOnly({});
    if (options.positional.size() != 1) throw UsageError{vlmGet("cliInfoArgs")};
    const std::string& path = options.positional[0];
    std::unique_ptr<TvlmReport> report = LoadReport(path);
    TvlmPreviewPages& pages = report->PreviewPages();
    // The path comes from the command line, already in the terminal's UTF-8.
    std::string out = "{\n  \"file\": " + JsonLiteral(path) + ",\n";
    int count = pages.Count();
    out += "  \"pages\": " + std::to_string(count) + ",\n  \"sizes\": [";
    std::vector<std::string> problems;
    size_t problemCount = 0;
    // A page whose size cannot be read becomes null, so that entry i of "sizes" still belongs to
    // page i + 1 and the remaining pages are still examined.
    for (int i = 0; i < count; ++i) {
        out += i ? ", " : "";
        try {
            auto [w, h] = pages.PageSize(i);
            out += "[" + std::to_string(w) + ", " + std::to_string(h) + "]";
        } catch (const plat::Error& e) {
            out += "null";
            // Counting goes on past the limit: with 250 bad pages 100 are listed and problemCount
            // says 250.
            if (++problemCount <= kMaxProblemsListed)
                problems.push_back(plat::Text("cliPageProblem", {std::to_string(i + 1), e.what()}));
        }
    }
    out += "],\n  \"outline\": ";
    WriteOutline(out, pages.Document().Root()->FindItem("outline"), 1);
    out += ",\n  \"anchors\": [";
    TvlmXMLItem* anchors = pages.Document().Root()->FindItem("anchors");
    for (int i = 0; i < anchors->Count(); ++i) {
        TvlmXMLItem* a = anchors->Items(i);
        out += i ? ",\n    " : "\n    ";
        out += "{\"text\": " + JsonString(a->Prop("text"));
        int32_t v;
        if (plat::TryTextToInt(a->Prop("page"), v)) out += ", \"pageIndex\": " + std::to_string(v);
        if (plat::TryTextToInt(a->Prop("top"), v)) out += ", \"top\": " + std::to_string(v);
        out += "}";
    }
    out += anchors->Count() ? "\n  ]" : "]";
    out += ",\n  \"problems\": [";
    for (size_t i = 0; i < problems.size(); ++i) out += (i ? ", " : "") + JsonString(problems[i]);
    out += "],\n  \"problemCount\": " + std::to_string(problemCount) + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // With problems the JSON is still complete on standard output, but the exit status is 1. The
    // list cannot be empty then, so problems.front() is valid.
    if (problemCount == 0) return 0;
    std::fprintf(stderr, "vl3: %s\n",
                 plat::AnsiToUtf8(plat::Text("cliPagesNotBuilt", {std::to_string(problemCount),
                                                                  std::to_string(count), problems.front()}))
                     .c_str());
    return 1;
}

int CommandSave(const CliOptions& options) {
    options.AcceptOnly({});
    if (options.positional.size() != 2) throw UsageError{vlmGet("cliSaveArgs")};
    // A report with load errors throws here, before the target file is touched.
    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    report->PreviewPages().SaveToFile(options.positional[1]);
    return 0;
}
