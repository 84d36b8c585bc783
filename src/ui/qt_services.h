// The Qt side of the services the core calls: message boxes, pending events, the export
// filters' dialogs (until their full option dialogs exist: the output file) and the export
// progress window. Installed once at start-up.
#pragma once

class QWidget;

void InstallQtServices();
// The window dialogs are centred on (the main window); null for the screen.
void SetDialogParent(QWidget* parent);
QWidget* DialogParent();
