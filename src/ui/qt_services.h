// The Qt side of the services the core calls: message boxes and pending events here, the
// export, print and printer dialogs from their own files, and the desktop's opener of the
// web and mail links on pages. Installed once at start-up.
#pragma once

class QWidget;

void InstallQtServices();
// The window dialogs are centred on (the main window); null for the screen.
void SetDialogParent(QWidget* parent);
QWidget* DialogParent();
