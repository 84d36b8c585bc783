/*
 * Gives the viewer's main window its reading modes: full screen, night reading, thumbnails,
 * reloading on change and a properties entry, and lets a report reopen where it was left. The
 * first time a preview's subwindow becomes active, Attach adds its tools and panels and queues the
 * restoring of its place. The checkable menu actions hold the state of the modes, so a preview
 * opened later takes night mode from them. An event filter turns Escape into leaving full screen
 * and a close event into saving the place.
 */
#include "ui/reading_modes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <exception>

#include "platform/settings_store.h"
#include "preview/report_places.h"
#include "storage/report.h"
#include "ui/outline_filter.h"
#include "ui/page_accessibility.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui/preview_workspace.h"
#include "ui/reload_watcher.h"
#include "ui/report_properties_dialog.h"
#include "ui/text_selection_tool.h"
#include "ui/thumbnail_panel.h"

namespace {

// This name also marks a preview as fitted out: Attach looks for a child so named before it adds
// anything.
constexpr const char* kToolName = "TextSelectionTool";
constexpr const char* kSettingsKey = "\\Software\\Kestrin\\vl3view";

// The stamp holds the absolute path, the size and the time of change in whole seconds. Without a
// path or an existing file it stays empty, and the callers then neither restore nor store a place.
TvlmFileStamp StampOf(const TvlmPreviewForm& form) {
    const QFileInfo info(form.windowFilePath());
    if (form.windowFilePath().isEmpty() || !info.exists()) return {};
    return {info.absoluteFilePath().toStdString(), info.size(), info.lastModified().toSecsSinceEpoch()};
}

// Screen readers name each control: buttons and boxes by the hint the mouse shows.
void GiveAccessibleNames(TvlmPreviewForm& form) {
    // A name already set is kept; otherwise the tooltip is used, then the text of a button's
    // default action. Only the ampersand is dropped, so 檢視(&V) becomes 檢視(V).
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->accessibleName().isEmpty()) continue;
        QString name = w->toolTip();
        if (auto* button = qobject_cast<QToolButton*>(w); button && name.isEmpty() && button->defaultAction())
            name = button->defaultAction()->text();
        name.remove('&');
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
    if (auto* more = form.findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName(QString::fromUtf8("更多工具"));
    if (QComboBox* zoom = form.ZoomBox()) {
        zoom->setAccessibleName(QString::fromUtf8("縮放比例"));
        if (QLineEdit* edit = zoom->lineEdit()) edit->setAccessibleName(QString::fromUtf8("縮放比例"));
    }
    form.Preview()->Workspace()->setAccessibleName(QString::fromUtf8("報表頁面"));
    form.Preview()->OutlineTree()->setAccessibleName(QString::fromUtf8("大綱"));
}

}  // namespace

