/*
 * Lets the user choose the options of a text export, with an optional panel that shows one page as
 * the export would write it. The constructor builds the controls, loads them from the caller's
 * filter and reopens the preview if it was on. While the dialog is open, changes go through
 * Changed to Render, which copies the controls into a separate preview filter. The choices reach
 * the caller's filter only in accept, after the range has been checked and a file chosen, so a
 * cancelled dialog leaves its options alone. Running the export is left to the caller.
 */
#include "ui/txt_export_dialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "export/txt_export.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "printing/page_range.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/file_dialogs.h"
#include "ui/localization.h"
#include "ui/page_range_group.h"
#include "ui/qt_services.h"
#include "ui/txt_preview_text.h"

namespace {

constexpr const char* kCls = "TvlmTXTExportDialog";
// The options alone, and the options with the preview panel beside them.
constexpr int kNarrowWidth = 277;
// Both widths include the layout's margins, and the wide one also the spacing between the columns;
// the constructor subtracts these to get the widths of the two columns.
constexpr int kWideWidth = 631;
constexpr int kMinFontSize = 2, kMaxFontSize = 30;

QString Text(const char* componentProperty, const char* fallbackUtf8 = "") {
    return LocalText(kCls, componentProperty, QString::fromUtf8(fallbackUtf8));
}

// The name serves twice, as the object name and as the key of the caption: CB_OEM is looked up as
// CB_OEM.Caption.
QCheckBox* Check(const char* name, QWidget* parent) {
    auto* box = new QCheckBox(Text((std::string(name) + ".Caption").c_str()), parent);
    box->setObjectName(name);
    return box;
}

QRadioButton* Radio(const char* name, QWidget* parent) {
    auto* rb = new QRadioButton(Text((std::string(name) + ".Caption").c_str()), parent);
    rb->setObjectName(name);
    return rb;
}

QSpinBox* Percent(const char* name, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The same limits as in ToPercent; change both together, or a loaded scale is cut to a
    // different range than a typed one.
    spin->setRange(10, 500);
    spin->setSuffix(" %");
    spin->setAccelerated(true);
    return spin;
}

int ToPercent(double scale) {
    // NaN would pass through clamp and has no defined rounding; infinities also end at 100 rather
    // than at a limit. Finite scales are rounded and clamped: 0.333 gives 33, 0.05 gives 10 and
    // 7.0 gives 500.
    if (!std::isfinite(scale)) return 100;
    return static_cast<int>(std::lround(std::clamp(scale * 100, 10.0, 500.0)));
}

// Sets a flag for the time of a rendering and restores it however the rendering ends.
class ScopedFlag {
  public:
    // saved_ is initialised before the body overwrites the flag, so it holds the earlier value.
    ScopedFlag(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~ScopedFlag() { flag_ = saved_; }
    // A copy would restore the flag a second time, perhaps while another rendering has it set.
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool& flag_;
    bool saved_;
};

// How well a family suits the preview: 0 unusable (not there, not monospaced, or without
// box drawing), 1 box drawing, 2 also Chinese characters, 3 these exactly two cells wide
// (the preview stretches characters to their cells, so the font's own widths matter less).
int PreviewFit(const QString& family) {
    QFont font(family, 12);
    font.setStyleHint(QFont::TypeWriter);
    // Qt silently substitutes another font for a missing family, so the name of the font really
    // found is compared with the one asked for.
    if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) return 0;
    QFontMetrics m(font);
    const int cell = m.horizontalAdvance('M');
    // A narrow and a wide letter of equal advance stand for the whole font being monospaced.
    if (cell <= 0 || m.horizontalAdvance('i') != cell) return 0;
    for (char32_t box : {U'\u2500', U'\u2502', U'\u250C', U'\u253C'})
        if (!m.inFontUcs4(box)) return 0;
    const char32_t zhong = U'\u4E2D';
    if (!m.inFontUcs4(zhong)) return 1;
    // With a cell of 10 pixels an advance of 20 scores 3, and one of 19 scores 2.
    return m.horizontalAdvance(QString::fromUcs4(&zhong, 1)) == 2 * cell ? 3 : 2;
}

}  // namespace

