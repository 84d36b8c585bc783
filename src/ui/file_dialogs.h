// The open and save dialogs of every window go through one replaceable function, so that
// tests answer them without a modal file dialog.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// What a file dialog is asked: open or save, its caption, the file filter in the resource
// form ("HTML 檔 (*.html)|*.html"), the extension a saved name without one gets, and the
// name it proposes.
struct TvlmFileRequest {
    bool save = true;
    QString caption;
    QString filter;
    QString defaultExt;  // ".html"
    QString initialPath;
    // The image exports write numbered files beside the chosen name, never the name itself.
    bool confirmOverwrite = true;
};

// Returns the chosen file name, or empty when the user cancelled.
using TvlmFileChooser = std::function<QString(QWidget* parent, const TvlmFileRequest& request)>;
// The toolkit's own dialog: the viewer's chooser (tests answer in its place).
QString ToolkitFileDialog(QWidget* parent, const TvlmFileRequest& request);
// Asks the installed chooser; a saved name without an extension gets the default one.
QString ChooseFile(QWidget* parent, const TvlmFileRequest& request);
// "Name (*.a)|*.a|Other (*.b;*.c)|*.b;*.c" as the toolkit's filter list.
QString QtNameFilter(const QString& resourceFilter);
