/*
 * Builds and runs the preview window of one report: a tool bar, the find bar, the page view and a
 * status line, all driven by the report's preview options. Commands from buttons and keys go to
 * the view's model, which sends page and zoom changes back through signals that refresh the boxes
 * and labels. Work that takes long runs under a scope that marks the window busy, and commands
 * return at once while that mark is set, because progress callbacks let events through in the
 * middle of the work. A close during such work cancels it and is repeated when it ends. Edits of
 * pages set a modified mark, which makes closing ask whether to save.
 */
#include "ui/preview_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "export/export_filter.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "platform/settings_store.h"
#include "preview/page_settings.h"
#include "preview/preview_numbers.h"
#include "printing/print_job.h"
#include "printing/printer.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/file_dialogs.h"
#include "ui/find_bar.h"
#include "ui/find_controller.h"
#include "ui/localization.h"
#include "ui/page_editor.h"
#include "ui/page_settings_dialog.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/search_dialog.h"
#include "ui/toolbar_icons.h"
#include "ui/viewer_services.h"

namespace {

constexpr const char* kCls = "TvlmPreviewForm";

// The enum value is a bit position, not a mask: a buttons value of 5 (binary 101) holds bits 0 and
// 2, so it answers true for the buttons numbered 0 and 2 and false for 1.
bool HasButton(int32_t buttons, TvlmPreviewButton b) {
    return (buttons >> b) & 1;
}

// Joins the two parts into one text key under the form's class name, such as "PrintB.Caption", so
// a component's name here must match the one in the text tables.
QString Local(const char* component, const char* property) {
    return LocalText(kCls, std::string(component) + "." + property);
}

// The zoom box's items; the last two are modes, not numbers.
const char* const kZoomItems[] = {"25%", "50%", "75%", "100%", "150%", "200%"};

// The name a report is saved under: the chosen one when it ends in ".vl3" in any case,
// else the chosen one with its extension replaced by ".vl3".
QString ReportFileName(const QString& chosen) {
    // suffix() is the part after the last dot. "plan.VL3" comes back as it is; "a.b.pdf" loses
    // four characters, the dot included, and becomes "a.b.vl3"; "plan" has no suffix and becomes
    // "plan.vl3".
    QString suffix = QFileInfo(chosen).suffix();
    if (suffix.compare("vl3", Qt::CaseInsensitive) == 0) return chosen;
    QString name = chosen;
    if (!suffix.isEmpty()) name.chop(suffix.size() + 1);
    return name + ".vl3";
}

}  // namespace

// While it lives the window's commands are off and its report cannot be reached from
// the events that long work lets through.
class TvlmPreviewForm::BusyScope {
  public:
    // Scopes must not nest: the end of an inner one would clear busy_ and turn the commands on
    // while the outer work still runs. The checks of busy_ at the start of the commands keep this
    // from happening.
    explicit BusyScope(TvlmPreviewForm& form) : form_(form) {
        form_.busy_ = true;
        form_.SetCommandsEnabled(false);
        form_.preview_->SetBusy(true);
    }
    // Runs on every way out of the work, exceptions included. The commands are back and busy_ is
    // clear before workFinished goes out, so a slot may start new work. A close that closeEvent
    // put off is taken up last.
    ~BusyScope() {
        form_.preview_->SetBusy(false);
        form_.SetCommandsEnabled(true);
        form_.busy_ = false;
        emit form_.workFinished();
        if (form_.closeAfterWork_) {
            form_.closeAfterWork_ = false;
            // From the event loop: the work that just ended is still on this window's stack.
            QTimer::singleShot(0, &form_, &TvlmPreviewForm::CloseWindow);
        }
    }
    // A copy would end the busy state a second time, while the first scope still counts on it.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TvlmPreviewForm& form_;
};

// One set of times for all preview windows. It is returned by reference, so a caller can change
// the pace of every later find.
TvlmPreviewForm::FindPacingTimes& TvlmPreviewForm::FindPacing() {
    static FindPacingTimes pacing;
    return pacing;
}

// The order matters: the tool bar, labels and boxes must exist before the signals are connected to
// them, and everything must stand before SetUpFromOptions, which looks up actions by name and
// loads the pages into the view.
TvlmPreviewForm::TvlmPreviewForm(TvlmReport& report, QWidget* parent) : QMainWindow(parent), report_(report) {
    setObjectName(kCls);
    // Qt deletes the window once a close is accepted, so it has to be created with new. The report
    // is only referenced and must outlive the window, since the destructor still reaches into it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LocalText(kCls, "Caption"));
    setWindowIcon(AppIcon());
    preview_ = new TvlmPreview(this);
    // The find bar sits above the pages, its results beside the outline.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    findController_ = new TvlmFindController(*this);
    column->addWidget(findController_->Bar());
    column->addWidget(preview_, 1);
    setCentralWidget(central);
    BuildToolBar();
    BuildStatusBar();
    connect(preview_, &TvlmPreview::pageChanged, this, &TvlmPreviewForm::ShowPage);
    connect(preview_, &TvlmPreview::zoomChanged, this, &TvlmPreviewForm::ShowZoom);
    connect(preview_->Workspace(), &TvlmPreviewWorkspace::hintChanged, hintLabel_, &QLabel::setText);
    // The workspace has already judged the link: with ok false the address is only shown in a
    // warning and never opened.
    connect(preview_->Workspace(), &TvlmPreviewWorkspace::externalLink, this,
            [this](const QString& url, bool ok) {
                if (!ok) {
                    QMessageBox::warning(
                        this, ResText("mbError"),
                        QString::fromUtf8("基於安全理由，只能開啟 http、https 與 mailto 連結:\n%1").arg(url));
                    return;
                }
                if (!ViewerServices().openUrl(QUrl(url)))
                    ShowError(QString::fromUtf8("無法開啟連結: %1").arg(url));
            });
    connect(preview_->Workspace(), &TvlmPreviewWorkspace::linkError, this,
            [this](const QString& message) { ShowError(ResText("pvBadPageLink") + "\n" + message); });
    SetUpFromOptions();
    preview_->Workspace()->setFocus();
}