QString TvlmTXTExportDialog::PreviewFamily() {
    // Found once per process, since measuring every fixed font is slow; fonts installed later are
    // not noticed until the next start.
    static const QString family = [] {
        QStringList candidates = {"Noto Sans Mono CJK TC", "Noto Sans Mono CJK HK", "Noto Sans Mono CJK SC",
                                  "Noto Sans Mono CJK JP", "Noto Sans Mono CJK KR", "DejaVu Sans Mono",
                                  "Liberation Mono"};
        // The system's other fixed fonts go behind the named ones, so they win only with a better
        // score.
        for (const QString& f : QFontDatabase::families())
            if (QFontDatabase::isFixedPitch(f) && !candidates.contains(f)) candidates << f;
        QString best;
        int bestFit = 0;
        for (const QString& f : candidates) {
            int fit = PreviewFit(f);
            // Strictly greater, so among equal scores the earlier candidate stays. A score of 3
            // cannot be beaten and ends the search.
            if (fit > bestFit) {
                best = f;
                bestFit = fit;
            }
            if (bestFit == 3) break;
        }
        return best.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : best;
    }();
    return family;
}

TvlmTXTExportDialog::TvlmTXTExportDialog(TvlmTXTExport& filter, TvlmPreviewPages* pages, QWidget* parent)
    : QDialog(parent),
      filter_(filter),
      pages_(pages),
      previewFilter_(std::make_unique<TvlmTXTExport>(true)),
      shown_(std::make_unique<TvlmTXTPreview>()) {
    setObjectName(kCls);
    setWindowTitle(Text("Caption"));
    auto* layout = new QHBoxLayout(this);
    // Ties the dialog's size to its layout, so that showing or hiding the panel is enough to
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* options = new QWidget(this);
    options->setFixedWidth(kNarrowWidth - layout->contentsMargins().left() -
                           layout->contentsMargins().right());
    BuildOptions(options);
    layout->addWidget(options, 0, Qt::AlignTop);
    panel_ = BuildPreviewPanel();
    // Narrow column, spacing and panel together make 631: the panel gets 354 less the spacing.
    panel_->setFixedWidth(kWideWidth - kNarrowWidth - layout->spacing());
    panel_->hide();
    layout->addWidget(panel_);

    // Both halves must exist by now, since the page box is filled here too. The preview comes last
    // because rendering reads the loaded controls.
    LoadFields();
    UpdatePreviewButton();
    if (filter_.PreviewOn && pages_) SetPreviewShown(true);
}

// Defined here, where the types held by the unique_ptr members are complete and can be deleted.
TvlmTXTExportDialog::~TvlmTXTExportDialog() = default;

