// The page settings dialog: paper, orientation and margins of one page, and whether they
// go to this page or to every page.
#pragma once

#include <QDialog>

#include "preview/page_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TvlmPageSettingsForm : public QDialog {
    Q_OBJECT
  public:
    TvlmPageSettingsForm(const TvlmPageSettings& settings, QWidget* parent = nullptr);
    // Valid after the dialog was accepted.
    const TvlmPageSettings& Settings() const { return settings_; }
    bool AllPages() const;
    void accept() override;

  private:
    void PaperOrOrientationChosen();
    void ShowOrientationPicture();
    void SizeTyped();
    int ChosenPaper() const;

    TvlmPageSettings settings_;
    bool updating_ = false;
    QComboBox* paper_;
    QLineEdit *width_, *height_, *left_, *top_, *right_, *bottom_;
    QRadioButton *portrait_, *landscape_, *thisPage_, *allPages_;
    QLabel *portraitPicture_, *landscapePicture_;
};
