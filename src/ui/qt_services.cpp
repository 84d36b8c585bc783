#include "ui/qt_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "platform/ui_services.h"
#include "ui/export_dialogs.h"
#include "ui/localization.h"
#include "ui/print_dialog.h"

namespace {

QPointer<QWidget> g_parent;

class QtUiServices : public plat::UiServiceProvider {
  public:
    bool ShowMessage(const std::string& caption, const std::string& text, plat::MessageKind kind) override {
        QString c = FromAnsi(caption), t = FromAnsi(text);
        switch (kind) {
            case plat::MessageKind::Information:
                QMessageBox::information(g_parent, c, t);
                return true;
            case plat::MessageKind::Warning:
                QMessageBox::warning(g_parent, c, t);
                return true;
            case plat::MessageKind::Error:
                QMessageBox::critical(g_parent, c, t);
                return true;
            case plat::MessageKind::Confirmation:
                return QMessageBox::question(g_parent, c, t) == QMessageBox::Yes;
        }
        return true;
    }
    void ProcessPendingEvents() override {
        // Repaints and the Cancel button only: a click elsewhere must not start more work
        // in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
};

}  // namespace

void InstallQtServices() {
    plat::InstallUiServices(std::make_unique<QtUiServices>());
    InstallQtExportDialogs();
    InstallQtPrintingUi();
}

void SetDialogParent(QWidget* parent) {
    g_parent = parent;
}

QWidget* DialogParent() {
    return g_parent;
}
