// The printer set-up dialog of raw text printing (printer, copies, printer type and its
// init commands, init templates) and the Qt side of raw printing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "export/txt_printers.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class TvlmTXTExport;

class TvlmPrnInit : public QDialog {
    Q_OBJECT
  public:
    // Works on a copy of the filter's printer types: only OK hands the choices back. The
    // printer chosen becomes the current one at once and stays so only after OK.
    explicit TvlmPrnInit(TvlmTXTExport& filter, QWidget* parent = nullptr);

    void accept() override;
    void done(int result) override;

    const TvlmPrinterTypes& Types() const { return types_; }
    int32_t SelectedType() const { return selected_; }

  private:
    void PrinterChosen(int index);
    void TypeChosen(int index);
    void FillCommands();
    void LoadTemplate();
    void SaveTemplate();

    TvlmTXTExport& filter_;
    TvlmPrinterTypes types_;
    int32_t selected_ = 0;
    int32_t previousPrinter_ = -1;
    bool filling_ = false;

    QComboBox* printer_;
    QPushButton* properties_;
    QSpinBox* copies_;
    QComboBox* type_;
    QListWidget* commands_;
    QPushButton *load_, *save_;
};

// Raw printing on the system's printers with this dialog.
std::unique_ptr<TvlmTextPrinting> MakeQtTextPrinting();
