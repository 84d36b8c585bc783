// The property panel of the page editor: font, colours and frame of the selected objects.
// It shows the first selected object's values and sets a changed value on every selected
// object that may be changed, as one undo step.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TvlmPageEditing;

class TvlmPageEditorPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TvlmPageEditorPanel(QWidget* parent = nullptr);

    // The editing to show and change (not owned; null for none).
    void SetEditing(TvlmPageEditing* editing);
    // Shows the values of the current selection.
    void Refresh();

    QComboBox* FontName() const { return fontName_; }
    QSpinBox* FontSize() const { return fontSize_; }
    QToolButton* StyleButton(int bit) const;
    QToolButton* FontColor() const { return fontColor_; }
    QToolButton* FillColor() const { return fillColor_; }
    QToolButton* NoFill() const { return noFill_; }
    QCheckBox* FrameSide(int bit) const;
    QDoubleSpinBox* FrameWidth() const { return frameWidth_; }
    QComboBox* FrameStyle() const { return frameStyle_; }
    QToolButton* FrameColor() const { return frameColor_; }

  signals:
    // A value was set on the page.
    void edited();

  private:
    void Changed();
    void PickColor(QToolButton* button, const std::function<void(int32_t)>& set);

    TvlmPageEditing* editing_ = nullptr;  // not owned
    bool showing_ = false;                // values are being shown, not chosen
    QComboBox* fontName_;
    QSpinBox* fontSize_;
    QToolButton* styles_[4];
    QToolButton* fontColor_;
    QToolButton* fillColor_;
    QToolButton* noFill_;
    QCheckBox* sides_[4];
    QDoubleSpinBox* frameWidth_;
    QComboBox* frameStyle_;
    QToolButton* frameColor_;
    QLabel* position_;
};
