// Text objects: the memo base with its text attributes, the memo and the system memo, and
// their persistent values (highlight, display format).
#pragma once

#include "objects/component.h"
#include "platform/graphics_types.h"

#include <string>
#include <string_view>
#include <vector>

class TvlmDrawText;

// What a memo's text holds in place of the report's page count, known only once every page
// is there; any letter case.
inline constexpr std::string_view kTotalPagesPlaceholder = "[TOTALPAGES#]";
// Replaces the first placeholder in lines by totalPages, as a memo's drawing does.
void ReplaceTotalPagesIn(std::vector<std::string>& lines, int totalPages);

class TvlmHighlight : public TPersistent {
  public:
    TvlmHighlight();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool Active = false;
    TFont Font;
    int32_t Color = clNone;
    std::string Condition;
};

class TvlmFormat : public TPersistent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string DecimalSeparator;
    std::string FormatStr;
    int32_t Kind = fkText;
};

class TvlmCustomMemoView : public TvlmStretcheable {
  public:
    TvlmCustomMemoView();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool IsTextObject() const override { return true; }
    TStringList* TextLines() override { return &Memo; }

    bool AllowExpressions = true;
    bool AllowHTMLTags = false;
    bool AutoWidth = false;
    double CharSpacing = 0;
    TvlmFormat DisplayFormat;
    std::string ExpressionDelimiters = "[,]";
    TvlmComponent* FlowTo = nullptr;  // report building only; not owned
    double GapX = 2;
    double GapY = 1;
    int32_t HAlign = haLeft;
    bool HideZeros = false;
    TvlmHighlight Highlight;
    double LineSpacing = 2;
    TStringList Memo;
    double ParagraphGap = 0;
    bool RTLReading = false;
    std::string Style;
    bool SuppressRepeated = false;
    bool Underlines = false;
    int32_t VAlign = vaTop;
    bool WordBreak = false;
    bool WordWrap = true;
    int32_t TotalPages = 0;

    int32_t Rotation() const { return rotation_; }
    // Stored modulo 360.
    void SetRotation(int32_t degrees);

    std::string Diff(const TvlmComponent* source) const override;
    std::string Description() const override;
    std::string ComponentText() const override { return Memo.Text(); }
    void Draw(plat::Canvas& canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    // The view's device rectangle, then TextRect: the text area inside frame and gaps.
    void PrepareDraw(plat::Canvas* canvas, double scaleX, double scaleY, double offsetX,
                     double offsetY) override;
    // Height and width the text needs, in report units (whole numbers).
    double CalcHeight() override;
    virtual double CalcWidth();
    // The text for exports: wrapped lines joined by CR LF, or the text without style tags.
    std::string WrappedText(bool wrapped);
    plat::Rect TextRect{};
    // Replaces the first total-pages placeholder (any letter case) by TotalPages.
    void ReplaceTotalPages() { ReplaceTotalPagesIn(Memo.Lines, TotalPages); }
    // The drawn text shows the page count.
    bool ShowsTotalPages() const;

  protected:
    // The engine of the memo's report, or the process-wide one.
    TvlmDrawText& Engine();
    // Font, options, gaps, AutoWidth, area and text of the engine for a drawing.
    void SetUpEngine(TvlmDrawText& engine, plat::Canvas* canvas, double scaleX, double scaleY, double offsetX,
                     double offsetY);
    void DrawUnderlines(TvlmDrawText& engine);
    double HorizontalAllowance() const;
    double VerticalAllowance() const;

  protected:
    void DiffText(std::string& out, const TvlmComponent* source) const;

  private:
    int32_t rotation_ = 0;
};

class TvlmMemoView : public TvlmCustomMemoView {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

class TvlmSysMemoView : public TvlmCustomMemoView {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
};

// Published memo properties shared by the memo classes (the dot-matrix memo too).
namespace memoprops {
TPropInfo AutoWidth();
TPropInfo AllowExpressions();
TPropInfo DisplayFormat();
TPropInfo ExpressionDelimiters();
TPropInfo FlowTo();
TPropInfo HAlign();
TPropInfo HideZeros();
TPropInfo Memo();
TPropInfo RTLReading();
TPropInfo SuppressRepeated();
TPropInfo WordWrap();
TPropInfo VAlign();
}  // namespace memoprops
