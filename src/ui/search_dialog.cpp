/*
 * Asks for a search text and two options, which the caller reads through the accessors once the
 * dialog is closed. The text outlives the dialog object: accept() stores it in a function-local
 * static, and the next constructor puts it back into the edit box. The two check boxes are not
 * remembered and start unticked each time.
 */
#include "ui/search_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/localization.h"

namespace {
// The last text confirmed, kept for the whole session.
QString& LastText() {
    // Created on the first call rather than during static initialisation, and returned by
    // reference so that accept() can assign to it.
    static QString text;
    return text;
}
constexpr const char* kCls = "TvlmSearchDialog";
}  // namespace

TvlmSearchDialog::TvlmSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(kCls);
    setWindowTitle(LocalText(kCls, "Caption"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LocalText(kCls, "FindL.Caption"), this));
    edit_ = new QLineEdit(LastText(), this);
    edit_->setObjectName("FindE");
    edit_->setMinimumWidth(260);
    layout->addWidget(edit_);
    auto* options = new QGroupBox(LocalText(kCls, "OptionsGB.Caption").trimmed(), this);
    auto* ol = new QVBoxLayout(options);
    fromTop_ = new QCheckBox(LocalText(kCls, "FromTopCB.Caption"), options);
    fromTop_->setObjectName("FromTopCB");
    case_ = new QCheckBox(LocalText(kCls, "CaseCB.Caption"), options);
    case_->setObjectName("CaseCB");
    ol->addWidget(fromTop_);
    ol->addWidget(case_);
    layout->addWidget(options);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(LocalText(kCls, "OkB.Caption"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(LocalText(kCls, "CancelB.Caption"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    edit_->setFocus();
    // With the remembered text selected, typing replaces it at once.
    edit_->selectAll();
}

QString TvlmSearchDialog::Text() const {
    return edit_->text();
}
bool TvlmSearchDialog::FromTop() const {
    return fromTop_->isChecked();
}
bool TvlmSearchDialog::CaseSensitive() const {
    return case_->isChecked();
}

// Only OK stores the text, even an empty one; Cancel keeps the previous one.
void TvlmSearchDialog::accept() {
    LastText() = edit_->text();
    QDialog::accept();
}
