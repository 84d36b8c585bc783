// The text export's options dialog: line and frame options, scales, the page range, and a
// preview panel that shows one page as the export will write it, re-rendered on every change.
#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;
class QFont;
class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;
class TvlmPreviewPages;
class TvlmTXTExport;
struct TvlmTXTPreview;

class TvlmTXTExportDialog : public QDialog {
    Q_OBJECT
  public:
    // The fields start from the filter's properties; only OK (with a file name) changes it.
    // pages: what the preview renders; null leaves the preview off.
    TvlmTXTExportDialog(TvlmTXTExport& filter, TvlmPreviewPages* pages, QWidget* parent = nullptr);
    ~TvlmTXTExportDialog() override;

    // Asks for the file; without one the dialog is cancelled.
    void accept() override;

    bool PreviewShown() const { return previewOn_; }
    void SetPreviewShown(bool on);
    // The monospaced family the preview uses: one with the box-drawing characters,
    // preferably with Chinese characters two cells wide.
    static QString PreviewFamily();

  private:
    void BuildOptions(QWidget* panel);
    QWidget* BuildPreviewPanel();
    void LoadFields();
    // The dialog's choices onto a filter (the preview's, or the real one on OK).
    void ApplyTo(TvlmTXTExport& target) const;
    void OemToggled();
    void Changed();
    void UpdatePreviewButton();
    void Render();
    void Zoom(int delta);
    QFont PreviewFont() const;

    TvlmTXTExport& filter_;
    TvlmPreviewPages* pages_;
    // Carries the dialog's current choices for the preview renderings.
    std::unique_ptr<TvlmTXTExport> previewFilter_;
    std::unique_ptr<TvlmTXTPreview> shown_;  // the last rendering, laid out again on zoom
    bool previewOn_ = false;
    bool loading_ = false;
    bool rendering_ = false;
    bool renderAgain_ = false;
    int fontSize_ = 10;

    QRadioButton *allRB_, *pageNumbersRB_;
    QLineEdit* range_;
    QCheckBox *pageBreaks_, *oem_, *emptyLines_, *leadSpaces_, *printAfter_, *save_;
    QRadioButton *noFrames_, *simple_, *graph_;
    QSpinBox *scaleX_, *scaleY_;
    QPushButton* previewButton_;
    QWidget* panel_;
    QTextEdit* preview_;
    QSpinBox* page_;
    QLabel *pgWidth_, *pgHeight_;
    QToolButton *zoomIn_, *zoomOut_;
};

// 1 = OK (the filter's properties hold the choices), 2 = Cancel.
int RunTXTExportDialog(TvlmTXTExport& filter, QWidget* parent);
