// Everything the core asks of the program around it: message boxes and pending events,
// the export option dialogs and progress, the print dialogs and raw text printing. Each
// program installs the whole set once at start-up (the viewer its windows, the command
// line its terminal answers); a service left out stops the start there, instead of turning
// into a button that silently does nothing.
#pragma once

#include <memory>
#include <utility>

#include "export/export_filter.h"
#include "export/txt_printers.h"
#include "platform/ui_services.h"
#include "printing/printing_ui.h"

struct TvlmServices {
    std::unique_ptr<plat::UiServiceProvider> ui;
    std::unique_ptr<TvlmExportDialogs> exportDialogs;
    std::unique_ptr<TvlmExportProgress> exportProgress;
    std::unique_ptr<TvlmPrintingUi> printingUi;
    std::unique_ptr<TvlmTextPrinting> textPrinting;
};

// Messages on standard error, every dialog answered OK, no progress, no printer for text.
// The core starts with this set, so a test needs no main of its own.
TvlmServices HeadlessServices();
// Throws std::logic_error naming the first member left empty, before anything is replaced.
void InstallServices(TvlmServices services);

// One service replaced for the scope's life (a test's answers, a command's terminal
// progress); the one before comes back on every way out.
template <class Service>
class ScopedService {
  public:
    explicit ScopedService(std::unique_ptr<Service> replacement)
        : previous_(ExchangeService(std::move(replacement))) {}
    ~ScopedService() { ExchangeService(std::move(previous_)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

  private:
    std::unique_ptr<Service> previous_;
};
