/*
 * Builds the default set of services and replaces the installed set as a whole. All checks stand
 * ahead of the first exchange, so a throw leaves the old set complete.
 */
#include "export/services.h"

#include <stdexcept>

namespace {
template <class Service>
void Require(const std::unique_ptr<Service>& service, const char* name) {
    if (!service) throw std::logic_error(std::string("TvlmServices::") + name + " is missing");
}
}  // namespace

// The plain base types serve as the headless set. A new member of TvlmServices needs a line here
// and two in InstallServices.
TvlmServices HeadlessServices() {
    TvlmServices s;
    s.ui = std::make_unique<plat::UiServiceProvider>();
    s.exportDialogs = std::make_unique<TvlmExportDialogs>();
    s.exportProgress = std::make_unique<TvlmExportProgress>();
    s.printingUi = std::make_unique<TvlmPrintingUi>();
    s.textPrinting = std::make_unique<TvlmTextPrinting>();
    return s;
}

void InstallServices(TvlmServices services) {
    Require(services.ui, "ui");
    Require(services.exportDialogs, "exportDialogs");
    Require(services.exportProgress, "exportProgress");
    Require(services.printingUi, "printingUi");
    Require(services.textPrinting, "textPrinting");
    // The previous service that each call returns is dropped.
    ExchangeService(std::move(services.ui));
    ExchangeService(std::move(services.exportDialogs));
    ExchangeService(std::move(services.exportProgress));
    ExchangeService(std::move(services.printingUi));
    ExchangeService(std::move(services.textPrinting));
}
