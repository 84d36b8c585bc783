// The text export's options dialog.
#pragma once

class QWidget;
class TvlmTXTExport;

// 1 = OK (the filter's properties hold the choices), 2 = Cancel.
int RunTXTExportDialog(TvlmTXTExport& filter, QWidget* parent);
