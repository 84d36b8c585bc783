/*
 * Drives an export filter over the prepared pages of a report and holds the process-wide filter
 * list, dialog service and progress service. RunExport settles the options and the page selection,
 * opens the output with BeginExport, hands the selected pages to ExportPage one by one and closes
 * with EndExport. ExportPage sends the page background and then the page's objects through
 * PutObject, between BeginPage and EndPage. The cached page is changed in place meanwhile, and
 * PaperEdgeOrigin puts its position and the memos' fonts back when the scope ends, also after an
 * exception.
 */
#include "export/export_filter.h"

#include <algorithm>
#include <stdexcept>

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "platform/numbers.h"
#include "platform/ui_services.h"
#include "printing/page_range.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

// ---- filter base and list ----

TvlmCustomExportFilter::TvlmCustomExportFilter(bool unlisted) : Unlisted(unlisted) {
    // The derived part of the filter is not built yet at this point, so Register may store the
    // pointer but must not call the filter's virtual methods.
    if (!Unlisted) ExportFilterList().Register(this);
}

TvlmCustomExportFilter::~TvlmCustomExportFilter() {
    // Unlisted must keep the value it had at construction: set to true later, it would leave a
    // pointer to a destroyed filter in the list.
    if (!Unlisted) ExportFilterList().Unregister(this);
}

const TClassInfo& TvlmCustomExportFilter::Class() {
    using namespace props;
    static const TClassInfo cls("TvlmCustomExportFilter", nullptr, nullptr,
                                {BoolField("ShowDialog", true, &TvlmCustomExportFilter::ShowDialog)});
    return cls;
}

void TvlmExportFilterCollection::Register(TvlmCustomExportFilter* filter) {
    if (!filter) return;
    // A second registration is ignored, so a filter appears once and keeps its first place in the
    // order.
    if (std::find(items_.begin(), items_.end(), filter) != items_.end()) return;
    items_.push_back(filter);
}

void TvlmExportFilterCollection::Unregister(TvlmCustomExportFilter* filter) {
    items_.erase(std::remove(items_.begin(), items_.end(), filter), items_.end());
}

TvlmExportFilterCollection& ExportFilterList() {
    // Built on first use, so a filter constructed during static initialisation finds a ready list.
    // A listed static filter is also destroyed before the list, because the list was completed
    // inside the filter's constructor.
    static TvlmExportFilterCollection list;
    return list;
}

int TvlmExportDialogs::Run(const std::string&, TvlmCustomExportFilter&) {
    return 1;
}

namespace {
std::unique_ptr<TvlmExportDialogs>& DialogsSlot() {
    // The slot starts with the base service and ExchangeService refuses null, so ExportDialogs can
    // dereference it without a check. ProgressSlot follows the same rule.
    static std::unique_ptr<TvlmExportDialogs> d = std::make_unique<TvlmExportDialogs>();
    return d;
}
std::unique_ptr<TvlmExportProgress>& ProgressSlot() {
    static std::unique_ptr<TvlmExportProgress> p = std::make_unique<TvlmExportProgress>();
    return p;
}
}  // namespace

TvlmExportDialogs& ExportDialogs() {
    return *DialogsSlot();
}
std::unique_ptr<TvlmExportDialogs> ExchangeService(std::unique_ptr<TvlmExportDialogs> d) {
    if (!d) throw std::logic_error("TvlmExportDialogs is missing");
    // After the swap d holds the previous service, which the caller owns and can install again
    // later. A reference taken earlier from ExportDialogs still means that old object and dies
    // with it.
    std::swap(DialogsSlot(), d);
    return d;
}
TvlmExportProgress& ExportProgress() {
    return *ProgressSlot();
}
std::unique_ptr<TvlmExportProgress> ExchangeService(std::unique_ptr<TvlmExportProgress> p) {
    if (!p) throw std::logic_error("TvlmExportProgress is missing");
    std::swap(ProgressSlot(), p);
    return p;
}

// ---- the export loop ----

