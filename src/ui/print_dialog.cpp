#include "ui/print_dialog.h"

#include <memory>

#include "printing/printing_ui.h"

void InstallQtPrintingUi() {
    InstallPrintingUi(nullptr);
}
