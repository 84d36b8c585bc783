/*
 * Asks for a file name through a replaceable chooser, by default a Qt file dialog, and completes
 * the answer for saving. ChooseTxtFile hands the request to the stored chooser and adds the
 * default extension itself, so a substitute set through SetTxtFileChooser gets the same treatment.
 */
#include "ui/txt_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QString RealDialog(QWidget* parent, const TvlmTxtFileRequest& request) {
    QFileDialog dialog(parent, request.Caption, {}, QtNameFilter(request.Filter));
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString suffix = request.DefaultExt;
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

TvlmTxtFileChooser& Chooser() {
    static TvlmTxtFileChooser chooser = RealDialog;
    return chooser;
}

}  // namespace

QString QtNameFilter(const QString& resourceFilter) {
    const QString description = resourceFilter.section('|', 0, 0);
    const QString patterns = resourceFilter.section('|', 1, 1).replace(';', ' ');
    // Only the first description and pattern pair is used. Patterns already in the description are
    // not repeated: "Text (*.prn)|*.prn" gives "Text (*.prn)".
    if (patterns.isEmpty() || description.contains('(' + patterns + ')')) return description;
    return description + " (" + patterns + ')';
}

QString ChooseTxtFile(QWidget* parent, const TvlmTxtFileRequest& request) {
    QString name = Chooser()(parent, request);
    if (name.isEmpty() || !request.Save || request.DefaultExt.isEmpty()) return name;
    // An existing extension is kept. With default ".prn", "list" and "list." both become
    // "list.prn".
    if (!QFileInfo(name).suffix().isEmpty()) return name;
    if (name.endsWith('.')) name.chop(1);
    return name + (request.DefaultExt.startsWith('.') ? "" : ".") + request.DefaultExt;
}

void SetTxtFileChooser(TvlmTxtFileChooser chooser) {
    // An empty chooser restores the Qt dialog.
    Chooser() = chooser ? std::move(chooser) : TvlmTxtFileChooser(RealDialog);
}
