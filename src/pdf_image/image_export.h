// The image exports: every selected page becomes one picture file (BMP, JPEG or TIFF) drawn
// at 96 dpi, optionally cropped to the area its objects cover. Files are named after the
// chosen name and the number of the page within the run: "out.bmp" gives "out.1.bmp",
// "out.2.bmp" and so on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/export_filter.h"
#include "platform/bitmap.h"

namespace plat {
class Canvas;
}

class TvlmCustomImageExport : public TvlmCustomExportFilter {
  public:
    explicit TvlmCustomImageExport(bool unlisted = false);
    ~TvlmCustomImageExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool CropImages = true;
    int32_t JPEGQuality = 90;  // published by the JPEG export only
    bool Monochrome = false;
    // The name chosen in the save dialog; each page's file is derived from it.
    std::string FileName;

    // Shows "TvlmIMGExportDialog" through the installed dialog service.
    int RunOptionsDialog() override;
    // False (nothing is written) when no file name was chosen.
    bool BeginExport() override;
    void BeginPage(TvlmReportPage& page, int index) override;
    // Views grow the crop box and draw themselves; bands and other components are ignored.
    void PutObject(TvlmComponent& object) override;
    // Crops and saves the page image. A page whose export failed part-way is not saved.
    void EndPage(TvlmReportPage& page, int index) override;

    // What the options dialog needs of the export that opens it.
    virtual bool QualityEnabled() const { return false; }
    // The save dialog's filter ("BMP 圖 (*.bmp)|*.bmp") and default extension (".bmp").
    virtual std::string SaveDialogFilter() const = 0;
    virtual std::string DefaultExt() const = 0;

    // Pages written in this run so far (the page being drawn included).
    int32_t PageCounter() const { return pageCounter_; }
    // The file of the counter-th image of the run: FileName with its extension replaced by
    // "." counter DefaultExt().
    std::string ImageFileName(int32_t counter) const;
    // The page image being drawn (empty outside BeginPage..EndPage).
    const plat::Bitmap& PageImage() const { return bitmap_; }

  protected:
    // Writes the finished page image to ImageFileName(PageCounter()).
    virtual void SaveImage() = 0;
    // Replaces the target only once every byte is written; a failure leaves neither a
    // partial file nor a temporary one and throws plat::FileError.
    void WriteImageFile(const std::string& bytes) const;
    // The page image with every pixel the nearer of black and white (monochrome pages).
    plat::Bitmap BlackAndWhite() const;

  private:
    void Crop();

    plat::Bitmap bitmap_;
    std::unique_ptr<plat::Canvas> canvas_;
    int64_t cropRight_ = 0, cropBottom_ = 0, cropLeft_ = 0, cropTop_ = 0;
    int32_t pageCounter_ = 0;
    int pendingErrors_ = 0;  // exceptions in flight when the page began
};

class TvlmBMPExport : public TvlmCustomImageExport {
  public:
    explicit TvlmBMPExport(bool unlisted = false) : TvlmCustomImageExport(unlisted) {}
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Description() const override;
    std::string SaveDialogFilter() const override;
    std::string DefaultExt() const override { return ".bmp"; }

  protected:
    // 24-bit, or 1-bit when monochrome.
    void SaveImage() override;
};

class TvlmJPEGExport : public TvlmCustomImageExport {
  public:
    explicit TvlmJPEGExport(bool unlisted = false) : TvlmCustomImageExport(unlisted) {}
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Description() const override;
    bool QualityEnabled() const override { return true; }
    std::string SaveDialogFilter() const override;
    std::string DefaultExt() const override { return ".jpg"; }

  protected:
    // At JPEGQuality, kept within 1..100.
    void SaveImage() override;
};

class TvlmTIFFExport : public TvlmCustomImageExport {
  public:
    explicit TvlmTIFFExport(bool unlisted = false) : TvlmCustomImageExport(unlisted) {}
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Description() const override;
    std::string SaveDialogFilter() const override;
    std::string DefaultExt() const override { return ".tif"; }

  protected:
    // The RGB layout, or the bilevel one when monochrome.
    void SaveImage() override;
};
