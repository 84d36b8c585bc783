// Character-printer support of the text export: the built-in printer types with their
// escape-sequence commands, the init string built from the ticked commands, printer-init
// template files (.vpi) and the raw-printing services the export prints through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One command of a printer type: what to send when it is ticked and when it is not.
struct TvlmInitCommand {
    std::string Name;
    std::string OnSequence;
    std::string OffSequence;
    bool Checked = false;
};

struct TvlmPrinterType {
    std::string Name;
    std::vector<TvlmInitCommand> Commands;
};

class TvlmPrinterTypes {
  public:
    static constexpr size_t kMaxTypes = 16;
    static constexpr size_t kMaxCommands = 32;

    // "NONE", EPSON ESC/P2, HP PCL and CANON/IBM, in this order, nothing ticked.
    static TvlmPrinterTypes BuiltIn();

    // Appends a type; false (nothing added) when the list is full. Commands beyond the
    // limit are left out.
    bool Add(TvlmPrinterType type);
    size_t Count() const { return types_.size(); }
    bool Valid(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < types_.size(); }
    TvlmPrinterType& operator[](size_t i) { return types_[i]; }
    const TvlmPrinterType& operator[](size_t i) const { return types_[i]; }

    // The ticked or unticked sequence of every command of the type, in order. A type that
    // does not exist (also: no types at all) gives current back unchanged.
    std::string BuildInitString(int32_t selected, const std::string& current) const;

    // A template: the type number, then "True" or "False" per command, lines ending CR LF.
    // Written atomically; throws plat::FileError. Throws plat::Error for a type that does
    // not exist.
    void SaveTemplate(const std::string& path, int32_t selected) const;
    // Reads a template: sets selected and the ticked flags of that type (lines missing at
    // the end leave their flags as they were). A first line that is not a number of an
    // existing type is an error (plat::ConversionError / plat::Error) and changes nothing;
    // an unreadable file throws plat::FileError.
    void LoadTemplate(const std::string& path, int32_t& selected);

  private:
    std::vector<TvlmPrinterType> types_;
};

class TvlmTXTExport;

// What printing the exported file needs of the system: the printers, the printer dialog
// and a raw document. The GUI installs the real one; the default knows no printer, so
// nothing is ever printed.
class TvlmTextPrinting {
  public:
    virtual ~TvlmTextPrinting() = default;
    virtual bool HasPrinters() { return false; }
    // The "TvlmPrnInit" dialog: printer, copies (into export.Copies), printer type and
    // commands (into export.PrinterTypes and SelectedPrinterType). 1 = OK, 2 = Cancel.
    virtual int RunPrnInitDialog(TvlmTXTExport& exportFilter) {
        (void)exportFilter;
        return 1;
    }
    // Before the first byte goes out: whether the current printer can take the document
    // (errors, such as no print server, throw plat::Error; false: print nothing, the file
    // stays).
    virtual bool ReadyToPrint() { return true; }
    // One raw document on the current printer; errors throw plat::Error.
    virtual void BeginRawDocument(const std::string& documentName) { (void)documentName; }
    virtual void WriteRaw(const std::string& bytes) { (void)bytes; }
    virtual void EndRawDocument() {}
};
TvlmTextPrinting& TextPrinting();
// Raw printing on the current printer of the system's printer list; the GUI derives from it
// to add its dialog, the command line installs it as it is.
class TvlmSystemTextPrinting : public TvlmTextPrinting {
  public:
    bool HasPrinters() override;
    // Asks the printing UI about what the user should know first (a stopped printer).
    bool ReadyToPrint() override;
    void BeginRawDocument(const std::string& documentName) override;
    void WriteRaw(const std::string& bytes) override;
    void EndRawDocument() override;
};
// Through InstallServices and ScopedService only (export/services.h); null throws.
std::unique_ptr<TvlmTextPrinting> ExchangeService(std::unique_ptr<TvlmTextPrinting> printing);
