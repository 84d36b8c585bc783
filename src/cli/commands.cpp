#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

std::string JsonString(const std::string& ansi) {
    std::string u = plat::AnsiToUtf8(ansi);
    std::string out = "\"";
    for (unsigned char c : u) {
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
    }
    return out + "\"";
}

std::unique_ptr<TvlmReport> LoadReport(const std::string& path) {
    if (!plat::FileExists(path)) throw plat::FileError("File not found: " + path);
    auto report = std::make_unique<TvlmReport>();
    // Messages go to standard error through the exception below, not a message box.
    report->EngineOptions.SilentMode = true;
    report->PreviewPages().LoadFromFile(path, true);
    if (!report->Errors().empty()) {
        std::string text = vlmGet("clErrors");
        for (const std::string& e : report->Errors()) text += "\n" + e;
        throw plat::Error(text);
    }
    return report;
}

namespace {

void WriteOutline(std::string& out, TvlmXMLItem* item, const std::string& indent) {
    out += "[";
    for (int i = 0; i < item->Count(); ++i) {
        TvlmXMLItem* c = item->Items(i);
        out += i ? ",\n" : "\n";
        out += indent + "  {\"text\": " + JsonString(c->Prop("text"));
        std::string page = c->Prop("page"), top = c->Prop("top");
        int32_t v;
        if (plat::TryTextToInt(page, v)) out += ", \"pageIndex\": " + std::to_string(v);
        if (plat::TryTextToInt(top, v)) out += ", \"top\": " + std::to_string(v);
        if (c->Count()) {
            out += ", \"children\": ";
            WriteOutline(out, c, indent + "  ");
        }
        out += "}";
    }
    if (item->Count()) out += "\n" + indent;
    out += "]";
}

}  // namespace

int CommandInfo(const CliOptions& options) {
    if (options.positional.size() != 1) throw UsageError{"info takes one FILE"};
    const std::string& path = options.positional[0];
    std::unique_ptr<TvlmReport> report = LoadReport(path);
    TvlmPreviewPages& pages = report->PreviewPages();
    std::string out = "{\n  \"file\": " + JsonString(path) + ",\n";
    int count = pages.Count();
    out += "  \"pages\": " + std::to_string(count) + ",\n  \"sizes\": [";
    std::vector<std::string> problems;
    for (int i = 0; i < count; ++i) {
        out += i ? ", " : "";
        try {
            auto [w, h] = pages.PageSize(i);
            out += "[" + std::to_string(w) + ", " + std::to_string(h) + "]";
        } catch (const plat::Error& e) {
            out += "null";
            problems.push_back("page " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    out += "],\n  \"outline\": ";
    WriteOutline(out, pages.Document().Root()->FindItem("outline"), "  ");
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
    out += "]\n}\n";
    std::fputs(out.c_str(), stdout);
    return problems.empty() ? 0 : 1;
}

int CommandSave(const CliOptions& options) {
    if (options.positional.size() != 2) throw UsageError{"save takes FILE and OUT"};
    std::unique_ptr<TvlmReport> report = LoadReport(options.positional[0]);
    report->PreviewPages().SaveToFile(options.positional[1]);
    return 0;
}
