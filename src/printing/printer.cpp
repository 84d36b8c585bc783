/*
 * Holds the file output and lookups shared by the printers, the virtual printer, and the
 * process-wide printer list. A document for a file runs through two members: the writer supplies a
 * temporary path, the print output draws into it, and the writer commits once the output is
 * finished. BeginDoc comes first, then for each page SetPrintParams before BeginPage, because the
 * sheet is opened with the size and margins set last. Canvas gives the open page, or a measuring
 * canvas between pages.
 */
#include "printing/printer.h"

#include <stdexcept>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/paper_table.h"
#include "platform/temp_file.h"
#include "printing/print_output.h"
#include "printing/printing_ui.h"
#include "printing/system_printer.h"
#include "storage/resources.h"

namespace {

int32_t IndexOfNumber(const std::vector<TvlmPrinterItem>& items, int32_t number) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Number == number) return static_cast<int32_t>(i);
    return -1;
}

int32_t NumberOfName(const std::vector<TvlmPrinterItem>& items, const std::string& name) {
    for (const TvlmPrinterItem& item : items)
        if (item.Name == name) return item.Number;
    return items.empty() ? 0 : items.front().Number;
}

}  // namespace

TvlmCustomPrinter::TvlmCustomPrinter(std::string name, std::string port)
    : Name(std::move(name)), Port(std::move(port)) {
    // These entries have to stay first: BinNumber and PaperNumber fall back to the front of the
    // list for an unknown name, and Init appends behind them.
    Bins.push_back({plat::Utf8ToAnsi("預設"), 7});
    Papers.push_back({plat::Utf8ToAnsi("自定"), 256});
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the complete types.
TvlmCustomPrinter::~TvlmCustomPrinter() = default;

void TvlmCustomPrinter::PropertiesDlg() {
    PrintingUi().PrinterProperties(*this);
}

std::string TvlmCustomPrinter::DisplayName() const {
    return plat::AnsiToUtf8(Name);
}

// By default nothing holds a document back: warnings stays as it was passed, so PrintPreparedPages
// goes on without asking.
void TvlmCustomPrinter::CheckReady(int32_t copiesPerPage, std::vector<std::string>& warnings) {
    (void)copiesPerPage;
    (void)warnings;
}

// A document still open is dropped first. The writer comes before the output, which is created on
// the writer's temporary path.
void TvlmCustomPrinter::BeginFileDoc() {
    DropFileDoc();
    fileWriter_ = std::make_unique<plat::AtomicFileWriter>(FileName);
    fileDocument_ = MakePrintOutput(fileWriter_->TempPath(), plat::AnsiToUtf8(Title));
}

void TvlmCustomPrinter::BeginFilePage() {
    // The margins move the canvas origin to the corner of the printable area. The page drawing
    // takes them off again: 5 mm at 600 dpi is a shift of about -118 pixels, so report coordinates
    // still count from the sheet's edge.
    pageCanvas_ = &fileDocument_->BeginPage(PaperWidth, PaperHeight, DPIX, DPIY, LeftMargin, TopMargin);
}

void TvlmCustomPrinter::EndFilePage() {
    // The canvas belongs to the output and lives only until its EndPage, so the pointer is cleared
    // before that call, even if the call throws.
    pageCanvas_ = nullptr;
    fileDocument_->EndPage();
}

void TvlmCustomPrinter::EndFileDoc() {
    pageCanvas_ = nullptr;
    // Commit is reached only when Finish did not throw, so a document that could not be completed
    // is not committed.
    fileDocument_->Finish();
    fileWriter_->Commit();
    DropFileDoc();
}

// The output goes before the writer whose temporary file it was made on. Calling this with nothing
// open is harmless, which the cleanup paths rely on.
void TvlmCustomPrinter::DropFileDoc() {
    pageCanvas_ = nullptr;
    fileDocument_.reset();
    fileWriter_.reset();
}

plat::Canvas& TvlmCustomPrinter::Canvas() {
    if (pageCanvas_) return *pageCanvas_;
    // Measuring needs no pixels, only the printer's resolution.
    static plat::Bitmap none(1, 1, 0xFFFFFFFF);
    // Before Init the resolution is 0, and each axis then measures at 600 dpi.
    int32_t x = DPIX > 0 ? DPIX : 600, y = DPIY > 0 ? DPIY : 600;
    // The measuring canvas is kept until the resolution changes; replacing it ends any reference
    // handed out earlier.
    if (!infoCanvas_ || infoCanvas_->PixelsPerInchX() != x || infoCanvas_->PixelsPerInchY() != y)
        infoCanvas_ = plat::CreateBitmapCanvas(none, x, y, false);
    return *infoCanvas_;
}

int32_t TvlmCustomPrinter::PaperIndex(int32_t number) const {
    return IndexOfNumber(Papers, number);
}

int32_t TvlmCustomPrinter::BinIndex(int32_t number) const {
    return IndexOfNumber(Bins, number);
}

int32_t TvlmCustomPrinter::PaperNumber(const std::string& name) const {
    return NumberOfName(Papers, name);
}

int32_t TvlmCustomPrinter::BinNumber(const std::string& name) const {
    return NumberOfName(Bins, name);
}

std::string CommonPaperName(int32_t number) {
    static const std::pair<int32_t, const char*> kNames[] = {
        {1, "Letter"},       {5, "Legal"},        {8, "A3"},           {9, "A4"},
        {11, "A5"},          {12, "B4 (JIS)"},    {13, "B5 (JIS)"},    {20, "Envelope #10"},
        {27, "Envelope DL"}, {28, "Envelope C5"}, {34, "Envelope B5"}, {43, "Postcard"},
        {66, "A2"},
    };
    for (const auto& [n, name] : kNames)
        if (n == number) return name;
    return {};
}

// An empty common name is the sign to build one from the number: 9 gives "A4", while a number
// without an entry gets the general word and its digits.
std::string PaperDisplayName(int32_t number) {
    std::string common = CommonPaperName(number);
    return common.empty() ? plat::Utf8ToAnsi("紙張 ") + std::to_string(number) : common;
}

TvlmVirtualPrinter::TvlmVirtualPrinter() : TvlmCustomPrinter(plat::Utf8ToAnsi("虛擬"), "") {}

TvlmVirtualPrinter::~TvlmVirtualPrinter() {
    DropFileDoc();
}

void TvlmVirtualPrinter::BeginDoc() {
    // Without a printer there is still the file: the document as it would print, each sheet
    // on the page's own paper.
    if (Printing || FileName.empty()) return;
    BeginFileDoc();
    // Set only after the file document has opened, so an error there leaves the printer not
    // Printing.
    Printing = true;
}

void TvlmVirtualPrinter::BeginPage() {
    if (HasFileDoc()) BeginFilePage();
}

void TvlmVirtualPrinter::EndPage() {
    if (HasFileDoc() && pageCanvas_) EndFilePage();
}

void TvlmVirtualPrinter::EndDoc() {
    if (!Printing) return;
    // Cleared before the file is finished, so an error from EndFileDoc still leaves the printer
    // free for another document.
    Printing = false;
    if (!HasFileDoc()) return;
    // Drops the document when EndFileDoc throws; after a success it is already gone and the second
    // drop does nothing.
    struct Cleanup {
        TvlmVirtualPrinter& p;
        ~Cleanup() { p.DropFileDoc(); }
    } cleanup{*this};
    EndFileDoc();
}

void TvlmVirtualPrinter::Abort() {
    DropFileDoc();
    Printing = false;
}

void TvlmVirtualPrinter::Init() {
    // SetPrinterIndex calls Init at every selection; without this check the table's papers would
    // be appended again each time.
    if (Initialized) return;
    DPIX = DPIY = 600;
    DefPaper = 9;
    DefOrientation = false;
    DefPaperWidth = 210;
    DefPaperHeight = 297;
    for (const TPaperInfo& row : PaperTable()) Papers.push_back({PaperDisplayName(row.Number), row.Number});
    Bin = 7;
    Initialized = true;
}

void TvlmVirtualPrinter::SetViewParams(int32_t paper, double width, double height, int32_t orientation) {
    double w = 0, h = 0;
    if (paper != 256 && PaperLookup(paper, w, h)) {
        // Table sizes are upright, so landscape swaps them: A4 at 210 x 297 becomes 297 x 210.
        // Custom sizes below are taken as given, without a swap.
        if (orientation == 1) std::swap(w, h);
        PaperWidth = w;
        PaperHeight = h;
        Paper = paper;
    } else {
        PaperWidth = width;
        PaperHeight = height;
        // A number the table does not have is treated as a custom size too, with the caller's
        // width and height.
        Paper = 256;
    }
    LeftMargin = TopMargin = RightMargin = BottomMargin = 5;
    Orientation = orientation;
}

// Copies can be ignored because MakesCopies stays false here, so the print job passes 1 and
// repeats the page itself.
void TvlmVirtualPrinter::SetPrintParams(int32_t paper, double width, double height, int32_t orientation,
                                        int32_t bin, int32_t copies, int32_t duplex) {
    (void)copies;
    (void)duplex;
    SetViewParams(paper, width, height, orientation);
    Bin = bin;
}

TvlmPrinters::TvlmPrinters(std::vector<std::unique_ptr<TvlmCustomPrinter>> printers, int32_t defaultIndex)
    : list_(std::move(printers)) {
    if (!list_.empty()) {
        hasPhysical_ = true;
        // A default that is not in the list (or none at all) leaves the first printer current
        // rather than none, so that printing still has somewhere to go.
        SetPrinterIndex(defaultIndex >= 0 && defaultIndex < Count() ? defaultIndex : 0);
    } else {
        list_.push_back(std::make_unique<TvlmVirtualPrinter>());
        hasPhysical_ = false;
        SetPrinterIndex(0);
    }
}

std::vector<std::string> TvlmPrinters::Printers() const {
    std::vector<std::string> names;
    names.reserve(list_.size());
    for (const auto& p : list_) names.push_back(p->Name);
    return names;
}

void TvlmPrinters::SetPrinterIndex(int32_t index) {
    if (index < -1 || index >= Count()) throw plat::ListIndexError(plat::ListIndexMessage(index));
    // The index changes before Init runs, so the chosen printer is current even if Init throws.
    // With -1 nothing is initialised and Printer() throws.
    index_ = index;
    if (index != -1) list_[static_cast<size_t>(index)]->Init();
}

TvlmCustomPrinter& TvlmPrinters::Printer() {
    if (index_ < 0) throw plat::Error(vlmGet("prNoneSelected"));
    return *list_[static_cast<size_t>(index_)];
}

int32_t TvlmPrinters::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (plat::AnsiSameText(list_[i]->Name, name)) return static_cast<int32_t>(i);
    return -1;
}

