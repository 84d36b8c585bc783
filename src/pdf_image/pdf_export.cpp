/*
 * Drives one export run from BeginExport to EndExport, collecting the drawn pages in a TvlmPDFFile
 * that is saved in the last step. BeginPage opens a page, PutObject fills it and EndPage closes
 * it, with currentPage_ pointing at the open one. A link may lead to a page the run has not
 * reached yet, so PutObject only queues it, and EndExport resolves the queue through exported_,
 * the map from report pages to document pages. failed_ stays set from the first page that ends in
 * an error until the next BeginExport, and Discard clears the state after successful and failed
 * runs alike.
 */
#include "pdf_image/pdf_export.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "objects/component.h"
#include "objects/drawing_problems.h"
#include "objects/page.h"
#include "pdf_image/pdf_file.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "platform/ui_services.h"
#include "platform/url_policy.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

TvlmPDFExport::TvlmPDFExport(bool unlisted) : TvlmCustomExportFilter(unlisted) {}

// Defined here because the header only declares TvlmPDFFile and AtomicFileWriter; the unique_ptr
// members need the complete types to delete them.
TvlmPDFExport::~TvlmPDFExport() = default;

const TClassInfo& TvlmPDFExport::Class() {
    using namespace props;
    // Takes over the first property of the base class and adds its own. The defaults given here
    // repeat the member initialisers in the header, so change both together.
    static const TClassInfo cls("TvlmPDFExport", &TvlmCustomExportFilter::Class(),
                                [] { return std::make_unique<TvlmPDFExport>(); },
                                {TvlmCustomExportFilter::Class().Props()[0],
                                 BoolField("Compressed", true, &TvlmPDFExport::Compressed),
                                 BoolField("EmbeddedFonts", false, &TvlmPDFExport::EmbeddedFonts),
                                 StrField("FileName", &TvlmPDFExport::FileName),
                                 BoolField("OpenAfterExport", false, &TvlmPDFExport::OpenAfterExport)});
    return cls;
}

std::string TvlmPDFExport::Description() const {
    return vlmGet("PDFexport");
}

int TvlmPDFExport::RunOptionsDialog() {
    return ExportDialogs().Run("TvlmPDFExportDialog", *this);
}

bool TvlmPDFExport::BeginExport() {
    // Drops whatever an unfinished earlier run left behind. With an empty FileName no writer_ is
    // made, so EndExport returns at once and BeginPage throws.
    Discard();
    failed_ = false;
    if (FileName.empty()) return false;
    // The temporary file is made now, so that a folder that cannot be written to stops the
    // run before any page is drawn.
    output_ = std::make_unique<plat::AtomicFileWriter>(FileName);
    writer_ = std::make_unique<TvlmPDFFile>();
    // The options are copied once, so changing them on the filter during a run has no effect on
    // the document.
    writer_->Compressed = Compressed;
    writer_->EmbeddedFonts = EmbeddedFonts;
    // Has to be set before the first page is finished, because the spool is created on first use.
    // Finished pages then wait in the target's folder.
    writer_->SpoolFolder = output_->Folder();
    return true;
}

void TvlmPDFExport::BeginPage(TvlmReportPage& page, int index) {
    if (!writer_) throw plat::Error(vlmGet("pdPageBeforeExport"));
    currentPage_ = &writer_->AddPage(page);
    // The margin is converted to report units, so 10 becomes 37.7953. If the same index is
    // exported twice, the later page replaces the earlier one as the link target.
    exported_[index] = {currentPage_->Number, page.TopMargin * 3.77953};
}

void TvlmPDFExport::PutObject(TvlmComponent& object) {
    // Unnamed objects (the page background among them) and bands carry nothing to draw.
    if (!object.IsView() || object.Name().empty() || !currentPage_) return;
    TvlmReport* report = SourceReport;
    // Messages passed to this callback go to the report's error list; without a source report they
    // are dropped.
    TvlmDrawingProblems::Scope problems([report](const std::string& m) {
        if (report) report->AddError(m);
    });
    // The cast relies on the IsView check above.
    auto& view = static_cast<TvlmView&>(object);
    currentPage_->AddObject(view);
    if (!view.URL.empty()) AddLink(view);
}

