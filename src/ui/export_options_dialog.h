// What every export's options dialog shares: the page-range group, the filter's check
// boxes, OK and Cancel, and the save dialog that follows a confirmed OK. The filter is
// changed only when both are confirmed; a Cancel in either leaves it as it was.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "ui/file_dialogs.h"

class QCheckBox;
class QGroupBox;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class TvlmCustomExportFilter;
class TvlmPageRangeGroup;

class TvlmExportOptionsDialog : public QDialog {
    Q_OBJECT

  public:
    // windowClass names the lines the texts come from ("TvlmPDFExportDialog").
    TvlmExportOptionsDialog(std::string_view windowClass, TvlmCustomExportFilter& filter,
                            std::string& fileName, QWidget* parent = nullptr);

    // A check box showing *field, copied back to it on a confirmed run; put in the options
    // group when one was made, else in the dialog's own column.
    QCheckBox* AddCheck(const char* name, bool* field);
    // A titled group for the options that follow (its title from the lines), one per row;
    // EndGroup puts the next ones below it again, two per row.
    QGroupBox* AddGroup(const char* name);
    void EndGroup();
    // The save dialog's filter and extension, from the lines unless set here.
    void SetSaveFilter(const std::string& filter, const QString& defaultExt);
    void SetConfirmOverwrite(bool confirm) { request_.confirmOverwrite = confirm; }

    TvlmPageRangeGroup* PageRange() const { return range_; }
    QPushButton* OkButton() const { return ok_; }

    // Shows the dialog modally, then the save dialog; 1 when both were confirmed (the
    // filter then holds every choice and the file name), 2 otherwise.
    int Run();
    // Refuses a page range that selects nothing, keeping the dialog open.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  protected:
    // A row of its own in the current group for a control of a subclass (label, box).
    void AddRow(QWidget* label, QWidget* field);
    // Copies what the controls hold to the filter; subclasses add their own fields.
    virtual void Apply();

  private:
    void PutButtonsLastInTabOrder();

    std::string_view windowClass_;
    TvlmCustomExportFilter& filter_;
    std::string& fileName_;
    TvlmPageRangeGroup* range_;
    QGridLayout* Area();

    QVBoxLayout* options_;
    QGridLayout* grid_ = nullptr;  // of the current group, or of the plain area
    bool inGroup_ = false;
    int placed_ = 0;  // controls in grid_
    QPushButton* ok_;
    QPushButton* cancel_;
    std::vector<std::pair<QCheckBox*, bool*>> checks_;
    TvlmFileRequest request_;
};
