/*
 * Drives one printer queue: it turns the queue's capabilities into papers, bins, margins and
 * resolution, draws pages into spooled PDF files and hands those over as jobs. Init has to succeed
 * before a document can go to the printer, and SetPrintParams has to run before BeginPage, because
 * the settings it leaves in pageSettings_ decide which spool file the page joins. EndDoc finishes
 * the spool files, sends them through SendSegments and deletes them, whether or not sending
 * worked. With FileName set, the same calls go to the file-document methods instead. Raw documents
 * take a separate path through rawJob_ straight to the queue.
 */
#include "printing/system_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/paper_table.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "printing/print_messages.h"
#include "printing/print_output.h"
#include "storage/resources.h"

namespace {

// Numbering starts above 256, because 256 is the custom size in SheetOf, SetViewParams and
// SetPrintParams.
constexpr int32_t kFirstDriverPaper = 257;
constexpr int32_t kFirstDriverBin = 257;
constexpr int32_t kDefaultDpi = 600;

// Compares short side with short side and long with long, so orientation does not matter: 297 x
// 210 matches 210 x 297. A difference of exactly 1 mm no longer matches.
bool SameSize(double w1, double h1, double w2, double h2) {
    // Sizes are stated in hundredths of a millimetre by the printing system and in tenths
    // by the table; a millimetre covers both roundings.
    return std::fabs(std::min(w1, h1) - std::min(w2, h2)) < 1.0 &&
           std::fabs(std::max(w1, h1) - std::max(w2, h2)) < 1.0;
}

// The first matching row wins, so the order of the table decides between papers less than a
// millimetre apart. 0 means no row fits, and Init then hands out a driver number.
int32_t TablePaperOf(double w, double h) {
    for (const TPaperInfo& row : PaperTable())
        if (SameSize(w, h, row.Width / 10.0, row.Height / 10.0)) return row.Number;
    return 0;
}

// Windows bin numbers of the usual media sources.
int32_t BinOfSource(const std::string& keyword) {
    static const std::pair<const char*, int32_t> kBins[] = {
        {"auto", 7},   {"top", 1},      {"bottom", 2},          {"middle", 3},
        {"manual", 4}, {"envelope", 5}, {"large-capacity", 11}, {"main", 15},
    };
    for (const auto& [k, n] : kBins)
        if (keyword == k) return n;
    // 0 marks a keyword without a Windows number; Init gives such a source a number from 257 up.
    return 0;
}

// Values other than 2 and 3, including 0 and negative ones, come out as one-sided.
const char* SidesOf(int32_t duplex) {
    switch (duplex) {
        case 2:
            return "two-sided-long-edge";
        case 3:
            return "two-sided-short-edge";
        default:
            return "one-sided";
    }
}

// The print server's failures reach people in our words first (and in the ANSI code page
// the rest of the system carries texts in).
template <typename F>
auto Described(F&& call) {
    // Rewords PrintServiceError and nothing else; other exceptions pass through unchanged, and so
    // does the call's result.
    try {
        return call();
    } catch (const plat::PrintServiceError& e) {
        throw plat::Error(DescribePrintFailure(e));
    }
}

// Rounds to a tenth and prints four significant digits: 215.9 stays "215.9", 210.04 becomes "210".
// From 1000 mm up there is no room left for the tenth.
std::string Millimetres(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", std::round(v * 10) / 10);
    return text;
}

}  // namespace

// The base class gets the name in the ANSI code page, while queue_ keeps the UTF-8 form that the
// printing system is addressed with.
TvlmPrinter::TvlmPrinter(const std::string& queue)
    : TvlmCustomPrinter(plat::Utf8ToAnsi(queue), ""), queue_(queue) {}

TvlmPrinter::~TvlmPrinter() {
    DropDocument();
}

