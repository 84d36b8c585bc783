// The printers the rest of the system prints on: one base with the settings every printer
// reports (resolution, papers and paper sources by their Windows numbers, the sheet and its
// unprintable border for a chosen paper and orientation) and the document calls; the
// system's printers (CUPS destinations) and the virtual printer that stands in when there
// is none derive from it.
//
// Lengths are millimetres; paper 256 is a custom size, bin 7 automatic selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {
class AtomicFileWriter;
class Canvas;
}  // namespace plat
class TvlmPrintOutput;

// A paper or paper source in a printer's list: its name for people (ANSI code page) and its
// number.
struct TvlmPrinterItem {
    std::string Name;
    int32_t Number = 0;
};

// What the print dialog chose for the document to come, beyond what its pages ask.
struct TvlmJobChoices {
    enum Sides { FollowReport, OneSided, LongEdge, ShortEdge, PrinterDefault };
    int32_t Duplex = FollowReport;
    int32_t NumberUp = 1;  // pages per sheet
    bool Fit = false;      // shrink pages larger than the printable area
    enum Colors { DefaultColor, Color, Monochrome };
    int32_t ColorMode = DefaultColor;
};

class TvlmCustomPrinter {
  public:
    TvlmCustomPrinter(std::string name, std::string port);
    virtual ~TvlmCustomPrinter();
    TvlmCustomPrinter(const TvlmCustomPrinter&) = delete;
    TvlmCustomPrinter& operator=(const TvlmCustomPrinter&) = delete;

    // Reads the printer's settings once; a printer whose settings cannot be read stays
    // uninitialised (InitError says why) and refuses to print.
    virtual void Init() = 0;
    // Document calls. Errors (a job the system refuses, a file that cannot be written)
    // throw plat::Error; the printer is then no longer Printing.
    virtual void BeginDoc() = 0;
    virtual void BeginPage() = 0;
    virtual void EndPage() = 0;
    virtual void EndDoc() = 0;
    // Drops the open document: nothing is printed. EndDoc afterwards does nothing.
    virtual void Abort() = 0;
    // Raw data to the printer as it is, one document per Begin/End.
    virtual void BeginRAWDoc() = 0;
    virtual void WriteRAWDoc(const std::string& bytes) = 0;
    virtual void EndRAWDoc() = 0;
    // The sheet for showing a page (PaperWidth/Height and the margins follow).
    virtual void SetViewParams(int32_t paper, double width, double height, int32_t orientation) = 0;
    // The same, plus what the next printed page asks of the printer.
    virtual void SetPrintParams(int32_t paper, double width, double height, int32_t orientation, int32_t bin,
                                int32_t copies, int32_t duplex) = 0;
    // The printer's settings dialog (through the printing UI service).
    virtual void PropertiesDlg();

    // The name people see, in UTF-8 (Name is in the ANSI code page and may have lost
    // characters the code page lacks).
    virtual std::string DisplayName() const;
    // Before anything is drawn: throws plat::Error when the document cannot go out (no
    // server, no such printer, not accepting jobs, more copies than it makes) and adds what
    // the user should know first (a stopped printer) to warnings (ANSI texts).
    virtual void CheckReady(int32_t copiesPerPage, std::vector<std::string>& warnings);
    // Whether the printer makes the copies a page asks for; otherwise the document repeats
    // the page itself.
    virtual bool MakesCopies() const { return false; }
    // Whether the page last set prints on both sides of the sheet.
    virtual bool TwoSided() const { return false; }
    // How the printer stands now, for people (UTF-8); empty when it cannot say.
    virtual std::string StateText() { return {}; }

    // The drawing surface: the open page while printing, otherwise one that measures at the
    // printer's resolution.
    virtual plat::Canvas& Canvas();

    // Position of the entry carrying the number, -1 when none.
    int32_t PaperIndex(int32_t number) const;
    int32_t BinIndex(int32_t number) const;
    // The number of the entry with exactly this name, else the first entry's (custom paper,
    // automatic bin).
    int32_t PaperNumber(const std::string& name) const;
    int32_t BinNumber(const std::string& name) const;

