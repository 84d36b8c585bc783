/*
 * Keeps a dot-matrix page, its memos and its lines on a grid of character cells and passes printer
 * attributes from the page to its objects. Position and size setters snap a value before handing
 * it to the base class, while the paper setters let the base class act first and snap the result.
 * Each object holds its own copy of the attribute set: a change on the page calls
 * SetParentFont(true) on the inheriting objects, which then read the set back from the page. The
 * Class() functions publish the properties, with setters that run through the same methods.
 */
#include "objects/dmp_objects.h"

#include "platform/numbers.h"
#include "storage/resources.h"

namespace {

// Every member of TvlmDMPFontStyle; a set never holds anything else.
constexpr int32_t kDMPFontStyleMask = Bit(fsx15cpi + 1) - 1;

// The attribute set of the dot-matrix page c lies on, when it lies on one.
bool PageFontStyle(TvlmComponent& c, int32_t& style) {
    // On any other kind of page, or on none, style stays untouched, so the caller keeps the set it
    // already had.
    auto* page = dynamic_cast<TvlmDMPPage*>(c.Page());
    if (!page) return false;
    style = page->FontStyle();
    return true;
}

TPropInfo FontStyleProp(std::function<int64_t(const TPersistent&)> get,
                        std::function<void(TPersistent&, int64_t)> set) {
    // While ParentFont is on, the set is not stored, as it is a copy of what the page supplies.
    return props::StoredWhen(props::Set("FontStyle", DMPFontStyleEnum, std::move(get), std::move(set)),
                             [](const TPersistent& p) { return !props::As<TvlmComponent>(p).ParentFont(); });
}

}  // namespace

// With a 9.6 cell, 105 is 10.94 cells: rounding gives 11 cells or 105.6, truncation 10 cells or
// 96.
double RoundToCells(double v, double cell) {
    return static_cast<double>(plat::Round(v / cell)) * cell;
}
double TruncToCells(double v, double cell) {
    return static_cast<double>(plat::Trunc(v / cell)) * cell;
}

// ---- page ----

TvlmDMPPage::TvlmDMPPage() {
    // The base constructor chose A4 before the grid applied.
    SetPaperSize(PaperSize());
}

void TvlmDMPPage::SetFontStyle(int32_t v) {
    // Store the new set before the loop, because each SetParentFont(true) below reads it back
    // through FontStyle(). Objects with their own set are skipped.
    fontStyle_ = v & kDMPFontStyleMask;
    for (TvlmComponent* c : AllObjects())
        if (c->ParentFont()) c->SetParentFont(true);
}

// Converts millimetres to report units, snaps to whole cells and converts back. A width of 800
// units is 83.33 cells and becomes 83 cells, or 796.8 units. It writes the fields directly, since
// the overridden setters would call back into this method.
void TvlmDMPPage::SnapPaper(bool width, bool height, bool truncate) {
    auto snap = [truncate](double mm, double cell) {
        double units = mm * kUnitsPerMM;
        return (truncate ? TruncToCells(units, cell) : RoundToCells(units, cell)) / kUnitsPerMM;
    };
    if (width) paperWidth_ = snap(paperWidth_, kDMPCellWidth);
    if (height) paperHeight_ = snap(paperHeight_, kDMPCellHeight);
    RecomputeSize();
}

void TvlmDMPPage::SetPaperWidth(double v) {
    // The base call must come first: the snap works on the stored paperWidth_ and would otherwise
    // treat the old width.
    TvlmReportPage::SetPaperWidth(v);
    SnapPaper(true, false, false);
}

void TvlmDMPPage::SetPaperHeight(double v) {
    TvlmReportPage::SetPaperHeight(v);
    SnapPaper(false, true, false);
}

void TvlmDMPPage::SetPaperSize(int32_t n) {
    TvlmReportPage::SetPaperSize(n);
    SnapPaper(true, true, false);
}