void TvlmTXTExportDialog::BuildOptions(QWidget* panel) {
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);

    // The page range: the report's pages, or those typed; this dialog has no current page.
    auto* rangeBox = new QGroupBox(Text("GroupPageRange.Caption", " 頁數範圍 ").trimmed(), panel);
    rangeBox->setObjectName("GroupPageRange");
    auto* rg = new QGridLayout(rangeBox);
    // Radio buttons exclude each other within one parent, so the range buttons and the frame
    // buttons need separate boxes.
    allRB_ = Radio("AllRB", rangeBox);
    if (allRB_->text().isEmpty()) allRB_->setText(QString::fromUtf8("全部"));
    pageNumbersRB_ = Radio("PageNumbersRB", rangeBox);
    if (pageNumbersRB_->text().isEmpty()) pageNumbersRB_->setText(QString::fromUtf8("頁:"));
    range_ = new QLineEdit(rangeBox);
    range_->setObjectName("E_Range");
    auto* descr =
        new QLabel(Text("DescrL.Caption", "輸入頁數/文件範圍，並以逗號分隔(例如:1,3,5-12)"), rangeBox);
    descr->setObjectName("DescrL");
    descr->setWordWrap(true);
    rg->addWidget(allRB_, 0, 0, 1, 2);
    rg->addWidget(pageNumbersRB_, 1, 0);
    rg->addWidget(range_, 1, 1);
    rg->addWidget(descr, 2, 0, 1, 2);
    v->addWidget(rangeBox);
    // textEdited fires for typing only, not for text set by code, so only the user's own input
    // switches to the typed range.
    connect(range_, &QLineEdit::textEdited, this, [this] { pageNumbersRB_->setChecked(true); });

    auto* optionBox = new QGroupBox(Text("GroupOptions.Caption", " 選項 ").trimmed(), panel);
    optionBox->setObjectName("GroupOptions");
    auto* og = new QGridLayout(optionBox);
    pageBreaks_ = Check("CB_PageBreaks", optionBox);
    oem_ = Check("CB_OEM", optionBox);
    emptyLines_ = Check("CB_EmptyLines", optionBox);
    leadSpaces_ = Check("CB_LeadSpaces", optionBox);
    og->addWidget(pageBreaks_, 0, 0);
    og->addWidget(emptyLines_, 0, 1);
    og->addWidget(oem_, 1, 0);
    og->addWidget(leadSpaces_, 1, 1);
    v->addWidget(optionBox);

    auto* frameBox = new QGroupBox(Text("GroupFrames.Caption", " 框線 ").trimmed(), panel);
    frameBox->setObjectName("GroupFrames");
    auto* fl = new QHBoxLayout(frameBox);
    noFrames_ = Radio("RB_NoneFrames", frameBox);
    simple_ = Radio("RB_Simple", frameBox);
    graph_ = Radio("RB_Graph", frameBox);
    fl->addWidget(noFrames_);
    fl->addWidget(simple_);
    fl->addWidget(graph_);
    v->addWidget(frameBox);

    auto* scaleBox = new QGroupBox(Text("GroupScale.Caption", " 比例 ").trimmed(), panel);
    scaleBox->setObjectName("GroupScale");
    auto* sl = new QHBoxLayout(scaleBox);
    scaleX_ = Percent("E_ScaleX", scaleBox);
    scaleY_ = Percent("E_ScaleY", scaleBox);
    sl->addWidget(new QLabel(Text("LabelScaleX.Caption", "寬"), scaleBox));
    sl->addWidget(scaleX_, 1);
    sl->addWidget(new QLabel(Text("LabelScaleY.Caption", "高"), scaleBox));
    sl->addWidget(scaleY_, 1);
    v->addWidget(scaleBox);

    printAfter_ = Check("CB_PrintAfter", panel);
    save_ = Check("CB_Save", panel);
    v->addWidget(printAfter_);
    v->addWidget(save_);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    previewButton_ = new QPushButton(panel);
    previewButton_->setObjectName("BtnPreview");
    previewButton_->setCheckable(true);
    // Without pages there is nothing to render, and the button stays off for the life of the
    // dialog.
    previewButton_->setEnabled(pages_ != nullptr);
    // Keeps Enter on the OK button even while this one has the focus.
    previewButton_->setAutoDefault(false);
    auto* ok = new QPushButton(Text("OkB.Caption", "確定"), panel);
    ok->setObjectName("OkB");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text("CancelB.Caption", "取消"), panel);
    cancel->setObjectName("CancelB");
    cancel->setAutoDefault(false);
    buttons->addWidget(previewButton_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // accept is virtual, so the click reaches this class's version with its checks and the file
    // dialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled rather than clicked, because SetPreviewShown also switches the button from code and
    // relies on the signal.
    connect(previewButton_, &QPushButton::toggled, this, &TvlmTXTExportDialog::SetPreviewShown);

    connect(oem_, &QCheckBox::toggled, this, &TvlmTXTExportDialog::OemToggled);
    // The print and save boxes and the page range are left out: they do not alter the page shown.
    for (QCheckBox* box : {pageBreaks_, emptyLines_, leadSpaces_})
        connect(box, &QCheckBox::toggled, this, &TvlmTXTExportDialog::Changed);
    // Changing the choice toggles two buttons, one off and one on; reacting only to the latter
    // renders once instead of twice.
    for (QRadioButton* rb : {noFrames_, simple_, graph_})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Changed();
        });
    for (QSpinBox* spin : {scaleX_, scaleY_})
        connect(spin, &QSpinBox::valueChanged, this, &TvlmTXTExportDialog::Changed);
}

