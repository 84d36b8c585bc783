/*
 * Snaps band coordinates to the dot-matrix grid, keeps the link to a child band, and describes
 * each band class to the serializer and registry. A Class() function builds one static TClassInfo
 * on first use, calling its base's Class() on the way, and returns that same object afterwards.
 * The published lists are put together from BandCommon, the bp helpers for options that several
 * kinds share, and DataBandProps for the data band family. FindProp searches a class's own list
 * without going on to the base, so each list has to be complete, and its order is the writing
 * order.
 */
#include "objects/bands.h"

#include "objects/dmp_objects.h"
#include "storage/resources.h"

// ---- TvlmBand ----

std::string TvlmBand::Description() const {
    // No band kind overrides this, so all of them show the one text that vlmGet returns for this
    // key.
    return vlmGet("obBand");
}

// Looks at the direct parent only. A band without a parent gives false, because dynamic_cast of a
// null pointer yields null, so coordinates set before the band has its page pass through the
// setters unrounded.
bool TvlmBand::OnDotMatrixPage() const {
    return dynamic_cast<const TvlmDMPPage*>(Parent()) != nullptr;
}

// Left is a horizontal measure and snaps to the cell width; top and height use the cell height.
// Rounding comes first so that the base setter receives the grid value, and the qualified call
// keeps this override from calling itself.
void TvlmBand::SetLeft(double v) {
    if (OnDotMatrixPage()) v = RoundToCells(v, kDMPCellWidth);
    TvlmReportComponent::SetLeft(v);
}

// The parent is looked up on each call and not remembered, so a band follows the grid or keeps
// free coordinates according to the page it is on at that moment.
void TvlmBand::SetTop(double v) {
    if (OnDotMatrixPage()) v = RoundToCells(v, kDMPCellHeight);
    TvlmReportComponent::SetTop(v);
}

// A height of whole cells below a snapped top puts the bottom edge on a cell boundary too: a top
// of 3 cells and a height of 2 end at 5.
void TvlmBand::SetHeight(double v) {
    if (OnDotMatrixPage()) v = RoundToCells(v, kDMPCellHeight);
    TvlmReportComponent::SetHeight(v);
}

// Null, a component of another class and the band itself all end as a null link, which also drops
// a link set earlier. Passing a TvlmFooter, for example, fails the cast and clears child_. The
// pointer is not owned, so replacing it deletes nothing.
void TvlmBand::SetChild(TvlmComponent* c) {
    // A band that follows itself would make report building print it forever.
    auto* child = dynamic_cast<TvlmChild*>(c);
    child_ = child != this ? child : nullptr;
}

// ---- class descriptions ----

