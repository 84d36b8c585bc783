#include "ui/export_dialogs.h"

#include <QFileDialog>
#include <QProgressDialog>
#include <memory>

#include "export/export_filter.h"
#include "export/txt_export.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "ui/localization.h"
#include "ui/qt_services.h"
#include "ui/txt_export_dialog.h"

namespace {

// "BMP 圖 (*.bmp)|*.bmp" -> "BMP 圖 (*.bmp)"
QString DialogFilter(const QString& windowsFilter) {
    return windowsFilter.section('|', 0, 0);
}

class QtExportDialogs : public TvlmExportDialogs {
  public:
    int Run(const std::string& dialogClass, TvlmCustomExportFilter& filter) override {
        if (dialogClass == "TvlmTXTExportDialog")
            return RunTXTExportDialog(static_cast<TvlmTXTExport&>(filter), DialogParent());
        const std::string& cls = filter.ClassInfo().Name();
        QString filter1 = QStringLiteral("PDF (*.pdf)");
        if (dialogClass == "TvlmHTMLExportDialog")
            filter1 = QStringLiteral("HTML (*.html *.htm)");
        else if (dialogClass == "TvlmRTFExportDialog")
            filter1 = QStringLiteral("RTF (*.rtf)");
        else if (dialogClass == "TvlmXMLExportDialog")
            filter1 = QStringLiteral("XML (*.xml)");
        else if (dialogClass == "TvlmXLSExportDialog")
            filter1 = QStringLiteral("Excel (*.xlsx)");
        else if (cls.find("BMP") != std::string::npos)
            filter1 = DialogFilter(ResText("BMPexportFilter"));
        else if (cls.find("JPEG") != std::string::npos)
            filter1 = DialogFilter(ResText("JPEGexportFilter"));
        else if (cls.find("TIFF") != std::string::npos)
            filter1 = DialogFilter(ResText("TIFFexportFilter"));
        QString name =
            QFileDialog::getSaveFileName(DialogParent(), FromAnsi(filter.Description()), {}, filter1);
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
                                                    bar ? maximum : 0, DialogParent());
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

void InstallQtExportDialogs() {
    InstallExportDialogs(std::make_unique<QtExportDialogs>());
    InstallExportProgress(std::make_unique<QtExportProgress>());
}
