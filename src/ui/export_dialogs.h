// The export filters' option dialogs and the export progress window: the viewer's part of
// the services the export loop calls.
#pragma once

#include <memory>

#include "export/export_filter.h"

std::unique_ptr<TvlmExportDialogs> MakeQtExportDialogs();
std::unique_ptr<TvlmExportProgress> MakeQtExportProgress();