namespace {

using namespace props;

// Builds the 15 entries, positions 0 to 14, that begin each band class's list. An entry added here
// appears in all band kinds and shifts the positions noted in DataBandProps. Each call returns a
// new vector, so one class can extend its list without touching another's.
std::vector<TPropInfo> BandCommon() {
    return {
        viewprops::Name(),
        viewprops::Tag(),
        viewprops::Font(),
        viewprops::Height(),
        viewprops::Left(),
        StrField("OutlineText", &TvlmBand::OutlineText),
        viewprops::ParentFont(),
        viewprops::Restrictions(),
        viewprops::Top(),
        BoolField("Vertical", false, &TvlmBand::Vertical),
        viewprops::Visible(),
        viewprops::Width(),
        StrField("OnAfterCalcHeight", &TvlmBand::OnAfterCalcHeight),
        StrField("OnAfterPrint", &TvlmComponent::OnAfterPrint),
        StrField("OnBeforePrint", &TvlmComponent::OnBeforePrint),
    };
}

// Named after the fields they publish, hence a namespace of their own.
namespace bp {
// The defaults given by these helpers equal the field initialisers in bands.h. The two have to
// change together, or a newly created band would not hold its declared default.
TPropInfo AllowSplit() {
    return BoolField("AllowSplit", false, &TvlmBand::AllowSplit);
}
// Goes through SetChild because child_ is private and because a reference assigned by property
// then gets the same class and self checks as one set in code.
TPropInfo Child() {
    return Ref(
        "Child", [](const TPersistent& p) -> TvlmComponent* { return As<TvlmBand>(p).Child(); },
        [](TPersistent& p, TvlmComponent* c) { As<TvlmBand>(p).SetChild(c); });
}
TPropInfo KeepChild() {
    return BoolField("KeepChild", false, &TvlmBand::KeepChild);
}
// Published by the data bands and TvlmGroupHeader only; other kinds carry the field without an
// entry for it.
TPropInfo KeepTogether() {
    return BoolField("KeepTogether", false, &TvlmBand::KeepTogether);
}
TPropInfo PrintChildIfInvisible() {
    return BoolField("PrintChildIfInvisible", false, &TvlmBand::PrintChildIfInvisible);
}
// Published by TvlmHeader and TvlmGroupHeader only.
TPropInfo ReprintOnNewPage() {
    return BoolField("ReprintOnNewPage", false, &TvlmBand::ReprintOnNewPage);
}
TPropInfo StartNewPage() {
    return BoolField("StartNewPage", false, &TvlmBand::StartNewPage);
}
TPropInfo Stretched() {
    return BoolField("Stretched", false, &TvlmBand::Stretched);
}

}  // namespace bp

// The full list for TvlmDataBand and the six classes derived from it. Numbering starts at 15
// because BandCommon fills 0 to 14, and it ends at 32, which makes 33 entries. Shared options
// stand among the data band's own fields to keep the writing order.
std::vector<TPropInfo> DataBandProps() {
    return viewprops::Concat(
        BandCommon(), {
                          bp::AllowSplit(),                                                           // 15
                          bp::Child(),                                                                // 16
                          IntField("Columns", 0, &TvlmDataBand::Columns),                             // 17
                          FloatField("ColumnWidth", &TvlmDataBand::ColumnWidth),                      // 18
                          FloatField("ColumnGap", &TvlmDataBand::ColumnGap),                          // 19
                          viewprops::DataSet(),                                                       // 20
                          StrField("DataSetName", &TvlmDataBand::DataSetName),                        // 21
                          BoolField("FooterAfterEach", false, &TvlmDataBand::FooterAfterEach),        // 22
                          bp::KeepChild(),                                                            // 23
                          BoolField("KeepFooter", false, &TvlmDataBand::KeepFooter),                  // 24
                          BoolField("KeepHeader", false, &TvlmDataBand::KeepHeader),                  // 25
                          bp::KeepTogether(),                                                         // 26
                          bp::PrintChildIfInvisible(),                                                // 27
                          BoolField("PrintIfDetailEmpty", false, &TvlmDataBand::PrintIfDetailEmpty),  // 28
                          IntField("RowCount", 0, &TvlmDataBand::RowCount),                           // 29
                          bp::StartNewPage(),                                                         // 30
                          bp::Stretched(),                                                            // 31
                          StrField("OnMasterDetail", &TvlmDataBand::OnMasterDetail),                  // 32
                      });
}

// T needs a default constructor. The unique_ptr to T converts to one to TPersistent as the factory
// returns, and ownership goes to the caller.
template <class T>
TClassInfo::Factory FactoryOf() {
    return [] { return std::make_unique<T>(); };
}

}  // namespace

// TvlmBand can itself be created and publishes just the common entries. Option fields such as
// AllowSplit exist in the object, yet FindProp on this description returns null for them.
const TClassInfo& TvlmBand::Class() {
    static const TClassInfo cls("TvlmBand", &TvlmReportComponent::Class(), FactoryOf<TvlmBand>(),
                                BandCommon());
    return cls;
}

