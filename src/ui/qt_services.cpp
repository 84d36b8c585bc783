#include "ui/qt_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "export/export_filter.h"
#include "platform/ui_services.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "ui/localization.h"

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

// "BMP 圖 (*.bmp)|*.bmp" -> "BMP 圖 (*.bmp)"
QString DialogFilter(const QString& windowsFilter) {
    return windowsFilter.section('|', 0, 0);
}

class QtExportDialogs : public TvlmExportDialogs {
  public:
    int Run(const std::string& dialogClass, TvlmCustomExportFilter& filter) override {
        const std::string& cls = filter.ClassInfo().Name();
        QString filter1 = QStringLiteral("PDF (*.pdf)");
        if (dialogClass == "TvlmTXTExportDialog")
            filter1 = QStringLiteral("Text (*.txt *.prn)");
        else if (cls.find("BMP") != std::string::npos)
            filter1 = DialogFilter(ResText("BMPexportFilter"));
        else if (cls.find("JPEG") != std::string::npos)
            filter1 = DialogFilter(ResText("JPEGexportFilter"));
        else if (cls.find("TIFF") != std::string::npos)
            filter1 = DialogFilter(ResText("TIFFexportFilter"));
        QString name = QFileDialog::getSaveFileName(g_parent, FromAnsi(filter.Description()), {}, filter1);
        if (name.isEmpty()) return 2;
        // The output file goes in by the filter's own property name, as a file's
        // attributes would set it.
        const char* prop = filter.ClassInfo().FindProp("FileName") ? "FileName" : "Filename";
        TvlmXMLSerializer reader;
        reader.TextToProperties(std::string(prop) + "=\"" + EscapeXMLText(ToPath(name)) + "\"", filter);
        return 1;
    }
};

class QtExportProgress : public TvlmExportProgress {
  public:
    void Start(int maximum, const std::string& message, bool cancelButton, bool bar) override {
        dialog_ = std::make_unique<QProgressDialog>(FromAnsi(message),
                                                    cancelButton ? ResText("pvCancel") : QString(), 0,
                                                    bar ? maximum : 0, g_parent);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(300);
        dialog_->setValue(0);
    }
    void SetPosition(int position) override {
        if (dialog_) dialog_->setValue(position);
    }
    bool CancelRequested() const override { return dialog_ && dialog_->wasCanceled(); }
    void Hide() override { dialog_.reset(); }

  private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

void InstallQtServices() {
    plat::InstallUiServices(std::make_unique<QtUiServices>());
    InstallExportDialogs(std::make_unique<QtExportDialogs>());
    InstallExportProgress(std::make_unique<QtExportProgress>());
}

void SetDialogParent(QWidget* parent) {
    g_parent = parent;
}

QWidget* DialogParent() {
    return g_parent;
}
