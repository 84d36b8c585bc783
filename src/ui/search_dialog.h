// The find dialog: the text (remembered for the whole session), "from the top" and "case
// sensitive".
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TvlmSearchDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TvlmSearchDialog(QWidget* parent = nullptr);
    QString Text() const;
    bool FromTop() const;
    bool CaseSensitive() const;
    void accept() override;

  private:
    QLineEdit* edit_;
    QCheckBox* fromTop_;
    QCheckBox* case_;
};