QWidget* TvlmTXTExportDialog::BuildPreviewPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel2");
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(Text("LabelPage.Caption", "頁:"), panel));
    page_ = new QSpinBox(panel);
    page_->setObjectName("EPage");
    // At least 1, so that the box keeps a valid range for an empty report or none.
    const int count = pages_ ? std::max(1, pages_->Count()) : 1;
    page_->setRange(1, count);
    bar->addWidget(page_);
    zoomIn_ = new QToolButton(panel);
    zoomIn_->setObjectName("ToolButton1");
    zoomIn_->setText("+");
    zoomIn_->setToolTip(Text("ToolButton1.Hint", "放大字型"));
    zoomOut_ = new QToolButton(panel);
    zoomOut_->setObjectName("ToolButton2");
    zoomOut_->setText(QString::fromUtf8("−"));
    zoomOut_->setToolTip(Text("ToolButton2.Hint", "縮小字型"));
    bar->addWidget(zoomIn_);
    bar->addWidget(zoomOut_);
    bar->addStretch(1);
    pgWidth_ = new QLabel(panel);
    pgWidth_->setObjectName("PgWidth");
    pgHeight_ = new QLabel(panel);
    pgHeight_->setObjectName("PgHeight");
    bar->addWidget(pgWidth_);
    bar->addWidget(pgHeight_);
    v->addLayout(bar);

    preview_ = new QTextEdit(panel);
    preview_->setObjectName("Preview");
    preview_->setReadOnly(true);
    preview_->setLineWrapMode(QTextEdit::NoWrap);
    preview_->setAcceptRichText(false);
    preview_->setMinimumHeight(360);
    v->addWidget(preview_, 1);

    connect(page_, &QSpinBox::valueChanged, this, &TvlmTXTExportDialog::Changed);
    connect(zoomIn_, &QToolButton::clicked, this, [this] { Zoom(+1); });
    connect(zoomOut_, &QToolButton::clicked, this, [this] { Zoom(-1); });
    return panel;
}

void TvlmTXTExportDialog::LoadFields() {
    // Setting the controls fires their signals; the flag makes Changed ignore them, so a
    // half-loaded dialog is never rendered.
    loading_ = true;
    // The range always opens on every page; the last run's range is not offered again.
    allRB_->setChecked(true);
    pageBreaks_->setChecked(filter_.PageBreaks);
    oem_->setChecked(filter_.OEMCodepage);
    emptyLines_->setChecked(filter_.EmptyLines);
    leadSpaces_->setChecked(filter_.LeadSpaces);
    printAfter_->setChecked(filter_.PrintAfter);
    save_->setChecked(true);
    // Needed besides OemToggled: a box that already has the loaded value emits no signal, and the
    // button would keep its initial state.
    graph_->setEnabled(filter_.OEMCodepage);
    // Box drawing without the OEM code page opens as simple frames, the same rule OemToggled keeps
    // later.
    if (!filter_.Borders)
        noFrames_->setChecked(true);
    else if (filter_.Pseudogrpahic && filter_.OEMCodepage)
        graph_->setChecked(true);
    else
        simple_->setChecked(true);
    scaleX_->setValue(ToPercent(filter_.ScaleWidth));
    scaleY_->setValue(ToPercent(filter_.ScaleHeight));
    fontSize_ = std::clamp(filter_.PreviewFontSize, kMinFontSize, kMaxFontSize);
    // The count is tested first because clamp needs its upper limit not to be below the lower one.
    if (pages_ && pages_->Count() > 0)
        page_->setValue(std::clamp(pages_->CurPreviewPage, 1, pages_->Count()));
    loading_ = false;
}

