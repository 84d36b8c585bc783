/*
 * Turns a TvlmFileRequest into a chosen path, with an empty string standing for no choice.
 * ChooseFile asks the chooser held by ViewerServices and completes the extension of a name to
 * save. ToolkitFileDialog has the signature of such a chooser and runs Qt's dialog, with
 * QtNameFilter translating the filter string for it.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "ui/viewer_services.h"

QString ToolkitFileDialog(QWidget* parent, const TvlmFileRequest& request) {
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtNameFilter(request.filter));
    if (request.defaultExt.size() > 1)
        dialog.setDefaultSuffix(request.defaultExt.startsWith('.') ? request.defaultExt.mid(1)
                                                                   : request.defaultExt);
    if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.initialPath.isEmpty()) {
        QFileInfo initial(request.initialPath);
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString ChooseFile(QWidget* parent, const TvlmFileRequest& request) {
    QString name = ViewerServices().chooseFile(parent, request);
    if (name.isEmpty() || !request.save) return name;
    // A name ending in a dot has an empty suffix too: with ".html", "report." loses its dot and
    // becomes "report.html", while "report.v2" counts as having a suffix and stays.
    if (QFileInfo(name).suffix().isEmpty() && request.defaultExt.size() > 1) {
        if (name.endsWith('.')) name.chop(1);
        name += request.defaultExt.startsWith('.') ? request.defaultExt : "." + request.defaultExt;
    }
    return name;
}

QString QtNameFilter(const QString& resourceFilter) {
    const QStringList parts = resourceFilter.split('|');
    QStringList filters;
    // Parts pair up as name and patterns, so "A|*.a;*.b" gives "A (*.a *.b)"; a last name without
    // patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString name = parts[i].trimmed();
        // The toolkit reads the patterns from the last parentheses of the name, so a name
        // that shows them already stays as it is.
        if (!name.endsWith("(" + patterns + ")")) name += " (" + patterns + ")";
        filters << name;
    }
    // Text without any '|' forms no pair and is passed on whole.
    if (filters.isEmpty() && !parts.isEmpty()) filters << parts[0];
    return filters.join(";;");
}