void TvlmDMPPage::SetDefaults() {
    TvlmReportPage::SetDefaults();
    // Margins are in millimetres, the cell constants in report units, hence the division.
    LeftMargin = RightMargin = kDMPCellWidth / kUnitsPerMM;
    TopMargin = BottomMargin = kDMPCellHeight / kUnitsPerMM;
    SnapPaper(true, true, true);
}

const TClassInfo& TvlmDMPPage::Class() {
    // Built once, on the first call; later calls return the same object.
    static const TClassInfo cls(
        "TvlmDMPPage", &TvlmReportPage::Class(), [] { return std::make_unique<TvlmDMPPage>(); },
        viewprops::Concat(ReportPageProps(), {[] {
                              // Declares no default: always written.
                              TPropInfo p = props::Set(
                                  "FontStyle", DMPFontStyleEnum,
                                  [](const TPersistent& o) { return props::As<TvlmDMPPage>(o).FontStyle(); },
                                  [](TPersistent& o, int64_t v) {
                                      // Goes through the setter so that the value is masked and
                                      // inheriting objects are updated.
                                      props::As<TvlmDMPPage>(o).SetFontStyle(static_cast<int32_t>(v));
                                  });
                              p.Default = NoDefault;
                              return p;
                          }()}));
    return cls;
}

// ---- memo ----

TvlmDMPMemoView::TvlmDMPMemoView() {
    ForceTextAttributes();
}

std::string TvlmDMPMemoView::Description() const {
    return vlmGet("obDMPText");
}

void TvlmDMPMemoView::ForceTextAttributes() {
    TFont& f = Font();
    f.SetName("Courier New");
    f.SetSize(12);
    // Starts from zero, so a style bit set on the font from elsewhere does not survive. Attributes
    // other than these three have no effect on the screen font.
    int32_t style = 0;
    if (fontStyle_ & Bit(fsxBold)) style |= fsBold;
    if (fontStyle_ & Bit(fsxItalic)) style |= fsItalic;
    if (fontStyle_ & Bit(fsxUnderline)) style |= fsUnderline;
    f.SetStyle(style);
    CharSpacing = 0;
    LineSpacing = 1;
    GapX = 0;
    GapY = 0;
}

void TvlmDMPMemoView::SetFontStyle(int32_t v) {
    // The set must be stored before SetParentFont(false), which rebuilds the font from it; the
    // other way round the font would show the old attributes.
    fontStyle_ = v & kDMPFontStyleMask;
    SetParentFont(false);
}

void TvlmDMPMemoView::SetParentFont(bool v) {
    TvlmCustomMemoView::SetParentFont(v);
    // Writes the field directly, because SetFontStyle would switch ParentFont off again.
    if (v) PageFontStyle(*this, fontStyle_);
    // Taking the parent's font replaced the forced one.
    ForceTextAttributes();
}

void TvlmDMPMemoView::SetLeft(double v) {
    // A right-aligned memo must not grow past the edge it was packed against.
    TvlmCustomMemoView::SetLeft(Align == baRight ? TruncToCells(v, kDMPCellWidth)
                                                 : RoundToCells(v, kDMPCellWidth));
}
void TvlmDMPMemoView::SetTop(double v) {
    TvlmCustomMemoView::SetTop(RoundToCells(v, kDMPCellHeight));
}
void TvlmDMPMemoView::SetWidth(double v) {
    // A width under half a cell becomes zero: 4 units are 0.42 cells, which round to 0.
    TvlmCustomMemoView::SetWidth(RoundToCells(v, kDMPCellWidth));
}
void TvlmDMPMemoView::SetHeight(double v) {
    TvlmCustomMemoView::SetHeight(RoundToCells(v, kDMPCellHeight));
}

std::string TvlmDMPMemoView::Diff(const TvlmComponent* source) const {
    std::string out = TvlmCustomMemoView::Diff(source);
    const auto* s = dynamic_cast<const TvlmDMPMemoView*>(source);
    // When source is null or not a dot-matrix memo, the cast yields null and the set is compared
    // with 0, the value of a new memo.
    diff::Int(out, "FontStyle", fontStyle_, s ? s->fontStyle_ : 0);
    return out;
}

