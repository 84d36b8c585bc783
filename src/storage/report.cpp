/*
 * Holds the options, error list and prepared pages of one report and describes its properties to
 * the serializer through Class. The constructor creates the page container with a pointer back to
 * the report, then Reset sets the starting options. Failures met while pages are used arrive
 * through AddError and leave as text through ErrorsText and ErrorsBoxText. ShowErrorBox stands
 * apart from the class and shows whatever text it is given.
 */
#include "storage/report.h"

#include <algorithm>

#include "objects/draw_text.h"
#include "platform/ui_services.h"
#include "storage/preview_pages.h"
#include "storage/resources.h"

// The container receives this while the report is still being built: textEngine_ and errors_ are
// declared after previewPages_ and do not exist yet. The container's constructor must therefore
// not call AddError or TextEngine, nor may its destructor, as those members are destroyed first.
TvlmReport::TvlmReport() : previewPages_(std::make_unique<TvlmPreviewPages>(this)) {
    Reset();
}

// Defined here because the unique_ptr members need the complete TvlmPreviewPages and TvlmDrawText,
// which the header only declares.
TvlmReport::~TvlmReport() = default;

TvlmDrawText& TvlmReport::TextEngine() {
    if (!textEngine_) textEngine_ = std::make_unique<TvlmDrawText>();
    return *textEngine_;
}

// lower_bound finds both the duplicate and the place to insert, which works only while errors_
// stays sorted. Adding "b", "a", "b" leaves "a", "b": the order in which the errors happened is
// not kept.
void TvlmReport::AddError(const std::string& message) {
    auto it = std::lower_bound(errors_.begin(), errors_.end(), message);
    if (it == errors_.end() || *it != message) errors_.insert(it, message);
}

std::string TvlmReport::ErrorsText() const {
    std::string t;
    // The last line ends in CR LF too; without errors the text is empty.
    for (const std::string& e : errors_) t += e + "\r\n";
    return t;
}

std::string TvlmReport::ErrorsBoxText() const {
    // The heading is there even when the list of errors is empty, so a caller that wants no box
    // then has to look at Errors() first.
    return vlmGet("clErrors") + "\r\n" + ErrorsText();
}

// Engine and preview options are set field by field, so whatever else they hold stays, while print
// and report options are replaced whole. The errors, the prepared pages, FileName, IniFile,
// DataSetName and the event names are not touched.
void TvlmReport::Reset() {
    EngineOptions.ConvertNulls = true;
    EngineOptions.DoublePass = false;
    PreviewOptions.OutlineVisible = false;
    PreviewOptions.OutlineWidth = 120;
    PrintOptions = TvlmPrintOptions();
    ReportOptions = TvlmReportOptions();
    DotMatrixReport = false;
    ScriptLanguage.clear();
    ScriptText.Clear();
}

// The description is built on the first call and shared by all reports; the names in it are the
// property names under which values are found.
const TClassInfo& TvlmReport::Class() {
    using namespace props;
    using T = TvlmReport;
    // Turns a pointer to an option member into a property whose getter returns that member's
    // address, so the options are read and changed in place inside the report and never change
    // owner.
    auto obj = [](const char* name, auto member) {
        return Object(name, [member](TPersistent& p) -> TPersistent* { return &(As<T>(p).*member); });
    };
    // Continues the class description of TvlmComponent. "Preview" is a known name without storage:
    // its getter gives null and its setter drops the value.
    static const TClassInfo cls(
        "TvlmReport", &TvlmComponent::Class(), [] { return std::make_unique<TvlmReport>(); },
        {
            viewprops::Name(),
            viewprops::Tag(),
            viewprops::DataSet(),
            StrField("DataSetName", &T::DataSetName),
            BoolField("DotMatrixReport", false, &T::DotMatrixReport),
            obj("EngineOptions", &T::EngineOptions),
            StrField("IniFile", &T::IniFile),
            Ref(
                "Preview", [](const TPersistent&) -> TvlmComponent* { return nullptr; },
                [](TPersistent&, TvlmComponent*) {}),
            obj("PreviewOptions", &T::PreviewOptions),
            obj("PrintOptions", &T::PrintOptions),
            obj("ReportOptions", &T::ReportOptions),
            StrField("ScriptLanguage", &T::ScriptLanguage),
            ListField("ScriptText", &T::ScriptText),
            StrField("OnAfterPrint", &T::OnAfterPrint),
            StrField("OnBeforePrint", &T::OnBeforePrint),
            StrField("OnClickObject", &T::OnClickObject),
            StrField("OnGetValue", &T::OnGetValue),
            StrField("OnManualBuild", &T::OnManualBuild),
            StrField("OnMouseOverObject", &T::OnMouseOverObject),
            StrField("OnStartReport", &T::OnStartReport),
            StrField("OnStopReport", &T::OnStopReport),
            StrField("OnUserFunction", &T::OnUserFunction),
        });
    return cls;
}

void ShowErrorBox(const std::string& text) {
    // The caption comes from vlmGet and so is in the ANSI code page; the text is passed on as it
    // was given.
    plat::UiServices().ShowMessage(vlmGet("mbError"), text, plat::MessageKind::Error);
}