// Does not throw on the two error types caught here: the reason goes into InitError and
// Initialized stays false, so a later call asks the printer again. RequireUsable turns the stored
// reason into an exception when someone tries to print.
void TvlmPrinter::Init() {
    if (Initialized) return;
    try {
        caps_ = ReadCapabilities();
    } catch (const plat::PrintServiceError& e) {
        InitError = DescribePrintFailure(e);
        return;
    } catch (const plat::Error& e) {
        InitError = plat::Utf8ToAnsi(e.what());
        return;
    }
    InitError.clear();
    DPIX = caps_.dpiX > 0 ? caps_.dpiX : kDefaultDpi;
    DPIY = caps_.dpiY > 0 ? caps_.dpiY : kDefaultDpi;
    Resolutions = caps_.resolutions;
    DuplexSupported = caps_.duplex;
    MaxCopies = caps_.maxCopies;
    NumberUpChoices = caps_.numberUp;
    ColorChoice =
        std::find(caps_.colorModes.begin(), caps_.colorModes.end(), "monochrome") != caps_.colorModes.end() &&
        std::find(caps_.colorModes.begin(), caps_.colorModes.end(), "color") != caps_.colorModes.end();

    // The entry at index 0 stays; what follows it is rebuilt from the printer's answer.
    Papers.resize(1);
    mediaNumbers_.clear();
    int32_t nextDriverPaper = kFirstDriverPaper;
    for (const plat::PrinterMedia& m : caps_.media) {
        int32_t number = TablePaperOf(m.width, m.height);
        if (number == 0) number = nextDriverPaper++;
        // Must happen before the duplicate check below: mediaNumbers_ has to stay parallel to
        // caps_.media, so a size listed twice is entered here twice and in Papers once.
        mediaNumbers_.push_back(number);
        // A size listed twice (with and without borders, say) is one paper to choose.
        if (PaperIndex(number) >= 0) continue;
        std::string common = CommonPaperName(number);
        Papers.push_back({common.empty() ? plat::Utf8ToAnsi(m.displayName) : common, number});
    }

    Bins.resize(1);
    sourceNumbers_.clear();
    int32_t nextDriverBin = kFirstDriverBin;
    for (const plat::PrinterSource& s : caps_.sources) {
        int32_t number = BinOfSource(s.keyword);
        // Two sources can't share a bin number. If a second source also maps to 1, it gets 257, or
        // the next free driver number, and stays selectable on its own.
        if (number == 0 || BinIndex(number) >= 0) {
            if (number == 7) continue;  // automatic selection is the first entry already
            number = nextDriverBin++;
        }
        sourceNumbers_.emplace_back(number, s.keyword);
        Bins.push_back({plat::Utf8ToAnsi(s.displayName), number});
    }

    DefOrientation = caps_.defaultLandscape;
    // A4 stands in when the default medium is not among the listed ones.
    DefPaper = 9;
    DefPaperWidth = 210;
    DefPaperHeight = 297;
    for (size_t i = 0; i < caps_.media.size(); ++i) {
        if (caps_.media[i].keyword != caps_.defaultMedia) continue;
        DefPaper = mediaNumbers_[i];
        DefPaperWidth = caps_.media[i].width;
        DefPaperHeight = caps_.media[i].height;
        break;
    }
    // The media sizes are portrait; a landscape default turns 210 x 297 into 297 x 210.
    if (DefOrientation) std::swap(DefPaperWidth, DefPaperHeight);
    Bin = 7;
    Initialized = true;
    // Needs mediaNumbers_ and caps_ filled, since SheetOf looks up the margins there.
    SetViewParams(DefPaper, DefPaperWidth, DefPaperHeight, DefOrientation ? 1 : 0);
}

// Finds size, border and keyword of a paper, in portrait. A paper number the printer lists gives
// the first medium with that number, so of two variants of one size the earlier one supplies the
// margins. Otherwise the border is borrowed and the keyword left empty, which tells SetPrintParams
// that no medium was found by number.
TvlmPrinter::Sheet TvlmPrinter::SheetOf(int32_t paper, double width, double height) const {
    Sheet sheet;
    auto fromMedia = [&](size_t i) {
        const plat::PrinterMedia& m = caps_.media[i];
        sheet = {m.width, m.height, m.left, m.top, m.right, m.bottom, m.keyword};
    };
    for (size_t i = 0; i < mediaNumbers_.size(); ++i) {
        if (mediaNumbers_[i] == paper) {
            fromMedia(i);
            return sheet;
        }
    }
    // A paper the printer does not list keeps the border of A4 (or of the default paper).
    for (size_t i = 0; i < mediaNumbers_.size(); ++i)
        if (mediaNumbers_[i] == 9 || caps_.media[i].keyword == caps_.defaultMedia) {
            // The default paper is kept provisionally while the search goes on; A4 replaces it
            // wherever it stands in the list.
            fromMedia(i);
            if (mediaNumbers_[i] == 9) break;
        }
    sheet.keyword.clear();
    double w = 0, h = 0;
    // The size comes from the paper table if it knows the number, then from the caller. Failing
    // both, the size of the borrowed medium stays, or 210 x 297 if there was none.
    if (paper != 256 && PaperLookup(paper, w, h)) {
        sheet.width = std::min(w, h);
        sheet.height = std::max(w, h);
    } else if (width > 0 && height > 0) {
        sheet.width = width;
        sheet.height = height;
    } else if (sheet.width <= 0) {
        sheet.width = 210;
        sheet.height = 297;
    }
    return sheet;
}

