/*
 * Talks to a CUPS server: lists queues, reads their state and capabilities, submits jobs and
 * follows, releases or cancels them. Capability queries and job creation take the same path: find
 * the destination, open a connection, copy the destination info, then ask through all three. A
 * PrinterJob keeps those handles from creation through Write to Finish, and cancels its job if it
 * is destroyed before Finish succeeds. Service failures are thrown as PrintServiceError, whose
 * kind tells what went wrong and whose reason carries the text from CUPS.
 */
#include "platform/printer_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cups_handles.h"
#include "platform/errors.h"

namespace plat {

namespace {

// CUPS keeps only the latest error, so this has to be called before another CUPS request replaces
// it.
std::string LastCupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? std::string(text) : Text("plNoReason");
}

using Kind = PrintServiceError::Kind;

// The empty result at the end is reached only by a value outside the listed kinds.
std::string KindText(Kind kind, const std::string& printer) {
    switch (kind) {
        case Kind::ServerUnreachable:
            return Text("prServerDown");
        case Kind::NoSuchPrinter:
            return Text("prNoSuchPrinter", {printer});
        case Kind::CannotReadSettings:
            return Text("prCannotReadPrinter", {printer});
        case Kind::JobRefused:
            return Text("prJobRefused", {printer});
        case Kind::SendFailed:
            return Text("prSendFailed", {printer});
    }
    return {};
}

// Being noreturn, it lets callers go on after a failed check without a return of their own, as
// Connect and CopyInfo do.
[[noreturn]] void Fail(Kind kind, const std::string& printer, const std::string& reason = {}) {
    throw PrintServiceError(kind, printer, reason);
}

// Opens a blocking connection and gives up after 30000 ms. The result is null on failure, and the
// caller owns it.
http_t* OpenServer() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

// A connection of our own to the server that holds the queues (the destination's own URI
// may name a host and port that only the server itself can reach).
HttpConnection Connect(const std::string& name) {
    HttpConnection http(OpenServer());
    if (!http) Fail(Kind::ServerUnreachable, name, LastCupsError());
    return http;
}

// "name/instance" to the destination, from the server (not from a cached list: the queue
// may have gone since).
void FindDest(const std::string& name, DestList& holder) {
    // "lab/draft" asks for queue "lab" with instance "draft". Without a slash the instance stays
    // empty and is passed as null.
    std::string queue = name, instance;
    if (size_t slash = name.find('/'); slash != std::string::npos) {
        queue = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) {
        // No answer at all is not the same as no such printer.
        Connect(name);
        // Reached only when Connect succeeded: the server answers, so it is the queue that is
        // missing. Otherwise Connect has already thrown ServerUnreachable.
        Fail(Kind::NoSuchPrinter, name);
    }
    // Handed over as a list of one, so the holder releases it the same way as the list
    // ListPrinters receives.
    holder.Reset(1, dest);
}

DestInfo CopyInfo(http_t* http, cups_dest_t* dest, const std::string& name) {
    DestInfo info(cupsCopyDestInfo(http, dest));
    if (!info) Fail(Kind::CannotReadSettings, name, LastCupsError());
    return info;
}

// Without a slash find returns npos, and substr then keeps the whole name.
std::string QueueOf(const std::string& name) {
    return name.substr(0, name.find('/'));
}

// Names the queue inside a request; it does not decide where the request goes, which is up to the
// connection used. Instances are a client-side notion, so only the queue part enters the path,
// with special characters encoded.
std::string PrinterUri(const std::string& name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     QueueOf(name).c_str());
    return uri;
}