    // What the user chose in the printer's settings dialog for the documents to come: the
    // paper source of pages that leave the source to the printer (bin 7), two-sided
    // printing of pages that ask for one side (0 keeps what the pages ask, 2 long edge,
    // 3 short edge). The resolution chosen there is DPIX/DPIY itself.
    int32_t ChosenBin = 7;
    int32_t ChosenDuplex = 0;
    bool DuplexSupported = false;
    // The resolutions the printer offers (x, y); empty when it offers no choice.
    std::vector<std::pair<int32_t, int32_t>> Resolutions;
    // The print dialog's choices for the next document.
    TvlmJobChoices Choices;
    // What the printer offers for those choices: copies per job (0: no limit stated), pages
    // per sheet, and whether colour and monochrome can both be chosen.
    int32_t MaxCopies = 0;
    std::vector<int32_t> NumberUpChoices;
    bool ColorChoice = false;
    // Papers of the open document the printer does not have (ANSI texts, one per paper),
    // for the user to confirm before anything is sent.
    std::vector<std::string> PaperWarnings;

    int32_t Bin = -1;
    std::vector<TvlmPrinterItem> Bins;  // first: "預設" 7
    bool DefOrientation = false;        // true = landscape
    int32_t DefPaper = 0;
    double DefPaperHeight = 0, DefPaperWidth = 0;
    int32_t DPIX = 0, DPIY = 0;
    std::string FileName;  // not empty: the next document goes into this file
    bool Initialized = false;
    std::string InitError;  // why Init failed
    std::string Name;
    int32_t Paper = 0;
    std::vector<TvlmPrinterItem> Papers;  // first: "自定" 256
    double PaperHeight = 0, PaperWidth = 0;
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    int32_t Orientation = 0;  // 0 portrait, 1 landscape
    std::string Port;
    bool Printing = false;
    std::string Title;

  protected:
    // The printer-independent document for FileName: a PDF with every sheet at its own size.
    void BeginFileDoc();
    void BeginFilePage();
    void EndFilePage();
    void EndFileDoc();
    void DropFileDoc();
    bool HasFileDoc() const { return fileDocument_ != nullptr; }

    std::unique_ptr<plat::Canvas> infoCanvas_;
    plat::Canvas* pageCanvas_ = nullptr;

  private:
    std::unique_ptr<plat::AtomicFileWriter> fileWriter_;
    std::unique_ptr<TvlmPrintOutput> fileDocument_;
};

// Stands in when no printer is installed: 600 dpi, every paper of the table, 5 mm
// margins; it prints only into a file (FileName), each sheet at the page's own paper.
class TvlmVirtualPrinter : public TvlmCustomPrinter {
  public:
    TvlmVirtualPrinter();
    ~TvlmVirtualPrinter() override;
    void Init() override;
    void BeginDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void EndDoc() override;
    void Abort() override;
    void BeginRAWDoc() override {}
    void WriteRAWDoc(const std::string&) override {}
    void EndRAWDoc() override {}
    void SetViewParams(int32_t paper, double width, double height, int32_t orientation) override;
    void SetPrintParams(int32_t paper, double width, double height, int32_t orientation, int32_t bin,
                        int32_t copies, int32_t duplex) override;
};

// A name for people of a table paper ("A4", "紙張 2"); the table itself has none.
std::string PaperDisplayName(int32_t number);
// "A4", "Letter" ... for the papers everyone knows by name, else empty.
std::string CommonPaperName(int32_t number);

// The process-wide printer list: every installed printer in the system's order, the
// current one, and whether any real printer exists.
class TvlmPrinters {
  public:
    // An empty list gets the virtual printer "虛擬". defaultIndex -1 means the first.
    TvlmPrinters(std::vector<std::unique_ptr<TvlmCustomPrinter>> printers, int32_t defaultIndex);

    bool HasPhysicalPrinters() const { return hasPhysical_; }
    int32_t Count() const { return static_cast<int32_t>(list_.size()); }
    std::vector<std::string> Printers() const;
    int32_t PrinterIndex() const { return index_; }
    // Makes a printer current (and reads its settings); -1 means none.
    void SetPrinterIndex(int32_t index);
    // The current printer. Throws when there is none.
    TvlmCustomPrinter& Printer();
    TvlmCustomPrinter& At(int32_t index) { return *list_.at(static_cast<size_t>(index)); }
    // Case-insensitive; -1 when absent.
    int32_t IndexOf(const std::string& name) const;
    // The printer people know by this UTF-8 name (exactly), else by its ANSI form; -1 when
    // absent.
    int32_t IndexOfDisplayName(const std::string& utf8Name) const;
    // False when the list is empty because the print server did not answer.
    bool ServerReachable = true;

  private:
    std::vector<std::unique_ptr<TvlmCustomPrinter>> list_;
    int32_t index_ = -1;
    bool hasPhysical_ = false;
};

// The list, built from the system's printers on first use.
TvlmPrinters& Printers();
// Replaces the list (tests, or a rebuilt one); null means "build again on next use".
void SetPrinters(std::unique_ptr<TvlmPrinters> printers);