// Worked example for orientation 1: a 210 x 297 sheet with margins left 4, top 5, right 6, bottom
// 7 becomes 297 x 210 with left 5, top 6, right 7, bottom 4.
void TvlmPrinter::ApplySheet(const Sheet& s, int32_t paper, int32_t orientation) {
    if (orientation == 1) {
        // Turned a quarter: the portrait top edge becomes the left one.
        PaperWidth = s.height;
        PaperHeight = s.width;
        LeftMargin = s.top;
        RightMargin = s.bottom;
        TopMargin = s.right;
        BottomMargin = s.left;
    } else {
        PaperWidth = s.width;
        PaperHeight = s.height;
        LeftMargin = s.left;
        RightMargin = s.right;
        TopMargin = s.top;
        BottomMargin = s.bottom;
    }
    Paper = paper;
    Orientation = orientation;
}

void TvlmPrinter::SetViewParams(int32_t paper, double width, double height, int32_t orientation) {
    if (paper == 256) {
        // The custom size keeps the border of A4; width and height are already turned.
        ApplySheet(SheetOf(9, 0, 0), 9, orientation);
        // Overwrites the A4 size and number that ApplySheet has just stored; the margins, turned
        // if need be, remain.
        PaperWidth = width;
        PaperHeight = height;
        Paper = 256;
        return;
    }
    ApplySheet(SheetOf(paper, width, height), paper, orientation);
}

// Sets the page geometry through SetViewParams and then builds the job settings from scratch. They
// take effect at the next BeginPage; a page already begun stays in its spool file.
void TvlmPrinter::SetPrintParams(int32_t paper, double width, double height, int32_t orientation, int32_t bin,
                                 int32_t copies, int32_t duplex) {
    SetViewParams(paper, width, height, orientation);
    // Where the page leaves a choice to the printer, the settings dialog's choice holds.
    if (bin == -1 || bin == 7) bin = ChosenBin;
    if (duplex <= 1 && ChosenDuplex > 1) duplex = ChosenDuplex;
    Bin = bin;
    plat::JobSettings s;
    // Zero or negative copies count as one.
    s.copies = std::max(1, copies);
    s.uncollated = s.copies > 1;
    // The print dialog's choice of sides wins over the report's; a printer that cannot
    // print on both sides is not asked to.
    switch (Choices.Duplex) {
        case TvlmJobChoices::OneSided:
            duplex = 1;
            break;
        case TvlmJobChoices::LongEdge:
            duplex = 2;
            break;
        case TvlmJobChoices::ShortEdge:
            duplex = 3;
            break;
        default:
            break;
    }
    s.sides = caps_.duplex && Choices.Duplex != TvlmJobChoices::PrinterDefault ? SidesOf(duplex) : "";
    s.numberUp = std::max(1, Choices.NumberUp);
    s.fitToPage = Choices.Fit;
    if (Choices.ColorMode != TvlmJobChoices::DefaultColor && !caps_.colorModes.empty())
        s.colorMode = Choices.ColorMode == TvlmJobChoices::Monochrome ? "monochrome" : "color";
    // Only a resolution the user chose goes with the job; otherwise the printer's own.
    if (!Resolutions.empty() && (DPIX != (caps_.dpiX > 0 ? caps_.dpiX : kDefaultDpi) ||
                                 DPIY != (caps_.dpiY > 0 ? caps_.dpiY : kDefaultDpi))) {
        // With a printer default of 600, a DPIX and DPIY of 600 leave the job's resolution unset,
        // while 300 in either sends both values.
        s.dpiX = DPIX;
        s.dpiY = DPIY;
    }
    // A bin the printer has no source for leaves mediaSource unset, so the job names no source.
    for (const auto& [number, keyword] : sourceNumbers_)
        if (number == (bin == -1 ? 7 : bin)) s.mediaSource = keyword;
    Sheet sheet = SheetOf(paper, paper == 256 ? std::min(width, height) : 0,
                          paper == 256 ? std::max(width, height) : 0);
    // Sorting the sides makes a landscape page ask for the same paper as a portrait one: 297 x 210
    // gives w = 210, h = 297. SetViewParams above has already set PaperWidth and PaperHeight.
    const double w = std::min(PaperWidth, PaperHeight), h = std::max(PaperWidth, PaperHeight);
    if (paper != 256 && !sheet.keyword.empty()) {
        s.media = sheet.keyword;
    } else {
        // A custom size or a paper the printer numbers otherwise is still one of its papers
        // when the sizes agree.
        for (const plat::PrinterMedia& m : caps_.media)
            if (SameSize(w, h, m.width, m.height)) {
                // A custom page of 210.4 x 297 is sent as the printer's own 210 x 297 medium, and
                // no custom size is requested.
                s.media = m.keyword;
                break;
            }
    }
    // No medium fits, so the job carries the bare size, and the user is warned if the printer's
    // custom range doesn't cover it.
    if (s.media.empty()) {
        s.customWidth = w;
        s.customHeight = h;
        NotePaper(w, h);
    }
    pageSettings_ = s;
}