// "custom_min_3x5in" and the like: the size part in millimetres.
bool CustomLimit(const char* keyword, const char* prefix, double& w, double& h) {
    std::string_view k(keyword);
    if (k.substr(0, std::string_view(prefix).size()) != prefix) return false;
    // The dimensions follow the last underscore: "custom_min_3x5in" leaves "3x5in", which gives w
    // = 76.2 and h = 127.
    size_t under = k.find_last_of('_');
    std::string dims(k.substr(under + 1));
    double x = 0, y = 0;
    char unit[8] = {};
    // At most 7 characters are read, leaving room for the terminator in unit.
    if (std::sscanf(dims.c_str(), "%lfx%lf%7s", &x, &y, unit) != 3) return false;
    // An unknown unit gives factor 0 and is refused below, with w and h left untouched.
    double factor = std::string_view(unit) == "in" ? 25.4 : std::string_view(unit) == "mm" ? 1.0 : 0.0;
    if (factor == 0 || x <= 0 || y <= 0) return false;
    // The shorter side goes to the width whatever order the keyword uses.
    w = std::min(x, y) * factor;
    h = std::max(x, y) * factor;
    return true;
}

// Converts dots per centimetre to dots per inch: 236 per cm gives 599.44, rounded to 599.
int32_t ResolutionDpi(int value, ipp_res_t units) {
    return units == IPP_RES_PER_CM ? static_cast<int32_t>(std::lround(value * 2.54)) : value;
}

// The printer's own names for its values ("media-source.tray-1" = "Tray 1"), from the
// strings file the server makes of its driver. Fetched over our own connection: the URI the
// server states may name a host and port only it can reach. Empty when there is none.
std::vector<std::pair<std::string, std::string>> PrinterStrings(http_t* http, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> strings;
    IppMessage request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    const std::string uri = PrinterUri(name);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-strings-uri");
    // cupsDoRequest frees the request itself, so ownership is released to it.
    IppMessage response(cupsDoRequest(http, request.release(), "/"));
    ipp_attribute_t* a =
        response ? ippFindAttribute(response.get(), "printer-strings-uri", IPP_TAG_URI) : nullptr;
    const char* stringsUri = a ? ippGetString(a, 0, nullptr) : nullptr;
    if (!stringsUri) return strings;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // Values below HTTP_URI_STATUS_OK are errors. Of the parts only resource is used afterwards,
    // since the file is fetched over http.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, stringsUri, scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return strings;
    // A tmpfile vanishes when it is closed, so no return path has to clean it up.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file || cupsGetFd(http, resource, fileno(file.get())) != HTTP_STATUS_OK) return strings;
    // cupsGetFd wrote through the descriptor and left the position at the end, so reading must
    // start over.
    std::rewind(file.get());
    // Lines of the form "key" = "text"; (escapes other than \" do not occur in names).
    char line[2048];
    while (std::fgets(line, sizeof line, file.get())) {
        std::string_view l(line);
        // The searches are chained without checks in between: a search after npos wraps round to
        // position 0, and the test below then drops the line because the earlier position is npos.
        size_t k1 = l.find('"'), k2 = l.find('"', k1 + 1), eq = l.find('=', k2 + 1);
        // The text runs to the last quote of the line, so escaped quotes inside it do not cut it
        // short.
        size_t t1 = l.find('"', eq + 1), t2 = l.rfind('"');
        if (k1 == l.npos || k2 == l.npos || eq == l.npos || t1 == l.npos || t2 <= t1) continue;
        strings.emplace_back(std::string(l.substr(k1 + 1, k2 - k1 - 1)),
                             std::string(l.substr(t1 + 1, t2 - t1 - 1)));
    }
    return strings;
}

}  // namespace

// The base class is initialised first, so the message is built from p and r before they are moved
// into the members.
PrintServiceError::PrintServiceError(Kind k, std::string p, std::string r)
    : Error(KindText(k, p) + (r.empty() ? std::string() : Text("plReasonSeparator") + r)),

      kind(k),
      printer(std::move(p)),
      reason(std::move(r)) {}

// reason may be null, and it is written only when the connection fails.
bool PrintServerReachable(std::string* reason) {
    HttpConnection http(OpenServer());
    if (!http && reason) *reason = LastCupsError();
    return http != nullptr;
}

