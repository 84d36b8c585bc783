/*
 * Asks CUPS about printers and feeds it print jobs. Capability queries and jobs start alike: the
 * name is looked up on the server, a connection is opened, and the destination's details are
 * copied over it; later calls use these three together. A job then runs through its constructor,
 * any number of Write calls and Finish, with PrinterJob::State carrying the connection and
 * progress between them. Listing printers or jobs uses CUPS's default connection and keeps nothing
 * between calls.
 */
#include "platform/printer_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cups_handles.h"
#include "platform/errors.h"

namespace plat {

namespace {

// CUPS keeps only the latest error, so this must be called before another CUPS request replaces
// it. A null or empty text gets a fixed phrase, so messages never end in nothing.
std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "the printing system gave no reason";
}

// "name/instance" to the destination, from the server (not from a cached list: the queue
// may have gone since).
void FindDest(const std::string& name, DestList& holder) {
    std::string queue = name, instance;
    if (size_t slash = name.find('/'); slash != std::string::npos) {
        // "office/draft" splits into queue "office" and instance "draft". With no slash, or
        // nothing after it, the instance stays empty and is passed as null, meaning none was
        // named.
        queue = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) throw Error("There is no printer \"" + name + "\"");
    holder.Reset(1, dest);
}

// A connection of our own to the server that holds the queues (the destination's own URI
// may name a host and port that only the server itself can reach).
HttpConnection Connect(const std::string& name) {
    // AF_UNSPEC allows both IPv4 and IPv6; the 1 asks for a blocking connection, and the attempt
    // gives up after 30000 milliseconds.
    HttpConnection http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    if (!http) throw Error("Cannot reach printer \"" + name + "\": " + LastCupsError());
    return http;
}

DestInfo CopyInfo(http_t* http, cups_dest_t* dest, const std::string& name) {
    DestInfo info(cupsCopyDestInfo(http, dest));
    if (!info) throw Error("Cannot read the settings of printer \"" + name + "\": " + LastCupsError());
    return info;
}

// Converts dots per centimetre to dots per inch, rounded: 118 per cm is 299.72 and becomes 300.
// Values already per inch pass unchanged.
int32_t ResolutionDpi(int value, ipp_res_t units) {
    return units == IPP_RES_PER_CM ? static_cast<int32_t>(std::lround(value * 2.54)) : value;
}

}  // namespace

std::vector<PrinterDestination> ListPrinters() {
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    DestList list;
    list.Reset(count, dests);
    std::vector<PrinterDestination> result;
    // A negative count would turn into a huge size_t, so it reserves nothing instead.
    result.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < list.Count(); ++i) {
        const cups_dest_t& d = list[i];
        PrinterDestination p;
        // Builds the same "queue/instance" form that FindDest splits, so a listed name can be
        // passed back to QueryPrinter or PrinterJob.
        p.name = d.instance ? std::string(d.name) + "/" + d.instance : std::string(d.name);
        p.isDefault = d.is_default != 0;
        if (const char* v = cupsGetOption("printer-info", d.num_options, d.options)) p.info = v;
        if (const char* v = cupsGetOption("printer-location", d.num_options, d.options)) p.location = v;
        result.push_back(std::move(p));
    }
    return result;
}

