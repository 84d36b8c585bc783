#include "pdf_image/pdf_print_output.h"

#include <charconv>

#include "pdf_image/pdf_canvas.h"
#include "pdf_image/pdf_file.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace {

constexpr double kPointsPerMM = 72.0 / 25.4;

// A size from the file as a person reads it: six significant digits.
std::string Millimetres(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

}  // namespace

TvlmPDFPrintOutput::TvlmPDFPrintOutput(const std::string& path, const std::string& title)
    : file_(std::make_unique<plat::FileStream>(path, plat::FileStream::Mode::Create)),
      writer_(std::make_unique<TvlmPDFFile>()) {
    writer_->Compressed = true;
    // The printer gets the faces the screen shows, not whatever it would substitute.
    writer_->EmbeddedFonts = true;
    writer_->EmbedOpenType = true;
    writer_->Title = plat::Utf8ToAnsi(title);
    writer_->Creator = "vl3";
    // Readers show a language mark in the title as a stray character; printed documents have
    // always gone without one.
    writer_->Toolkit.SetLangCode({});
}

TvlmPDFPrintOutput::~TvlmPDFPrintOutput() = default;

plat::Canvas& TvlmPDFPrintOutput::BeginPage(double widthMM, double heightMM, int32_t dpiX, int32_t dpiY,
                                            double originXMM, double originYMM) {
    if (canvas_) EndPage();
    if (!(widthMM > 0) || !(heightMM > 0) || widthMM > 15000 || heightMM > 15000)
        throw plat::Error(plat::Text("plSheetSize", {Millimetres(widthMM), Millimetres(heightMM)}));
    if (dpiX <= 0 || dpiY <= 0) throw plat::Error(plat::Text("plZeroResolution"));
    // Pages are sized in report units (points over 0.75).
    TvlmPDFPage& page = writer_->AddPage(widthMM * kPointsPerMM / 0.75, heightMM * kPointsPerMM / 0.75);
    canvas_ = std::make_unique<TvlmPDFCanvas>(*writer_, page, dpiX, dpiY, originXMM * kPointsPerMM,
                                              originYMM * kPointsPerMM);
    return *canvas_;
}

void TvlmPDFPrintOutput::EndPage() {
    if (!canvas_) return;
    canvas_->Close();
    canvas_.reset();
    writer_->Pages.back()->Finish();
}

void TvlmPDFPrintOutput::Finish() {
    if (finished_) return;
    EndPage();
    finished_ = true;
    writer_->SaveToStream(*file_);
    file_->Close();
}

void TvlmPDFPrintOutput::Install() {
    InstallPrintOutput([](const std::string& path, const std::string& title) {
        return std::make_unique<TvlmPDFPrintOutput>(path, title);
    });
}