const TClassInfo& TvlmDMPMemoView::Class() {
    // The trailing numbers continue after the shared Common(true) block, as in the line class,
    // which also starts at 20. Inserting an entry shifts all that follow.
    static const TClassInfo cls(
        "TvlmDMPMemoView", &TvlmCustomMemoView::Class(), [] { return std::make_unique<TvlmDMPMemoView>(); },
        viewprops::Concat(
            viewprops::Common(true),
            {
                memoprops::AutoWidth(),             // 20
                memoprops::AllowExpressions(),      // 21
                viewprops::DataField(),             // 22
                viewprops::DataSet(),               // 23
                viewprops::DataSetName(),           // 24
                memoprops::DisplayFormat(),         // 25
                memoprops::ExpressionDelimiters(),  // 26
                FontStyleProp(                      // 27
                    [](const TPersistent& p) { return props::As<TvlmDMPMemoView>(p).FontStyle(); },
                    [](TPersistent& p, int64_t v) {
                        // SetFontStyle also turns ParentFont off, so assigning this property
                        // detaches the memo from the page's set.
                        props::As<TvlmDMPMemoView>(p).SetFontStyle(static_cast<int32_t>(v));
                    }),
                viewprops::Frame(),             // 28
                memoprops::HAlign(),            // 29
                memoprops::HideZeros(),         // 30
                memoprops::Memo(),              // 31
                viewprops::ParentFont(),        // 32
                memoprops::RTLReading(),        // 33
                memoprops::SuppressRepeated(),  // 34
                memoprops::WordWrap(),          // 35
                memoprops::VAlign(),            // 36
            }));
    return cls;
}

// ---- line ----

std::string TvlmDMPLineView::Description() const {
    return vlmGet("obDMPLine");
}

void TvlmDMPLineView::SetFontStyle(int32_t v) {
    fontStyle_ = v & kDMPFontStyleMask;
    SetParentFont(false);
}

// Unlike the memo, a line has no forced font to rebuild, so copying the page's set is enough.
void TvlmDMPLineView::SetParentFont(bool v) {
    TvlmCustomLineView::SetParentFont(v);
    if (v) PageFontStyle(*this, fontStyle_);
}

void TvlmDMPLineView::SetLeft(double v) {
    // Truncation finds the cell and half a cell leads to its centre: 100 lies in cell 10, so 96 +
    // 4.8 gives 100.8. Rounding would move a point in the right half of a cell to the next one.
    // Setting 100.8 again leaves it in place.
    TvlmCustomLineView::SetLeft(TruncToCells(v, kDMPCellWidth) + kDMPCellWidth / 2);
}
void TvlmDMPLineView::SetTop(double v) {
    // The same for rows: 40 is 2.35 cells, so 34 + 8.5 gives 42.5.
    TvlmCustomLineView::SetTop(TruncToCells(v, kDMPCellHeight) + kDMPCellHeight / 2);
}

std::string TvlmDMPLineView::Diff(const TvlmComponent* source) const {
    std::string out = TvlmCustomLineView::Diff(source);
    const auto* s = dynamic_cast<const TvlmDMPLineView*>(source);
    // Without a dot-matrix line as source, 0 is the base for the comparison, matching a new line.
    diff::Int(out, "FontStyle", fontStyle_, s ? s->fontStyle_ : 0);
    return out;
}

const TClassInfo& TvlmDMPLineView::Class() {
    static const TClassInfo cls(
        "TvlmDMPLineView", &TvlmCustomLineView::Class(), [] { return std::make_unique<TvlmDMPLineView>(); },
        viewprops::Concat(
            viewprops::Common(true),
            {
                FontStyleProp([](const TPersistent& p) { return props::As<TvlmDMPLineView>(p).FontStyle(); },
                              [](TPersistent& p, int64_t v) {
                                  props::As<TvlmDMPLineView>(p).SetFontStyle(static_cast<int32_t>(v));
                              }),         // 20
                viewprops::ParentFont(),  // 21
            }));
    return cls;
}
