// What the viewer's application object gets before any window: its names and icon, the
// toolkit's own texts (file dialogs, standard buttons) in Traditional Chinese, and one UI
// font, so that the windows look alike whatever locale the viewer starts in.
#pragma once

#include <QFont>
#include <QStringList>

class QApplication;

// Names, icon, translations and the UI font. Window captions stay exactly as each window
// sets them: no application name is appended to them.
void SetUpViewerApplication(QApplication& app);
// Loads the toolkit's Traditional Chinese translations; false when they are not installed.
bool InstallToolkitTranslations(QApplication& app);
// The UI font: the first of the preferred Chinese sans faces among the installed families,
// else the project's own Chinese face, at the given (the platform's) point size.
QFont ChooseUiFont(const QStringList& installedFamilies, double pointSize);
