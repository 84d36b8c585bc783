// The report component: owner of one prepared report, its option objects and its errors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/component.h"
#include "storage/report_options.h"

class TvlmPreviewPages;
class TvlmDrawText;

class TvlmReport : public TvlmComponent {
  public:
    TvlmReport();
    ~TvlmReport() override;
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool IsReport() const override { return true; }

    TvlmPreviewPages& PreviewPages() { return *previewPages_; }
    // The text layout engine of this report's objects.
    TvlmDrawText& TextEngine();
    // Messages of load and build failures: sorted, duplicates ignored.
    const std::vector<std::string>& Errors() const { return errors_; }
    void AddError(const std::string& message);
    // The errors as text, one per line (CR LF).
    std::string ErrorsText() const;
    // The errors box's text: the heading, then ErrorsText.
    std::string ErrorsBoxText() const;

    // Clears data, sets the engine and preview options the reset touches, and brings the
    // print and report options back to their defaults.
    void Reset();

    TvlmEngineOptions EngineOptions;
    TvlmPreviewOptions PreviewOptions;
    TvlmPrintOptions PrintOptions;
    TvlmReportOptions ReportOptions;
    bool DotMatrixReport = false;
    std::string IniFile = "\\Software\\Kestrin";
    std::string DataSetName;
    std::string ScriptLanguage;
    TStringList ScriptText;
    std::string FileName;  // a template's file; loading prepared pages leaves it empty
    std::string OnAfterPrint, OnBeforePrint, OnClickObject, OnGetValue, OnManualBuild, OnMouseOverObject,
        OnStartReport, OnStopReport, OnUserFunction;

  private:
    std::unique_ptr<TvlmPreviewPages> previewPages_;
    std::unique_ptr<TvlmDrawText> textEngine_;  // made on first use
    std::vector<std::string> errors_;
};

// Shows an error box with the "錯誤" caption through the UI services (stderr when headless).
void ShowErrorBox(const std::string& text);
