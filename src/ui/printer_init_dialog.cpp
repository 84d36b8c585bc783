#include "ui/printer_init_dialog.h"

#include <memory>

#include "export/txt_printers.h"

void InstallQtTextPrinting() {
    InstallTextPrinting(std::make_unique<TvlmSystemTextPrinting>());
}
