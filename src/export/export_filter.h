// The export filter protocol: every export is a filter that the prepared pages drive page by
// page (options dialog, begin, for each selected page begin page, every object, end page,
// end), and the process-wide list of registered filters the export menu is built from.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/persistent.h"

class TvlmComponent;
class TvlmPreviewPages;
class TvlmReport;
class TvlmReportPage;

class TvlmCustomExportFilter : public TPersistent {
  public:
    // Registers the filter in ExportFilterList unless unlisted.
    explicit TvlmCustomExportFilter(bool unlisted = false);
    ~TvlmCustomExportFilter() override;
    TvlmCustomExportFilter(const TvlmCustomExportFilter&) = delete;
    TvlmCustomExportFilter& operator=(const TvlmCustomExportFilter&) = delete;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool CurrentPageOnly = false;
    bool Unlisted = false;
    std::string PageRange;               // page-range text; empty = all pages
    TvlmReport* SourceReport = nullptr;  // set by RunExport; not owned
    bool ShowDialog = true;

    // The export menu's text (from the resource table).
    virtual std::string Description() const { return {}; }
    // 1 = OK, 2 = Cancel. The base shows nothing; filters ask the installed dialog service.
    virtual int RunOptionsDialog() { return 1; }
    // Opens the output; false ends the run before any page.
    virtual bool BeginExport() { return true; }
    virtual void BeginPage(TvlmReportPage& page, int index) {
        (void)page;
        (void)index;
    }
    virtual void PutObject(TvlmComponent& object) = 0;
    virtual void EndPage(TvlmReportPage& page, int index) {
        (void)page;
        (void)index;
    }
    virtual void EndExport() {}
};

// Filters in registration order (not owned).
class TvlmExportFilterCollection {
  public:
    void Register(TvlmCustomExportFilter* filter);
    void Unregister(TvlmCustomExportFilter* filter);
    const std::vector<TvlmCustomExportFilter*>& Items() const { return items_; }

  private:
    std::vector<TvlmCustomExportFilter*> items_;
};

TvlmExportFilterCollection& ExportFilterList();

// The options dialogs of the filters. The GUI installs its dialogs; without one (command
// line, tests) every dialog answers OK with the filter's current settings.
class TvlmExportDialogs {
  public:
    virtual ~TvlmExportDialogs() = default;
    // Shows the filter's dialog (named by the dialog class, e.g. "TvlmPDFExportDialog");
    // returns 1 for OK (the filter's properties then hold the choices) or 2 for Cancel.
    virtual int Run(const std::string& dialogClass, TvlmCustomExportFilter& filter);
};
TvlmExportDialogs& ExportDialogs();
// Through InstallServices and ScopedService only (export/services.h); null throws.
std::unique_ptr<TvlmExportDialogs> ExchangeService(std::unique_ptr<TvlmExportDialogs> dialogs);

// Progress of a long export: the GUI shows a window, the command line a line on the
// terminal, tests nothing.
class TvlmExportProgress {
  public:
    virtual ~TvlmExportProgress() = default;
    virtual void Start(int maximum, const std::string& message, bool cancelButton, bool bar) {
        (void)maximum, (void)message, (void)cancelButton, (void)bar;
    }
    virtual void SetPosition(int position) { (void)position; }
    virtual bool CancelRequested() const { return false; }
    virtual void Hide() {}
};
TvlmExportProgress& ExportProgress();
std::unique_ptr<TvlmExportProgress> ExchangeService(std::unique_ptr<TvlmExportProgress> progress);

// How a run that started its output went: the pages it selected, the pages it exported,
// and whether a Cancel stopped it before the last one (the output then holds the pages
// exported so far).
struct TvlmExportRun {
    int pagesSelected = 0;
    int pagesExported = 0;
    bool cancelled = false;
};

// Runs the whole protocol of filter over the pages (null does nothing). Returns false when
// the run was cancelled before any output; errors of the filter propagate after EndExport.
// pagesDone runs after the last page, before EndExport, also after an error: a preview
// hides its message panel there.
bool RunExport(TvlmPreviewPages& pages, TvlmCustomExportFilter* filter,
               const std::function<void()>& pagesDone = {}, TvlmExportRun* run = nullptr);
