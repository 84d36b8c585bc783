// The vl3 command-line tool: shared option parsing and the commands.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TvlmReport;
class TvlmPrintingUi;

struct CliOptions {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;  // --name value (or "" for flags)
    bool quiet = false;

    bool Has(const std::string& name) const;
    std::string Get(const std::string& name, const std::string& fallback = "") const;
    // A usage error for the first option that is neither one of these nor a global option
    // (--codepage, --quiet): a mistyped option must not be ignored.
    void AcceptOnly(std::initializer_list<std::string_view> names) const;
};

// A usage error: the message is printed with the usage text and the tool exits 2.
struct UsageError {
    std::string message;
};

// Loads a .VL3 file into a new report; load problems become plat::Error with the
// collected messages.
std::unique_ptr<TvlmReport> LoadReport(const std::string& path);

int CommandInfo(const CliOptions& options);
int CommandSave(const CliOptions& options);
int CommandRender(const CliOptions& options);
int CommandFind(const CliOptions& options);
// The pages' text for scripts: reading order, the fixed-column layout or the table form.
int CommandText(const CliOptions& options);
int CommandExport(const CliOptions& options);
int CommandPrint(const CliOptions& options);
int CommandPrinters(const CliOptions& options);
// What printing wants the user to know first goes to stderr; the command line prints on.
std::unique_ptr<TvlmPrintingUi> MakeCommandLinePrintingUi();

class TvlmCustomExportFilter;
// A new filter of the named format (a name of ExportFormats()) set up for the command line,
// or none when there is no such format.
std::unique_ptr<TvlmCustomExportFilter> CreateExportFilter(const std::string& format);

// JSON string literal of UTF-8 text.
std::string JsonLiteral(std::string_view utf8);
// JSON string literal of an ANSI text (converted to UTF-8).
std::string JsonString(const std::string& ansi);