// Asks for four attributes in one request. An attribute missing from the answer leaves the
// corresponding field of the result at its default.
PrinterStatus QueryPrinterStatus(const std::string& name) {
    HttpConnection http = Connect(name);
    IppMessage request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    const std::string uri = PrinterUri(name);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                          "printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    IppMessage response(cupsDoRequest(http.get(), request.release(), "/"));
    // Read straight after the request, since it reports the latest operation only.
    ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) Fail(Kind::NoSuchPrinter, name);
    // Codes up to IPP_STATUS_OK_CONFLICTING count as success, even if the server ignored or
    // substituted some attributes.
    if (!response || status > IPP_STATUS_OK_CONFLICTING)
        Fail(Kind::CannotReadSettings, name, LastCupsError());
    PrinterStatus result;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM)) {
        int v = ippGetInteger(a, 0);
        // Values other than stopped and processing are reported as idle.
        result.state = v == IPP_PSTATE_STOPPED      ? PrinterStatus::State::Stopped
                       : v == IPP_PSTATE_PROCESSING ? PrinterStatus::State::Processing
                                                    : PrinterStatus::State::Idle;
    }
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        result.accepting = ippGetBoolean(a, 0) != 0;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* v = ippGetString(a, i, nullptr);
            // "none" is the keyword for having no reasons, so it is dropped and such a printer
            // gets an empty list.
            if (v && std::string_view(v) != "none") result.reasons.emplace_back(v);
        }
    }
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        if (const char* v = ippGetString(a, 0, nullptr)) result.message = v;
    return result;
}

namespace {
// Shared by release and cancel. The job URI alone identifies the job; the printer name serves only
// for the error text.
void JobRequest(ipp_op_t op, const std::string& printer, int jobId) {
    HttpConnection http = Connect(printer);
    IppMessage request(ippNewRequest(op));
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    // Tells the server on whose behalf the operation is asked, which it can weigh against the
    // job's owner.
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    IppMessage response(cupsDoRequest(http.get(), request.release(), "/jobs"));
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) Fail(Kind::JobRefused, printer, LastCupsError());
}
}  // namespace

// Lets a job go that was created with JobSettings::hold and therefore waits under
// "job-hold-until=indefinite". Unlike CancelJob, it passes failures on to the caller.
void ReleaseJob(const std::string& printer, int jobId) {
    JobRequest(IPP_OP_RELEASE_JOB, printer, jobId);
}

void CancelJob(const std::string& printer, int jobId) {
    try {
        JobRequest(IPP_OP_CANCEL_JOB, printer, jobId);
    } catch (const PrintServiceError&) {
        // Gone already, or the server with it: nothing is left to print either way.
    }
}

std::vector<PrinterDestination> ListPrinters() {
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    DestList list;
    // The list takes ownership before anything below can throw, so the destinations are freed in
    // every case.
    list.Reset(count, dests);
    std::vector<PrinterDestination> result;
    // A negative count would turn into a huge size_t, so it is treated as 0.
    result.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < list.Count(); ++i) {
        const cups_dest_t& d = list[i];
        PrinterDestination p;
        // The same "queue/instance" form that FindDest splits again, so a listed name can be
        // passed back to the other functions.
        p.name = d.instance ? std::string(d.name) + "/" + d.instance : std::string(d.name);
        p.isDefault = d.is_default != 0;
        if (const char* v = cupsGetOption("printer-info", d.num_options, d.options)) p.info = v;
        if (const char* v = cupsGetOption("printer-location", d.num_options, d.options)) p.location = v;
        result.push_back(std::move(p));
    }
    return result;
}

