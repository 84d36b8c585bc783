// Printer services over CUPS: the destinations, what a destination can do (resolution,
// media with their printable areas, paper sources, duplex), and print jobs fed with a
// document's bytes. Names and texts are UTF-8 here; the printing layer converts them.
//
// Clients reach the server named by the usual CUPS settings (CUPS_SERVER, client.conf);
// without one, there simply are no printers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace plat {

// A failure of the print server, kept apart by kind so that the printing layer can say in
// its own words what failed; reason is the server's text (English, or translated by CUPS).
class PrintServiceError : public Error {
  public:
    enum class Kind { ServerUnreachable, NoSuchPrinter, CannotReadSettings, JobRefused, SendFailed };
    PrintServiceError(Kind kind, std::string printer, std::string reason);
    Kind kind;
    std::string printer;
    std::string reason;
};

struct PrinterDestination {
    std::string name;  // the queue name ("printer" or "printer/instance")
    bool isDefault = false;
    std::string info;      // description for people
    std::string location;  // where it stands
};

// A paper the printer knows, portrait, with its unprintable border (millimetres).
struct PrinterMedia {
    std::string keyword;      // PWG media name ("iso_a4_210x297mm")
    std::string displayName;  // for people
    double width = 0, height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PrinterSource {
    std::string keyword;      // media-source value ("tray-1")
    std::string displayName;  // the printer's own name for it ("Tray 1")
};

struct PrinterCapabilities {
    int32_t dpiX = 0, dpiY = 0;  // 0 when the printer does not say
    // Every resolution the printer offers (x, y dots per inch), in its order.
    std::vector<std::pair<int32_t, int32_t>> resolutions;
    std::vector<PrinterMedia> media;
    std::vector<PrinterSource> sources;
    std::string defaultMedia;  // keyword; may be absent from media
    bool defaultLandscape = false;
    bool duplex = false;
    // Custom sizes the printer takes, portrait, millimetres; all 0 when it takes none.
    double customMinWidth = 0, customMinHeight = 0, customMaxWidth = 0, customMaxHeight = 0;
    int32_t maxCopies = 0;                // 0: the printer does not say
    std::vector<std::string> colorModes;  // print-color-mode values ("color", "monochrome")
    std::vector<int32_t> numberUp;        // pages per sheet offered
};

// Whether the print server answers at all; reason says why not.
bool PrintServerReachable(std::string* reason = nullptr);

// How a destination stands now.
struct PrinterStatus {
    enum class State { Idle, Processing, Stopped };
    State state = State::Idle;
    bool accepting = true;
    std::vector<std::string> reasons;  // printer-state-reasons without "none"
    std::string message;               // printer-state-message
};
// Throws PrintServiceError (server down, no such printer).
PrinterStatus QueryPrinterStatus(const std::string& name);

// Every destination in the server's order. No server (or none reachable) gives none.
std::vector<PrinterDestination> ListPrinters();

// What the destination supports. Throws Error when the destination does not exist or its
// settings cannot be read.
PrinterCapabilities QueryPrinter(const std::string& name);

// Job-level settings of a print job. Empty strings leave the printer's default.
struct JobSettings {
    int32_t copies = 1;
    std::string sides;                         // "one-sided", "two-sided-long-edge", "two-sided-short-edge"
    std::string mediaSource;                   // keyword
    std::string media;                         // keyword of a listed paper
    double customWidth = 0, customHeight = 0;  // mm, portrait; used when media is empty
    int32_t dpiX = 0, dpiY = 0;                // 0: the printer's own resolution
    // Uncollated copies (1 1 2 2): what a printer makes of copies of a whole document when
    // the document does not collate them itself.
    bool uncollated = false;
    std::string mediaType;   // keyword; empty: the printer's default
    int32_t numberUp = 1;    // pages per sheet
    bool fitToPage = false;  // shrink pages larger than the printable area
    std::string colorMode;   // print-color-mode; empty: the printer's default
    // Held until ReleaseJob: the parts of one document go out together or not at all.
    bool hold = false;
    bool operator==(const JobSettings&) const = default;
};

// Lets a held job print. Throws PrintServiceError.
void ReleaseJob(const std::string& printer, int jobId);
// Cancels a job; a job that is gone already is no error.
void CancelJob(const std::string& printer, int jobId);

// One job with one document on a destination. The constructor creates the job and opens
// the document; Write sends bytes; Finish closes the document and asks the server whether
// it took the job. Anything the server refuses throws Error with its reason. A job that is
// destroyed unfinished is cancelled, so nothing half-sent gets printed.
class PrinterJob {
  public:
    PrinterJob(const std::string& printer, const std::string& title, const std::string& format,
               const JobSettings& settings);
    ~PrinterJob();
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    void Write(std::string_view bytes);
    void Finish();
    int JobId() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

enum class JobState { Pending, Processing, Stopped, Cancelled, Aborted, Completed, Unknown };
// Every job the server remembers for the destination, by id (tests and benchmarks wait for
// completion with these).
std::vector<std::pair<int, JobState>> QueryJobs(const std::string& printer);
// Unknown when the server has no such job.
JobState QueryJobState(const std::string& printer, int jobId);

// The document format of raw data the printer gets as it is.
inline constexpr const char* kRawFormat = "application/vnd.cups-raw";
inline constexpr const char* kPdfFormat = "application/pdf";

}  // namespace plat