// The progress callbacks of Print and Export capture this window. The pages belong to the report
// and live on, so a callback left behind would call into a deleted object.
TvlmPreviewForm::~TvlmPreviewForm() {
    report_.PreviewPages().PageProgressEvent = nullptr;
}

// The object name is what Action() searches for, and the group property is what SetUpFromOptions
// uses to show or hide the button. A negative glyph gives no icon. An empty run connects nothing,
// for buttons that open a menu or act on toggled.
QAction* TvlmPreviewForm::AddButton(const char* name, int glyph, const QString& group,
                                    const std::function<void()>& run) {
    QAction* a = toolBar_->addAction(glyph >= 0 ? ToolbarIcon(static_cast<TvlmGlyph>(glyph)) : QIcon(),
                                     Local(name, "Caption"));
    a->setObjectName(name);
    a->setToolTip(Local(name, "Hint"));
    a->setProperty("group", group);
    if (run) connect(a, &QAction::triggered, this, run);
    return a;
}

// Actions are added from left to right. Their names are used again as strings in SetUpFromOptions,
// EditPage and eventFilter, which use the result of Action() without a null check, so a renamed
// button must be renamed there too.
void TvlmPreviewForm::BuildToolBar() {
    toolBar_ = addToolBar("ToolBar");
    toolBar_->setObjectName("ToolBar");
    toolBar_->setMovable(false);
    // The window's own menu of tool bars would let a click beside a disabled button hide
    // the tool bar for good.
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar_->setIconSize(QSize(16, 16));
    auto sep = [this](const char* name) {
        QAction* s = toolBar_->addSeparator();
        s->setObjectName(name);
    };
    AddButton("PrintB", 2, "pbPrint", [this] { Print(true); });
    AddButton("OpenB", 0, "pbLoad", [this] { Load(); });
    AddButton("SaveB", 1, "pbSave", [this] { Save(); });
    QAction* exportB = AddButton("ExportB", 3, "pbExport", {});
    exportMenu_ = new QMenu(this);
    exportMenu_->setObjectName("ExportMenu");
    const std::vector<TvlmCustomExportFilter*>& filters = ExportFilterList().Items();
    // Each menu entry captures the filter's pointer, not its index, so the filters have to live as
    // long as this menu.
    for (size_t i = 0; i < filters.size(); ++i) {
        TvlmCustomExportFilter* f = filters[i];
        QAction* item = exportMenu_->addAction(FromAnsi(f->Description()) + "...");
        item->setData(static_cast<int>(i));
        connect(item, &QAction::triggered, this, [this, f] { Export(f); });
    }
    // ExportB has no handler of its own; with InstantPopup a click anywhere on it opens the list
    // of filters.
    exportB->setMenu(exportMenu_);
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(exportB)))
        b->setPopupMode(QToolButton::InstantPopup);
    QAction* findB = AddButton("FindB", 4, "pbFind", [this] { Find(); });
    auto* findMenu = new QMenu(this);
    // The part after the tab is only displayed, in the menu's shortcut column. The key itself is
    // handled in keyPressEvent.
    connect(findMenu->addAction(ResText("fdFindBar") + "\tCtrl+Shift+F"), &QAction::triggered, this,
            [this] { findController_->OpenBar(); });
    // MenuButtonPopup splits the button: its face runs Find, and only the arrow opens this menu.
    findB->setMenu(findMenu);
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(findB)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    sep("Sep1");
    AddButton("ZoomWholePageB", 12, "pbZoom", [this] { ZoomWholePage(); });
    AddButton("ZoomPageWidthB", 13, "pbZoom", [this] { preview_->Model().SetZoomMode(zmPageWidth); });
    AddButton("Zoom100B", 14, "pbZoom", [this] { preview_->Model().SetZoom(1.0); });
    AddButton("Zoom50B", 15, "pbZoom", [this] { preview_->Model().SetZoomMode(zmManyPages); });
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName("ZoomCB");
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setToolTip(Local("ZoomCB", "Hint"));
    for (const char* item : kZoomItems) zoomBox_->addItem(item);
    zoomBox_->addItem(ResText("pvZoomPageWidth"));
    zoomBox_->addItem(ResText("pvZoomWholePage"));
    zoomBox_->setCurrentText("100%");
    zoomBox_->setMinimumContentsLength(5);
    // Enter in the box is taken before the box and its completer see it: they would pick
    // an item for the text or answer the same key twice.
    zoomBox_->setDuplicatesEnabled(true);
    // The keys reach the box (its line edit's focus proxy) or the line edit itself.
    zoomBox_->installEventFilter(this);
    zoomBox_->lineEdit()->installEventFilter(this);
    // activated comes from the user's choice alone, so the text that ShowZoom writes into the box
    // does not come back here as a new zoom.
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { ZoomBoxChosen(zoomBox_->itemText(index)); });
    // A widget in a tool bar is shown and hidden through its action, so the name and the group go
    // on the action. The box itself keeps the name "ZoomCB".
    QAction* zoomBoxAction = toolBar_->addWidget(zoomBox_);
    zoomBoxAction->setObjectName("Sep3");
    zoomBoxAction->setProperty("group", "pbZoom");
    sep("Sep2");
    AddButton("PageSettingsB", 7, "pbPageSetup", [this] { PageSettings(); });
    QAction* outline = AddButton("OutlineB", 5, "pbOutline", {});
    outline->setCheckable(true);
    // toggled also fires when code changes the check mark, but not when the state stays the same.
    // SetUpFromOptions therefore sets the outline's visibility itself as well. The zoom is worked
    // out again because the outline takes room from the pages.
    connect(outline, &QAction::toggled, this, [this](bool on) {
        preview_->SetOutlineVisible(on);
        preview_->Model().UpdateZoom();
    });
    sep("Sep5");
    // An action group is exclusive by default: checking one tool unchecks the other. setChecked
    // does not emit triggered, so no SetTool call is made while the bar is built.
    auto* tools = new QActionGroup(this);
    QAction* hand = AddButton("HandToolB", 16, "pbTools", [this] { preview_->Workspace()->SetTool(0); });
    QAction* zoomTool = AddButton("ZoomToolB", 17, "pbTools", [this] { preview_->Workspace()->SetTool(1); });
    hand->setCheckable(true);
    zoomTool->setCheckable(true);
    hand->setChecked(true);
    tools->addAction(hand);
    tools->addAction(zoomTool);
    sep("Sep7");
    AddButton("NewPageB", 19, "pbEdit", [this] { AddPage(); });
    AddButton("DelPageB", 20, "pbEdit", [this] { DeletePage(); });
    QAction* designer = AddButton("DesignerB", 21, "pbEdit", [this] { EditPage(); });
    designerMenu_ = new QMenu(this);
    designerMenu_->setObjectName("DesignerMenu");
    designerMenu_->addAction(ResText("pvShowTemplate"), this, &TvlmPreviewForm::ShowTemplate)
        ->setObjectName("ShowTemplateItem");
    // A right click on the button has to be caught by eventFilter, since its left click already
    // opens the editor.
    if (QWidget* button = toolBar_->widgetForAction(designer)) button->installEventFilter(this);
    sep("Sep6");
    AddButton("FirstB", 8, "pbNavigator", [this] { preview_->Model().First(); });
    AddButton("PriorB", 9, "pbNavigator", [this] { preview_->Model().Prior(); });
    pageBox_ = new QLineEdit("1", this);
    pageBox_->setObjectName("PageE");
    pageBox_->setToolTip(Local("PageE", "Hint"));
    pageBox_->setFixedWidth(47);
    pageBox_->setAlignment(Qt::AlignCenter);
    // returnPressed is the only trigger: a number typed and then left without Enter changes
    // nothing.
    connect(pageBox_, &QLineEdit::returnPressed, this, &TvlmPreviewForm::PageBoxEntered);
    QAction* pageBoxAction = toolBar_->addWidget(pageBox_);
    pageBoxAction->setObjectName("Sep4");
    pageBoxAction->setProperty("group", "pbNavigator");
    AddButton("NextB", 10, "pbNavigator", [this] { preview_->Model().Next(); });
    AddButton("LastB", 11, "pbNavigator", [this] { preview_->Model().Last(); });
    auto* spacer = new QWidget(this);
    spacer->setFixedWidth(50);
    toolBar_->addWidget(spacer);
    // Added as a plain widget, not through AddButton. SetCommandsEnabled recognises it by this
    // object name and leaves it on during work, so the name must stay the same in both places.
    auto* closeB = new QToolButton(this);
    closeB->setObjectName("CancelB");
    closeB->setText(Local("CancelB", "Caption"));
    closeB->setToolTip(Local("CancelB", "Hint"));
    closeB->setMinimumWidth(68);
    connect(closeB, &QToolButton::clicked, this, &TvlmPreviewForm::CloseWindow);
    toolBar_->addWidget(closeB);
}