int32_t TvlmPrinters::IndexOfDisplayName(const std::string& utf8Name) const {
    // The exact UTF-8 name is tried on the whole list first, since different names can become the
    // same ANSI text once characters are lost.
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->DisplayName() == utf8Name) return static_cast<int32_t>(i);
    return IndexOf(plat::Utf8ToAnsi(utf8Name));
}

namespace {
std::unique_ptr<TvlmPrinters>& PrintersSlot() {
    static std::unique_ptr<TvlmPrinters> printers;
    return printers;
}
std::unique_ptr<TvlmPrintingUi>& UiSlot() {
    // Starts with a default service, so PrintingUi can dereference the slot without a check.
    static std::unique_ptr<TvlmPrintingUi> ui = std::make_unique<TvlmPrintingUi>();
    return ui;
}
}  // namespace

TvlmPrinters& Printers() {
    std::unique_ptr<TvlmPrinters>& slot = PrintersSlot();
    if (!slot) slot = BuildSystemPrinters();
    return *slot;
}

// The old list is destroyed with its printers, so references from Printers() or Printer() must not
// be kept across this call.
void SetPrinters(std::unique_ptr<TvlmPrinters> printers) {
    PrintersSlot() = std::move(printers);
}

TvlmPrintingUi& PrintingUi() {
    return *UiSlot();
}

std::unique_ptr<TvlmPrintingUi> ExchangeService(std::unique_ptr<TvlmPrintingUi> ui) {
    if (!ui) throw std::logic_error("TvlmPrintingUi is missing");
    // After the swap ui holds the previous service, which the caller receives and can put back
    // later. Null is refused above because PrintingUi would dereference it.
    std::swap(UiSlot(), ui);
    return ui;
}
