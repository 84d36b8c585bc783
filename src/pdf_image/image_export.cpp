#include "pdf_image/image_export.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "objects/component.h"
#include "objects/drawing_problems.h"
#include "objects/page.h"
#include "objects/page_drawing.h"
#include "pdf_image/tiff_writer.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

void Put16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A Windows bitmap file of a DIB with a colour table (the monochrome page images).
std::string IndexedBmp(const TvlmDib& dib) {
    constexpr uint32_t kFileHeader = 14, kInfoHeader = 40;
    const uint64_t stride = TvlmDib::RowStride(dib.Width, dib.BitCount);
    const uint64_t imageSize = stride * static_cast<uint64_t>(std::abs(static_cast<int64_t>(dib.Height)));
    const uint64_t headers = kFileHeader + kInfoHeader + 4 * dib.ColorTable.size();
    if (headers + imageSize > UINT32_MAX) throw plat::Error(vlmGet("plBmpFileTooLarge"));
    std::string out(static_cast<size_t>(headers), '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(headers + imageSize));
    Put32(out, 10, static_cast<uint32_t>(headers));
    Put32(out, 14, kInfoHeader);
    Put32(out, 18, static_cast<uint32_t>(dib.Width));
    Put32(out, 22, static_cast<uint32_t>(dib.Height));
    Put16(out, 26, 1);
    Put16(out, 28, dib.BitCount);
    Put32(out, 34, static_cast<uint32_t>(imageSize));
    Put32(out, 38, 3780);  // 96 dpi in pixels per metre
    Put32(out, 42, 3780);
    Put32(out, 46, static_cast<uint32_t>(dib.ColorTable.size()));
    for (size_t i = 0; i < dib.ColorTable.size(); ++i)
        Put32(out, kFileHeader + kInfoHeader + 4 * i, dib.ColorTable[i]);
    out.append(dib.Bits, 0, static_cast<size_t>(imageSize));
    return out;
}

std::vector<TPropInfo> ImageExportProps(bool withQuality) {
    using namespace props;
    using T = TvlmCustomImageExport;
    std::vector<TPropInfo> p = TvlmCustomExportFilter::Class().Props();
    p.push_back(BoolField("CropImages", true, &T::CropImages));
    p.push_back(BoolField("Monochrome", false, &T::Monochrome));
    p.push_back(StrField("FileName", &T::FileName));
    if (withQuality) p.push_back(IntField("JPEGQuality", NoDefault, &T::JPEGQuality));
    return p;
}

}  // namespace

// ---- the shared page drawing ----

TvlmCustomImageExport::TvlmCustomImageExport(bool unlisted) : TvlmCustomExportFilter(unlisted) {}

TvlmCustomImageExport::~TvlmCustomImageExport() = default;

const TClassInfo& TvlmCustomImageExport::Class() {
    static const TClassInfo cls("TvlmCustomImageExport", &TvlmCustomExportFilter::Class(), nullptr,
                                ImageExportProps(false));
    return cls;
}

int TvlmCustomImageExport::RunOptionsDialog() {
    return ExportDialogs().Run("TvlmIMGExportDialog", *this);
}

bool TvlmCustomImageExport::BeginExport() {
    CurrentPageOnly = false;
    pageCounter_ = 0;
    return !FileName.empty();
}

void TvlmCustomImageExport::BeginPage(TvlmReportPage& page, int index) {
    ++pageCounter_;
    pendingErrors_ = std::uncaught_exceptions();
    canvas_.reset();
    bitmap_ = plat::Bitmap();
    // The whole sheet at 96 dpi. A page size read from a damaged file must not turn into an
    // allocation the machine cannot make.
    int64_t width = std::max<int64_t>(1, plat::Round(page.Width()));
    int64_t height = std::max<int64_t>(1, plat::Round(page.Height()));
    if (width > plat::kMaxPicturePixels || height > plat::kMaxPicturePixels ||
        width * height > plat::kMaxPicturePixels)
        throw plat::Error(plat::Text(
            "imPageTooLarge", {std::to_string(index + 1), std::to_string(width), std::to_string(height)}));
    bitmap_ = plat::Bitmap(static_cast<int32_t>(width), static_cast<int32_t>(height), 0xFFFFFFFF);
    // A 1-bit image keeps no grey edges, so glyphs are drawn without smoothing there.
    canvas_ = plat::CreateBitmapCanvas(bitmap_, 96, 96, !Monochrome);
    cropRight_ = 0;
    cropBottom_ = 0;
    cropLeft_ = plat::Round(page.Width());
    cropTop_ = plat::Round(page.Height());
}

void TvlmCustomImageExport::PutObject(TvlmComponent& object) {
    if (!object.IsView() || !canvas_) return;
    auto& view = static_cast<TvlmView&>(object);
    const double left = view.AbsLeft(), top = view.AbsTop();
    const double right = left + view.Width(), bottom = top + view.Height();
    if (left < static_cast<double>(cropLeft_)) cropLeft_ = plat::Round(left);
    if (top < static_cast<double>(cropTop_)) cropTop_ = plat::Round(top);
    // One more pixel on the right and bottom keeps the closing frame lines in the picture.
    // (Rounding saturates, so the pixel is added below the top of the range.)
    if (!(static_cast<double>(cropRight_) >= right))
        cropRight_ = std::min(plat::Round(right), INT64_MAX - 1) + 1;
    if (!(static_cast<double>(cropBottom_) >= bottom))
        cropBottom_ = std::min(plat::Round(bottom), INT64_MAX - 1) + 1;

    // An object that cannot draw itself is reported and left out; the page goes on.
    TvlmDrawingProblems::Scope problems([this](const std::string& m) {
        if (SourceReport) SourceReport->AddError(m);
    });
    DrawViewReportingFailure(view, *canvas_, 1, 1, 0, 0);
}

