// The export filters' option dialogs and the export progress window, installed as the
// services the export loop calls.
#pragma once

void InstallQtExportDialogs();
