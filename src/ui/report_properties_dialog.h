// The 內容 dialog of a report: file name and size, page count, papers in use, and every
// font the report names with the face it is drawn with here.
#pragma once

#include <QDialog>

class TvlmPreviewPages;

class TvlmReportPropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    TvlmReportPropertiesDialog(const QString& filePath, TvlmPreviewPages& pages, QWidget* parent = nullptr);
};