// The page text has a fixed width, so the hint beside it does not jump as the numbers grow; the
// hint takes the rest of the bar.
void TvlmPreviewForm::BuildStatusBar() {
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName("PagePanel");
    pageLabel_->setFixedWidth(150);
    hintLabel_ = new QLabel(this);
    hintLabel_->setObjectName("HintPanel");
    statusBar()->addWidget(pageLabel_);
    statusBar()->addWidget(hintLabel_, 1);
}

// Applies the report's options to the finished window. The pages are handed to the view only after
// outline, zoom and buttons are set, so they are first laid out with the right values.
void TvlmPreviewForm::SetUpFromOptions() {
    const TvlmPreviewOptions& o = report_.PreviewOptions;
    preview_->SetOutlineWidth(o.OutlineWidth);
    preview_->SetOutlineVisible(o.OutlineVisible);
    // The number is set before the mode, so the mode has the last word. The clamp keeps a stored
    // value outside the enum from being cast as it is: one too large becomes zmManyPages, a
    // negative one zmDefault.
    preview_->Model().SetZoom(o.Zoom);
    preview_->Model().SetZoomMode(
        static_cast<TvlmZoomMode>(std::clamp<int32_t>(o.ZoomMode, zmDefault, zmManyPages)));
    static const std::pair<const char*, TvlmPreviewButton> kGroups[] = {
        {"pbPrint", pbPrint}, {"pbLoad", pbLoad}, {"pbSave", pbSave},          {"pbExport", pbExport},
        {"pbZoom", pbZoom},   {"pbFind", pbFind}, {"pbOutline", pbOutline},    {"pbPageSetup", pbPageSetup},
        {"pbTools", pbTools}, {"pbEdit", pbEdit}, {"pbNavigator", pbNavigator}};
    // Ties each group name given in BuildToolBar to its bit in the options. Actions without a
    // group, such as the close button, match no entry and stay visible.
    for (QAction* a : toolBar_->actions()) {
        QString group = a->property("group").toString();
        for (auto [name, bit] : kGroups)
            if (group == name) a->setVisible(HasButton(o.Buttons, bit));
    }
    // Separators go with the groups they divide.
    Action("Sep1")->setVisible(HasButton(o.Buttons, pbZoom));
    // This separator serves two groups and stays as long as either of them is shown.
    Action("Sep2")->setVisible(HasButton(o.Buttons, pbOutline) || HasButton(o.Buttons, pbPageSetup));
    Action("Sep5")->setVisible(HasButton(o.Buttons, pbTools));
    Action("Sep7")->setVisible(HasButton(o.Buttons, pbEdit));
    Action("Sep6")->setVisible(HasButton(o.Buttons, pbNavigator));
    Action("OutlineB")->setChecked(o.OutlineVisible);
    // Disabled here means disabled for good: SetCommandsEnabled remembers only actions that were
    // enabled when work began, so these do not come on again after it.
    Action("NewPageB")->setEnabled(o.AllowEdit);
    Action("DelPageB")->setEnabled(o.AllowEdit);
    Action("DesignerB")->setEnabled(o.AllowEdit);
    toolBar_->setToolButtonStyle(o.ShowCaptions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // A report without a name keeps the general caption set in the constructor.
    if (!report_.ReportOptions.Name.empty()) setWindowTitle(FromAnsi(report_.ReportOptions.Name));
    preview_->Init(&report_.PreviewPages());
    // Fills the labels and boxes directly, so they are right even if Init raised no signal.
    ShowPage(preview_->Model().PageNo());
    ShowZoom();
}

// A linear search by object name, covering separators and the actions that carry widgets too. It
// gives nullptr for an unknown name.
QAction* TvlmPreviewForm::Action(const QString& name) const {
    for (QAction* a : toolBar_->actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

QString TvlmPreviewForm::StatusText() const {
    return pageLabel_->text();
}

QString TvlmPreviewForm::HintText() const {
    return hintLabel_->text();
}

// Loading counts as busy work, but it spans many events and so cannot use BusyScope. Calls must
// come in pairs; a repeated one with the same value is ignored. loading_ is set before ShowPage,
// which picks its text by it.
void TvlmPreviewForm::SetLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    busy_ = loading;
    SetCommandsEnabled(!loading);
    preview_->SetBusy(loading);
    // The whole report has more pages than a screen: with the scroll bar its window will
    // have, the first page stands where it will stand then.
    preview_->Workspace()->setVerticalScrollBarPolicy(loading ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAsNeeded);
    ShowPage(preview_->Model().PageNo());
}

// The percentage is kept even when no loading is under way, and is shown once SetLoading(true)
// refreshes the label.
void TvlmPreviewForm::ShowLoadingProgress(int percent) {
    loadingPercent_ = percent;
    if (loading_) ShowPage(preview_->Model().PageNo());
}

// While loading, the page count is not yet final, so the label shows the loading text, with the
// percentage once it is above zero: 40 adds " 40%". The page box shows the page number in both
// cases.
void TvlmPreviewForm::ShowPage(int pageNo) {
    if (loading_) {
        QString text = ResText("pvLoadingFile");
        if (loadingPercent_ > 0) text += QString(" %1%").arg(loadingPercent_);
        pageLabel_->setText(text);
        pageBox_->setText(QString::number(pageNo));
        return;
    }
    QString text = ResText("pvPageOfPages");
    // Each replacement takes the first "%d" still left, so the page must go in before the count:
    // for page 3 of 12 the first becomes 3 and the second 12. A translation has to keep both marks
    // in this order.
    text.replace(text.indexOf("%d"), 2, QString::number(pageNo));
    text.replace(text.indexOf("%d"), 2, QString::number(preview_->Model().PageCount()));
    pageLabel_->setText(text);
    pageBox_->setText(QString::number(pageNo));
}

// Leaves the box alone while the user is typing in it, which means it has the focus and its text
// was changed by hand. In any other state the text follows the model.
void TvlmPreviewForm::ShowZoom() {
    if (!zoomBox_->lineEdit()->hasFocus() || !zoomBox_->lineEdit()->isModified())
        zoomBox_->setEditText(QString::fromStdString(ZoomPercentText(preview_->Model().Zoom())));
}

void TvlmPreviewForm::ShowError(const QString& text) {
    QMessageBox::critical(this, ResText("mbError"), text);
}

// Turning off collects the actions it really disabled, and turning on restores exactly those. A
// second call to turn off finds nothing enabled and adds nothing, so the list holds no duplicates.
void TvlmPreviewForm::SetCommandsEnabled(bool enabled) {
    if (enabled) {
        for (QAction* a : disabledByWork_) a->setEnabled(true);
        disabledByWork_.clear();
        return;
    }
    // Only the close button stays: it is how the user stops the work.
    for (QAction* a : toolBar_->actions()) {
        // widgetForAction can give null, hence the test before the name is read.
        QWidget* w = toolBar_->widgetForAction(a);
        if (!a->isEnabled() || (w && w->objectName() == "CancelB")) continue;
        a->setEnabled(false);
        disabledByWork_.push_back(a);
    }
}

// Runs the work with the window busy and the view locked, and turns an exception into an error box
// and a false result. The scope outlives the error box, so commands stay off until the user has
// dismissed it, and a close asked for meanwhile waits as well. Without a failedKey the reason
// stands alone.
bool TvlmPreviewForm::RunLocked(const QString& message, const std::function<void()>& work,
                                const char* failedKey) {
    BusyScope busy(*this);
    preview_->Lock();
    if (!message.isEmpty()) preview_->ShowMessage(message);
    bool ok = true;
    QString error;
    try {
        work();
    } catch (const std::exception& e) {
        ok = false;
        error = FromAnsi(e.what());
    }
    // Reached after success and failure alike, because the exception was caught above; otherwise
    // the view would stay locked.
    preview_->Unlock();
    // The reason may come from a library in its own words; it follows a sentence of ours
    // that says what failed.
    if (!ok) ShowError(failedKey ? ResText(failedKey) + "\n" + error : error);
    return ok;
}

// ---- commands ----

void TvlmPreviewForm::Print(bool checkPrinters) {
    if (busy_) return;
    // A print function set by the host takes over the whole job, so the search for printers below
    // is skipped when there is one.
    const TvlmPrintFunction& hook = ViewerServices().print;
    try {
        if (checkPrinters && !hook) {
            // The printers may have come (or the print server come up) since the list was made.
            if (!Printers().HasPhysicalPrinters()) SetPrinters(nullptr);
            // Fetched again after the reset above, so the test sees the new list and not the old
            // one.
            TvlmPrinters& printers = Printers();
            if (!printers.HasPhysicalPrinters()) {
                ShowError(ResText(printers.ServerReachable ? "pvNoPrinter" : "prServerDown"));
                return;
            }
        }
    } catch (const std::exception& e) {
        ShowError(FromAnsi(e.what()));
        return;
    }
    TvlmPreviewPages& pages = report_.PreviewPages();
    int page = preview_->Model().PageNo();
    // The page on view is handed to the job for a choice of "current page". A stop left over from
    // an earlier run is cleared, or it would end this one at once.
    pages.CurPreviewPage = page;
    pages.StopRequested = false;
    // Called from inside the print loop. Handling events here lets the panel repaint and a click
    // on Cancel arrive; busy_ keeps such events from starting another command on the same pages.
    // Socket notifiers wait until the work is over.
    pages.PageProgressEvent = [this](int n) {
        preview_->ShowMessage(ResText("pvPrintingPage") + " " + QString::number(n), true);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    };
    // The job is named after the report's file, not after the window.
    const QString file = windowFilePath();
    // completeBaseName drops only the last extension: "sales.2.vl3" gives "sales.2". Without a
    // file the window's title is used.
    std::string title = ToAnsi(file.isEmpty() ? windowTitle() : QFileInfo(file).completeBaseName());
    RunLocked(
        {},
        [&] {
            if (hook)
                hook(report_, page);
            else
                PrintPreparedPages(pages, title);
        },
        "pvPrintFailed");
    // RunLocked has caught any failure of the work, so this line is reached after one too and the
    // callback does not outlast the job.
    pages.PageProgressEvent = nullptr;
}

// An empty name makes SaveAs ask for one, so a plain save also goes through the file dialog.
bool TvlmPreviewForm::Save() {
    return SaveAs({});
}

// True means the file was written. Being busy, a dismissed dialog, a refused replacement and a
// failed write all give false, and AskToSaveChanges relies on this to keep the window open.
bool TvlmPreviewForm::SaveAs(const QString& fileName) {
    if (busy_) return false;
    QString chosen = fileName;
    if (chosen.isEmpty()) {
        TvlmFileRequest request;
        // File names are case-sensitive here: the dialog lists both spellings.
        request.filter = ResText("clVL3files") + " (*.vl3)|*.vl3;*.VL3";
        request.defaultExt = ".vl3";
        // The file shown is proposed: saving back is the usual wish.
        request.initialPath = windowFilePath();
        chosen = ChooseFile(this, request);
        if (chosen.isEmpty()) return false;
    }
    QString name = ReportFileName(chosen);
    // The dialog asked about the name chosen; another extension makes another file, which
    // may exist as well.
    if (name != chosen && QFileInfo::exists(name)) {
        QString question = ResText("pvReplaceFile");
        question.replace("%s", QFileInfo(name).fileName());
        // No is the default, so pressing Enter without reading keeps the existing file.
        if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    // repaint draws at once. A plain update would wait for the event loop, which the save holds
    // up, and the area under the closed dialog would stay stale.
    preview_->Workspace()->viewport()->repaint();
    bool saved = RunLocked(
        ResText("pvSavingFile"), [&] { report_.PreviewPages().SaveToFile(ToPath(name)); }, "pvSaveFailed");
    // After a failed save the mark stays, so closing still asks about the changes.
    if (saved) modified_ = false;
    return saved;
}

void TvlmPreviewForm::Load() {
    if (busy_) return;
    QString name = QFileDialog::getOpenFileName(this, {}, {}, ResText("clVL3files") + " (*.vl3 *.VL3)");
    if (name.isEmpty()) return;
    LoadFile(name);
    preview_->Model().SetPageNo(1);
}

bool TvlmPreviewForm::LoadFile(const QString& name) {
    if (busy_) return false;
    preview_->Workspace()->viewport()->repaint();
    const bool loaded = RunLocked(ResText("pvLoadingFile"), [&] {
        // The destructor refreshes the outline and the pages even when LoadFromFile throws, since
        // the view must not go on showing what the report no longer holds. It runs before
        // RunLocked unlocks the view.
        struct Rebuild {
            TvlmPreview* p;
            ~Rebuild() {
                p->RebuildOutline();
                p->PagesChanged();
            }
        } rebuild{preview_};
        report_.PreviewPages().LoadFromFile(ToPath(name), false);
    });
    modified_ = false;
    return loaded;
}

// Follows the same pattern as Print: set the current page, clear the stop, install the callback,
// run locked, remove the callback.
void TvlmPreviewForm::Export(TvlmCustomExportFilter* filter) {
    if (!filter || busy_) return;
    TvlmPreviewPages& pages = report_.PreviewPages();
    pages.CurPreviewPage = preview_->Model().PageNo();
    pages.StopRequested = false;
    pages.PageProgressEvent = [this](int page) {
        preview_->ShowMessage(ResText("pvPrintingPage") + " " + QString::number(page), true);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    };
    // Filled in by RunExport and declared outside the work, because the note about a cancelled run
    // is shown after the window is no longer busy.
    TvlmExportRun run;
    // The table exports show their own progress window at the end; the panel goes first.
    RunLocked(
        {},
        [&] {
            RunExport(
                pages, filter, [this] { preview_->HideMessage(); }, &run);
        },
        "pvExportFailed");
    pages.PageProgressEvent = nullptr;
    // The output of a cancelled run is kept, and may have replaced a complete file of the
    // same name: the user has to know it holds only part of the report.
    if (!run.cancelled) return;
    // The order of the arguments is fixed: %1 is the number of pages written and %2 the number
    // asked for, as in 3 of 10.
    const QString text = ResText("pvExportCancelled").arg(run.pagesExported).arg(run.pagesSelected);
    // A close may be what stopped the export, and it takes this window away next: the
    // note stays with the main window and holds nothing up.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void TvlmPreviewForm::Find() {
    if (busy_) return;
    TvlmSearchDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        // UTF-32 gives one element per code point, so a character outside the basic plane is not
        // split into two halves.
        std::u32string text = dialog.Text().toStdU32String();
        bool fromTop = dialog.FromTop(), caseSensitive = dialog.CaseSensitive();
        // The lambda borrows locals by reference. That holds because RunFind calls it before
        // returning and does not keep it.
        RunFind([&] { preview_->Model().Find(text, caseSensitive, fromTop); });
        findController_->ListDialogSearch(dialog.Text(), caseSensitive);
    }
    // Also called when the dialog was dismissed, so the model is told in both cases that this find
    // is over.
    preview_->Model().SetFindDone();
}

// Passes no text: the model goes on with the search it already has.
void TvlmPreviewForm::FindNext() {
    if (busy_) return;
    RunFind([this] { preview_->Model().FindNext(); });
}

// Unlike RunLocked this does not lock the view, and it shows its message only after a delay, so a
// short find does not flicker.
void TvlmPreviewForm::RunFind(const std::function<void()>& find) {
    // A find through a long report takes seconds: after a moment it shows how far it got,
    // with a Cancel button; F3 then goes on from the page where it stopped. The pages are
    // only reached between two pages of the search, so the view may scroll meanwhile.
    BusyScope busy(*this);
    TvlmPreviewPages& pages = report_.PreviewPages();
    pages.StopRequested = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastEvents = 0;
    // The model calls this as it goes through the pages; true means go on, false stop. Calls
    // closer together than eventsMs return early: with a value of 50, calls at 20, 60 and 90 ms
    // handle events only at 60. The stop request is read after the events, since that is where a
    // click on Cancel sets it.
    preview_->Model().SetFindProgress([&](int index) {
        qint64 now = clock.elapsed();
        if (now - lastEvents < FindPacing().eventsMs) return true;
        lastEvents = now;
        if (now >= FindPacing().messageMs) {
            QString text = ResText("pvFindingPage");
            // index counts from zero, so the page shown is one higher.
            text.replace(text.indexOf("%d"), 2, QString::number(index + 1));
            text.replace(text.indexOf("%d"), 2, QString::number(pages.Count()));
            preview_->ShowMessage(text, true);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return !pages.StopRequested;
    });
    QString error;
    try {
        find();
    } catch (const std::exception& e) {
        error = FromAnsi(e.what());
    }
    // The callback refers to locals of this function and must be removed before they go away. The
    // catch above makes sure this line is reached when the find fails.
    preview_->Model().SetFindProgress({});
    preview_->HideMessage();
    if (!error.isEmpty()) ShowError(error);
}

// Serves both a choice from the list and Enter in the box. The focus goes to the pages first, so
// ShowZoom may write into the box again.
void TvlmPreviewForm::ZoomBoxChosen(const QString& text) {
    if (busy_) return;
    preview_->Workspace()->setFocus();
    // kZoomItems fills positions 0 to 5, so the two modes sit at 6 and 7. Adding or removing a
    // percentage there means changing both numbers here.
    if (text == zoomBox_->itemText(6)) {
        preview_->Model().SetZoomMode(zmPageWidth);
    } else if (text == zoomBox_->itemText(7)) {
        ZoomWholePage();
    } else {
        // Text that is not a number gives an empty result and an error. Blank text is let through
        // without one and leaves the zoom alone.
        std::optional<double> zoom = ParseZoomText(text.toStdString());
        if (!text.trimmed().isEmpty() && !zoom)
            ShowError(ResText("pvBadZoom") + "\n" + FromAnsi(plat::InvalidFloatMessage(ToAnsi(text))));
        else if (zoom)
            preview_->Model().SetZoom(*zoom);
    }
    // The box ends up showing the zoom really set, not what was typed.
    QTimer::singleShot(0, this, [this] {
        // Clearing the mark first lets ShowZoom overwrite the text even if the box still has the
        // focus.
        zoomBox_->lineEdit()->setModified(false);
        ShowZoom();
    });
}

void TvlmPreviewForm::ZoomWholePage() {
    TvlmPreviewModel& m = preview_->Model();
    m.SetZoomMode(zmWholePage);
    // The zoom fits one page; the view has to start at its top for the page to fit.
    if (m.PageCount() > 0) m.SetPageNo(m.PageNo());
}

// Text that cannot be read brings an error and puts the current page number back in the box.
// Either way the focus returns to the pages, so their keys work again.
void TvlmPreviewForm::PageBoxEntered() {
    if (busy_) return;
    std::optional<int> n = ParsePageNumber(pageBox_->text().toStdString());
    if (!n) {
        ShowError(ResText("pvBadPageNumber") + "\n" +
                  FromAnsi(plat::InvalidIntegerMessage(ToAnsi(pageBox_->text()))));
        pageBox_->setText(QString::number(preview_->Model().PageNo()));
    } else {
        preview_->Model().SetPageNo(*n);
    }
    preview_->Workspace()->setFocus();
}

void TvlmPreviewForm::PageSettings() {
    TvlmPreviewModel& model = preview_->Model();
    if (busy_ || model.PageCount() == 0) return;
    TvlmPreviewPages& pages = report_.PreviewPages();
    // The model counts pages from 1 and the stored pages from 0: page 3 has index 2. The other
    // page commands subtract one in the same way.
    int index = model.PageNo() - 1;
    TvlmPageSettings current;
    try {
        current = ReadPageSettings(*pages.GetPage(index));
    } catch (const std::exception& e) {
        ShowError(FromAnsi(e.what()));
        return;
    }
    TvlmPageSettingsForm dialog(current, this);
    if (dialog.exec() != QDialog::Accepted) return;
    TvlmPageSettings chosen = dialog.Settings();
    int pageNo = model.PageNo();
    // Set before the work, so a run over all pages that fails halfway still counts as a change.
    modified_ = true;
    if (dialog.AllPages()) {
        RunLocked(ResText("pvSavingFile"), [&] {
            ApplyPageSettingsToAllPages(pages, chosen, [this, &pages](int done) {
                // Events are handled only every 50 pages, at 50, 100 and so on, to keep the run
                // fast. User input is left waiting, so here the events serve repainting, and the
                // constant true lets the run go through to the end.
                if (done % 50 == 0) {
                    preview_->ShowMessage(QString("%1 / %2").arg(done).arg(pages.Count()));
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                }
                return true;
            });
        });
    } else {
        RunLocked({}, [&] { ApplyPageSettingsToPage(pages, index, chosen); });
    }
    // The view takes in the new page sizes before it is sent back to the page the user was on.
    preview_->PagesChanged();
    model.SetPageNo(pageNo);
}

void TvlmPreviewForm::AddPage() {
    TvlmPreviewModel& model = preview_->Model();
    if (busy_ || model.PageCount() == 0) return;
    int pageNo = model.PageNo();
    report_.PreviewPages().AddEmptyPage(pageNo - 1);
    modified_ = true;
    preview_->PagesChanged();
    model.SetPageNo(pageNo);
}

void TvlmPreviewForm::DeletePage() {
    TvlmPreviewModel& model = preview_->Model();
    if (busy_ || model.PageCount() == 0) return;
    int pageNo = model.PageNo();
    int count = report_.PreviewPages().Count();
    report_.PreviewPages().DeletePage(pageNo - 1);
    // The count tells whether a page was really removed; if not, the report is not marked as
    // changed.
    if (report_.PreviewPages().Count() != count) modified_ = true;
    preview_->PagesChanged();
    // The view stays at the same number where it can. Of five pages, deleting page 3 leaves 3 on
    // view, now the former page 4. Deleting page 5 goes to 4, and deleting page 4 goes to 3.
    if (pageNo >= model.PageCount()) pageNo -= 1;
    model.SetPageNo(pageNo);
}

void TvlmPreviewForm::EditPage() {
    TvlmPreviewModel& model = preview_->Model();
    // The button's state stands for the report's AllowEdit option, so a call that does not come
    // from the button obeys it too.
    if (busy_ || model.PageCount() == 0 || !Action("DesignerB")->isEnabled()) return;
    int pageNo = model.PageNo();
    TvlmPreviewPages& pages = report_.PreviewPages();
    std::unique_ptr<TvlmReport> edited;
    try {
        edited = RunPageEditor(pages, pageNo - 1, this);
    } catch (const std::exception& e) {
        ShowError(FromAnsi(e.what()));
        return;
    }
    // A null result means there is nothing to take over, and the report stays unmarked.
    if (!edited) return;
    modified_ = true;
    RunLocked({}, [&] {
        // Refreshes the view even if ModifyPage throws, as in LoadFile.
        struct Rebuild {
            TvlmPreview* p;
            ~Rebuild() { p->PagesChanged(); }
        } rebuild{preview_};
        // The cast is unchecked: the first object of the report that the editor returns has to be
        // a page. edited owns that page and stays alive until the work is done.
        pages.ModifyPage(pageNo - 1, static_cast<TvlmReportPage&>(*edited->Objects(0)));
    });
    model.SetPageNo(pageNo);
}

void TvlmPreviewForm::ShowTemplate() {
    if (busy_) return;
    try {
        if (!ShowTemplatePages(report_.PreviewPages(), this))
            QMessageBox::information(this, windowTitle(), QString::fromUtf8("這份報表沒有保存範本。"));
    } catch (const std::exception& e) {
        ShowError(FromAnsi(e.what()));
    }
}

// Watches the zoom box, its line edit and the button for editing pages. Returning true ends the
// event here; anything not handled goes on to the base class.
bool TvlmPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == zoomBox_ || watched == zoomBox_->lineEdit()) && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ZoomBoxChosen(zoomBox_->lineEdit()->text());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // Only 編輯頁 has a pop-up; the zoom box is watched for its keys.
        auto* button = qobject_cast<QWidget*>(watched);
        if (button && button == toolBar_->widgetForAction(Action("DesignerB")) &&
            Action("DesignerB")->isEnabled()) {
            // The event's position is relative to the button, while popup wants screen
            // coordinates.
            designerMenu_->popup(button->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TvlmPreviewForm::keyPressEvent(QKeyEvent* event) {
    // Keys the focused child leaves alone reach the window: they work anywhere in it and
    // only in the window that has the focus.
    TvlmPreviewModel& m = preview_->Model();
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    // During work only Escape and Ctrl+W act, and closeEvent turns them into a cancel with a later
    // close. Other keys are swallowed, so they cannot start a command.
    if (busy_) {
        if (event->key() == Qt::Key_Escape || (ctrl && event->key() == Qt::Key_W)) CloseWindow();
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_F3:
            // With the find bar open, F3 and Shift+F3 step through its hits.
            if (!findController_->Step(!(event->modifiers() & Qt::ShiftModifier))) FindNext();
            break;
        case Qt::Key_Escape:
            // Escape works in two stages: the first press closes an open find bar, and only
            // without one does it close the window.
            if (!findController_->CloseBar()) CloseWindow();
            break;
        case Qt::Key_F:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            if (event->modifiers() & Qt::ShiftModifier)
                findController_->OpenBar();
            else
                Find();
            break;
        case Qt::Key_P:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            Print(true);
            break;
        case Qt::Key_S:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            Save();
            break;
        case Qt::Key_W:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            CloseWindow();
            break;
        // Plus often shares a key with the equals sign, so both are taken and Shift is not needed.
        // Each press adds 0.25: from 100% to 125%.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            m.SetZoom(m.Zoom() + 0.25);
            break;
        case Qt::Key_Minus:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            m.SetZoom(m.Zoom() - 0.25);
            break;
        case Qt::Key_0:
            if (!ctrl) return QMainWindow::keyPressEvent(event);
            m.SetZoom(1.0);
            break;
        default:
            return QMainWindow::keyPressEvent(event);
    }
    event->accept();
}

// A QMdiSubWindow asks its inner widget to close in turn, so closeEvent decides in both cases
// whether the window may go.
void TvlmPreviewForm::CloseWindow() {
    // Inside the main window the frame around this window is what closes.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

// True means the window may close. Choosing to save passes on the result of Save, so a dismissed
// file dialog or a failed write keeps the window open with its changes.
bool TvlmPreviewForm::AskToSaveChanges() {
    QMessageBox box(QMessageBox::Question, windowTitle(), ResText("pvSaveChanges"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(ResText("pvSaveButton"));
    box.button(QMessageBox::Discard)->setText(ResText("pvDiscardButton"));
    box.button(QMessageBox::Cancel)->setText(ResText("pvCancel"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return Save();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void TvlmPreviewForm::closeEvent(QCloseEvent* event) {
    // A provisional report has nothing to save, and its window leaves the settings alone.
    if (loading_) {
        event->accept();
        emit closedWhileLoading();
        return;
    }
    // The work is still on the stack, so the window cannot go now. It asks the work to stop,
    // refuses this close and leaves a mark for the end of BusyScope, which closes the window
    // again.
    if (busy_) {
        preview_->Cancel();
        closeAfterWork_ = true;
        event->ignore();
        return;
    }
    if (modified_ && !AskToSaveChanges()) {
        event->ignore();
        return;
    }
    // The next window opens with the outline as this one leaves it.
    try {
        // Reached only when the close will go through. A failure to store the settings is
        // swallowed, because it must not keep the window open.
        plat::SettingsStore store;
        store.WriteInteger("\\Software\\Kestrin\\vl3view", "OutlineWidth", preview_->OutlineWidth());
        store.WriteBool("\\Software\\Kestrin\\vl3view", "OutlineVisible", preview_->OutlineVisible());
        store.Save();
    } catch (const std::exception&) {
    }
    event->accept();
}
