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

namespace plat {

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
    std::string keyword;  // media-source value ("tray-1")
    std::string displayName;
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
};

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
    bool operator==(const JobSettings&) const = default;
};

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
