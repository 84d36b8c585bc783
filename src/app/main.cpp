// vl3view: the desktop viewer of prepared reports. Each file named on the command line
// opens in its own preview window once the main window shows.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "app/command_line.h"
#include "app/shell_registration.h"
#include "pdf_image/pdf_print_output.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "platform/temp_file.h"
#include "platform/version.h"
#include "preview/background_load.h"
#include "storage/load_limits.h"
#include "ui/app_setup.h"
#include "ui/localization.h"
#include "ui/main_form.h"
#include "ui/printer_init_dialog.h"
#include "ui/qt_services.h"
#include "ui/toolbar_icons.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they work without a display.
    const app::ViewerCommandLine commandLine = app::ParseViewerCommandLine(argc, argv);
    switch (commandLine.action) {
        case app::ViewerCommandLine::Action::Help:
            std::fputs(app::kViewerUsage, stdout);
            return 0;
        case app::ViewerCommandLine::Action::Version:
            std::printf("vl3view %s\n", kVl3Version);
            return 0;
        case app::ViewerCommandLine::Action::UsageError:
            std::fprintf(
                stderr, "vl3view: %s\n%s",
                plat::AnsiToUtf8(plat::Text("apUnknownOption", {plat::Utf8ToAnsi(commandLine.unknownOption)}))
                    .c_str(),
                app::kViewerUsage);
            return 2;
        case app::ViewerCommandLine::Action::Open:
            break;
    }
    std::vector<std::string> limitProblems;
    try {
        // Reports larger than the load limits allow open once the user raised them.
        limitProblems = ReadLoadLimits(plat::SettingsStore());
    } catch (const plat::Error&) {
        // An unreadable settings file leaves the defaults.
    }
    // The files start loading while the toolkit starts and the windows are made.
    std::vector<std::unique_ptr<TvlmBackgroundLoad>> loads;
    const bool outline = TMainForm::OutlineShownAtOpen();
    for (const std::string& name : commandLine.files)
        loads.push_back(std::make_unique<TvlmBackgroundLoad>(name, outline));
    // Qt sees the program's name only: it would take "-reverse", "-style" or "-platform"
    // among the file names as its own options.
    char programName[] = "vl3view";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    SetUpViewerApplication(app);
    InstallViewerServices(QtServices(), QtViewerServices());
    // Ended by a signal in the middle of a save or an export, no temporary file stays behind.
    plat::InstallInterruptCleanup();
    // Printed documents come from the PDF writer, like exported ones.
    TvlmPDFPrintOutput::Install();

    TMainForm form;
    shell::Result registered = shell::Register(QApplication::applicationFilePath().toStdString(),
                                               shell::UserFolders(), {AppIconSvg(), FileTypeIconSvg()});
    // Files loaded by now open in the window's first picture of itself; the others follow.
    QStringList files;
    for (const std::string& name : commandLine.files) files << QFile::decodeName(name.c_str());
    form.HoldBoxesUntilShown();
    form.OpenFiles(files, std::move(loads));
    form.ShowAtStart();
    if (!registered.ok)
        QMessageBox::critical(
            &form, ResText("mbError"),
            QString("Failed to set data for '%1'").arg(QString::fromStdString(registered.failedValue)));
    for (const std::string& problem : limitProblems)
        QMessageBox::warning(&form, ResText("mbError"), FromAnsi(problem));
    return QApplication::exec();
}
