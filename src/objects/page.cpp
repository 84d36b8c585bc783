/*
 * Describes the page classes to the property system and keeps the report page's paper geometry.
 * Paper dimensions and margins are held in millimetres, while Width and Height hold report units
 * derived from the paper, so the paper and orientation setters finish by calling RecomputeSize.
 * These setters share the paper code, both dimensions and the orientation, and a change to one may
 * rewrite another. The property list goes through the same setters, so a value set by name has the
 * same side effects as a direct call. ArrangeChildren borrows Width for its layout and restores
 * the paper size at the end.
 */
#include "objects/page.h"

#include "platform/numbers.h"
#include "platform/paper_table.h"
#include "storage/resources.h"

// ---- TvlmPage ----

const TClassInfo& TvlmPage::Class() {
    // Built on the first call, which also builds the parent's description, so the order in which
    // source files are initialised does not matter. The null argument stands where the dialog and
    // report pages pass a factory.
    static const TClassInfo cls(
        "TvlmPage", &TvlmComponent::Class(), nullptr,
        {viewprops::Name(), viewprops::Tag(), viewprops::Font(), viewprops::Visible()});
    return cls;
}

const TClassInfo& TvlmDialogPage::Class() {
    static const TClassInfo cls(
        "TvlmDialogPage", &TvlmPage::Class(), [] { return std::make_unique<TvlmDialogPage>(); },
        {viewprops::Name(), viewprops::Tag(), viewprops::Font(), viewprops::Visible(), viewprops::Left(),
         viewprops::Top(), viewprops::Width(), viewprops::Height()});
    return cls;
}

// ---- TvlmReportPage ----

TvlmReportPage::TvlmReportPage() : background_(std::make_unique<TvlmPictureView>()) {
    background_->Color = clNone;
    background_->KeepAspectRatio = false;
    // A virtual call inside a constructor runs this class's version, even when a descendant
    // overrides it. It also derives Width and Height, which the initialisers of the paper fields
    // do not.
    SetPaperSize(9);
}

std::string TvlmReportPage::Description() const {
    return vlmGet("obRepPage");
}

void TvlmReportPage::RecomputeSize() {
    // For 210 x 297 mm the products are 793.70 and 1122.52, giving 794 x 1123 units.
    SetWidth(static_cast<double>(plat::Round(paperWidth_ * kUnitsPerMM)));
    SetHeight(static_cast<double>(plat::Round(paperHeight_ * kUnitsPerMM)));
}

void TvlmReportPage::SetPaperWidth(double v) {
    paperWidth_ = v;
    // 256 marks dimensions given by hand. SetPaperSize looks up only codes below it, so setting
    // 256 again later keeps these dimensions.
    paperSize_ = 256;
    RecomputeSize();
}

void TvlmReportPage::SetPaperHeight(double v) {
    paperHeight_ = v;
    paperSize_ = 256;
    RecomputeSize();
}

void TvlmReportPage::SetPaperSize(int32_t n) {
    paperSize_ = n;
    double w, h;
    // A code that is not found, or is 256 or more, is still stored but leaves both dimensions as
    // they were.
    if (n < 256 && PaperLookup(n, w, h)) {
        // Swapping here makes the order of calls irrelevant: code 9 then landscape, or landscape
        // then code 9, both give 297 x 210.
        if (orientation_ == poLandscape) std::swap(w, h);
        paperWidth_ = w;
        paperHeight_ = h;
    }
    RecomputeSize();
}

void TvlmReportPage::SetOrientation(int32_t v) {
    // Setting the current orientation again must change nothing, or the paper and margins would be
    // turned a second time.
    if (v != orientation_) {
        std::swap(paperWidth_, paperHeight_);
        // The margins turn with the sheet, and the copies are needed because each assignment
        // overwrites a source of another. Left 1, top 2, right 3, bottom 4 become left 2, top 3,
        // right 4, bottom 1 in landscape; the other branch is the exact inverse and restores them.
        double l = LeftMargin, r = RightMargin, t = TopMargin, b = BottomMargin;
        if (v == poLandscape) {
            LeftMargin = t;
            RightMargin = b;
            TopMargin = r;
            BottomMargin = l;
        } else {
            LeftMargin = b;
            RightMargin = t;
            TopMargin = l;
            BottomMargin = r;
        }
        RecomputeSize();
    }
    orientation_ = v;
}

void TvlmReportPage::PrinterPaper(int32_t& number, double& widthMM, double& heightMM,
                                  int32_t& orientation) const {
    number = 9;
    widthMM = 210;
    heightMM = 297;
    orientation = poPortrait;
}

void TvlmReportPage::SetDefaults() {
    LeftMargin = RightMargin = TopMargin = BottomMargin = 10;
    int32_t n, o;
    double w, h;
    PrinterPaper(n, w, h, o);
    // The fields are written directly because the setters would interfere: SetPaperWidth would
    // replace the code with 256, and SetOrientation could swap the dimensions and margins just
    // set.
    paperSize_ = n;
    paperWidth_ = w;
    paperHeight_ = h;
    orientation_ = o;
    RecomputeSize();
}

void TvlmReportPage::SetColumns(int32_t n) {
    columns_ = n;
    // A count of zero or less leaves the positions empty and ColumnWidth unchanged.
    ColumnPositions.Clear();
    if (n > 0) {
        // Uses the paper and margins as they are now; later changes to them do not recompute the
        // columns. With 210 mm paper, margins of 10 and two columns, the width is 95 and the
        // positions are 0 and 95, measured from the left margin.
        ColumnWidth = (paperWidth_ - LeftMargin - RightMargin) / n;
        for (int32_t i = 0; i < n && i < 1000; ++i) ColumnPositions.Add(plat::FloatToText(i * ColumnWidth));
    }
}

