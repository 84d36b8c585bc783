// The printer set-up dialog of raw text printing and the Qt side of raw printing.
#pragma once

// Installs raw printing on the system's printers with its dialog.
void InstallQtTextPrinting();