// Collects the capabilities attribute by attribute. What the printer does not report leaves its
// field at the default, so only a missing printer, an unreachable server or unreadable destination
// info makes the query fail.
PrinterCapabilities QueryPrinter(const std::string& name) {
    DestList holder;
    FindDest(name, holder);
    cups_dest_t* dest = holder.Dests();
    HttpConnection http = Connect(name);
    DestInfo info = CopyInfo(http.get(), dest, name);
    PrinterCapabilities caps;

    ipp_attribute_t* res = cupsFindDestDefault(http.get(), dest, info.get(), "printer-resolution");
    // With no default resolution, the first supported one stands in for it.
    if (!res) res = cupsFindDestSupported(http.get(), dest, info.get(), "printer-resolution");
    if (res && ippGetValueTag(res) == IPP_TAG_RESOLUTION) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        // The horizontal value is returned; the vertical one and the unit come back through the
        // pointers.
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
            // Repeated pairs are dropped while the printer's order is kept. Entries that differ
            // only in unit can end as the same dpi after rounding.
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
        // Entries without a positive size cannot describe a sheet and are passed over.
        if (size.width <= 0 || size.length <= 0) continue;
        PrinterMedia m;
        m.keyword = size.media;
        const char* shown =
            cupsLocalizeDestMedia(http.get(), dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
        m.displayName = shown && *shown ? shown : size.media;
        // CUPS gives sizes and margins in hundredths of a millimetre, so 21000 becomes 210.0 mm.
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
            // Falls back to the keyword itself, which the check below takes as the sign of a
            // missing name.
            caps.sources.push_back({v, shown && *shown ? shown : v});
        }
        // A name that came back as the keyword was not found where the library looked.
        bool unnamed = false;
        for (const PrinterSource& src : caps.sources) unnamed = unnamed || src.displayName == src.keyword;
        // The strings file costs another request and a download, so it is fetched only if at least
        // one tray is still unnamed. Names already found are kept.
        if (unnamed) {
            for (const auto& [key, text] : PrinterStrings(http.get(), name))
                for (PrinterSource& src : caps.sources)
                    if (src.displayName == src.keyword && key == "media-source." + src.keyword)
                        src.displayName = text;
        }
    }
    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "sides")) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* v = ippGetString(a, i, nullptr);
            // One value other than "one-sided" is enough to count as duplex.
            if (v && std::string_view(v) != "one-sided") caps.duplex = true;
        }
    }
    if (ipp_attribute_t* a = cupsFindDestDefault(http.get(), dest, info.get(), "orientation-requested"))
        caps.defaultLandscape = ippGetInteger(a, 0) == IPP_ORIENT_LANDSCAPE;
    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "media")) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* v = ippGetString(a, i, nullptr);
            if (!v) continue;
            // CustomLimit leaves its outputs alone on a mismatch, so each keyword can be tried
            // against both prefixes.
            CustomLimit(v, "custom_min_", caps.customMinWidth, caps.customMinHeight);
            CustomLimit(v, "custom_max_", caps.customMaxWidth, caps.customMaxHeight);
        }
        // A minimum without a maximum describes no usable range, so both minimum fields are
        // cleared.
        if (caps.customMaxWidth <= 0) caps.customMinWidth = caps.customMinHeight = 0;
    }
    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "copies")) {
        int upper = 0;
        // For a range the return value is the lower bound; only the upper one, written through the
        // pointer, matters here.
        if (ippGetValueTag(a) == IPP_TAG_RANGE)
            ippGetRange(a, 0, &upper);
        else if (ippGetValueTag(a) == IPP_TAG_INTEGER)
            upper = ippGetInteger(a, 0);
        // 0 stands for no usable upper limit reported.
        caps.maxCopies = upper > 0 ? upper : 0;
    }
    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "print-color-mode")) {
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char* v = ippGetString(a, i, nullptr)) caps.colorModes.emplace_back(v);
    }
    if (ipp_attribute_t* a = cupsFindDestSupported(http.get(), dest, info.get(), "number-up")) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (ippGetValueTag(a) == IPP_TAG_INTEGER) {
                caps.numberUp.push_back(ippGetInteger(a, i));
            } else if (ippGetValueTag(a) == IPP_TAG_RANGE) {
                int upper = 0, lower = ippGetRange(a, i, &upper);
                // A range is reduced to the usual layouts that lie within it: 1 to 4 gives 1, 2
                // and 4.
                for (int n : {1, 2, 4, 6, 9, 16})
                    if (n >= lower && n <= upper) caps.numberUp.push_back(n);
            }
        }
    }
    return caps;
}

