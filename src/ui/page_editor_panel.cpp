/*
 * Shows the font, fill, frame and position of the first selected object and passes the user's
 * choices to the page editing object. A control's handler calls one setter there and then Changed,
 * which fills the controls again and emits edited. Refresh is where the values flow the other way,
 * from the page into the controls; showing_ is set meanwhile, so that filling a control is not
 * taken for a choice. The colour buttons keep their value in a dynamic property, from which the
 * colour picker starts.
 */
#include "ui/page_editor_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "objects/component.h"
#include "platform/graphics_types.h"
#include "platform/numbers.h"
#include "preview/page_editing.h"
#include "ui/localization.h"
#include "ui/viewer_services.h"

namespace {

QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Font names offered first: the faces reports are usually made with, which the font
// configuration maps to the installed ones.
const char* const kFontNames[] = {"新細明體",        "細明體",      "標楷體",  "Arial",
                                  "Times New Roman", "Courier New", "Tahoma",  "MS Sans Serif",
                                  "Verdana",         "PMingLiU",    "MingLiU", "DFKai-SB"};

// The order is that of the buttons in styles_ (B, I, U, S); the constructor, StyleButton and
// Refresh all pair the two arrays by index.
const int kStyleBits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
const int kSideBits[4] = {1 << ftLeft, 1 << ftTop, 1 << ftRight, 1 << ftBottom};

QColor ToQColor(int32_t c) {
    // ColorToRgb's result is read with red in the third byte and blue in the lowest, the reverse
    // of the order FromQColor writes.
    plat::Rgb rgb = plat::ColorToRgb(c);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Packs red into the lowest byte: a QColor of 255, 128, 0 becomes 0x0080FF. Swapping red and blue
// here would store another colour than the one picked.
int32_t FromQColor(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void ShowColor(QToolButton* b, int32_t c) {
    // The exact value is kept on the button because the icon cannot give it back: clNone is only a
    // drawing there. PickColor reads it as its starting colour.
    b->setProperty("tcolor", c);
    QPixmap swatch(16, 16);
    if (c == clNone) {
        swatch.fill(Qt::white);
        // This painter ends with the block, before the one for the border begins; a pixmap takes
        // only one active painter at a time.
        QPainter p(&swatch);
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(1, 15, 15, 1);
    } else {
        swatch.fill(ToQColor(c));
    }
    QPainter p(&swatch);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 15 puts the
    // border on the last column and row of the 16-pixel swatch.
    p.drawRect(0, 0, 15, 15);
    b->setIcon(QIcon(swatch));
}

}  // namespace

TvlmPageEditorPanel::TvlmPageEditorPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("PropertyPanel");
    auto* layout = new QVBoxLayout(this);

    auto* fontBox = new QGroupBox(T("字型"), this);
    fontBox->setObjectName("FontGB");
    auto* fontForm = new QVBoxLayout(fontBox);
    fontName_ = new QComboBox(fontBox);
    fontName_->setObjectName("FontNameCB");
    fontName_->setEditable(true);
    // A typed name is used but does not join the list of offered fonts.
    fontName_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* name : kFontNames) fontName_->addItem(T(name));
    fontForm->addWidget(fontName_);
    auto* sizeRow = new QHBoxLayout;
    fontSize_ = new QSpinBox(fontBox);
    fontSize_->setObjectName("FontSizeE");
    fontSize_->setRange(1, 500);
    // Without this, typing 12 would report 1 and then 12, and both sizes would be set on the page.
    // Now the value comes when Enter is pressed or the box loses focus.
    fontSize_->setKeyboardTracking(false);
    sizeRow->addWidget(new QLabel(T("大小"), fontBox));
    sizeRow->addWidget(fontSize_, 1);
    fontColor_ = new QToolButton(fontBox);
    fontColor_->setObjectName("FontColorB");
    fontColor_->setToolTip(T("文字顏色"));
    sizeRow->addWidget(fontColor_);
    fontForm->addLayout(sizeRow);
    auto* styleRow = new QHBoxLayout;
    const char* styleText[4] = {"B", "I", "U", "S"};
    const char* styleTip[4] = {"粗體", "斜體", "底線", "刪除線"};
    const char* styleName[4] = {"BoldB", "ItalicB", "UnderlineB", "StrikeOutB"};
    for (int i = 0; i < 4; ++i) {
        styles_[i] = new QToolButton(fontBox);
        styles_[i]->setObjectName(styleName[i]);
        styles_[i]->setText(styleText[i]);
        styles_[i]->setToolTip(T(styleTip[i]));
        styles_[i]->setCheckable(true);
        QFont f = styles_[i]->font();
        f.setBold(i == 0);
        f.setItalic(i == 1);
        f.setUnderline(i == 2);
        f.setStrikeOut(i == 3);
        styles_[i]->setFont(f);
        styleRow->addWidget(styles_[i]);
        int bit = kStyleBits[i];
        // The clicked signal comes from the user and not from setChecked, so Refresh can set the
        // button without changing the page. One style goes over with its on or off state, and the
        // other styles are not mentioned.
        connect(styles_[i], &QToolButton::clicked, this, [this, bit](bool on) {
            if (!editing_ || showing_) return;
            editing_->SetFontStyle(bit, on);
            Changed();
        });
    }
    styleRow->addStretch(1);
    fontForm->addLayout(styleRow);
    layout->addWidget(fontBox);

