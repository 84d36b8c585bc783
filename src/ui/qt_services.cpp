#include "ui/qt_services.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "platform/ui_services.h"
#include "ui/export_dialogs.h"
#include "ui/localization.h"
#include "ui/preview_form.h"
#include "ui/print_dialog.h"
#include "ui/printer_init_dialog.h"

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
    bool OpenDocument(const std::string& path) override {
        // Always a local file URL: the name is never read as a command or a web address.
        QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
        return QDesktopServices::openUrl(QUrl::fromLocalFile(name));
    }
};

}  // namespace

TvlmServices QtServices() {
    TvlmServices s;
    s.ui = std::make_unique<QtUiServices>();
    s.exportDialogs = MakeQtExportDialogs();
    s.exportProgress = MakeQtExportProgress();
    s.printingUi = MakeQtPrintingUi();
    // Text exported with PrintAfter goes raw to the system's printers.
    s.textPrinting = MakeQtTextPrinting();
    return s;
}

TvlmViewerServices QtViewerServices() {
    TvlmViewerServices s;
    s.chooseFile = ToolkitFileDialog;
    // Web and mail links of a page go to the desktop's handler for their scheme; the
    // preview has already refused every other kind.
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.pickColor = [](const QColor& current, QWidget* parent) -> std::optional<QColor> {
        QColor c = QColorDialog::getColor(current, parent);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    return s;
}

void SetDialogParent(QWidget* parent) {
    g_parent = parent;
}

QWidget* DialogParent() {
    return g_parent;
}
