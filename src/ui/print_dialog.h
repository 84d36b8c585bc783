// The print dialog (printer, print to file, reverse order, pages, parity, copies and
// collation) and the printer properties dialog (paper, orientation, paper source, two-sided
// printing and resolution of the chosen printer for the documents to come).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "printing/printing_ui.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TvlmCustomPrinter;

class TvlmPrintDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TvlmPrintDialog(QWidget* parent = nullptr);

    // Fills the controls from the caller's copies, collate and page-number text.
    void Preset(const TvlmPrintDialogOptions& options);
    // Reads the dialog back after OK. A copies box that is not a whole number throws
    // plat::ConversionError.
    void ReadBack(TvlmPrintDialogOptions& options) const;
    // The print-to-file name chosen on OK ("" without print to file).
    const QString& PrintFileName() const { return printFileName_; }

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ChoosePrinter(int index);
    void StepCopies(int delta);
    void UpdateCollatePicture();
    // The copies the current printer makes in one job (9999 when it states no limit).
    int MaxCopies() const;

    QComboBox* printerCombo_;
    QLabel* modelValue_;
    QLabel* portValue_;
    QLabel* stateValue_;
    QComboBox* duplex_;
    QComboBox* numberUp_;
    QComboBox* color_;
    QCheckBox* fit_;
    QCheckBox* printToFile_;
    QCheckBox* reverse_;
    QRadioButton* all_;
    QRadioButton* current_;
    QRadioButton* numbers_;
    QLineEdit* pageNumbers_;
    QLineEdit* copies_;
    QLabel* collatePicture_;
    QCheckBox* collate_;
    QComboBox* parity_;
    int rememberedPrinter_ = -1;
    QString printFileName_;
};

class TvlmPrinterPropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TvlmPrinterPropertiesDialog(TvlmCustomPrinter& printer, QWidget* parent = nullptr);
    // Puts the choices into the printer (after OK).
    void Apply();

  private:
    TvlmCustomPrinter& printer_;
    QComboBox* paper_;
    QComboBox* orientation_;
    QComboBox* source_;
    QComboBox* duplex_;
    QComboBox* resolution_;
};

std::unique_ptr<TvlmPrintingUi> MakeQtPrintingUi();