const TClassInfo& TvlmDataBand::Class() {
    static const TClassInfo cls("TvlmDataBand", &TvlmBand::Class(), FactoryOf<TvlmDataBand>(),
                                DataBandProps());
    return cls;
}

// DataBandProps is called again here, as in the other derived data bands, because a TClassInfo
// does not merge its base's entries into its own.
const TClassInfo& TvlmMasterData::Class() {
    static const TClassInfo cls("TvlmMasterData", &TvlmDataBand::Class(), FactoryOf<TvlmMasterData>(),
                                DataBandProps());
    return cls;
}

const TClassInfo& TvlmDetailData::Class() {
    static const TClassInfo cls("TvlmDetailData", &TvlmDataBand::Class(), FactoryOf<TvlmDetailData>(),
                                DataBandProps());
    return cls;
}

const TClassInfo& TvlmSubdetailData::Class() {
    static const TClassInfo cls("TvlmSubdetailData", &TvlmDataBand::Class(), FactoryOf<TvlmSubdetailData>(),
                                DataBandProps());
    return cls;
}

const TClassInfo& TvlmDataBand4::Class() {
    static const TClassInfo cls("TvlmDataBand4", &TvlmDataBand::Class(), FactoryOf<TvlmDataBand4>(),
                                DataBandProps());
    return cls;
}

const TClassInfo& TvlmDataBand5::Class() {
    static const TClassInfo cls("TvlmDataBand5", &TvlmDataBand::Class(), FactoryOf<TvlmDataBand5>(),
                                DataBandProps());
    return cls;
}

const TClassInfo& TvlmDataBand6::Class() {
    static const TClassInfo cls("TvlmDataBand6", &TvlmDataBand::Class(), FactoryOf<TvlmDataBand6>(),
                                DataBandProps());
    return cls;
}

// Publishes what TvlmFooter does, plus ReprintOnNewPage and StartNewPage.
const TClassInfo& TvlmHeader::Class() {
    static const TClassInfo cls(
        "TvlmHeader", &TvlmBand::Class(), FactoryOf<TvlmHeader>(),
        viewprops::Concat(BandCommon(),
                          {bp::AllowSplit(), bp::Child(), bp::KeepChild(), bp::PrintChildIfInvisible(),
                           bp::ReprintOnNewPage(), bp::StartNewPage(), bp::Stretched()}));
    return cls;
}

const TClassInfo& TvlmFooter::Class() {
    static const TClassInfo cls(
        "TvlmFooter", &TvlmBand::Class(), FactoryOf<TvlmFooter>(),
        viewprops::Concat(BandCommon(), {bp::AllowSplit(), bp::Child(), bp::KeepChild(),
                                         bp::PrintChildIfInvisible(), bp::Stretched()}));
    return cls;
}

// PrintOnFirstPage defaults to true, kept as ordinal 1, in line with the field's initialiser.
// TvlmPageFooter declares its own field of that name, so each class must pass its own member
// pointer.
const TClassInfo& TvlmPageHeader::Class() {
    static const TClassInfo cls("TvlmPageHeader", &TvlmBand::Class(), FactoryOf<TvlmPageHeader>(),
                                viewprops::Concat(BandCommon(), {bp::Child(), bp::PrintChildIfInvisible(),
                                                                 BoolField("PrintOnFirstPage", true,
                                                                           &TvlmPageHeader::PrintOnFirstPage),
                                                                 bp::Stretched()}));
    return cls;
}

// Child and Stretched have no entry, so they cannot be reached by name here although the inherited
// members exist.
const TClassInfo& TvlmPageFooter::Class() {
    static const TClassInfo cls(
        "TvlmPageFooter", &TvlmBand::Class(), FactoryOf<TvlmPageFooter>(),
        viewprops::Concat(BandCommon(),
                          {BoolField("PrintOnFirstPage", true, &TvlmPageFooter::PrintOnFirstPage),
                           BoolField("PrintOnLastPage", true, &TvlmPageFooter::PrintOnLastPage)}));
    return cls;
}

