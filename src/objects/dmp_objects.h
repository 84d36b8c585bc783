// Dot-matrix objects: a page and the text and line objects made for character printers.
// They live on a grid of character cells and draw with one fixed monospaced font whose
// style comes from a set of printer attributes (TvlmDMPFontStyle bits).
#pragma once

#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"

// One character cell in report units: 10 characters per inch, about 5.6 lines per inch.
constexpr double kDMPCellWidth = 9.6;
constexpr double kDMPCellHeight = 17;

// v as whole cells: rounded (halves to even) or cut towards zero.
double RoundToCells(double v, double cell);
double TruncToCells(double v, double cell);

class TvlmDMPPage : public TvlmReportPage {
  public:
    TvlmDMPPage();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    // The printer attributes that objects with ParentFont take over.
    int32_t FontStyle() const { return fontStyle_; }
    void SetFontStyle(int32_t v);

    // The paper always holds whole cells.
    void SetPaperWidth(double v) override;
    void SetPaperHeight(double v) override;
    void SetPaperSize(int32_t n) override;
    // Margins of one cell left and right and one line top and bottom; the paper is cut down
    // to whole cells rather than rounded, so it never exceeds the printer's sheet.
    void SetDefaults() override;

  private:
    void SnapPaper(bool width, bool height, bool truncate);
    int32_t fontStyle_ = 0;
};

class TvlmDMPMemoView : public TvlmCustomMemoView {
  public:
    TvlmDMPMemoView();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Description() const override;

    int32_t FontStyle() const { return fontStyle_; }
    // An own attribute set ends the inheritance from the page.
    void SetFontStyle(int32_t v);
    // With ParentFont set on a dot-matrix page, the page's attribute set is taken as well.
    void SetParentFont(bool v) override;
    // The font is the memo's own business (it is forced before every use), so changing it
    // must not end the inheritance of the page's attributes.
    void FontChanged() override {}

    void SetLeft(double v) override;
    void SetTop(double v) override;
    void SetWidth(double v) override;
    void SetHeight(double v) override;

    // The screen can only approximate a character printer: Courier New 12 pt with the bold,
    // italic and underline attributes, no extra spacing and no gaps. Drawing and measuring
    // call this first, since a file or a style may have changed any of these values.
    void ForceTextAttributes();

    std::string Diff(const TvlmComponent* source) const override;

    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    // The frame runs through the middle of the cells around the text: half a cell out.
    void DrawFrame() override;
    double CalcHeight() override;
    double CalcWidth() override;

  private:
    int32_t fontStyle_ = 0;
};

class TvlmDMPLineView : public TvlmCustomLineView {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Description() const override;

    int32_t FontStyle() const { return fontStyle_; }
    void SetFontStyle(int32_t v);
    void SetParentFont(bool v) override;

    // Lines run through the centres of the cells, where a character printer prints its line
    // characters; their length is not snapped.
    void SetLeft(double v) override;
    void SetTop(double v) override;

    std::string Diff(const TvlmComponent* source) const override;

  private:
    int32_t fontStyle_ = 0;
};
