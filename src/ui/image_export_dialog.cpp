/*
 * Edits a picture export filter's settings in place. The constructor fills the controls from the
 * filter, accept checks the quality text before the base class goes on, and Apply writes the
 * number back and then runs the base class's part. The filter is held by reference, so it must
 * outlive the dialog.
 */
#include "ui/image_export_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <charconv>

#include "pdf_image/image_export.h"
#include "platform/errors.h"
#include "ui/localization.h"

namespace {

constexpr const char* kClass = "TvlmIMGExportDialog";

// The trimmed text must be used up entirely: " 80 " passes, while "80%", "+80", an empty text and
// numbers beyond 32 bits fail. Use value only after true, since "80%" stores 80 and still returns
// false.
bool ReadInteger(const QString& text, int32_t& value) {
    const std::string s = text.trimmed().toStdString();
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    return ec == std::errc() && ptr == end && !s.empty();
}

}  // namespace

TvlmIMGExportDialog::TvlmIMGExportDialog(TvlmCustomImageExport& filter, QWidget* parent)
    : TvlmExportOptionsDialog(kClass, filter, filter.FileName, parent), filter_(filter) {
    AddGroup("GroupImage");
    auto* label = new QLabel(LocalText(kClass, "QualityL.Caption"), this);
    label->setObjectName("QualityL");
    quality_ = new QLineEdit(QString::number(filter.JPEGQuality), this);
    quality_->setObjectName("QualityE");
    quality_->setEnabled(filter.QualityEnabled());
    label->setBuddy(quality_);
    AddRow(label, quality_);
    AddCheck("CropCB", &filter.CropImages);
    AddCheck("MonochromeCB", &filter.Monochrome);
    EndGroup();
    // The format's own filter and extension, from its resource line.
    SetSaveFilter(filter.SaveDialogFilter(), QString::fromStdString(filter.DefaultExt()));
    SetConfirmOverwrite(false);
    OkButton()->setFocus();
}

// The check also runs when the quality box is disabled, on the number the constructor put there.
void TvlmIMGExportDialog::accept() {
    int32_t value = 0;
    if (!ReadInteger(quality_->text(), value)) {
        QMessageBox::critical(this, ResText("mbError"),
                              FromAnsi(plat::InvalidIntegerMessage(ToAnsi(quality_->text()))));
        quality_->setFocus();
        quality_->selectAll();
        return;
    }
    TvlmExportOptionsDialog::accept();
}

void TvlmIMGExportDialog::Apply() {
    int32_t value = filter_.JPEGQuality;
    // Text that does not parse leaves the filter's quality unchanged.
    if (ReadInteger(quality_->text(), value)) filter_.JPEGQuality = value;
    TvlmExportOptionsDialog::Apply();
}