// Expects the short side first. A customMaxWidth of 0 counts as no custom sizes, so the warning is
// given whatever the size.
void TvlmPrinter::NotePaper(double w, double h) {
    const double slack = 1.0;
    bool custom = caps_.customMaxWidth > 0 && w >= caps_.customMinWidth - slack &&
                  h >= caps_.customMinHeight - slack && w <= caps_.customMaxWidth + slack &&
                  h <= caps_.customMaxHeight + slack;
    if (custom) return;
    std::string warning =
        PrintText("prPaperMissing", {queue_, Millimetres(w) + " x " + Millimetres(h) + " mm"});
    // Many pages of the same odd size yield one warning; BeginDoc empties the list for the next
    // document.
    if (std::find(PaperWarnings.begin(), PaperWarnings.end(), warning) == PaperWarnings.end())
        PaperWarnings.push_back(warning);
}

bool TvlmPrinter::TwoSided() const {
    // rfind with position 0 tests just the start of the string, so both two-sided values match and
    // an empty one does not.
    return FileName.empty() && pageSettings_.sides.rfind("two-sided", 0) == 0;
}

// An empty InitError here means no failure was recorded, for example because Init has not run; a
// general message then names the queue.
void TvlmPrinter::RequireUsable() const {
    if (!Initialized)
        throw plat::Error(InitError.empty() ? PrintText("prCannotReadPrinter", {queue_}) : InitError);
}

// Throws where the job could not be taken and adds a warning where it would merely wait. The
// status is asked before RequireUsable, so a server failing now is reported with its current error
// rather than the one stored by Init.
void TvlmPrinter::CheckReady(int32_t copiesPerPage, std::vector<std::string>& warnings) {
    if (!FileName.empty()) return;  // a file needs no printer
    plat::PrinterStatus status = Described([&] { return ReadStatus(); });
    RequireUsable();
    if (!status.accepting) {
        std::string text = PrintText("prNotAccepting", {queue_});
        if (!status.message.empty()) text += plat::Utf8ToAnsi("：" + status.message);
        throw plat::Error(text);
    }
    // A MaxCopies of 0 sets no limit.
    if (MaxCopies > 0 && copiesPerPage > MaxCopies)
        throw plat::Error(PrintText("prTooManyCopies", {queue_, std::to_string(MaxCopies)}));
    if (status.state == plat::PrinterStatus::State::Stopped) {
        std::string text = PrintText("prStopped", {queue_});
        if (!status.message.empty()) text += plat::Utf8ToAnsi("（" + status.message + "）");
        warnings.push_back(text);
    }
}

// Returns UTF-8, unlike the warnings of CheckReady, which are in the ANSI code page. A status that
// cannot be read becomes a text of its own instead of an exception.
std::string TvlmPrinter::StateText() {
    plat::PrinterStatus status;
    try {
        status = ReadStatus();
    } catch (const plat::Error&) {
        return TvlmResources::Instance().GetUtf8("prStateUnknown");
    }
    const char* key = status.state == plat::PrinterStatus::State::Stopped      ? "prStateStopped"
                      : status.state == plat::PrinterStatus::State::Processing ? "prStatePrinting"
                                                                               : "prStateIdle";
    std::string text = TvlmResources::Instance().GetUtf8(key);
    if (!status.accepting) text += "，" + TvlmResources::Instance().GetUtf8("prStateNotAccepting");
    // The server's words where it has some, else its reasons ("paused", "media-empty").
    std::string why = status.message;
    if (why.empty()) {
        for (const std::string& reason : status.reasons) why += (why.empty() ? "" : ", ") + reason;
    }
    if (!why.empty()) text += "（" + why + "）";
    return text;
}