void TvlmReportPage::ArrangeChildren() {
    double printableWidth = (paperWidth_ - LeftMargin - RightMargin) * kUnitsPerMM;
    double printableHeight = (paperHeight_ - TopMargin - BottomMargin) * kUnitsPerMM;
    // Aligned children and horizontal bands are fitted to the width between the margins, so Width
    // holds that value until RecomputeSize below.
    SetWidth(printableWidth);
    ArrangeByAlign(Width(), Height());
    for (int i = 0; i < ObjectCount(); ++i) {
        TvlmComponent* c = Objects(i);
        if (!c->IsBand()) continue;
        // Looked up by name, so a band class without this property counts as horizontal.
        const TPropInfo* vertical = c->ClassInfo().FindProp("Vertical");
        if (vertical && vertical->GetOrd(*c))
            c->SetHeight(printableHeight - c->Top());
        else
            c->SetWidth(Width() - c->Left());
        // Must follow the resizing, since the band lays out its own children within its new size.
        c->ArrangeChildren();
    }
    RecomputeSize();
}

std::vector<TPropInfo> ReportPageProps() {
    using namespace props;
    // Color, BackPicture and Frame live in the background view that the page owns, so their
    // accessors go through it.
    auto bg = [](TPersistent& p) -> TvlmPictureView& { return As<TvlmReportPage>(p).BackgroundView(); };
    return {
        viewprops::Name(),
        viewprops::Tag(),
        viewprops::Font(),
        viewprops::Visible(),
        Enum(
            "Orientation", PrinterOrientationEnum, poPortrait,
            [](const TPersistent& p) { return As<TvlmReportPage>(p).Orientation(); },
            [](TPersistent& p, int64_t v) { As<TvlmReportPage>(p).SetOrientation(static_cast<int32_t>(v)); }),
        Float(
            "PaperWidth", [](const TPersistent& p) { return As<TvlmReportPage>(p).PaperWidth(); },
            [](TPersistent& p, double v) { As<TvlmReportPage>(p).SetPaperWidth(v); }),
        Float(
            "PaperHeight", [](const TPersistent& p) { return As<TvlmReportPage>(p).PaperHeight(); },
            [](TPersistent& p, double v) { As<TvlmReportPage>(p).SetPaperHeight(v); }),
        Int(
            "PaperSize", NoDefault, [](const TPersistent& p) { return As<TvlmReportPage>(p).PaperSize(); },
            [](TPersistent& p, int64_t v) { As<TvlmReportPage>(p).SetPaperSize(static_cast<int32_t>(v)); }),
        FloatField("LeftMargin", &TvlmReportPage::LeftMargin),
        FloatField("RightMargin", &TvlmReportPage::RightMargin),
        FloatField("TopMargin", &TvlmReportPage::TopMargin),
        FloatField("BottomMargin", &TvlmReportPage::BottomMargin),
        BoolField("MirrorMargins", false, &TvlmReportPage::MirrorMargins),
        Int(
            "Columns", 0, [](const TPersistent& p) { return As<TvlmReportPage>(p).Columns(); },
            [](TPersistent& p, int64_t v) { As<TvlmReportPage>(p).SetColumns(static_cast<int32_t>(v)); }),
        FloatField("ColumnWidth", &TvlmReportPage::ColumnWidth),
        ListField("ColumnPositions", &TvlmReportPage::ColumnPositions),
        IntField("Bin", 7, &TvlmReportPage::Bin),
        IntField("BinOtherPages", 7, &TvlmReportPage::BinOtherPages),
        Object("BackPicture", [bg](TPersistent& p) -> TPersistent* { return &bg(p).Picture; }),
        Int(
            "Color", clNone,
            [](const TPersistent& p) { return As<TvlmReportPage>(p).BackgroundView().Color; },
            [](TPersistent& p, int64_t v) {
                As<TvlmReportPage>(p).BackgroundView().Color = static_cast<int32_t>(v);
            }),
        viewprops::DataSet(),
        StrField("DataSetName", &TvlmReportPage::DataSetName),
        EnumField("Duplex", DuplexModeEnum, dmNone, &TvlmReportPage::Duplex),
        Object("Frame", [bg](TPersistent& p) -> TPersistent* { return &bg(p).Frame; }),
        BoolField("LargeDesignHeight", false, &TvlmReportPage::LargeDesignHeight),
        StrField("OutlineText", &TvlmReportPage::OutlineText),
        BoolField("PrintIfEmpty", true, &TvlmReportPage::PrintIfEmpty),
        BoolField("PrintOnPreviousPage", false, &TvlmReportPage::PrintOnPreviousPage),
        BoolField("TitleBeforeHeader", true, &TvlmReportPage::TitleBeforeHeader),
        ListField("HGuides", &TvlmReportPage::HGuides),
        ListField("VGuides", &TvlmReportPage::VGuides),
        StrField("OnAfterPrint", &TvlmComponent::OnAfterPrint),
        StrField("OnBeforePrint", &TvlmComponent::OnBeforePrint),
        StrField("OnManualBuild", &TvlmReportPage::OnManualBuild),
    };
}

const TClassInfo& TvlmReportPage::Class() {
    static const TClassInfo cls(
        "TvlmReportPage", &TvlmPage::Class(), [] { return std::make_unique<TvlmReportPage>(); },
        ReportPageProps());
    return cls;
}