const TClassInfo& TvlmColumnHeader::Class() {
    static const TClassInfo cls("TvlmColumnHeader", &TvlmBand::Class(), FactoryOf<TvlmColumnHeader>(),
                                viewprops::Concat(BandCommon(), {bp::Stretched()}));
    return cls;
}

const TClassInfo& TvlmColumnFooter::Class() {
    static const TClassInfo cls("TvlmColumnFooter", &TvlmBand::Class(), FactoryOf<TvlmColumnFooter>(),
                                BandCommon());
    return cls;
}

// ReprintOnNewPage stands before PrintChildIfInvisible, the reverse of TvlmHeader. Bringing the
// two lists into line would change the order in which a group header's properties are written.
const TClassInfo& TvlmGroupHeader::Class() {
    static const TClassInfo cls(
        "TvlmGroupHeader", &TvlmBand::Class(), FactoryOf<TvlmGroupHeader>(),
        viewprops::Concat(BandCommon(), {
                                            bp::AllowSplit(),
                                            bp::Child(),
                                            StrField("Condition", &TvlmGroupHeader::Condition),
                                            bp::KeepChild(),
                                            bp::KeepTogether(),
                                            bp::ReprintOnNewPage(),
                                            bp::PrintChildIfInvisible(),
                                            bp::StartNewPage(),
                                            bp::Stretched(),
                                        }));
    return cls;
}

const TClassInfo& TvlmGroupFooter::Class() {
    static const TClassInfo cls(
        "TvlmGroupFooter", &TvlmBand::Class(), FactoryOf<TvlmGroupFooter>(),
        viewprops::Concat(BandCommon(), {bp::AllowSplit(), bp::Child(), bp::KeepChild(),
                                         bp::PrintChildIfInvisible(), bp::Stretched()}));
    return cls;
}

// Same entries as TvlmReportSummary except for AllowSplit.
const TClassInfo& TvlmReportTitle::Class() {
    static const TClassInfo cls(
        "TvlmReportTitle", &TvlmBand::Class(), FactoryOf<TvlmReportTitle>(),
        viewprops::Concat(BandCommon(), {bp::Child(), bp::KeepChild(), bp::PrintChildIfInvisible(),
                                         bp::StartNewPage(), bp::Stretched()}));
    return cls;
}

const TClassInfo& TvlmReportSummary::Class() {
    static const TClassInfo cls(
        "TvlmReportSummary", &TvlmBand::Class(), FactoryOf<TvlmReportSummary>(),
        viewprops::Concat(BandCommon(), {bp::AllowSplit(), bp::Child(), bp::KeepChild(),
                                         bp::PrintChildIfInvisible(), bp::StartNewPage(), bp::Stretched()}));
    return cls;
}

// A child band publishes Child as well, so bands can form a chain: a header points to one child
// band, and that one to the next.
const TClassInfo& TvlmChild::Class() {
    static const TClassInfo cls(
        "TvlmChild", &TvlmBand::Class(), FactoryOf<TvlmChild>(),
        viewprops::Concat(BandCommon(), {bp::AllowSplit(), bp::Child(), bp::KeepChild(),
                                         bp::PrintChildIfInvisible(), bp::StartNewPage(), bp::Stretched()}));
    return cls;
}

// Publishes the common entries only, like TvlmNullBand below.
const TClassInfo& TvlmOverlay::Class() {
    static const TClassInfo cls("TvlmOverlay", &TvlmBand::Class(), FactoryOf<TvlmOverlay>(), BandCommon());
    return cls;
}

const TClassInfo& TvlmNullBand::Class() {
    static const TClassInfo cls("TvlmNullBand", &TvlmBand::Class(), FactoryOf<TvlmNullBand>(), BandCommon());
    return cls;
}