namespace {

// Moves a page's origin to the paper edge and lets highlighted memos export in their
// highlight font; both are put back at the end of the scope.
class PaperEdgeOrigin {
  public:
    PaperEdgeOrigin(TvlmReportPage& page, int index) : page_(page), left_(page.Left()), top_(page.Top()) {
        // index counts from 0, so odd indexes are the even-numbered pages: with MirrorMargins,
        // page 2 (index 1) starts at its right margin's width.
        const bool mirrored = page.MirrorMargins && index % 2 == 1;
        page.SetLeft((mirrored ? page.RightMargin : page.LeftMargin) * kUnitsPerMM);
        page.SetTop(page.TopMargin * kUnitsPerMM);
    }
    ~PaperEdgeOrigin() {
        // Going backwards means that a memo saved twice would end with the font that was saved
        // first, its own.
        for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it) {
            it->memo->SetFont(it->font);
            if (it->parentFont) it->memo->SetParentFont(true);
        }
        page_.SetLeft(left_);
        page_.SetTop(top_);
    }
    // A copy would put the position and the fonts back a second time, at the end of its own scope.
    PaperEdgeOrigin(const PaperEdgeOrigin&) = delete;
    PaperEdgeOrigin& operator=(const PaperEdgeOrigin&) = delete;

    void UseHighlightFont(TvlmCustomMemoView& memo) {
        fonts_.push_back({&memo, memo.Font(), memo.ParentFont()});
        memo.SetFont(memo.Highlight.Font);
    }

  private:
    struct SavedFont {
        TvlmCustomMemoView* memo;
        TFont font;
        bool parentFont;
    };
    TvlmReportPage& page_;
    double left_, top_;
    std::vector<SavedFont> fonts_;
};

void ExportPage(TvlmPreviewPages& pages, TvlmCustomExportFilter& filter, int index) {
    TvlmReportPage* page = pages.GetPage(index);
    if (!page) return;
    if (pages.PageProgressEvent) pages.PageProgressEvent(index + 1);
    const plat::PicturePageScope pictures;  // the page's pictures share one memory budget
    // The guard is set up after this call, so a BeginPage that throws gets no EndPage.
    filter.BeginPage(*page, index);
    struct EndPageGuard {
        TvlmCustomExportFilter& f;
        TvlmReportPage& p;
        int i;
        bool done = false;
        ~EndPageGuard() {
            if (!done) {
                // This runs while another exception unwinds the stack; a second one leaving the
                // destructor would end the program, so it is swallowed and the first one reaches
                // RunExport.
                try {
                    f.EndPage(p, i);
                } catch (...) {
                }
            }
        }
    } guard{filter, *page, index};

    // Object positions are measured from the paper edge during an export; the page in the
    // cache gets its own origin back afterwards, so the next export or repaint reuses it.
    PaperEdgeOrigin origin(*page, index);

    // The page background always comes first, even when there is nothing to paint.
    {
        // The picture view lives for this block alone, so a filter must not keep its address after
        // PutObject. Left and Top already hold the margins, so the background covers the area
        // inside them.
        TvlmPictureView bg;
        bg.Color = page->BackgroundView().Color;
        bg.Frame.Assign(page->BackgroundView().Frame);
        bg.Picture.Assign(page->BackgroundView().Picture);
        bg.Stretched = true;
        bg.KeepAspectRatio = false;
        bg.SetBounds(page->Left(), page->Top(),
                     page->Width() - (page->LeftMargin + page->RightMargin) * kUnitsPerMM,
                     page->Height() - (page->TopMargin + page->BottomMargin) * kUnitsPerMM);
        filter.PutObject(bg);
    }
    // The count covers the whole report, not the selection: exporting pages 2 and 3 of 10 still
    // sets TotalPages to 10.
    int total = pages.Count();
    for (TvlmComponent* c : page->AllObjects()) {
        if (c->IsTextObject()) {
            // The cast is unchecked and relies on IsTextObject being true just for classes derived
            // from TvlmCustomMemoView.
            auto* memo = static_cast<TvlmCustomMemoView*>(c);
            if (memo->Highlight.Active) origin.UseHighlightFont(*memo);
            memo->TotalPages = total;
            if (memo->AllowExpressions) memo->ReplaceTotalPages();
        }
        filter.PutObject(*c);
    }
    // Set before the call, so an EndPage that throws is not called again by the guard.
    guard.done = true;
    filter.EndPage(*page, index);
}

