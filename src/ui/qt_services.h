// The Qt side of the services the core calls: message boxes and pending events here, the
// export, print and printer dialogs from their own files, and the desktop's opener of the
// web and mail links on pages, the file and colour dialogs. Installed once at start-up.
#pragma once

#include "export/services.h"
#include "ui/viewer_services.h"

class QWidget;

// The viewer's sets, for InstallViewerServices.
TvlmServices QtServices();
TvlmViewerServices QtViewerServices();
// The window dialogs are centred on (the main window); null for the screen.
void SetDialogParent(QWidget* parent);
QWidget* DialogParent();