TvlmReadingModes::TvlmReadingModes(QMainWindow& window, QMdiArea& mdi)
    : QObject(&window), window_(window), mdi_(mdi) {
    TvlmInstallPageAccessibility();
    menu_ = new QMenu(QString::fromUtf8("檢視(&V)"), &window);
    menu_->setObjectName("mnuView");
    // Before the window list, after the file menu.
    QList<QAction*> menus = window.menuBar()->actions();
    window.menuBar()->insertMenu(menus.size() > 1 ? menus[1] : nullptr, menu_);

    fullScreen_ = menu_->addAction(QString::fromUtf8("全螢幕(&F)"));
    fullScreen_->setObjectName("mnuFullScreen");
    fullScreen_->setCheckable(true);
    fullScreen_->setShortcut(QKeySequence(Qt::Key_F11));
    fullScreen_->setShortcutContext(Qt::ApplicationShortcut);
    // triggered comes from the user and not from setChecked, so SetFullScreen can set the check
    // mark without calling itself again.
    connect(fullScreen_, &QAction::triggered, this, [this](bool on) { SetFullScreen(on); });
    // The menu bar it lives in hides in full screen: the window keeps the shortcut.
    window.addAction(fullScreen_);

    night_ = menu_->addAction(QString::fromUtf8("夜間閱讀(&N)"));
    night_->setObjectName("mnuNight");
    night_->setCheckable(true);
    night_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(night_, &QAction::triggered, this, [this](bool on) { SetNight(on); });
    window.addAction(night_);

    thumbnails_ = menu_->addAction(QString::fromUtf8("縮圖(&T)"));
    thumbnails_->setObjectName("mnuThumbnails");
    thumbnails_->setCheckable(true);
    connect(thumbnails_, &QAction::triggered, this, [this](bool on) {
        QMdiSubWindow* sub = mdi_.activeSubWindow();
        auto* form = sub ? qobject_cast<TvlmPreviewForm*>(sub->widget()) : nullptr;
        if (auto* panel = form ? form->findChild<TvlmThumbnailPanel*>() : nullptr) panel->setVisible(on);
    });

    reload_ = menu_->addAction(QString::fromUtf8("檔案變更時重新載入(&R)"));
    reload_->setObjectName("mnuReloadOnChange");
    reload_->setCheckable(true);
    reload_->setChecked(true);
    try {
        plat::SettingsStore store;
        if (std::optional<bool> on = store.ReadBool(kSettingsKey, "ReloadOnChange")) reload_->setChecked(*on);
    } catch (const std::exception&) {
    }
    // Connected only after the stored value is applied, since toggled also fires for setChecked
    // and start-up would otherwise write the setting back.
    connect(reload_, &QAction::toggled, this, [](bool on) {
        try {
            plat::SettingsStore store;
            store.WriteBool(kSettingsKey, "ReloadOnChange", on);
            store.Save();
        } catch (const std::exception&) {
            // The switch holds for this session.
        }
    });

    // 內容 in the file menu, before its last group (結束).
    properties_ = new QAction(QString::fromUtf8("內容(&I)..."), &window);
    properties_->setObjectName("mnuProperties");
    properties_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    properties_->setEnabled(false);
    connect(properties_, &QAction::triggered, this, [this] { ShowProperties(); });
    if (auto* file = window.menuBar()->findChild<QMenu*>("mnuFile")) {
        QAction* before = nullptr;
        // The loop ends with the last separator. If the menu has none, before stays null and the
        // entry goes to the end.
        for (QAction* a : file->actions())
            if (a->isSeparator()) before = a;
        file->insertAction(before, properties_);
    }
    window.addAction(properties_);

    connect(&mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        auto* form = sub ? qobject_cast<TvlmPreviewForm*>(sub->widget()) : nullptr;
        properties_->setEnabled(form != nullptr);
        // Attach comes first because it creates the thumbnail panel looked up below.
        if (form) Attach(*form);
        auto* panel = form ? form->findChild<TvlmThumbnailPanel*>() : nullptr;
        thumbnails_->setEnabled(panel != nullptr);
        // isVisibleTo tells whether the panel would show along with its form, so the mark is right
        // even while the form itself is not on screen.
        thumbnails_->setChecked(panel && panel->isVisibleTo(form));
    });
    window.installEventFilter(this);
    qApp->installEventFilter(this);

    // In full screen the menu bar shows while the pointer rests at the top edge.
    auto* edge = new QTimer(this);
    edge->setInterval(150);
    connect(edge, &QTimer::timeout, this, [this] {
        if (!window_.isFullScreen()) return;
        QMenuBar* bar = window_.menuBar();
        const int y = window_.mapFromGlobal(QCursor::pos()).y();
        // With a menu bar 24 pixels high, a pointer at y 0 or 1 shows the bars and one past y 72
        // hides them. In between nothing changes, so they do not flicker, and an open menu keeps
        // them up.
        if (y <= 1 && !bar->isVisible())
            ShowBars(true);
        else if (bar->isVisible() && y > bar->height() + 48 && !QApplication::activePopupWidget())
            ShowBars(false);
    });
    edge->start();
}

void TvlmReadingModes::ShowProperties() {
    QMdiSubWindow* sub = mdi_.activeSubWindow();
    auto* form = sub ? qobject_cast<TvlmPreviewForm*>(sub->widget()) : nullptr;
    if (!form || form->Busy()) return;
    TvlmReportPropertiesDialog dialog(form->windowFilePath(), form->Report().PreviewPages(), &window_);
    dialog.exec();
}

void TvlmReadingModes::ShowBars(bool show) {
    window_.menuBar()->setVisible(show);
    for (QMdiSubWindow* sub : mdi_.subWindowList())
        if (auto* form = qobject_cast<TvlmPreviewForm*>(sub->widget()))
            for (QToolBar* bar : form->findChildren<QToolBar*>()) bar->setVisible(show);
}

bool TvlmReadingModes::Night() const {
    return night_->isChecked();
}

// Also called from the event filter, so it sets the check mark itself to keep the menu and the
// window in step.
void TvlmReadingModes::SetFullScreen(bool on) {
    fullScreen_->setChecked(on);
    if (on == window_.isFullScreen()) return;
    if (on) {
        // Read before the switch to full screen, so that leaving can return to a maximized or a
        // normal window.
        wasMaximized_ = window_.isMaximized();
        ShowBars(false);
        window_.showFullScreen();
    } else {
        ShowBars(true);
        if (wasMaximized_)
            window_.showMaximized();
        else
            window_.showNormal();
    }
}