// Does nothing while a document is open. A document for a file skips the printer check, so it
// works even if Init failed.
void TvlmPrinter::BeginDoc() {
    if (Printing) return;
    if (FileName.empty()) RequireUsable();
    DropDocument();
    PaperWarnings.clear();
    if (!FileName.empty()) BeginFileDoc();
    // Set last: DropDocument clears the flag, and if BeginFileDoc throws, no document counts as
    // open.
    Printing = true;
}

TvlmPrintOutput& TvlmPrinter::DocumentForPage() {
    // Compares with the last segment alone, to keep page order: pages on A4, A3 and A4 again make
    // three segments, not two.
    bool sameJob = !segments_.empty() && segments_.back().settings == pageSettings_;
    if (!sameJob) {
        // EndDoc calls Finish on this document once more, so Finish has to tolerate a second call.
        if (!segments_.empty()) segments_.back().document->Finish();
        // The segment is entered before its file exists, so that DropDocument finds and deletes
        // the file even if creating the output fails.
        Segment& s = segments_.emplace_back();
        s.settings = pageSettings_;
        s.path = plat::CreateTempFile("", "vl3print");
        s.document = MakePrintOutput(s.path, plat::AnsiToUtf8(Title));
    }
    return *segments_.back().document;
}

void TvlmPrinter::BeginPage() {
    if (!Printing) throw plat::Error(PrintText("prNoDocument", {queue_}));
    if (HasFileDoc()) {
        BeginFilePage();
        return;
    }
    // The canvas belongs to the segment's document, so the pointer is good no longer than that
    // document lives.
    pageCanvas_ = &DocumentForPage().BeginPage(PaperWidth, PaperHeight, DPIX, DPIY, LeftMargin, TopMargin);
}

void TvlmPrinter::EndPage() {
    if (!Printing || !pageCanvas_) return;
    if (HasFileDoc()) {
        EndFilePage();
        return;
    }
    // Cleared first, so a repeated EndPage returns early even if the call below throws.
    pageCanvas_ = nullptr;
    segments_.back().document->EndPage();
}

// Releases each output before deleting the file it wrote to. Having nothing spooled is fine, which
// lets BeginDoc, Abort and the destructor call it freely.
void TvlmPrinter::DropDocument() {
    DropFileDoc();
    for (Segment& s : segments_) {
        s.document.reset();
        plat::DeleteFileIfExists(s.path);
    }
    segments_.clear();
    Printing = false;
}

void TvlmPrinter::EndDoc() {
    if (!Printing) return;
    // The destructor runs on return and on exceptions alike, and not before SendSegments has
    // finished reading the spool files.
    struct Cleanup {
        TvlmPrinter& p;
        ~Cleanup() { p.DropDocument(); }
    } cleanup{*this};
    pageCanvas_ = nullptr;
    if (HasFileDoc()) {
        EndFileDoc();
        return;
    }
    for (Segment& s : segments_) s.document->Finish();
    SendSegments();
}

// Sends in two phases when there are several parts: first each is queued on hold, then they are
// released in page order. A single part is sent without hold and needs no release.
void TvlmPrinter::SendSegments() {
    jobIds_.clear();
    const std::string title = plat::AnsiToUtf8(Title.empty() ? std::string("vl3") : Title);
    const size_t n = segments_.size();
    const bool parts = n > 1;
    auto cancelSent = [&](size_t from) {
        for (size_t k = from; k < jobIds_.size(); ++k) CancelJob(jobIds_[k]);
    };
    size_t k = 0;
    try {
        for (; k < n; ++k) {
            plat::JobSettings settings = segments_[k].settings;
            settings.hold = parts;
            jobIds_.push_back(SendJob(segments_[k].path, settings, title));
        }
    } catch (const plat::PrintServiceError& e) {
        // Has to precede the clear, because cancelSent reads the ids from jobIds_.
        cancelSent(0);
        jobIds_.clear();
        if (!parts) throw plat::Error(DescribePrintFailure(e));
        // With three parts and the second refused, k is 1 and the message gets "3" and "2"; the
        // one job already held has been cancelled.
        throw plat::Error(PrintText("prPartsCancelled", {std::to_string(n), std::to_string(k + 1)}) +
                          plat::Utf8ToAnsi("：") + DescribePrintFailure(e));
    } catch (...) {
        // A part that could not even be read back: the held ones must not linger either.
        cancelSent(0);
        jobIds_.clear();
        throw;
    }
    if (!parts) return;
    // Every part is in the queue: now they may print, in page order.
    for (k = 0; k < n; ++k) {
        try {
            ReleaseJob(jobIds_[k]);
        } catch (const plat::PrintServiceError& e) {
            // Parts released earlier are left to print. If the second of three fails, k is 1: jobs
            // 1 and 2 are cancelled, jobIds_ keeps job 0, and the message gets "3" parts and "1"
            // released.
            cancelSent(k);
            jobIds_.resize(k);
            throw plat::Error(PrintText("prReleaseFailed", {std::to_string(n), std::to_string(k)}) +
                              plat::Utf8ToAnsi("：") + DescribePrintFailure(e));
        }
    }
}