// The handles a job needs for its whole life. Members are destroyed in reverse order, so the info
// goes first, then the connection, then the destination. jobId stays 0 until the server has
// created a job.
struct PrinterJob::State {
    std::string name;
    DestList holder;
    HttpConnection http;
    DestInfo info;
    int jobId = 0;
    bool documentOpen = false;
    bool finished = false;
};

// Creates the job and opens its single document, so the object is ready for Write on return.
// Settings that are empty, zero or false are not sent, which leaves them to the printer's
// defaults; copies is the exception.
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
    // Sent in every case, with values below 1 raised to 1.
    const std::string copies = std::to_string(settings.copies < 1 ? 1 : settings.copies);
    options.Add("copies", copies.c_str());
    // Collation has no meaning for a single copy, so it is mentioned only from two copies on.
    if (settings.copies > 1 && settings.uncollated)
        options.Add("multiple-document-handling", "separate-documents-uncollated-copies");
    if (!settings.sides.empty()) options.Add("sides", settings.sides.c_str());
    if (settings.dpiX > 0 && settings.dpiY > 0) {
        // Equal resolutions are written "600dpi", different ones "600x1200dpi".
        std::string dpi = settings.dpiX == settings.dpiY
                              ? std::to_string(settings.dpiX) + "dpi"
                              : std::to_string(settings.dpiX) + "x" + std::to_string(settings.dpiY) + "dpi";
        options.Add("printer-resolution", dpi.c_str());
    }
    if (settings.numberUp > 1) options.Add("number-up", std::to_string(settings.numberUp).c_str());
    if (settings.fitToPage) options.Add("print-scaling", "auto-fit");
    if (!settings.colorMode.empty()) options.Add("print-color-mode", settings.colorMode.c_str());
    if (settings.hold) options.Add("job-hold-until", "indefinite");
    // Paper, tray and media type travel together in media-col: a PPD printer gets its
    // PageSize, InputSlot and MediaType from there only.
    int width = 0, length = 0;
    cups_size_t listed{};
    // A named paper wins if the printer knows it. The custom size is used when the name is empty
    // or the lookup fails; with neither, no size is sent.
    if (!settings.media.empty() &&
        cupsGetDestMediaByName(s.http.get(), dest, s.info.get(), settings.media.c_str(),
                               CUPS_MEDIA_FLAGS_DEFAULT, &listed)) {
        width = listed.width;
        length = listed.length;
    } else if (settings.customWidth > 0 && settings.customHeight > 0) {
        // Millimetres to the hundredths used by media-col: 210 mm becomes 21000.
        width = static_cast<int>(std::lround(settings.customWidth * 100));
        length = static_cast<int>(std::lround(settings.customHeight * 100));
    }
    // Builds the members separated by blanks, for example "media-size={x-dimension=21000
    // y-dimension=29700} media-source=tray-1". The outer braces are added at the end, and only if
    // there is something to enclose.
    std::string col;
    if (width > 0 && length > 0)
        col += "media-size={x-dimension=" + std::to_string(width) + " y-dimension=" + std::to_string(length) +
               "}";
    if (!settings.mediaSource.empty())
        col += (col.empty() ? "" : " ") + ("media-source=" + settings.mediaSource);
    if (!settings.mediaType.empty()) col += (col.empty() ? "" : " ") + ("media-type=" + settings.mediaType);
    if (!col.empty()) options.Add("media-col", ("{" + col + "}").c_str());

    ipp_status_t status = cupsCreateDestJob(s.http.get(), dest, s.info.get(), &s.jobId, title.c_str(),
                                            options.Count(), options.Options());
    if (status > IPP_STATUS_OK_CONFLICTING || s.jobId <= 0) Fail(Kind::JobRefused, printer, LastCupsError());
    // The final 1 marks this as the last document of the job. HTTP_STATUS_CONTINUE means the
    // server is ready for the data.
    if (cupsStartDestDocument(s.http.get(), dest, s.info.get(), s.jobId, title.c_str(), format.c_str(), 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
        // Saved before the cancel request, which would replace the library's last error.
        std::string reason = LastCupsError();
        // The job already exists on the server, and the destructor does not run for an object
        // whose constructor throws, so it is cancelled here.
        cupsCancelDestJob(s.http.get(), dest, s.jobId);
        Fail(Kind::JobRefused, printer, reason);
    }
    s.documentOpen = true;
}