void TvlmReadingModes::SetNight(bool on) {
    night_->setChecked(on);
    for (QMdiSubWindow* sub : mdi_.subWindowList()) {
        auto* form = qobject_cast<TvlmPreviewForm*>(sub->widget());
        if (!form) continue;
        form->Preview()->Workspace()->Cache().SetNight(on);
        form->Preview()->Workspace()->viewport()->update();
    }
}

TvlmTextSelectionTool* TvlmReadingModes::SelectionOf(TvlmPreviewForm& form) {
    return form.findChild<TvlmTextSelectionTool*>(kToolName, Qt::FindDirectChildrenOnly);
}

// Night mode is applied on every activation, the rest only once per preview.
void TvlmReadingModes::Attach(TvlmPreviewForm& form) {
    form.Preview()->Workspace()->Cache().SetNight(Night());
    if (SelectionOf(form)) return;
    auto* tool = new TvlmTextSelectionTool(*form.Preview(), form);
    tool->setObjectName(kToolName);
    new TvlmOutlineFilter(*form.Preview()->OutlineTree());
    form.Preview()->AddSidePanel(new TvlmThumbnailPanel(form));
    GiveAccessibleNames(form);
    // The watcher gets a question rather than a value, so it reads the menu's switch as it stands
    // at the moment of asking.
    auto* watcher = new TvlmReloadWatcher(form, [this] { return reload_->isChecked(); });
    watcher->setObjectName("ReloadWatcher");
    form.installEventFilter(this);
    attached_.emplace_back(&form);
    // After the window has its size: the zoom modes depend on it.
    QTimer::singleShot(0, &form, [this, f = QPointer<TvlmPreviewForm>(&form)] {
        if (f) RestorePlace(*f);
    });
}

void TvlmReadingModes::RestorePlace(TvlmPreviewForm& form) {
    const TvlmFileStamp stamp = StampOf(form);
    if (stamp.Path.empty()) return;
    std::optional<TvlmReportPlace> place;
    try {
        plat::SettingsStore store;
        place = TvlmReportPlaces(store).Find(stamp);
    } catch (const std::exception&) {
        return;  // an unreadable settings file: the report opens at its start
    }
    if (!place) return;
    TvlmPreviewModel& model = form.Preview()->Model();
    // The outline first: it changes the width a zoom mode fits.
    if (place->OutlineVisible >= 0) {
        // A negative value leaves the outline as it is. Going through the action keeps its check
        // mark in step with the outline; without an action the preview is set directly.
        if (QAction* outline = form.Action("OutlineB"))
            outline->setChecked(place->OutlineVisible == 1);
        else
            form.Preview()->SetOutlineVisible(place->OutlineVisible == 1);
    }
    // zmDefault stands for a zoom given as a number; the other modes are restored by mode, and the
    // stored number is not used.
    if (place->ZoomMode == zmDefault)
        model.SetZoom(place->Zoom);
    else
        model.SetZoomMode(static_cast<TvlmZoomMode>(place->ZoomMode));
    // A place on page 40 is ignored when the report now has only 12 pages; it then stays on the
    // page it opened at.
    if (place->PageNo <= model.PageCount()) model.SetPageNo(place->PageNo);
}

void TvlmReadingModes::RememberPlace(TvlmPreviewForm& form) {
    const TvlmFileStamp stamp = StampOf(form);
    if (stamp.Path.empty()) return;
    const TvlmPreviewModel& model = form.Preview()->Model();
    try {
        plat::SettingsStore store;
        // The outline goes in as 1 or 0, and a page number below 1 is stored as 1.
        TvlmReportPlaces(store).Remember(stamp, {model.PageNo() < 1 ? 1 : model.PageNo(), model.ZoomMode(),
                                                 model.Zoom(), form.Preview()->OutlineVisible() ? 1 : 0});
        store.Save();
    } catch (const std::exception&) {
        // Not remembering a place loses nothing the user made.
    }
}

bool TvlmReadingModes::eventFilter(QObject* watched, QEvent* event) {
    // Dialogs and popups keep Escape for themselves. Returning true stops the key here, so one
    // press does not also act on the focused widget.
    if (event->type() == QEvent::KeyPress && window_.isFullScreen() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !QApplication::activeModalWidget() &&
        !QApplication::activePopupWidget()) {
        // Esc leaves full screen before it does anything else.
        SetFullScreen(false);
        return true;
    }
    // The filter runs before the window handles its close, while the model and the outline can
    // still be read. Closing the main window stores the place of each attached preview that still
    // exists, closing a single preview just its own, and the event then goes on.
    if (event->type() == QEvent::Close) {
        if (watched == &window_) {
            for (const QPointer<TvlmPreviewForm>& f : attached_)
                if (f) RememberPlace(*f);
        } else if (auto* form = qobject_cast<TvlmPreviewForm*>(watched)) {
            RememberPlace(*form);
        }
    }
    return false;
}