plat::PrinterCapabilities TvlmPrinter::ReadCapabilities() {
    return plat::QueryPrinter(queue_);
}

plat::PrinterStatus TvlmPrinter::ReadStatus() {
    return plat::QueryPrinterStatus(queue_);
}

// Copies the file to the job in pieces of 64 KiB. An exception on the way destroys the job before
// Finish, which cancels it.
int TvlmPrinter::SendJob(const std::string& pdfPath, const plat::JobSettings& settings,
                         const std::string& title) {
    plat::PrinterJob job(queue_, title, plat::kPdfFormat, settings);
    plat::FileStream in(pdfPath, plat::FileStream::Mode::Read);
    std::string buffer(1 << 16, '\0');
    for (;;) {
        size_t n = in.Read(buffer.data(), buffer.size());
        if (n == 0) break;
        job.Write(std::string_view(buffer.data(), n));
    }
    job.Finish();
    return job.JobId();
}

void TvlmPrinter::ReleaseJob(int jobId) {
    plat::ReleaseJob(queue_, jobId);
}

void TvlmPrinter::CancelJob(int jobId) {
    plat::CancelJob(queue_, jobId);
}

// Sends nothing and deletes the spool files; an open raw job is not affected.
void TvlmPrinter::Abort() {
    DropDocument();
}

void TvlmPrinter::BeginRAWDoc() {
    RequireUsable();
    // Drops a raw job that was never ended, which cancels it, before a new one is opened.
    rawJob_.reset();
    std::string title = plat::AnsiToUtf8(Title.empty() ? std::string("vl3") : Title);
    rawJob_ = Described([&] {
        return std::make_unique<plat::PrinterJob>(queue_, title, plat::kRawFormat, plat::JobSettings{});
    });
}

void TvlmPrinter::WriteRAWDoc(const std::string& bytes) {
    if (!rawJob_) throw plat::Error(PrintText("prNoRawDocument", {queue_}));
    try {
        Described([&] { rawJob_->Write(bytes); });
    } catch (...) {
        rawJob_.reset();  // cancels the job: a printer must not get half a document
        throw;
    }
}

void TvlmPrinter::EndRAWDoc() {
    if (!rawJob_) return;
    // Moved out first, so that rawJob_ is empty even if Finish throws, and a second EndRAWDoc does
    // nothing.
    std::unique_ptr<plat::PrinterJob> job = std::move(rawJob_);
    Described([&] { job->Finish(); });
    jobIds_.assign(1, job->JobId());
}

// Lists the queues without calling Init on them, so capabilities are not read here.
std::unique_ptr<TvlmPrinters> BuildSystemPrinters() {
    std::vector<std::unique_ptr<TvlmCustomPrinter>> list;
    int32_t defaultIndex = -1;
    bool reachable = true;
    for (const plat::PrinterDestination& d : plat::ListPrinters()) {
        // The size before the push is the index this printer is about to get. The first default
        // wins, and -1 means there is none.
        if (d.isDefault && defaultIndex < 0) defaultIndex = static_cast<int32_t>(list.size());
        auto printer = std::make_unique<TvlmPrinter>(d.name);
        // Where the printer stands is what people know it by besides its name.
        printer->Port = plat::Utf8ToAnsi(d.location);
        list.push_back(std::move(printer));
    }
    // No printers and no server are two different things to tell the user.
    if (list.empty()) reachable = plat::PrintServerReachable();
    auto printers = std::make_unique<TvlmPrinters>(std::move(list), defaultIndex);
    printers->ServerReachable = reachable;
    return printers;
}