// Collects everything over one connection. Only a missing printer, connection or settings record
// throws; a single attribute the printer does not report leaves its field at the default.
PrinterCapabilities QueryPrinter(const std::string& name) {
    DestList holder;
    FindDest(name, holder);
    cups_dest_t* dest = holder.Dests();
    HttpConnection http = Connect(name);
    DestInfo info = CopyInfo(http.get(), dest, name);
    PrinterCapabilities caps;

    ipp_attribute_t* res = cupsFindDestDefault(http.get(), dest, info.get(), "printer-resolution");
    // Without a stated default, the first supported resolution stands in, since index 0 is read
    // below. The tag check keeps other value types from being read as a resolution, leaving 0.
    if (!res) res = cupsFindDestSupported(http.get(), dest, info.get(), "printer-resolution");
    if (res && ippGetValueTag(res) == IPP_TAG_RESOLUTION) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int x = ippGetResolution(res, 0, &y, &units);
        caps.dpiX = ResolutionDpi(x, units);
        caps.dpiY = ResolutionDpi(y, units);
    }
    ipp_attribute_t* offered = cupsFindDestSupported(http.get(), dest, info.get(), "printer-resolution");
    if (offered && ippGetValueTag(offered) == IPP_TAG_RESOLUTION) {
        for (int i = 0; i < ippGetCount(offered); ++i) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            int x = ippGetResolution(offered, i, &y, &units);
            std::pair<int32_t, int32_t> dpi{ResolutionDpi(x, units), ResolutionDpi(y, units)};
            // Duplicates are judged after conversion, so 300 per inch and 118 per cm count as one
            // entry. The linear search keeps the printer's order.
            if (dpi.first > 0 && dpi.second > 0 &&
                std::find(caps.resolutions.begin(), caps.resolutions.end(), dpi) == caps.resolutions.end())
                caps.resolutions.push_back(dpi);
        }
    }

    int count = cupsGetDestMediaCount(http.get(), dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (!cupsGetDestMediaByIndex(http.get(), dest, info.get(), i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        if (size.width <= 0 || size.length <= 0) continue;
        PrinterMedia m;
        m.keyword = size.media;
        const char* shown =
            cupsLocalizeDestMedia(http.get(), dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
        m.displayName = shown && *shown ? shown : size.media;
        // CUPS measures media in hundredths of a millimetre: 21000 becomes 210.0.
        m.width = size.width / 100.0;
        m.height = size.length / 100.0;
        m.left = size.left / 100.0;
        m.top = size.top / 100.0;
        m.right = size.right / 100.0;
        m.bottom = size.bottom / 100.0;
        caps.media.push_back(std::move(m));
    }
    cups_size_t def{};
    if (cupsGetDestMediaDefault(http.get(), dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &def))
        caps.defaultMedia = def.media;

    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "media-source")) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* v = ippGetString(a, i, nullptr);
            if (!v) continue;
            const char* shown = cupsLocalizeDestValue(http.get(), dest, info.get(), "media-source", v);
            caps.sources.push_back({v, shown && *shown ? shown : v});
        }
    }
    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "sides")) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* v = ippGetString(a, i, nullptr);
            // Any value besides "one-sided" means the printer can use both sides, whichever edge
            // it binds on.
            if (v && std::string_view(v) != "one-sided") caps.duplex = true;
        }
    }
    if (ipp_attribute_t* a = cupsFindDestDefault(http.get(), dest, info.get(), "orientation-requested"))
        caps.defaultLandscape = ippGetInteger(a, 0) == IPP_ORIENT_LANDSCAPE;
    return caps;
}

// Keeps destination, connection and details alive for the whole job, as every later CUPS call
// needs them. Members are destroyed in reverse order, so the details go before the connection they
// were read over.
struct PrinterJob::State {
    std::string name;
    DestList holder;
    HttpConnection http;
    DestInfo info;
    int jobId = 0;
    // True only while the server expects document bytes; finished becomes true only once the
    // server has accepted the document. The destructor uses both to decide what is left to undo.
    bool documentOpen = false;
    bool finished = false;
};

// Looks up the printer, turns the settings into CUPS options, creates the job and opens its single
// document. If this throws, the destructor does not run, so a job already created must be
// cancelled here.
PrinterJob::PrinterJob(const std::string& printer, const std::string& title, const std::string& format,
                       const JobSettings& settings)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.name = printer;
    FindDest(printer, s.holder);
    cups_dest_t* dest = s.holder.Dests();
    s.http = Connect(printer);
    s.info = CopyInfo(s.http.get(), dest, printer);

    OptionList options;
    const std::string copies = std::to_string(settings.copies < 1 ? 1 : settings.copies);
    options.Add("copies", copies.c_str());
    if (settings.copies > 1 && settings.uncollated)
        options.Add("multiple-document-handling", "separate-documents-uncollated-copies");
    if (!settings.sides.empty()) options.Add("sides", settings.sides.c_str());
    if (!settings.mediaSource.empty()) options.Add("media-source", settings.mediaSource.c_str());
    if (settings.dpiX > 0 && settings.dpiY > 0) {
        // Equal values give "600dpi", differing ones "600x1200dpi".
        std::string dpi = settings.dpiX == settings.dpiY
                              ? std::to_string(settings.dpiX) + "dpi"
                              : std::to_string(settings.dpiX) + "x" + std::to_string(settings.dpiY) + "dpi";
        options.Add("printer-resolution", dpi.c_str());
    }
    // A named paper wins; the custom size counts only without one, and only when both sides are
    // positive.
    if (!settings.media.empty()) {
        options.Add("media", settings.media.c_str());
    } else if (settings.customWidth > 0 && settings.customHeight > 0) {
        cups_size_t size{};
        std::snprintf(size.media, sizeof size.media, "custom_%.2fx%.2fmm", settings.customWidth,
                      settings.customHeight);
        // Rounded rather than cut, because a product such as 215.9 * 100 may land just below the
        // whole number.
        size.width = static_cast<int>(std::lround(settings.customWidth * 100));
        size.length = static_cast<int>(std::lround(settings.customHeight * 100));
        // Adding options may move the array and changes the count, so both are handed back to the
        // list.
        options.SetCount(cupsAddDestMediaOptions(s.http.get(), dest, s.info.get(), CUPS_MEDIA_FLAGS_DEFAULT,
                                                 &size, options.Count(), options.Ptr()));
    }

    ipp_status_t status = cupsCreateDestJob(s.http.get(), dest, s.info.get(), &s.jobId, title.c_str(),
                                            options.Count(), options.Options());
    // IPP_STATUS_OK_CONFLICTING is the highest success code accepted here, so a job still passes
    // when the printer ignored or replaced some options.
    if (status > IPP_STATUS_OK_CONFLICTING || s.jobId <= 0)
        throw Error("Printer \"" + printer + "\" did not accept the job: " + LastCupsError());
    if (cupsStartDestDocument(s.http.get(), dest, s.info.get(), s.jobId, title.c_str(), format.c_str(), 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
        // The reason is saved first because the cancel request may overwrite CUPS's last error.
        std::string reason = LastCupsError();
        cupsCancelDestJob(s.http.get(), dest, s.jobId);
        throw Error("Printer \"" + printer + "\" did not accept the document: " + reason);
    }
    s.documentOpen = true;
}