    auto* fillBox = new QGroupBox(T("填滿"), this);
    auto* fillRow = new QHBoxLayout(fillBox);
    fillColor_ = new QToolButton(fillBox);
    fillColor_->setObjectName("FillColorB");
    fillColor_->setToolTip(T("填滿顏色"));
    noFill_ = new QToolButton(fillBox);
    noFill_->setObjectName("NoFillB");
    noFill_->setText(T("無填滿"));
    fillRow->addWidget(new QLabel(T("顏色"), fillBox));
    fillRow->addWidget(fillColor_);
    fillRow->addWidget(noFill_);
    fillRow->addStretch(1);
    layout->addWidget(fillBox);

    auto* frameBox = new QGroupBox(T("框線"), this);
    auto* frameForm = new QFormLayout(frameBox);
    auto* sideRow = new QHBoxLayout;
    const char* sideText[4] = {"左", "上", "右", "下"};
    const char* sideName[4] = {"FrameLeftCB", "FrameTopCB", "FrameRightCB", "FrameBottomCB"};
    for (int i = 0; i < 4; ++i) {
        sides_[i] = new QCheckBox(T(sideText[i]), frameBox);
        sides_[i]->setObjectName(sideName[i]);
        sideRow->addWidget(sides_[i]);
        connect(sides_[i], &QCheckBox::clicked, this, [this] {
            if (!editing_ || showing_) return;
            int typ = 0;
            // Unlike the font styles, the sides go over as one whole mask: with left ticked and
            // top just clicked, both bits are sent. A side missing from the mask is a side
            // switched off.
            for (int k = 0; k < 4; ++k)
                if (sides_[k]->isChecked()) typ |= kSideBits[k];
            editing_->SetFrameSides(typ);
            Changed();
        });
    }
    frameForm->addRow(sideRow);
    frameWidth_ = new QDoubleSpinBox(frameBox);
    frameWidth_->setObjectName("FrameWidthE");
    frameWidth_->setRange(0, 100);
    frameWidth_->setDecimals(1);
    frameWidth_->setSingleStep(0.5);
    frameWidth_->setKeyboardTracking(false);
    frameForm->addRow(T("寬度"), frameWidth_);
    frameStyle_ = new QComboBox(frameBox);
    frameStyle_->setObjectName("FrameStyleCB");
    // An entry's index is the style number: it goes to SetFrameStyle as it is, and Refresh selects
    // the entry by Frame.Style. Reordering the names would change what a choice stores.
    for (const char* s : {"實線", "虛線", "點線", "點虛線", "點點虛線", "雙線"}) frameStyle_->addItem(T(s));
    frameForm->addRow(T("樣式"), frameStyle_);
    frameColor_ = new QToolButton(frameBox);
    frameColor_->setObjectName("FrameColorB");
    frameForm->addRow(T("顏色"), frameColor_);
    layout->addWidget(frameBox);

    position_ = new QLabel(this);
    position_->setObjectName("PositionL");
    position_->setWordWrap(true);
    layout->addWidget(position_);
    layout->addStretch(1);

    // Serves both a pick from the list and typing that ends with Enter or loss of focus. An empty
    // or blank name is ignored, so clearing the box leaves the object's font alone.
    auto setName = [this] {
        if (!editing_ || showing_ || fontName_->currentText().trimmed().isEmpty()) return;
        editing_->SetFontName(ToAnsi(fontName_->currentText().trimmed()));
        Changed();
    };
    connect(fontName_, &QComboBox::activated, this, setName);
    connect(fontName_->lineEdit(), &QLineEdit::editingFinished, this, setName);
    connect(fontSize_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!editing_ || showing_) return;
        editing_->SetFontSize(v);
        Changed();
    });
    connect(fontColor_, &QToolButton::clicked, this,
            [this] { PickColor(fontColor_, [this](int32_t c) { editing_->SetFontColor(c); }); });
    connect(fillColor_, &QToolButton::clicked, this,
            [this] { PickColor(fillColor_, [this](int32_t c) { editing_->SetFillColor(c); }); });
    // No fill is stored as the colour value clNone, which ShowColor then draws as a red stroke on
    // white.
    connect(noFill_, &QToolButton::clicked, this, [this] {
        if (!editing_) return;
        editing_->SetFillColor(clNone);
        Changed();
    });
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!editing_ || showing_) return;
        editing_->SetFrameWidth(v);
        Changed();
    });
    connect(frameStyle_, &QComboBox::activated, this, [this](int index) {
        if (!editing_ || showing_) return;
        editing_->SetFrameStyle(index);
        Changed();
    });
    connect(frameColor_, &QToolButton::clicked, this,
            [this] { PickColor(frameColor_, [this](int32_t c) { editing_->SetFrameColor(c); }); });
    Refresh();
}