// Carries just the options that shape the text, for the preview and the final export alike, so the
// two agree; the rest is set in accept. Simple frames are Borders without Pseudogrpahic, and 75
// percent becomes 0.75.
void TvlmTXTExportDialog::ApplyTo(TvlmTXTExport& target) const {
    target.Borders = !noFrames_->isChecked();
    target.Pseudogrpahic = graph_->isChecked();
    target.PageBreaks = pageBreaks_->isChecked();
    target.OEMCodepage = oem_->isChecked();
    target.EmptyLines = emptyLines_->isChecked();
    target.LeadSpaces = leadSpaces_->isChecked();
    target.ScaleWidth = scaleX_->value() / 100.0;
    target.ScaleHeight = scaleY_->value() / 100.0;
}

void TvlmTXTExportDialog::OemToggled() {
    const bool on = oem_->isChecked();
    // The box-drawing set exists only in the OEM code page.
    if (!on && graph_->isChecked()) simple_->setChecked(true);
    // Disabled only after the choice has moved away: a disabled button stays checked, and ApplyTo
    // would still read it.
    graph_->setEnabled(on);
    Changed();
}

void TvlmTXTExportDialog::SetPreviewShown(bool on) {
    if (on && !pages_) on = false;
    // The button leads and previewOn_ follows. If they differ, setChecked emits toggled, which
    // calls this method again with both alike, and that inner call does the work; hence the
    // return.
    if (previewButton_->isChecked() != on) {
        previewButton_->setChecked(on);  // comes back here through toggled
        return;
    }
    if (on == previewOn_) return;
    previewOn_ = on;
    UpdatePreviewButton();
    // The dialog grows to the left as much as to the right, so it stays where it was centred.
    const int before = width();
    panel_->setVisible(on);
    // Makes the new size take effect at once, so that width() below is already the new one.
    layout()->activate();
    // Opening grows the width from 277 to 631, so the window moves 177 to the left; closing gives
    // a negative difference and moves it back. Before the dialog is shown it has no place to keep.
    if (isVisible()) move(x() - (width() - before) / 2, y());
    if (on) Render();
}

void TvlmTXTExportDialog::UpdatePreviewButton() {
    previewButton_->setText(previewOn_ ? Text("BtnPreview.CaptionOn", "<< 預覽")
                                       : Text("BtnPreview.Caption", "預覽 >>"));
}

void TvlmTXTExportDialog::Changed() {
    // Nothing is rendered while the panel is hidden; SetPreviewShown renders with the current
    // choices when it opens.
    if (!loading_ && previewOn_) Render();
}

void TvlmTXTExportDialog::Render() {
    if (!pages_) return;
    // The export lets pending events through once per page, so a change can arrive while a
    // rendering runs: it is drawn right after, with the choices as they are then.
    if (rendering_) {
        renderAgain_ = true;
        return;
    }
    // Marks the rendering for calls that arrive meanwhile; being scoped, it is cleared even if an
    // exception leaves this method.
    ScopedFlag busy(rendering_, true);
    do {
        // Cleared before the controls are read: a change arriving after that sets it again and
        // brings another round. Clearing it after the rendering would lose that change.
        renderAgain_ = false;
        ApplyTo(*previewFilter_);
        // No control shows the frame set, so ApplyTo leaves it out and it is copied here.
        previewFilter_->CustomFrameSet = filter_.CustomFrameSet;
        ScopedFlag quiet(filter_.ShowProgress, false);
        // The page box's number is passed as a range of one page. A failure is shown as text in
        // the preview itself, so changing options is not interrupted by message boxes.
        try {
            *shown_ = previewFilter_->RenderPreview(*pages_, std::to_string(page_->value()));
            ShowTxtPreview(*preview_, *shown_, PreviewFont());
            pgWidth_->setText(Text("PgWidth.Caption", "寬: %1").arg(shown_->LongestLine));
            pgHeight_->setText(Text("PgHeight.Caption", "行: %1").arg(shown_->Lines));
        } catch (const std::exception& e) {
            *shown_ = TvlmTXTPreview{};
            // The result was emptied just above, so a later Zoom changes only the font and does
            // not bring back the page drawn before the error.
            preview_->setFont(PreviewFont());
            preview_->setPlainText(FromAnsi(e.what()));
            pgWidth_->clear();
            pgHeight_->clear();
        }
    } while (renderAgain_);
}

