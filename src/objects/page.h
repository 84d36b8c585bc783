// Pages: the page base, the printed report page with paper, margins and background, and
// the dialog page of report templates (named so that its elements can be read).
#pragma once

#include <memory>

#include "objects/component.h"
#include "objects/graphic_views.h"

// Report units per millimetre (exactly; not 96 / 25.4).
constexpr double kUnitsPerMM = 3.77953;

class TvlmPage : public TvlmComponent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool IsPage() const override { return true; }
    std::string NameStem() const override { return "Page"; }
};

class TvlmReportPage : public TvlmPage {
  public:
    TvlmReportPage();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Description() const override;

    int32_t Orientation() const { return orientation_; }
    double PaperWidth() const { return paperWidth_; }
    double PaperHeight() const { return paperHeight_; }
    int32_t PaperSize() const { return paperSize_; }
    virtual void SetOrientation(int32_t v);
    virtual void SetPaperWidth(double v);
    virtual void SetPaperHeight(double v);
    virtual void SetPaperSize(int32_t n);
    // New pages in the designer: 10 mm margins, the current printer's paper.
    virtual void SetDefaults();
    int32_t Columns() const { return columns_; }
    void SetColumns(int32_t n);

    double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    bool MirrorMargins = false;
    double ColumnWidth = 0;
    TStringList ColumnPositions;
    int32_t Bin = 7;
    int32_t BinOtherPages = 7;
    std::string DataSetName;
    int32_t Duplex = dmNone;
    bool LargeDesignHeight = false;
    std::string OutlineText;
    bool PrintIfEmpty = true;
    bool PrintOnPreviousPage = false;
    bool TitleBeforeHeader = true;
    TStringList HGuides, VGuides;
    std::string OnManualBuild;

    // The background of the printable area: its fill, frame and picture are the page's
    // Color, Frame and BackPicture.
    TvlmPictureView& BackgroundView() { return *background_; }
    const TvlmPictureView& BackgroundView() const { return *background_; }

    // Fill, picture and frame of the printable area; the offsets are the paper's origin.
    void DrawPageBackground(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX,
                            double offsetY);

    // Width and Height := the whole paper, Round(mm * 3.77953).
    void RecomputeSize();
    void ArrangeChildren() override;

  protected:
    // The paper size of the current printer (A4 portrait without one).
    virtual void PrinterPaper(int32_t& number, double& widthMM, double& heightMM, int32_t& orientation) const;

    int32_t orientation_ = poPortrait;
    double paperWidth_ = 210, paperHeight_ = 297;
    int32_t paperSize_ = 9;
    int32_t columns_ = 0;

  private:
    std::unique_ptr<TvlmPictureView> background_;
};

class TvlmDialogPage : public TvlmPage {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

// Shared page property list (indexes 0..33) for the report page and its descendants.
std::vector<TPropInfo> ReportPageProps();