void TvlmCustomImageExport::EndPage(TvlmReportPage&, int) {
    canvas_.reset();
    struct Release {
        plat::Bitmap& bitmap;
        ~Release() { bitmap = plat::Bitmap(); }
    } release{bitmap_};
    // The export loop also ends a page that failed part-way (from its unwinding); an image
    // of half a page must not be written as if it were the page.
    if (std::uncaught_exceptions() > pendingErrors_ || bitmap_.Empty()) return;
    if (CropImages) Crop();
    SaveImage();
}

void TvlmCustomImageExport::Crop() {
    // Objects reaching past the sheet were not drawn there: the box stays on the sheet.
    const int64_t w = bitmap_.Width(), h = bitmap_.Height();
    const int64_t left = std::clamp<int64_t>(cropLeft_, 0, w), top = std::clamp<int64_t>(cropTop_, 0, h);
    const int64_t right = std::clamp<int64_t>(cropRight_, 0, w),
                  bottom = std::clamp<int64_t>(cropBottom_, 0, h);
    // Nothing was drawn on the sheet: there is no box to cut to, so the sheet stays whole.
    if (right <= left || bottom <= top) return;
    if (left == 0 && top == 0 && right == w && bottom == h) return;
    plat::Bitmap cropped(static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
    for (int64_t y = top; y < bottom; ++y)
        std::memcpy(cropped.Row(static_cast<int32_t>(y - top)), bitmap_.Row(static_cast<int32_t>(y)) + left,
                    static_cast<size_t>(right - left) * sizeof(uint32_t));
    bitmap_ = std::move(cropped);
}

std::string TvlmCustomImageExport::ImageFileName(int32_t counter) const {
    size_t dot = FileName.find_last_of("./");
    std::string stem =
        (dot != std::string::npos && FileName[dot] == '.') ? FileName.substr(0, dot) : FileName;
    return stem + "." + std::to_string(counter) + DefaultExt();
}

void TvlmCustomImageExport::WriteImageFile(const std::string& bytes) const {
    const std::string target = ImageFileName(pageCounter_);
    try {
        plat::AtomicFileWriter writer(target, plat::AtomicFileWriter::Links::Replace);
        plat::WriteWholeFile(writer.TempPath(), bytes);
        writer.Commit();
    } catch (const plat::FileError& e) {
        throw plat::FileError(plat::Text("imCannotWrite", {target, e.what()}));
    }
}

plat::Bitmap TvlmCustomImageExport::BlackAndWhite() const {
    plat::Bitmap out = bitmap_;
    for (uint32_t& p : out.Pixels()) p = IsNearerWhite(p) ? 0xFFFFFFFF : 0xFF000000;
    return out;
}

// ---- the formats ----

const TClassInfo& TvlmBMPExport::Class() {
    static const TClassInfo cls(
        "TvlmBMPExport", &TvlmCustomImageExport::Class(), [] { return std::make_unique<TvlmBMPExport>(); },
        ImageExportProps(false));
    return cls;
}

std::string TvlmBMPExport::Description() const {
    return vlmGet("BMPexport");
}

std::string TvlmBMPExport::SaveDialogFilter() const {
    return vlmGet("BMPexportFilter");
}

void TvlmBMPExport::SaveImage() {
    const plat::Bitmap& image = PageImage();
    WriteImageFile(Monochrome ? IndexedBmp(BitmapToDib(image, true)) : plat::EncodeBmp24(image));
}

const TClassInfo& TvlmJPEGExport::Class() {
    static const TClassInfo cls(
        "TvlmJPEGExport", &TvlmCustomImageExport::Class(), [] { return std::make_unique<TvlmJPEGExport>(); },
        ImageExportProps(true));
    return cls;
}

std::string TvlmJPEGExport::Description() const {
    return vlmGet("JPEGexport");
}

std::string TvlmJPEGExport::SaveDialogFilter() const {
    return vlmGet("JPEGexportFilter");
}

void TvlmJPEGExport::SaveImage() {
    // Out-of-range qualities are held to the scale's ends rather than wrapped round.
    const int quality = std::clamp<int32_t>(JPEGQuality, 1, 100);
    WriteImageFile(plat::EncodeJpeg(Monochrome ? BlackAndWhite() : PageImage(), quality));
}

const TClassInfo& TvlmTIFFExport::Class() {
    static const TClassInfo cls(
        "TvlmTIFFExport", &TvlmCustomImageExport::Class(), [] { return std::make_unique<TvlmTIFFExport>(); },
        ImageExportProps(false));
    return cls;
}

std::string TvlmTIFFExport::Description() const {
    return vlmGet("TIFFexport");
}

std::string TvlmTIFFExport::SaveDialogFilter() const {
    return vlmGet("TIFFexportFilter");
}

void TvlmTIFFExport::SaveImage() {
    WriteImageFile(EncodeTiff(BitmapToDib(PageImage(), Monochrome)));
}