PrinterJob::~PrinterJob() {
    State& s = *state_;
    // Nothing to undo once Finish has succeeded. If Finish threw, finished is still false and the
    // job is cancelled below.
    if (s.finished || s.jobId <= 0) return;
    cups_dest_t* dest = s.holder.Dests();
    // Closing the document lets the connection be used for the cancel request.
    if (s.documentOpen) cupsFinishDestDocument(s.http.get(), dest, s.info.get());
    cupsCancelDestJob(s.http.get(), dest, s.jobId);
}

// Sends the next piece of the document and may be called repeatedly until Finish; afterwards it
// throws.
void PrinterJob::Write(std::string_view bytes) {
    State& s = *state_;
    if (!s.documentOpen) throw Error(Text("plPrintJobClosed", {s.name}));
    if (bytes.empty()) return;
    // CONTINUE is the normal answer while the document is still open; any other status means the
    // transfer broke off.
    if (cupsWriteRequestData(s.http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
        Fail(Kind::SendFailed, s.name, LastCupsError());
}

void PrinterJob::Finish() {
    State& s = *state_;
    if (!s.documentOpen) throw Error(Text("plPrintJobClosed", {s.name}));
    // Cleared before the request, so after a failure the destructor sends only the cancel and does
    // not finish the document a second time. Further Write or Finish calls throw.
    s.documentOpen = false;
    ipp_status_t status = cupsFinishDestDocument(s.http.get(), s.holder.Dests(), s.info.get());
    if (status > IPP_STATUS_OK_CONFLICTING) Fail(Kind::JobRefused, s.name, LastCupsError());
    s.finished = true;
}

int PrinterJob::JobId() const {
    return state_->jobId;
}

// Jobs belong to the queue, so an instance suffix is cut off before asking.
std::vector<std::pair<int, JobState>> QueryJobs(const std::string& printer) {
    std::string queue = printer.substr(0, printer.find('/'));
    JobList jobs;
    // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes completed ones, so the
    // end of a job can be observed.
    jobs.SetCount(cupsGetJobs2(CUPS_HTTP_DEFAULT, jobs.Ptr(), queue.c_str(), 0, CUPS_WHICHJOBS_ALL));
    std::vector<std::pair<int, JobState>> result;
    for (int i = 0; i < jobs.Count(); ++i) {
        // Stays Unknown for a state the switch does not list.
        JobState state = JobState::Unknown;
        switch (jobs[i].state) {
            case IPP_JSTATE_PENDING:
            // A held job is reported as pending, so callers cannot tell the two apart here.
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
    // Pairs compare by their first member, so the result is in ascending order of job id.
    std::sort(result.begin(), result.end());
    return result;
}

// Fetches the whole job list on each call, so QueryJobs is cheaper for watching several jobs. An
// id absent from the list gives Unknown, the same answer as an unlisted state.
JobState QueryJobState(const std::string& printer, int jobId) {
    for (const auto& [id, state] : QueryJobs(printer))
        if (id == jobId) return state;
    return JobState::Unknown;
}

}  // namespace plat