// Compares for one exact bit, so a combination of styles finds no button and gives null.
QToolButton* TvlmPageEditorPanel::StyleButton(int bit) const {
    for (int i = 0; i < 4; ++i)
        if (kStyleBits[i] == bit) return styles_[i];
    return nullptr;
}

QCheckBox* TvlmPageEditorPanel::FrameSide(int bit) const {
    for (int i = 0; i < 4; ++i)
        if (kSideBits[i] == bit) return sides_[i];
    return nullptr;
}

void TvlmPageEditorPanel::SetEditing(TvlmPageEditing* editing) {
    editing_ = editing;
    Refresh();
}

void TvlmPageEditorPanel::PickColor(QToolButton* button, const std::function<void(int32_t)>& set) {
    // With nothing selected there is no object to take the colour, so the picker does not open.
    if (!editing_ || editing_->Selection().empty()) return;
    int32_t current = button->property("tcolor").toInt();
    std::optional<QColor> chosen = ViewerServices().pickColor(ToQColor(current), this);
    // No colour means that the user cancelled, and nothing is set or reported. The editing is
    // tested again because it can be taken away while the picker is open, and the setter uses it
    // without a test of its own.
    if (!chosen || !editing_) return;
    set(FromQColor(*chosen));
    Changed();
}

// Refreshing first means that the controls already show what the page now holds when the listeners
// of edited run.
void TvlmPageEditorPanel::Changed() {
    Refresh();
    emit edited();
}

void TvlmPageEditorPanel::Refresh() {
    // Every way out of this method has to clear the flag again; left set, it would make the
    // handlers for font, size and frame ignore the user.
    showing_ = true;
    bool any = editing_ && !editing_->Selection().empty();
    // All groups are set alike first, and the font group is narrowed further down; the other order
    // would enable it again for a picture.
    for (QWidget* w : findChildren<QGroupBox*>()) w->setEnabled(any && !editing_->ReadOnly());
    if (!any) {
        position_->setText(editing_ && editing_->ReadOnly() ? T("範本僅供檢視，無法修改") : QString());
        showing_ = false;
        return;
    }
    // A picture, a line or a shape draws no text: its font is nothing to change.
    bool anyText = false;
    // One text object in the selection is enough to enable the font group, even when the first
    // object, whose font is shown, is not one.
    for (const TvlmView* sel : editing_->Selection()) anyText = anyText || sel->IsTextObject();
    if (auto* fontBox = findChild<QGroupBox*>("FontGB"))
        fontBox->setEnabled(anyText && !editing_->ReadOnly());
    const TvlmView& v = *editing_->Selection().front();
    const TFont& f = v.Font();
    // setValue reports valueChanged for a new number even when code sets it. The blockers stop
    // that for this scope, on top of the showing_ test in the handlers.
    QSignalBlocker b1(fontName_), b2(fontSize_), b3(frameWidth_), b4(frameStyle_);
    fontName_->setCurrentText(FromAnsi(f.Name()));
    fontSize_->setValue(f.Size());
    for (int i = 0; i < 4; ++i) styles_[i]->setChecked(f.Style() & kStyleBits[i]);
    ShowColor(fontColor_, f.Color());
    ShowColor(fillColor_, v.Color);
    for (int i = 0; i < 4; ++i) sides_[i]->setChecked(v.Frame.Typ & kSideBits[i]);
    frameWidth_->setValue(v.Frame.Width);
    // A style number outside the list shows the nearest end: with six entries, 9 selects index 5.
    // Only the display is clamped, because activated is not sent for an index set by code.
    frameStyle_->setCurrentIndex(std::clamp<int>(v.Frame.Style, 0, frameStyle_->count() - 1));
    ShowColor(frameColor_, v.Frame.Color);
    TvlmEditRect r = TvlmPageEditing::Bounds(v);
    auto num = [](double d) { return QString::fromStdString(plat::FloatToText(d)); };
    QString text =
        FromAnsi(v.Description()) + "\n" +
        T("左 %1  上 %2\n寬 %3  高 %4").arg(num(r.Left), num(r.Top), num(v.Width()), num(v.Height()));
    if (editing_->Selection().size() > 1)
        text += "\n" + T("已選取 %1 個物件").arg(editing_->Selection().size());
    position_->setText(text);
    showing_ = false;
}
