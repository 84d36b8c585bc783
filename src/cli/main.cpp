/*
 * Turns the arguments of the vl3 tool into one command run and an exit status. main sets up the
 * process-wide services, then Parse splits the arguments into named options and positional words,
 * and the first positional word picks the command, which receives the same CliOptions with that
 * word taken off. Mistakes in the arguments are thrown as UsageError and end in main, which prints
 * the message with the usage text and returns 2; other failures derived from std::exception return
 * 1. Error messages are ANSI inside the program and become UTF-8 as they are printed.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>

#include "cli/cli.h"
#include "export/services.h"
#include "export/txt_printers.h"
#include "pdf_image/export_formats.h"
#include "pdf_image/pdf_print_output.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/settings_store.h"
#include "platform/temp_file.h"
#include "platform/version.h"
#include "storage/gzip_compressor.h"
#include "storage/load_limits.h"
#include "storage/resources.h"

namespace {

// The %FORMATS% marker has to stay in this text, since Usage replaces it without checking that it
// is there. An option shown here with a value must also be listed in TakesValue, or a value
// written after a blank is read as a positional argument.
const char* kUsage =
    "usage: vl3 [--codepage N] [--quiet] COMMAND ...\n"
    "       vl3 --help | --version\n"
    "  vl3 info FILE                 pages, page sizes, outline and anchors as JSON\n"
    "  vl3 save FILE OUT             load and save again (always compressed)\n"
    "  vl3 render FILE OUT.png [--page N] [--zoom Z]\n"
    "                                the whole sheet of page N drawn at zoom Z\n"
    "  vl3 find FILE TEXT [--case] [--from-page N] [--no-fold-width] [--variants]\n"
    "                [--column L..R] [--match-boxes] [--context] [--json]\n"
    "  vl3 find FILE --number EXPR [--from-page N] [--column L..R] [--context] [--json]\n"
    "                                one line per hit: PAGE LEFT TOP RIGHT BOTTOM\n"
    "  vl3 text FILE [--pages RANGE] [--layout | --tsv]\n"
    "                                the text in reading order (pages parted by a form feed);\n"
    "                                --layout keeps columns with blanks, --tsv gives tables\n"
    "  vl3 export FORMAT FILE OUT [--pages RANGE] [--current N] [--set NAME=VALUE]...\n"
    "                                FORMAT: %FORMATS%\n"
    "  vl3 print FILE [--printer NAME] [--pages RANGE] [--copies N] [--no-collate]\n"
    "                [--odd|--even] [--reverse] [--to-file PATH]\n"
    "                [--duplex report|one-sided|long-edge|short-edge|printer]\n"
    "                [--number-up 1|2|4] [--fit] [--color|--monochrome]\n"
    "                                print on the current (or named) printer, or into a PDF file\n"
    "  vl3 printers [--papers]       the printers, the current one marked with *\n";

// The usage text with the export formats filled in.
std::string Usage() {
    std::string text = kUsage;
    const std::string marker = "%FORMATS%";
    // With the marker gone, find would give npos and replace would throw std::out_of_range.
    text.replace(text.find(marker), marker.size(), ExportFormatNames());
    return text;
}

// Options that take a value; everything else starting with "--" is a flag.
bool TakesValue(const std::string& name) {
    // A name missing here still takes a value written with '=', but not one in the next argument:
    // "--zoom 2" gives zoom the value 2, while "--fit 2" leaves fit empty and makes 2 a positional
    // argument.
    static const char* withValue[] = {"codepage", "page",      "zoom",    "pages",  "current",
                                      "set",      "from-page", "printer", "copies", "to-file",
                                      "duplex",   "number-up", "number",  "column"};
    for (const char* n : withValue)
        if (name == n) return true;
    return false;
}

CliOptions Parse(int argc, char** argv) {
    CliOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The size test leaves a bare "--" to the positional arguments; a word with a single dash,
        // such as "-5", ends up there too.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2), value;
            // The split is at the first '=', so "--set=A=B" gives the name set and the value
            // "A=B".
            size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            } else if (TakesValue(name)) {
                if (i + 1 >= argc) throw UsageError{plat::Text("cliNeedsValue", {plat::Utf8ToAnsi(name)})};
                // The next argument is taken as it is, even if it begins with "--", and ++i keeps
                // the loop from reading it again.
                value = argv[++i];
            }
            if (name == "quiet") o.quiet = true;
            o.named.emplace_back(name, value);
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

}  // namespace

bool CliOptions::Has(const std::string& name) const {
    for (const auto& [n, v] : named)
        if (n == name) return true;
    return false;
}

// The first match wins: "--page 1 --page 2" yields 1, so a repeatable option such as --set has to
// be read from named itself. The fallback is for an absent option; one given without a value
// yields an empty string.
std::string CliOptions::Get(const std::string& name, const std::string& fallback) const {
    for (const auto& [n, v] : named)
        if (n == name) return v;
    return fallback;
}

void CliOptions::AcceptOnly(std::initializer_list<std::string_view> names) const {
    for (const auto& [n, v] : named) {
        // These two are handled in main and Parse whatever the command is, so callers need not
        // name them.
        if (n == "codepage" || n == "quiet") continue;
        if (std::find(names.begin(), names.end(), n) == names.end())
            throw UsageError{plat::Text("cliUnknownOption", {plat::Utf8ToAnsi(n)})};
    }
}

int main(int argc, char** argv) {
    plat::InitDecimalSeparatorFromLocale();
    // Ctrl+C or a kill in the middle of a save or an export leaves no temporary file behind.
    plat::InstallInterruptCleanup();
    // Like the viewer's main window, the tool keeps one compressor for its whole life:
    // every load accepts gzip and plain files, every save writes gzip.
    TvlmGZipCompressor compressor;
    TvlmServices services = HeadlessServices();
    // Text exported with PrintAfter goes raw to the system's printers.
    services.textPrinting = std::make_unique<TvlmSystemTextPrinting>();
    services.printingUi = MakeCommandLinePrintingUi();
    InstallServices(std::move(services));
    // Printed documents come from the PDF writer, like exported ones.
    TvlmPDFPrintOutput::Install();
    // Problems found in the saved limits are reported on stderr and do not stop the run.
    try {
        // Reports larger than the load limits allow open once the user raised them.
        for (const std::string& problem : ReadLoadLimits(plat::SettingsStore()))
            std::fprintf(stderr, "vl3: %s\n", plat::AnsiToUtf8(problem).c_str());
    } catch (const plat::Error&) {
        // An unreadable settings file leaves the defaults.
    }
    try {
        CliOptions options = Parse(argc, argv);
        // Help and version are answered before a command is required, so "vl3 --help" works alone
        // and "vl3 find --help" prints the usage text without running find.
        if (options.Has("help")) {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        if (options.Has("version")) {
            std::printf("vl3 %s\n", kVl3Version);
            return 0;
        }
        // This comes before the dispatch, so the command runs under the chosen code page from its
        // start.
        if (options.Has("codepage")) plat::SetCodePage(plat::TextToInt(options.Get("codepage")));
        if (options.positional.empty()) throw UsageError{vlmGet("cliNoCommand")};
        std::string command = options.positional[0];
        // The command's own arguments move to the front: "find FILE TEXT" reaches CommandFind with
        // FILE at index 0 and TEXT at index 1.
        options.positional.erase(options.positional.begin());
        if (command == "info") return CommandInfo(options);
        if (command == "save") return CommandSave(options);
        if (command == "render") return CommandRender(options);
        if (command == "find") return CommandFind(options);
        if (command == "text") return CommandText(options);
        if (command == "export") return CommandExport(options);
        if (command == "print") return CommandPrint(options);
        if (command == "printers") return CommandPrinters(options);
        if (command == "help") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        throw UsageError{plat::Text("cliUnknownCommand", {plat::Utf8ToAnsi(command)})};
    } catch (const UsageError& e) {
        // The usage text goes in as a %s argument, so a percent sign in it is printed and not read
        // as a format.
        std::fprintf(stderr, "vl3: %s\n%s", plat::AnsiToUtf8(e.message).c_str(), Usage().c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one to give this message instead of what().
        std::fprintf(stderr, "vl3: %s\n", plat::AnsiToUtf8(vlmGet("cliOutOfMemory")).c_str());

        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vl3: %s\n", plat::AnsiToUtf8(e.what()).c_str());
        return 1;
    }
}
