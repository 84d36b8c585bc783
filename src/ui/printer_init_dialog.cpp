/*
 * Runs the modal set-up dialog for printing text in raw form and hands its choices to the text
 * export filter. The dialog edits its own copy of the printer types: one combo box selects a type,
 * and the check list shows that type's commands. OK copies the types, the selected index and the
 * number of copies into the filter, which then builds its init string; leaving in another way goes
 * back to the printer that was current on opening. A small service class opens the dialog for the
 * export and returns the outcome as a number.
 */
#include "ui/printer_init_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "export/txt_export.h"
#include "printing/printer.h"
#include "ui/file_dialogs.h"
#include "ui/localization.h"
#include "ui/qt_services.h"
#include "ui/toolbar_icons.h"

namespace {

constexpr const char* kCls = "TvlmPrnInit";

QString Text(const char* componentProperty, const char* fallbackUtf8 = "") {
    return LocalText(kCls, componentProperty, QString::fromUtf8(fallbackUtf8));
}

// One builder serves both directions: save also picks which dialog's texts are looked up, so
// loading asks for OpenDialog1.Filter and saving for SaveDialog1.Filter.
TvlmFileRequest TemplateRequest(bool save, const QString& caption) {
    const char* dialog = save ? "SaveDialog1" : "OpenDialog1";
    TvlmFileRequest r;
    r.save = save;
    r.caption = caption;
    r.filter = Text((std::string(dialog) + ".Filter").c_str(), "印表機初始化樣版 (*.vpi)|*.vpi");
    r.defaultExt = Text((std::string(dialog) + ".DefaultExt").c_str(), ".vpi");
    return r;
}

class QtTextPrinting : public TvlmSystemTextPrinting {
  public:
    // Returns 1 after OK and 2 for every other way out. exec() blocks, so the filter reference
    // held by the dialog need only live until this call returns.
    int RunPrnInitDialog(TvlmTXTExport& exportFilter) override {
        TvlmPrnInit dialog(exportFilter, DialogParent());
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    }
};

}  // namespace

TvlmPrnInit::TvlmPrnInit(TvlmTXTExport& filter, QWidget* parent)
    : QDialog(parent), filter_(filter), types_(filter.PrinterTypes), selected_(filter.SelectedPrinterType) {
    setObjectName(kCls);
    setWindowTitle(Text("Caption", "列印"));
    // An index outside the list falls back to the first type. Index 0 need not exist either when
    // the list is empty, so later uses check again.
    if (!types_.Valid(selected_)) selected_ = 0;
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(Text("GroupPrinter.Caption", "印表機").trimmed(), this);
    printerBox->setObjectName("GroupPrinter");
    auto* pl = new QHBoxLayout(printerBox);
    printer_ = new QComboBox(printerBox);
    printer_->setObjectName("CB1");
    printer_->setMinimumWidth(220);
    const QIcon icon = ToolbarIcon(TvlmGlyph::Print);
    // Rows are added in the order of the printer list, so a row number is the index PrinterChosen
    // passes to SetPrinterIndex.
    for (int32_t i = 0; i < Printers().Count(); ++i)
        printer_->addItem(icon, QString::fromStdString(Printers().At(i).DisplayName()));
    previousPrinter_ = Printers().PrinterIndex();
    printer_->setCurrentIndex(previousPrinter_);
    properties_ = new QPushButton(Text("PropButton.Caption", "設定..."), printerBox);
    properties_->setObjectName("PropButton");
    properties_->setAutoDefault(false);
    pl->addWidget(printer_, 1);
    pl->addWidget(properties_);
    layout->addWidget(printerBox);

    auto* copiesBox = new QGroupBox(Text("GroupCopies.Caption", "份數").trimmed(), this);
    copiesBox->setObjectName("GroupCopies");
    auto* cl = new QHBoxLayout(copiesBox);
    copies_ = new QSpinBox(copiesBox);
    copies_->setObjectName("E1");
    copies_->setRange(1, 9999);
    copies_->setValue(1);
    cl->addWidget(copies_);
    cl->addStretch(1);
    layout->addWidget(copiesBox);

    auto* typeBox = new QGroupBox(Text("GroupPrinterType.Caption", " 印表機初始化設定 ").trimmed(), this);
    typeBox->setObjectName("GroupPrinterType");
    auto* tl = new QGridLayout(typeBox);
    type_ = new QComboBox(typeBox);
    type_->setObjectName("ComboBox1");
    for (size_t i = 0; i < types_.Count(); ++i) type_->addItem(FromAnsi(types_[i].Name));
    commands_ = new QListWidget(typeBox);
    commands_->setObjectName("CheckListBox1");
    commands_->setMinimumHeight(180);
    load_ = new QPushButton(Text("Button1.Caption", "開啟樣版..."), typeBox);
    load_->setObjectName("Button1");
    load_->setAutoDefault(false);
    save_ = new QPushButton(Text("Button2.Caption", "儲存樣版..."), typeBox);
    save_->setObjectName("Button2");
    save_->setAutoDefault(false);
    save_->setEnabled(types_.Count() > 0);
    tl->addWidget(type_, 0, 0, 1, 2);
    tl->addWidget(commands_, 1, 0, 1, 2);
    tl->addWidget(load_, 2, 0);
    tl->addWidget(save_, 2, 1);
    layout->addWidget(typeBox);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text("OkB.Caption", "確定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkB");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text("CancelB.Caption", "取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelB");
    layout->addWidget(buttons);

    // The signals are connected further down, so this does not reach TypeChosen and the list has
    // to be filled by hand.
    if (types_.Count() > 0) type_->setCurrentIndex(selected_);
    FillCommands();

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(printer_, &QComboBox::currentIndexChanged, this, &TvlmPrnInit::PrinterChosen);
    // Qt does not support exceptions passing out of a slot, so a failing printer dialog is
    // reported here.
    connect(properties_, &QPushButton::clicked, this, [this] {
        try {
            Printers().Printer().PropertiesDlg();
        } catch (const std::exception& e) {
            QMessageBox::critical(this, ResText("mbError"), FromAnsi(e.what()));
        }
    });
    connect(type_, &QComboBox::currentIndexChanged, this, &TvlmPrnInit::TypeChosen);
    // itemChanged also fires for changes made by code, such as setCheckState in FillCommands;
    // filling_ keeps those from being taken for clicks.
    connect(commands_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_ || !types_.Valid(selected_)) return;
        const int row = commands_->row(item);
        const bool checked = item->checkState() == Qt::Checked;
        auto& list = types_[static_cast<size_t>(selected_)].Commands;
        if (row >= 0 && static_cast<size_t>(row) < list.size())
            list[static_cast<size_t>(row)].Checked = checked;
        // Each click is kept in the filter at once, as a setting of the printer type that
        // outlives this dialog, OK or not.
        if (filter_.PrinterTypes.Valid(selected_)) {
            // The row is checked again because a loaded template may have given the copy a longer
            // list: with 12 commands there and 10 in the filter, a tick in row 11 reaches only the
            // copy.
            auto& kept = filter_.PrinterTypes[static_cast<size_t>(selected_)].Commands;
            if (row >= 0 && static_cast<size_t>(row) < kept.size())
                kept[static_cast<size_t>(row)].Checked = checked;
        }
    });
    connect(load_, &QPushButton::clicked, this, &TvlmPrnInit::LoadTemplate);
    connect(save_, &QPushButton::clicked, this, &TvlmPrnInit::SaveTemplate);
}

