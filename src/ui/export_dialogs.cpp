/*
 * Connects export filters to their Qt option windows. A dialog class name arrives at
 * QtExportDialogs::Run, which picks the function that builds the matching dialog over the filter's
 * own fields and returns that dialog's result. Names that match no window, or a filter of another
 * type, fall through to the base class. The two factories at the end hand the dialog and progress
 * services to the caller, who owns them.
 */
#include "ui/export_dialogs.h"

#include <memory>

#include "export/export_filter.h"
#include "export/html_export.h"
#include "export/rtf_export.h"
#include "export/txt_export.h"
#include "export/xlsx_export.h"
#include "export/xml_export.h"
#include "pdf_image/image_export.h"
#include "pdf_image/pdf_export.h"
#include "ui/export_options_dialog.h"
#include "ui/image_export_dialog.h"
#include "ui/progress_window.h"
#include "ui/qt_services.h"
#include "ui/txt_export_dialog.h"

namespace {

// A check box of a dialog and the filter's property it shows.
struct Check {
    const char* name;
    // Points into the filter itself, so the filter has to outlive the dialog that is given this
    // pointer.
    bool* field;
};

// Shared by the windows that are a plain column of check boxes. Checks are added in list order,
// and all of them before Run. The fileName reference is the filter's own FileName, not a copy.
int RunChecksDialog(const char* windowClass, TvlmCustomExportFilter& filter, std::string& fileName,
                    std::initializer_list<Check> checks) {
    TvlmExportOptionsDialog dialog(windowClass, filter, fileName, DialogParent());
    for (const Check& c : checks) dialog.AddCheck(c.name, c.field);
    return dialog.Run();
}

int RunHTMLDialog(TvlmHTMLExport& f) {
    return RunChecksDialog("TvlmHTMLExportDialog", f, f.FileName,
                           {{"StylesCB", &f.ExportStyles},
                            {"PicturesCB", &f.ExportPictures},
                            {"PicsSameCB", &f.PicsInSameFolder},
                            {"FixWidthCB", &f.FixedWidth},
                            {"NavigatorCB", &f.Navigator},
                            {"MultipageCB", &f.Multipage},
                            {"MozillaCB", &f.MozillaFrames},
                            {"OpenAfterCB", &f.OpenAfterExport}});
}

int RunRTFDialog(TvlmRTFExport& f) {
    return RunChecksDialog("TvlmRTFExportDialog", f, f.FileName,
                           {{"PicturesCB", &f.ExportPictures},
                            {"PageBreaksCB", &f.ExportPageBreaks},
                            {"WCB", &f.Wysiwyg},
                            {"OpenCB", &f.OpenAfterExport}});
}

int RunXMLDialog(TvlmXMLExport& f) {
    return RunChecksDialog("TvlmXMLExportDialog", f, f.FileName,
                           {{"StylesCB", &f.ExportStyles},
                            {"PageBreaksCB", &f.ExportPageBreaks},
                            {"WCB", &f.Wysiwyg},
                            {"OpenExcelCB", &f.OpenExcelAfterExport}});
}

int RunXLSDialog(TvlmXLSExport& f) {
    return RunChecksDialog("TvlmXLSExportDialog", f, f.FileName,
                           {{"StylesCB", &f.ExportStyles},
                            {"PicturesCB", &f.ExportPictures},
                            {"MergeCB", &f.MergeCells},
                            {"WCB", &f.Wysiwyg},
                            {"OpenExcelCB", &f.OpenExcelAfterExport}});
}

// Built by hand instead of through RunChecksDialog because two of its boxes sit inside a group;
// OpenAfterCB is added after EndGroup and so stays outside it.
int RunPDFDialog(TvlmPDFExport& f) {
    TvlmExportOptionsDialog dialog("TvlmPDFExportDialog", f, f.FileName, DialogParent());
    dialog.AddGroup("GroupOptions");
    dialog.AddCheck("CompressedCB", &f.Compressed);
    dialog.AddCheck("EmbeddedFontsCB", &f.EmbeddedFonts);
    dialog.EndGroup();
    dialog.AddCheck("OpenAfterCB", &f.OpenAfterExport);
    return dialog.Run();
}

// Takes the base class of image exports, so one window serves each filter derived from it.
int RunIMGDialog(TvlmCustomImageExport& f) {
    TvlmIMGExportDialog dialog(f, DialogParent());
    return dialog.Run();
}

// The dialog for a class name, run when the filter is of the kind that dialog serves.
template <class Filter>
bool Dispatch(const std::string& dialogClass, const char* name, TvlmCustomExportFilter& filter,
              int (*run)(Filter&), int& result) {
    // Filter is deduced from run's parameter, so the type tested by the cast and the type the
    // dialog function expects cannot differ. False means that no dialog was run and result is
    // untouched; true means that result holds the dialog's answer.
    if (dialogClass != name) return false;
    auto* f = dynamic_cast<Filter*>(&filter);
    // A matching name is not enough: "TvlmPDFExportDialog" with a filter that is no TvlmPDFExport
    // gives null here, the remaining names do not match either, and the call ends in the base
    // class.
    if (!f) return false;
    result = run(*f);
    return true;
}

class QtExportDialogs : public TvlmExportDialogs {
  public:
    int Run(const std::string& dialogClass, TvlmCustomExportFilter& filter) override {
        if (dialogClass == "TvlmTXTExportDialog")
            return RunTXTExportDialog(static_cast<TvlmTXTExport&>(filter), DialogParent());
        // This starting value is never returned: result is read only after a Dispatch has returned
        // true, and by then it has been assigned.
        int result = 2;
        // The || chain stops at the first Dispatch that ran a dialog, so at most one window opens
        // per call.
        if (Dispatch(dialogClass, "TvlmHTMLExportDialog", filter, RunHTMLDialog, result) ||
            Dispatch(dialogClass, "TvlmRTFExportDialog", filter, RunRTFDialog, result) ||
            Dispatch(dialogClass, "TvlmXMLExportDialog", filter, RunXMLDialog, result) ||
            Dispatch(dialogClass, "TvlmXLSExportDialog", filter, RunXLSDialog, result) ||
            Dispatch(dialogClass, "TvlmPDFExportDialog", filter, RunPDFDialog, result) ||
            Dispatch(dialogClass, "TvlmIMGExportDialog", filter, RunIMGDialog, result))
            return result;
        // A filter without a window of its own runs with the settings it has.
        return TvlmExportDialogs::Run(dialogClass, filter);
    }
};

}  // namespace

std::unique_ptr<TvlmExportDialogs> MakeQtExportDialogs() {
    return std::make_unique<QtExportDialogs>();
}

std::unique_ptr<TvlmExportProgress> MakeQtExportProgress() {
    return std::make_unique<TvlmProgressService>();
}
