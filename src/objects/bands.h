// Bands: the horizontal (or vertical) strips of a page that hold views. In prepared pages a
// band is a plain container that offsets its views; everything else it publishes belongs to
// report building and is only kept so that templates read and write unchanged.
#pragma once

#include "objects/component.h"

class TvlmChild;

class TvlmBand : public TvlmReportComponent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool IsBand() const override { return true; }
    std::string Description() const override;

    // On a dot-matrix page a band keeps to the character grid.
    void SetLeft(double v) override;
    void SetTop(double v) override;
    void SetHeight(double v) override;

    std::string OutlineText;
    bool Vertical = false;
    std::string OnAfterCalcHeight;

    // Report-building options shared by several band kinds; each class publishes only the
    // ones that apply to it.
    bool AllowSplit = false;
    bool KeepChild = false;
    bool KeepTogether = false;
    bool PrintChildIfInvisible = false;
    bool ReprintOnNewPage = false;
    bool StartNewPage = false;
    bool Stretched = false;

    // The band printed after this one; only a TvlmChild is accepted, anything else clears it.
    TvlmChild* Child() const { return child_; }
    void SetChild(TvlmComponent* c);

  private:
    bool OnDotMatrixPage() const;
    TvlmChild* child_ = nullptr;  // a sibling band; not owned
};

class TvlmDataBand : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    int32_t Columns = 0;
    double ColumnWidth = 0;
    double ColumnGap = 0;
    std::string DataSetName;
    bool FooterAfterEach = false;
    bool KeepFooter = false;
    bool KeepHeader = false;
    bool PrintIfDetailEmpty = false;
    int32_t RowCount = 0;
    std::string OnMasterDetail;
};

// Band kinds that add nothing to their base but their class name and published list.
class TvlmMasterData : public TvlmDataBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmDetailData : public TvlmDataBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmSubdetailData : public TvlmDataBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmDataBand4 : public TvlmDataBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmDataBand5 : public TvlmDataBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmDataBand6 : public TvlmDataBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmHeader : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmFooter : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmColumnHeader : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmColumnFooter : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmGroupFooter : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmReportTitle : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmReportSummary : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmChild : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmOverlay : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmNullBand : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmPageHeader : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool PrintOnFirstPage = true;
};

class TvlmPageFooter : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool PrintOnFirstPage = true;
    bool PrintOnLastPage = true;
};

class TvlmGroupHeader : public TvlmBand {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Condition;
};