// An empty list stands for all pages. Otherwise one number within 1 to count is enough: with 5
// pages, "7" alone selects nothing, while "7" and "5" select page 5. Entries that are not numbers
// are passed over.
bool SelectsAnyPage(const std::vector<std::string>& list, int count) {
    if (list.empty()) return count > 0;
    for (const std::string& number : list) {
        int32_t n = 0;
        if (plat::TryTextToInt(number, n) && n >= 1 && n <= count) return true;
    }
    return false;
}

std::string EmptySelectionMessage(const TvlmCustomExportFilter& filter, int count) {
    // A report without pages gets its own message, whatever range was asked for.
    if (count == 0) return vlmGet("exNoPages");
    std::string text = vlmGet(filter.CurrentPageOnly ? "exCurrentPageMissing" : "exNoPageSelected");
    // The range is the user's own text: it goes in last, as it is, never read as a format.
    if (size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(count));
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, filter.PageRange);
    return text;
}

}  // namespace

bool RunExport(TvlmPreviewPages& pages, TvlmCustomExportFilter* filter,
               const std::function<void()>& pagesDone, TvlmExportRun* run) {
    TvlmExportRun unused;
    TvlmExportRun& r = run ? *run : unused;
    // Cleared before the early returns, so a caller's TvlmExportRun never shows the counts of an
    // earlier run.
    r = {};
    if (!filter) return false;
    filter->SourceReport = pages.Report();
    if (filter->ShowDialog && filter->RunOptionsDialog() != 1) return false;
    // This comes after the dialog, which may change CurrentPageOnly, and overwrites PageRange on
    // the filter for good. A current page of 0 counts as page 1; one beyond the last page selects
    // nothing and raises the error below.
    if (filter->CurrentPageOnly) filter->PageRange = std::to_string(std::max(1, pages.CurPreviewPage));
    // A stop left over from an earlier run would otherwise end this one after its first page.
    pages.StopRequested = false;
    std::vector<std::string> list;
    ParsePageRange(filter->PageRange, list, pages.Count());
    // Every format answers a selection without pages the same way: an error that names
    // it, raised before the output is opened, so no file is made or replaced.
    if (!SelectsAnyPage(list, pages.Count()))
        throw plat::Error(EmptySelectionMessage(*filter, pages.Count()));
    for (int index = 0; index < pages.Count(); ++index)
        if (PageSelected(list, index + 1)) ++r.pagesSelected;
    // If BeginExport declines, neither pagesDone nor EndExport is called, and the run shows its
    // selected pages with none exported. The call stands outside the try, so EndExport does not
    // follow an exception from it either.
    if (!filter->BeginExport()) return true;
    try {
        for (int index = 0; index < pages.Count(); ++index) {
            if (!PageSelected(list, index + 1)) continue;
            ExportPage(pages, *filter, index);
            ++r.pagesExported;
            if (pages.StopRequested || ExportProgress().CancelRequested()) {
                // A stop after the last selected page is not a cancel: with 5 pages selected,
                // stopping after 3 sets the flag, stopping after 5 does not.
                r.cancelled = r.pagesExported < r.pagesSelected;
                break;
            }
            // A stop that arrives while these events are handled is noticed after the next
            // selected page has been exported.
            plat::UiServices().ProcessPendingEvents();
        }
    } catch (...) {
        // The same closing steps as after a normal run, in the same order, before the error goes
        // on to the caller.
        if (pagesDone) pagesDone();
        ExportProgress().Hide();
        filter->EndExport();
        throw;
    }
    if (pagesDone) pagesDone();
    ExportProgress().Hide();
    filter->EndExport();
    return true;
}