void TvlmTXTExportDialog::Zoom(int delta) {
    // At a limit the clamped size equals the old one, 30 + 1 gives 30 again, and nothing is laid
    // out.
    const int size = std::clamp(fontSize_ + delta, kMinFontSize, kMaxFontSize);
    if (size == fontSize_) return;
    fontSize_ = size;
    // The widths of the characters follow the font: the text is laid out again, not rendered.
    if (!shown_->Display.empty())
        ShowTxtPreview(*preview_, *shown_, PreviewFont());
    else
        preview_->setFont(PreviewFont());
}

QFont TvlmTXTExportDialog::PreviewFont() const {
    QFont font(PreviewFamily());
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(fontSize_);
    return font;
}

void TvlmTXTExportDialog::accept() {
    // A range the export would refuse is refused here, while it can still be mended.
    const std::string range = pageNumbersRB_->isChecked() ? ToAnsi(range_->text().trimmed()) : std::string();
    // On a problem the dialog stays open with the range selected for retyping, and no file has
    // been asked for yet.
    if (QString problem = PageRangeProblem(range, pages_ ? pages_->Count() : 0); !problem.isEmpty()) {
        QMessageBox::critical(this, ResText("mbError"), problem);
        range_->setFocus();
        range_->selectAll();
        return;
    }
    TvlmFileRequest request;
    request.save = true;
    request.caption = FromAnsi(filter_.Description());
    request.filter = Text("SaveDialog1.Filter", "文字檔 (點陣式印表機)(*.prn)|*.prn");
    request.defaultExt = Text("SaveDialog1.DefaultExt", ".prn");
    const QString name = ChooseFile(this, request);
    // Cancelling the file dialog closes this one as cancelled too; the filter has not been touched
    // so far.
    if (name.isEmpty()) {
        reject();
        return;
    }
    filter_.Filename = ToPath(name);
    filter_.PageRange = range;
    // This dialog offers no such choice, so a value left from elsewhere must not override the
    // range.
    filter_.CurrentPageOnly = false;
    ApplyTo(filter_);
    filter_.PrintAfter = printAfter_->isChecked();
    filter_.PreviewOn = previewOn_;
    filter_.PreviewFontSize = fontSize_;
    // Comes after all assignments, so that the saved settings include them.
    if (save_->isChecked()) {
        try {
            filter_.SaveSettings();
        } catch (const std::exception& e) {
            // The export itself can go on; only the remembered settings are lost.
            QMessageBox::warning(this, ResText("mbError"), FromAnsi(e.what()));
        }
    }
    // The base class's version closes the dialog; an unqualified call would enter this method
    // again.
    QDialog::accept();
}

int RunTXTExportDialog(TvlmTXTExport& filter, QWidget* parent) {
    // A filter without a report gives null pages: the dialog still works, but without a preview
    // and with a page count of 0 for the range check.
    TvlmPreviewPages* pages = filter.SourceReport ? &filter.SourceReport->PreviewPages() : nullptr;
    TvlmTXTExportDialog dialog(filter, pages, parent);
    // 1 means accepted, with the filter filled in; 2 covers every other way of closing.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}
