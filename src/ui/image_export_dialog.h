// The options dialog of the picture exports (BMP, JPEG, TIFF): the page range, the JPEG
// quality (a box only the JPEG export lets the user change), cropping to the objects and
// black and white.
#pragma once

#include "ui/export_options_dialog.h"

class QLineEdit;
class TvlmCustomImageExport;

class TvlmIMGExportDialog : public TvlmExportOptionsDialog {
    Q_OBJECT

  public:
    explicit TvlmIMGExportDialog(TvlmCustomImageExport& filter, QWidget* parent = nullptr);

  protected:
    // A quality that is not a whole number is refused with the conversion error, and the
    // dialog stays open for the user to mend it.
    void accept() override;
    void Apply() override;

  private:
    TvlmCustomImageExport& filter_;
    QLineEdit* quality_;
};
