// vl3view: the desktop viewer of prepared reports. Each file named on the command line
// opens in its own preview window once the main window shows.
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/shell_registration.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "storage/load_limits.h"
#include "ui/app_setup.h"
#include "ui/localization.h"
#include "ui/main_form.h"
#include "ui/printer_init_dialog.h"
#include "ui/qt_services.h"
#include "ui/toolbar_icons.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetUpViewerApplication(app);
    InstallQtServices();
    // Text exported with PrintAfter goes raw to the system's printers.
    InstallQtTextPrinting();
    try {
        // Reports larger than the load limits allow open once the user raised them.
        ReadLoadLimits(plat::SettingsStore());
    } catch (const plat::Error&) {
        // An unreadable settings file leaves the defaults.
    }

    TMainForm form;
    shell::Result registered = shell::Register(QApplication::applicationFilePath().toStdString(),
                                               shell::UserFolders(), AppIconSvg());
    form.ShowAtStart();
    if (!registered.ok)
        QMessageBox::critical(
            &form, ResText("mbError"),
            QString("Failed to set data for '%1'").arg(QString::fromStdString(registered.failedValue)));
    QStringList files = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &form, [&form, files] { form.OpenFiles(files); });
    return QApplication::exec();
}