void TvlmPDFExport::AddLink(TvlmView& view) {
    const std::string& url = view.URL;
    // The target starts at -1, which AddNavigation reads as an address. The caller has checked
    // that the URL is not empty, so url[0] exists.
    PendingLink link{currentPage_, -1, 0, {}, view.AbsLeft(), view.AbsTop(), view.Width(), view.Height()};
    if (url[0] == '@') {
        int32_t page = 0;
        if (!plat::TryTextToInt(url.substr(1), page) || page < 1) return;
        // "@3" names the third report page and is stored as 2. "@0" or text that is not a number
        // gives no link.
        link.target = page - 1;
    } else if (url[0] == '#') {
        // "#name" looks up an anchor by at most 255 characters of its name. The anchor's page is
        // already 0-based, unlike the number after "@".
        TvlmXMLItem* anchor =
            SourceReport ? SourceReport->PreviewPages().FindAnchor(url.substr(1, 255)) : nullptr;
        int32_t page = 0, top = 0;
        if (!anchor || !plat::TryTextToInt(anchor->Prop("page"), page) || page < 0) return;
        plat::TryTextToInt(anchor->Prop("top"), top);
        link.target = page;
        link.top = top;
    } else {
        // Only the addresses the viewer itself would open; the rest stay plain text.
        const std::optional<std::string> safe = plat::SafeExternalUrl(plat::AnsiToUtf8(url));
        if (!safe) return;
        static const char* const hex = "0123456789ABCDEF";
        for (unsigned char c : *safe) {
            // Bytes outside ASCII and blanks are percent-encoded to keep uri ASCII: the UTF-8
            // bytes C3 A9 become "%C3%A9".
            if (c >= 0x80 || c == ' ')
                link.uri += '%', link.uri += hex[c >> 4], link.uri += hex[c & 15];
            else
                link.uri += static_cast<char>(c);
        }
    }
    links_.push_back(std::move(link));
}

void TvlmPDFExport::AddNavigation() {
    for (const PendingLink& p : links_) {
        TvlmPDFLink link;
        link.Left = p.left, link.Top = p.y, link.Width = p.width, link.Height = p.height;
        if (p.target >= 0) {
            auto it = exported_.find(p.target);
            if (it == exported_.end()) continue;
            link.DestPage = it->second.page;
            // A top of 0 means the paper's edge and gets no margin. Any other value counts from
            // the printable area, so 100 with a margin of 37.8 leads to 137.8.
            link.DestTop = p.top == 0 ? 0 : p.top + it->second.topMargin;
        } else {
            link.Uri = p.uri;
        }
        // Works after the page is finished, because Finish releases only the content; the
        // annotations are written from Links when the document is saved.
        p.page->Links.push_back(std::move(link));
    }
    if (!SourceReport) return;
    // The outline in the order the viewer's tree shows it, each item after its parent.
    TvlmXMLItem* root = SourceReport->PreviewPages().Document().Root()->FindItem("outline");
    // An explicit stack replaces recursion. For A with child A1 and B with child B1, the outline
    // receives A, B, A1, B1 with parents -1, -1, 0, 1.
    std::vector<std::pair<TvlmXMLItem*, int32_t>> pending{{root, -1}};
    while (!pending.empty()) {
        auto [element, parent] = pending.back();
        pending.pop_back();
        const size_t firstChild = pending.size();
        for (int i = 0; i < element->Count(); ++i) {
            TvlmXMLItem* item = element->Items(i);
            TvlmPDFOutlineItem entry;
            entry.Title = item->Prop("text");
            entry.Parent = parent;
            int32_t page = 0, top = 0;
            if (plat::TryTextToInt(item->Prop("page"), page)) {
                // An item whose page was not exported keeps its title and its children, with
                // DestPage left at 0.
                if (auto it = exported_.find(page); it != exported_.end()) {
                    entry.DestPage = it->second.page;
                    if (plat::TryTextToInt(item->Prop("top"), top) && top != 0)
                        entry.DestTop = top + it->second.topMargin;
                }
            }
            writer_->Outline.push_back(std::move(entry));
            if (item->Count() > 0)
                pending.emplace_back(item, static_cast<int32_t>(writer_->Outline.size()) - 1);
        }
        // The stack is popped from its end, so the new children are reversed to have the first one
        // handled first.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstChild), pending.end());
    }
}

void TvlmPDFExport::EndPage(TvlmReportPage&, int) {
    // The export loop ends a page also while an error of that page unwinds.
    if (std::uncaught_exceptions() > 0) failed_ = true;
    if (currentPage_ && !failed_) currentPage_->Finish();
    currentPage_ = nullptr;
}

void TvlmPDFExport::EndExport() {
    if (!writer_) return;
    // The loop calls EndExport from its error handler too; a failed run leaves the target
    // as it was.
    if (failed_ || std::current_exception()) {
        Discard();
        return;
    }
    try {
        // Thrown inside the try block so that the temporary file is removed as in any other
        // failure.
        if (writer_->Pages.empty()) throw plat::Error(vlmGet("pdNoPageSelected"));
        writer_->Title = SourceReport ? SourceReport->ReportOptions.Name : std::string();
        AddNavigation();
        plat::FileStream file(output_->TempPath(), plat::FileStream::Mode::Create);
        writer_->SaveToStream(file);
        // Closed before the commit, so that an error in the last write surfaces while the target
        // is still untouched.
        file.Close();
        output_->Commit();
    } catch (...) {
        Discard();
        throw;
    }
    // Releases the document before the viewer is started; FileName is an option of the filter and
    // survives this.
    Discard();
    if (OpenAfterExport) plat::UiServices().OpenDocument(FileName);
}

void TvlmPDFExport::Discard() {
    // currentPage_ and the queued links point into pages owned by writer_, so they are dropped
    // together with it. Calling this again does no harm.
    currentPage_ = nullptr;
    links_.clear();
    exported_.clear();
    writer_.reset();
    output_.reset();  // removes the temporary file unless it was committed
}
