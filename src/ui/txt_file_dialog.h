// The open and save dialogs of the text export's dialogs. They go through one replaceable
// function, so that tests answer them without a modal file dialog.
#pragma once

#include <QString>
#include <functional>

class QWidget;

struct TvlmTxtFileRequest {
    bool Save = true;
    QString Caption;
    QString Filter;      // as the resource table has it: "description|pattern"
    QString DefaultExt;  // ".prn"
};

// The file name the user chose, empty when cancelled. A saved name without an extension
// gets the default one.
QString ChooseTxtFile(QWidget* parent, const TvlmTxtFileRequest& request);

using TvlmTxtFileChooser = std::function<QString(QWidget* parent, const TvlmTxtFileRequest& request)>;
// Replaces the dialog; an empty function puts the real one back.
void SetTxtFileChooser(TvlmTxtFileChooser chooser);

// "文字檔 (*.prn)|*.prn" as a Qt name filter.
QString QtNameFilter(const QString& resourceFilter);
