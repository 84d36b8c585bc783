// The page editor window: one prepared page (or the report's templates, to look at) on a
// sheet at the page's size, a tool bar with undo, redo, delete and zoom, and the property
// panel. Run modally; the caller reads Modified afterwards.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "preview/page_editing.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class TvlmPageEditorCanvas;
class TvlmPageEditorPanel;
class TvlmPreviewPages;
class TvlmReport;
class TvlmReportPage;

class TvlmPageEditor : public QDialog {
    Q_OBJECT
  public:
    // Shows pages (not owned; they outlive the window): the first one to edit, or with
    // readOnly all of them to look at, one at a time. totalPages is what the total-pages
    // placeholders show.
    TvlmPageEditor(const std::vector<TvlmReportPage*>& pages, bool readOnly, int totalPages,
                   QWidget* parent = nullptr);
    ~TvlmPageEditor() override;

    TvlmPageEditing& Editing() { return *editings_[current_]; }
    TvlmPageEditorCanvas* Canvas() const { return canvas_; }
    TvlmPageEditorPanel* Panel() const { return panel_; }
    QComboBox* PageBox() const { return pageBox_; }
    QAction* Action(const QString& name) const;
    // Whether the edited page differs from what it was when the window opened.
    bool Modified() const;
    // Shows template index (read-only windows).
    void ShowPage(int index);

  public slots:
    // Closing with changes asks whether to keep them.
    void reject() override;

  private:
    void Refresh();

    std::vector<std::unique_ptr<TvlmPageEditing>> editings_;
    size_t current_ = 0;
    int totalPages_;
    TvlmPageEditorCanvas* canvas_;
    TvlmPageEditorPanel* panel_;
    QScrollArea* scroll_;
    QComboBox* pageBox_ = nullptr;
    QComboBox* zoomBox_;
    QLabel* status_;
    std::vector<QAction*> actions_;
};

// Edit page: a flattened copy of the prepared page index goes to the editor in a temporary
// report. When the user keeps changes, that report comes back (its first child is the
// edited page, for ModifyPage); otherwise none. A page that cannot be built throws before
// the window opens.
std::unique_ptr<TvlmReport> RunPageEditor(TvlmPreviewPages& pages, int index, QWidget* parent);
// Show template: copies of the report's templates in a read-only editor. False when the
// report keeps none.
bool ShowTemplatePages(TvlmPreviewPages& pages, QWidget* parent);