void TvlmPrnInit::PrinterChosen(int index) {
    if (index < 0) return;
    try {
        Printers().SetPrinterIndex(index);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, ResText("mbError"), FromAnsi(e.what()));
    }
}

void TvlmPrnInit::TypeChosen(int index) {
    if (filling_ || !types_.Valid(index)) return;
    selected_ = index;
    FillCommands();
}

// Adds one item per command in order, which lets the itemChanged handler use the row as the
// command's index. Without a valid type the list is left empty.
void TvlmPrnInit::FillCommands() {
    filling_ = true;
    commands_->clear();
    if (types_.Valid(selected_)) {
        // After a template is loaded this may change the row and call TypeChosen, which returns at
        // once because filling_ is set; otherwise it would start a second FillCommands inside this
        // one.
        type_->setCurrentIndex(selected_);
        for (const TvlmInitCommand& c : types_[static_cast<size_t>(selected_)].Commands) {
            auto* item = new QListWidgetItem(FromAnsi(c.Name), commands_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(c.Checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}

void TvlmPrnInit::LoadTemplate() {
    const QString name = ChooseFile(this, TemplateRequest(false, load_->text()));
    if (name.isEmpty()) return;
    // A template that cannot be read changes nothing.
    TvlmPrinterTypes types = types_;
    int32_t selected = selected_;
    try {
        // The load may throw halfway, so it works on local copies; the members take them over only
        // after it has returned.
        types.LoadTemplate(ToPath(name), selected);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, ResText("mbError"), FromAnsi(e.what()));
        return;
    }
    types_ = std::move(types);
    selected_ = selected;
    FillCommands();
}

void TvlmPrnInit::SaveTemplate() {
    const QString name = ChooseFile(this, TemplateRequest(true, save_->text()));
    if (name.isEmpty()) return;
    try {
        types_.SaveTemplate(ToPath(name), selected_);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, ResText("mbError"), FromAnsi(e.what()));
    }
}

// BuildInitString takes no arguments, so the types and the selected index have to be in the filter
// before it runs.
void TvlmPrnInit::accept() {
    filter_.PrinterTypes = types_;
    filter_.SelectedPrinterType = selected_;
    // The spin box allows 1 to 9999, which fits into 16 bits.
    filter_.Copies = static_cast<uint16_t>(copies_->value());
    filter_.BuildInitString();
    QDialog::accept();
}

// Accepting and rejecting both end here. If printer 2 was current on opening and 5 was chosen,
// Cancel switches back to 2, while OK leaves 5.
void TvlmPrnInit::done(int result) {
    // Leaving without OK gives the printer back that was current before.
    if (result != QDialog::Accepted && Printers().PrinterIndex() != previousPrinter_) {
        try {
            Printers().SetPrinterIndex(previousPrinter_);
        } catch (const std::exception&) {
            // The list no longer has it; the current printer stays.
        }
    }
    QDialog::done(result);
}

std::unique_ptr<TvlmTextPrinting> MakeQtTextPrinting() {
    return std::make_unique<QtTextPrinting>();
}