PrinterJob::~PrinterJob() {
    State& s = *state_;
    // A finished job belongs to the server and must not be cancelled.
    if (s.finished || s.jobId <= 0) return;
    cups_dest_t* dest = s.holder.Dests();
    // Closing the document lets the connection be used for the cancel request.
    if (s.documentOpen) cupsFinishDestDocument(s.http.get(), dest, s.info.get());
    cupsCancelDestJob(s.http.get(), dest, s.jobId);
}

void PrinterJob::Write(std::string_view bytes) {
    State& s = *state_;
    if (!s.documentOpen) throw Error("The print job on \"" + s.name + "\" is closed");
    if (bytes.empty()) return;
    // CONTINUE means the server still wants data; any other status ends the transfer. The job
    // stays unfinished then, so destroying it cancels it.
    if (cupsWriteRequestData(s.http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
        throw Error("Sending the document to printer \"" + s.name + "\" failed: " + LastCupsError());
}

void PrinterJob::Finish() {
    State& s = *state_;
    if (!s.documentOpen) throw Error("The print job on \"" + s.name + "\" is closed");
    // Cleared before the request, so that after a refusal the destructor cancels the job without
    // closing the document a second time, and further Write or Finish calls throw.
    s.documentOpen = false;
    ipp_status_t status = cupsFinishDestDocument(s.http.get(), s.holder.Dests(), s.info.get());
    if (status > IPP_STATUS_OK_CONFLICTING)
        throw Error("Printer \"" + s.name + "\" did not accept the document: " + LastCupsError());
    s.finished = true;
}

int PrinterJob::JobId() const {
    return state_->jobId;
}

std::vector<std::pair<int, JobState>> QueryJobs(const std::string& printer) {
    // Jobs belong to the queue, not to an instance, so "office/draft" asks for "office". Without a
    // slash find gives npos and the whole name is kept.
    std::string queue = printer.substr(0, printer.find('/'));
    JobList jobs;
    // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes those already
    // completed.
    jobs.SetCount(cupsGetJobs2(CUPS_HTTP_DEFAULT, jobs.Ptr(), queue.c_str(), 0, CUPS_WHICHJOBS_ALL));
    std::vector<std::pair<int, JobState>> result;
    for (int i = 0; i < jobs.Count(); ++i) {
        JobState state = JobState::Unknown;
        switch (jobs[i].state) {
            case IPP_JSTATE_PENDING:
            // Held jobs count as pending, since neither has started printing.
            case IPP_JSTATE_HELD:
                state = JobState::Pending;
                break;
            case IPP_JSTATE_PROCESSING:
                state = JobState::Processing;
                break;
            case IPP_JSTATE_STOPPED:
                state = JobState::Stopped;
                break;
            case IPP_JSTATE_CANCELED:
                state = JobState::Cancelled;
                break;
            case IPP_JSTATE_ABORTED:
                state = JobState::Aborted;
                break;
            case IPP_JSTATE_COMPLETED:
                state = JobState::Completed;
                break;
        }
        result.emplace_back(jobs[i].id, state);
    }
    // Pairs compare by their first member, so this orders by job id.
    std::sort(result.begin(), result.end());
    return result;
}

// Fetches and searches the full job list on each call, so polling costs one such query every time.
JobState QueryJobState(const std::string& printer, int jobId) {
    for (const auto& [id, state] : QueryJobs(printer))
        if (id == jobId) return state;
    return JobState::Unknown;
}

}  // namespace plat
