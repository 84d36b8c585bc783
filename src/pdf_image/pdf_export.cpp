#include "pdf_image/pdf_export.h"

#include <exception>

#include "objects/component.h"
#include "objects/drawing_problems.h"
#include "objects/page.h"
#include "pdf_image/pdf_file.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "platform/ui_services.h"
#include "storage/report.h"
#include "storage/resources.h"

TvlmPDFExport::TvlmPDFExport(bool unlisted) : TvlmCustomExportFilter(unlisted) {}

TvlmPDFExport::~TvlmPDFExport() = default;

const TClassInfo& TvlmPDFExport::Class() {
    using namespace props;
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
    Discard();
    failed_ = false;
    if (FileName.empty()) return false;
    // The temporary file is made now, so that a folder that cannot be written to stops the
    // run before any page is drawn.
    output_ = std::make_unique<plat::AtomicFileWriter>(FileName);
    writer_ = std::make_unique<TvlmPDFFile>();
    writer_->Compressed = Compressed;
    writer_->EmbeddedFonts = EmbeddedFonts;
    writer_->SpoolFolder = output_->Folder();
    return true;
}

void TvlmPDFExport::BeginPage(TvlmReportPage& page, int) {
    if (!writer_) throw plat::Error(vlmGet("pdPageBeforeExport"));
    currentPage_ = &writer_->AddPage(page);
}

void TvlmPDFExport::PutObject(TvlmComponent& object) {
    // Unnamed objects (the page background among them) and bands carry nothing to draw.
    if (!object.IsView() || object.Name().empty() || !currentPage_) return;
    TvlmReport* report = SourceReport;
    TvlmDrawingProblems::Scope problems([report](const std::string& m) {
        if (report) report->AddError(m);
    });
    currentPage_->AddObject(static_cast<TvlmView&>(object));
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
        if (writer_->Pages.empty()) throw plat::Error(vlmGet("pdNoPageSelected"));
        writer_->Title = SourceReport ? SourceReport->ReportOptions.Name : std::string();
        plat::FileStream file(output_->TempPath(), plat::FileStream::Mode::Create);
        writer_->SaveToStream(file);
        file.Close();
        output_->Commit();
    } catch (...) {
        Discard();
        throw;
    }
    Discard();
    if (OpenAfterExport) plat::UiServices().OpenDocument(FileName);
}

void TvlmPDFExport::Discard() {
    currentPage_ = nullptr;
    writer_.reset();
    output_.reset();  // removes the temporary file unless it was committed
}
