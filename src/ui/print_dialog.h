// The print dialog and the printer properties dialog.
#pragma once

void InstallQtPrintingUi();
