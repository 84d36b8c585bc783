/*
 * Puts the page editor window together and keeps its parts in step. Each page gets a
 * TvlmPageEditing, and the tool bar, canvas and panel work on the one current_ selects. A change
 * made by a button or the panel is followed by PageChanged on the canvas and then Refresh, while
 * the canvas reports its own changes by signal. An open text box is committed before undo, redo,
 * delete or closing through OK or reject. The two functions at the end run the window on copies,
 * so the prepared pages are not edited directly.
 */
#include "ui/page_editor.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include "objects/page.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/localization.h"
#include "ui/page_editor_canvas.h"
#include "ui/page_editor_panel.h"

namespace {

QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const char* const kZoomItems[] = {"50%", "75%", "100%", "150%", "200%"};

}  // namespace

// The button handlers use canvas_ before it is created here, which works because they run only
// when triggered. ShowPage comes after all widgets exist, since its Refresh touches the actions,
// the panel and the status line.
TvlmPageEditor::TvlmPageEditor(const std::vector<TvlmReportPage*>& pages, bool readOnly, int totalPages,
                               QWidget* parent)
    : QDialog(parent), totalPages_(totalPages) {
    setObjectName("TvlmPageEditor");
    setWindowTitle(readOnly ? T("範本") : T("編輯頁[*]"));
    setSizeGripEnabled(true);
    for (TvlmReportPage* p : pages) editings_.push_back(std::make_unique<TvlmPageEditing>(*p, readOnly));

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName("EditorToolBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->setMenuBar(bar);
    // The object name is the key by which Action finds the button later. The tool tip shows only
    // the first of several shortcuts.
    auto add = [&](const char* name, const char* text, const QList<QKeySequence>& keys, auto run) {
        QAction* a = bar->addAction(T(text));
        a->setObjectName(name);
        a->setShortcuts(keys);
        QString tip = T(text);
        if (!keys.isEmpty()) tip += " (" + keys.first().toString(QKeySequence::NativeText) + ")";
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, run);
        actions_.push_back(a);
        return a;
    };
    add("UndoB", "復原", {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] {
        // Text still in the box becomes an edit of its own first, so Undo takes back that text
        // rather than the step before it.
        canvas_->CommitTextEdit();
        Editing().Undo();
        canvas_->PageChanged();
        Refresh();
    });
    add("RedoB", "重做", {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        [this] {
            canvas_->CommitTextEdit();
            Editing().Redo();
            canvas_->PageChanged();
            Refresh();
        });
    add("DeleteB", "刪除物件", {}, [this] {
        canvas_->CommitTextEdit();
        Editing().DeleteSelection();
        canvas_->PageChanged();
        Refresh();
    });
    add("EditTextB", "編輯文字", {}, [this] { canvas_->BeginTextEdit(); });
    bar->addSeparator();
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName("ZoomCB");
    zoomBox_->setToolTip(T("顯示比例"));
    for (const char* z : kZoomItems) zoomBox_->addItem(z);
    zoomBox_->setCurrentText("100%");
    connect(zoomBox_, &QComboBox::activated, this, [this] {
        QString text = zoomBox_->currentText();
        // "150%" becomes "150" and then a zoom of 1.5.
        text.remove('%');
        canvas_->SetZoom(text.toDouble() / 100);
    });
    bar->addWidget(zoomBox_);
    // With a single page pageBox_ stays null, which ShowPage tests for.
    if (pages.size() > 1) {
        bar->addSeparator();
        pageBox_ = new QComboBox(bar);
        pageBox_->setObjectName("TemplateCB");
        for (TvlmReportPage* p : pages)
            pageBox_->addItem(FromAnsi(p->Name() + " (" + p->Description() + ")"));
        // The activated signal comes from the user's choice only, so setCurrentIndex inside
        // ShowPage does not call back into it.
        connect(pageBox_, &QComboBox::activated, this, &TvlmPageEditor::ShowPage);
        bar->addWidget(pageBox_);
    }

    auto* body = new QHBoxLayout;
    canvas_ = new TvlmPageEditorCanvas;
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("SheetScroll");
    // The scroll area takes ownership of the canvas, which was created without a parent.
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);
    body->addWidget(scroll_, 1);
    panel_ = new TvlmPageEditorPanel(this);
    panel_->setFixedWidth(230);
    body->addWidget(panel_);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName("EditorStatus");
    bottom->addWidget(status_, 1);
    auto* buttons = new QDialogButtonBox(this);
    if (readOnly) {
        QPushButton* close = buttons->addButton(T("關閉"), QDialogButtonBox::RejectRole);
        close->setObjectName("CloseB");
    } else {
        QPushButton* ok = buttons->addButton(T("確定"), QDialogButtonBox::AcceptRole);
        ok->setObjectName("OkB");
        QPushButton* cancel = buttons->addButton(T("取消"), QDialogButtonBox::RejectRole);
        cancel->setObjectName("CancelB");
        // The Cancel button means it: changes go without a question.
        connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    }
    // Without this, Enter pressed elsewhere in the dialog, or passed on by the canvas, could press
    // one of these buttons.
    for (QPushButton* b : buttons->findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Committed before accept, so that text still in the box counts in Modified.
        canvas_->CommitTextEdit();
        accept();
    });
    // In an editing window the Cancel button already closes through its own handler, so rejected
    // is connected for the read-only window alone.
    if (readOnly) connect(buttons, &QDialogButtonBox::rejected, this, [this] { QDialog::reject(); });
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    connect(canvas_, &TvlmPageEditorCanvas::edited, this, &TvlmPageEditor::Refresh);
    connect(canvas_, &TvlmPageEditorCanvas::selectionChanged, this, &TvlmPageEditor::Refresh);
    connect(panel_, &TvlmPageEditorPanel::edited, this, [this] {
        canvas_->PageChanged();
        Refresh();
    });
    ShowPage(0);

    // At the page's size where the screen allows it.
    QSize want = canvas_->sizeHint() + QSize(panel_->width() + 40, bar->sizeHint().height() + 80);
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // At most 92% of the free screen: 1920 by 1040 allows 1766 by 957.
        QSize room = screen->availableGeometry().size() * 0.92;
        want = want.boundedTo(room);
    }
    resize(want);
    canvas_->setFocus();
}

