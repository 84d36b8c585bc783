// What printing asks of the user interface: the print dialog and a printer's settings
// dialog. The GUI installs its own; headless, the dialog is confirmed with the options it
// was given and the settings dialog changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "printing/printer.h"

// The print dialog's fields, preset by the caller and read back after OK.
struct TvlmPrintDialogOptions {
    enum class Pages { All, Current, Numbers };
    int32_t Copies = 1;
    bool Collate = true;
    Pages Choice = Pages::All;
    std::string PageNumbers;  // with Numbers
    int32_t PrintPages = 0;   // ppAll, ppOdd, ppEven
    bool Reverse = false;
    // Print to file: the file the document goes into (already chosen and confirmed).
    bool PrintToFile = false;
    std::string FileName;
    // Sides, pages per sheet, fit to paper and colour for this document.
    TvlmJobChoices Job;
};

class TvlmPrintingUi {
  public:
    virtual ~TvlmPrintingUi() = default;
    // The print dialog; it may change the current printer. False: cancelled, print nothing.
    virtual bool RunPrintDialog(TvlmPrintDialogOptions& options) {
        (void)options;
        return true;
    }
    // What the user should know before the document goes out (a stopped printer, papers the
    // printer lacks; ANSI texts). False: print nothing.
    virtual bool ConfirmPrinting(const std::vector<std::string>& warnings) {
        (void)warnings;
        return true;
    }
    // The printer's own settings; true when the user confirmed changes.
    virtual bool PrinterProperties(TvlmCustomPrinter& printer) {
        (void)printer;
        return false;
    }
};

TvlmPrintingUi& PrintingUi();
// Through InstallServices and ScopedService only (export/services.h); null throws.
std::unique_ptr<TvlmPrintingUi> ExchangeService(std::unique_ptr<TvlmPrintingUi> ui);
