// The export filters' option dialogs and the export progress window.
#pragma once

void InstallQtExportDialogs();
