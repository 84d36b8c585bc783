// A printer of the system: a CUPS destination. Its papers are the destination's media
// mapped to the Windows paper numbers by size (papers the table lacks get numbers from 257
// up, as drivers number their own forms), its bins the media sources, its margins those
// the destination states for each paper. A document is drawn onto PDF and sent when it
// ends, or kept in FileName when that is set.
//
// The printing system takes paper, paper source, sides and copies per job, not per page:
// a run of pages that asks for the same of them is one job, and a document whose pages ask
// for different papers or sources (a first page from its own tray, a landscape A3 page in
// an A4 report) goes out as consecutive jobs, in page order, as many as it takes, so that
// each sheet comes out as asked. Such parts are held until every one is accepted and then
// released in order; when one is refused, the others are cancelled: a document prints
// whole or not at all.
#pragma once

#include <memory>

#include "platform/printer_services.h"
#include "printing/printer.h"

namespace plat {
class PrinterJob;
}  // namespace plat

class TvlmPrinter : public TvlmCustomPrinter {
  public:
    // queue: the destination's name as the system knows it (UTF-8).
    explicit TvlmPrinter(const std::string& queue);
    ~TvlmPrinter() override;

    void Init() override;
    void BeginDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void EndDoc() override;
    void Abort() override;
    void BeginRAWDoc() override;
    void WriteRAWDoc(const std::string& bytes) override;
    void EndRAWDoc() override;
    void SetViewParams(int32_t paper, double width, double height, int32_t orientation) override;
    void SetPrintParams(int32_t paper, double width, double height, int32_t orientation, int32_t bin,
                        int32_t copies, int32_t duplex) override;
    std::string DisplayName() const override { return queue_; }
    void CheckReady(int32_t copiesPerPage, std::vector<std::string>& warnings) override;
    bool MakesCopies() const override { return FileName.empty(); }
    bool TwoSided() const override;
    std::string StateText() override;

    const std::string& Queue() const { return queue_; }
    // The printing system's ids of the jobs the last document (or raw document) went out as.
    const std::vector<int>& JobIds() const { return jobIds_; }

  protected:
    // What the destination supports (the printing system's answer; tests supply their own).
    virtual plat::PrinterCapabilities ReadCapabilities();
    // How the destination stands now; throws plat::PrintServiceError.
    virtual plat::PrinterStatus ReadStatus();
    // Sends one finished PDF as a job and returns its id; throws plat::PrintServiceError
    // when it is refused.
    virtual int SendJob(const std::string& pdfPath, const plat::JobSettings& settings,
                        const std::string& title);
    virtual void ReleaseJob(int jobId);
    virtual void CancelJob(int jobId);

  private:
    // Pages of the document that share their job settings, spooled into one file.
    struct Segment {
        std::string path;
        plat::JobSettings settings;
        std::unique_ptr<TvlmPrintOutput> document;
    };
    struct Sheet {
        double width = 0, height = 0;  // portrait
        double left = 0, top = 0, right = 0, bottom = 0;
        std::string keyword;  // empty: not one of the printer's papers
    };
    Sheet SheetOf(int32_t paper, double width, double height) const;
    void ApplySheet(const Sheet& sheet, int32_t paper, int32_t orientation);
    void RequireUsable() const;
    void DropDocument();
    TvlmPrintOutput& DocumentForPage();
    void SendSegments();
    void NotePaper(double width, double height);

    std::string queue_;
    plat::PrinterCapabilities caps_;
    std::vector<int32_t> mediaNumbers_;                           // parallel to caps_.media
    std::vector<std::pair<int32_t, std::string>> sourceNumbers_;  // bin number -> media-source
    plat::JobSettings pageSettings_;
    std::vector<Segment> segments_;
    std::unique_ptr<plat::PrinterJob> rawJob_;
    std::vector<int> jobIds_;
};

// The system's printers in the server's order, the default destination current.
std::unique_ptr<TvlmPrinters> BuildSystemPrinters();
