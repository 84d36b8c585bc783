#include "ui/txt_export_dialog.h"

#include <QFileDialog>

#include "export/txt_export.h"
#include "ui/localization.h"

int RunTXTExportDialog(TvlmTXTExport& filter, QWidget* parent) {
    QString name = QFileDialog::getSaveFileName(parent, FromAnsi(filter.Description()), {},
                                                QStringLiteral("Text (*.txt *.prn)"));
    if (name.isEmpty()) return 2;
    filter.Filename = ToPath(name);
    return 1;
}