// The members, editings_ among them, are destroyed before the base class deletes the child
// widgets, so the children must let go of the editings here.
TvlmPageEditor::~TvlmPageEditor() {
    // The canvas may still point at an editing being destroyed with this window.
    canvas_->SetEditing(nullptr, 0);
    panel_->SetEditing(nullptr);
}

// Returns null for an unknown name. Refresh uses the result untested, so its names must match
// those given in the constructor.
QAction* TvlmPageEditor::Action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

bool TvlmPageEditor::Modified() const {
    for (const auto& e : editings_)
        if (e->Modified()) return true;
    return false;
}

void TvlmPageEditor::ShowPage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= editings_.size()) return;
    // Switching pages drops the text still open in the box; it does not commit it.
    canvas_->CancelTextEdit();
    current_ = static_cast<size_t>(index);
    canvas_->SetEditing(&Editing(), totalPages_);
    panel_->SetEditing(&Editing());
    if (pageBox_) pageBox_->setCurrentIndex(index);
    Refresh();
}

void TvlmPageEditor::Refresh() {
    TvlmPageEditing& e = Editing();
    bool editable = !e.ReadOnly();
    Action("UndoB")->setEnabled(editable && e.CanUndo());
    Action("RedoB")->setEnabled(editable && e.CanRedo());
    Action("DeleteB")->setEnabled(editable && !e.Selection().empty());
    // Text editing needs exactly one selected object, and one that has text lines.
    Action("EditTextB")
        ->setEnabled(editable && e.Selection().size() == 1 && e.Selection().front()->TextLines());
    panel_->Refresh();
    status_->setText(editable ? T("拖動物件以移動，拖動控點以調整大小；方向鍵移動，Shift+方向鍵調整大小，"
                                  "Tab 選取下一個，Enter 或按兩下編輯文字")
                              : T("範本僅供檢視"));
    // Shows or hides the mark that "[*]" stands for in the window title.
    setWindowModified(Modified());
}

// Escape and the window's close button arrive here, while the Cancel button calls QDialog::reject
// directly. Committing first lets Modified see text still in the box. Answering Cancel, or closing
// the question, leaves the editor open.
void TvlmPageEditor::reject() {
    canvas_->CommitTextEdit();
    if (!Modified() || Editing().ReadOnly()) return QDialog::reject();
    QMessageBox::StandardButton answer =
        QMessageBox::question(this, windowTitle(), T("此頁已修改，要保留變更嗎?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        accept();
    else if (answer == QMessageBox::No)
        QDialog::reject();
}

// ---- the hand-over from the preview ----

std::unique_ptr<TvlmReport> RunPageEditor(TvlmPreviewPages& pages, int index, QWidget* parent) {
    if (index < 0 || index >= pages.Count()) return nullptr;
    TvlmReportPage* prepared = pages.GetPage(index);
    if (!prepared) return nullptr;
    // The edited page lives in a report of its own, as pages built for a report do.
    auto temp = std::make_unique<TvlmReport>();
    auto* page = static_cast<TvlmReportPage*>(temp->AddChild(MakeEditablePage(*prepared)));
    // Every second page of a mirrored report prints with its margins swapped; it is edited
    // as it prints and stored as it was.
    bool mirrored = page->MirrorMargins && index % 2 == 1;
    // Index counts from 0, so index 1, the second page, is swapped: margins of 20 left and 10
    // right are edited as 10 and 20.
    if (mirrored) std::swap(page->LeftMargin, page->RightMargin);
    TvlmPageEditor editor({page}, false, pages.Count(), parent);
    editor.setWindowTitle(T("編輯頁 - 頁 %1[*]").arg(index + 1));
    // Pressing OK without having changed anything counts as nothing to keep.
    bool keep = editor.exec() == QDialog::Accepted && editor.Modified();
    // Swapped back before either return, so the page handed over has its margins stored as they
    // came.
    if (mirrored) std::swap(page->LeftMargin, page->RightMargin);
    if (!keep) return nullptr;
    return temp;
}

bool ShowTemplatePages(TvlmPreviewPages& pages, QWidget* parent) {
    if (pages.SourcePages().empty()) return false;
    // Declared before the viewer and so destroyed after it: the copies belong to this report and
    // must outlive the window showing them.
    TvlmReport temp;
    std::vector<TvlmReportPage*> copies;
    for (const auto& source : pages.SourcePages())
        copies.push_back(static_cast<TvlmReportPage*>(temp.AddChild(CopyPage(*source))));
    TvlmPageEditor viewer(copies, true, pages.Count(), parent);
    viewer.exec();
    return true;
}
