/*
 * Describes the memo objects and their highlight and format parts to the property system, and
 * writes a memo's differences from a source object. The functions in memoprops each build one
 * property entry, and the memo and system memo tables pick from them, so both share the same
 * accessors, defaults and storage conditions. Those accessors work on TvlmCustomMemoView, which
 * holds the fields for both classes. Diff is a second, separate output path: it appends common,
 * view and text attributes to one string, and it compares with the source object or, for the text
 * part, with a default memo.
 */
#include "objects/memo.h"

#include "storage/resources.h"
#include "storage/xml_document.h"

// ---- highlight and format ----

TvlmHighlight::TvlmHighlight() {
    Font.SetColor(clRed);
}

const TClassInfo& TvlmHighlight::Class() {
    using namespace props;
    // There is no parent info, as this is a part held inside a memo. Font is handed out by
    // address, so the pointer is good only as long as the highlight that contains it.
    static const TClassInfo cls(
        "TvlmHighlight", nullptr, [] { return std::make_unique<TvlmHighlight>(); },
        {
            BoolField("Active", false, &TvlmHighlight::Active),
            Object("Font", [](TPersistent& p) -> TPersistent* { return &As<TvlmHighlight>(p).Font; }),
            IntField("Color", clNone, &TvlmHighlight::Color),
            StrField("Condition", &TvlmHighlight::Condition),
        });
    return cls;
}

const TClassInfo& TvlmFormat::Class() {
    using namespace props;
    static const TClassInfo cls("TvlmFormat", nullptr, [] { return std::make_unique<TvlmFormat>(); },
                                {
                                    StrField("DecimalSeparator", &TvlmFormat::DecimalSeparator),
                                    StrField("FormatStr", &TvlmFormat::FormatStr),
                                    EnumField("Kind", FormatKindEnum, fkText, &TvlmFormat::Kind),
                                });
    return cls;
}

// ---- memo base ----

TvlmCustomMemoView::TvlmCustomMemoView() {
    StoreFullDescription = false;
}

void TvlmCustomMemoView::SetRotation(int32_t degrees) {
    // The remainder in C++ keeps the sign of the dividend, so negative angles need the extra turn:
    // -90 stays -90 and becomes 270, 450 becomes 90, and -720 becomes 0. The stored angle is thus
    // in the range 0 to 359.
    int32_t r = degrees % 360;
    if (r < 0) r += 360;
    rotation_ = r;
}

std::string TvlmCustomMemoView::Description() const {
    return vlmGet("obText");
}

const TClassInfo& TvlmCustomMemoView::Class() {
    // Registered, so files may name it: it must be creatable like every other class.
    static const TClassInfo cls(
        "TvlmCustomMemoView", &TvlmStretcheable::Class(),
        [] { return std::make_unique<TvlmCustomMemoView>(); }, viewprops::Common(true));
    return cls;
}

namespace memoprops {
using namespace props;
// A default given in an entry has to match the value a new memo starts with; otherwise an entry
// left out as default would read back as something else.
TPropInfo AutoWidth() {
    return BoolField("AutoWidth", false, &TvlmCustomMemoView::AutoWidth);
}
TPropInfo AllowExpressions() {
    return BoolField("AllowExpressions", true, &TvlmCustomMemoView::AllowExpressions);
}
TPropInfo DisplayFormat() {
    return Object("DisplayFormat",
                  [](TPersistent& p) -> TPersistent* { return &As<TvlmCustomMemoView>(p).DisplayFormat; });
}
TPropInfo ExpressionDelimiters() {
    // StrField is given no default here, so the condition carries it: delimiters equal to "[,]"
    // are not stored.
    return StoredWhen(
        StrField("ExpressionDelimiters", &TvlmCustomMemoView::ExpressionDelimiters),
        [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).ExpressionDelimiters != "[,]"; });
}
TPropInfo FlowTo() {
    return Ref(
        "FlowTo", [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).FlowTo; },
        [](TPersistent& p, TvlmComponent* c) {
            // Only a text object is accepted as the target; any other component, like null, clears
            // the link.
            As<TvlmCustomMemoView>(p).FlowTo = c && c->IsTextObject() ? c : nullptr;
        });
}
TPropInfo HAlign() {
    return EnumField("HAlign", HAlignEnum, haLeft, &TvlmCustomMemoView::HAlign);
}
TPropInfo HideZeros() {
    return BoolField("HideZeros", false, &TvlmCustomMemoView::HideZeros);
}
TPropInfo Memo() {
    return ListField("Memo", &TvlmCustomMemoView::Memo);
}
TPropInfo RTLReading() {
    return BoolField("RTLReading", false, &TvlmCustomMemoView::RTLReading);
}
TPropInfo SuppressRepeated() {
    return BoolField("SuppressRepeated", false, &TvlmCustomMemoView::SuppressRepeated);
}
TPropInfo WordWrap() {
    return BoolField("WordWrap", true, &TvlmCustomMemoView::WordWrap);
}
TPropInfo VAlign() {
    return EnumField("VAlign", VAlignEnum, vaTop, &TvlmCustomMemoView::VAlign);
}

TPropInfo CharSpacing() {
    // FloatField takes no default in these entries, so the wrapped condition supplies it. The
    // comparison is exact: a spacing of 0 is skipped, while 0.01 is stored.
    return StoredWhen(FloatField("CharSpacing", &TvlmCustomMemoView::CharSpacing),
                      [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).CharSpacing != 0; });
}
TPropInfo GapX() {
    // The two gaps have different defaults, 2 for GapX and 1 for GapY, so their conditions cannot
    // be shared.
    return StoredWhen(FloatField("GapX", &TvlmCustomMemoView::GapX),
                      [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).GapX != 2; });
}
TPropInfo GapY() {
    return StoredWhen(FloatField("GapY", &TvlmCustomMemoView::GapY),
                      [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).GapY != 1; });
}
TPropInfo Highlight() {
    // The condition text decides for the whole highlight. If it is empty or only blanks, tabs and
    // line ends, the search finds nothing and the highlight is not stored, even when its font or
    // colour was changed.
    return StoredWhen(
        Object("Highlight",
               [](TPersistent& p) -> TPersistent* { return &As<TvlmCustomMemoView>(p).Highlight; }),
        [](const TPersistent& p) {
            const std::string& c = As<TvlmCustomMemoView>(p).Highlight.Condition;
            return c.find_first_not_of(" \t\r\n") != std::string::npos;
        });
}
TPropInfo LineSpacing() {
    return StoredWhen(FloatField("LineSpacing", &TvlmCustomMemoView::LineSpacing),
                      [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).LineSpacing != 2; });
}
TPropInfo ParagraphGap() {
    return StoredWhen(FloatField("ParagraphGap", &TvlmCustomMemoView::ParagraphGap),
                      [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).ParagraphGap != 0; });
}
TPropInfo Rotation() {
    // Access goes through the getter and setter instead of the field, so an angle read from a file
    // is normalised too: a stored -90 is held as 270.
    return Int(
        "Rotation", 0, [](const TPersistent& p) { return As<TvlmCustomMemoView>(p).Rotation(); },
        [](TPersistent& p, int64_t v) { As<TvlmCustomMemoView>(p).SetRotation(static_cast<int32_t>(v)); });
}
// The property is called "Style" in stored data; StyleName is only the name of this function.
TPropInfo StyleName() {
    return StrField("Style", &TvlmCustomMemoView::Style);
}
TPropInfo Underlines() {
    return BoolField("Underlines", false, &TvlmCustomMemoView::Underlines);
}
TPropInfo WordBreak() {
    return BoolField("WordBreak", false, &TvlmCustomMemoView::WordBreak);
}
TPropInfo AllowHTMLTags() {
    return BoolField("AllowHTMLTags", false, &TvlmCustomMemoView::AllowHTMLTags);
}
}  // namespace memoprops

const TClassInfo& TvlmMemoView::Class() {
    // The trailing numbers run without a gap from 20 to 50 after the Common(true) entries, so
    // inserting an entry means renumbering those below it. They hold for this class alone: VAlign
    // is 50 here and 38 in the system memo table.
    static const TClassInfo cls(
        "TvlmMemoView", &TvlmCustomMemoView::Class(), [] { return std::make_unique<TvlmMemoView>(); },
        viewprops::Concat(viewprops::Common(true),
                          {
                              memoprops::AutoWidth(),             // 20
                              memoprops::AllowExpressions(),      // 21
                              memoprops::AllowHTMLTags(),         // 22
                              viewprops::BrushStyle(),            // 23
                              memoprops::CharSpacing(),           // 24
                              viewprops::Color(),                 // 25
                              viewprops::DataField(),             // 26
                              viewprops::DataSet(),               // 27
                              viewprops::DataSetName(),           // 28
                              memoprops::DisplayFormat(),         // 29
                              memoprops::ExpressionDelimiters(),  // 30
                              memoprops::FlowTo(),                // 31
                              viewprops::Font(),                  // 32
                              viewprops::Frame(),                 // 33
                              memoprops::GapX(),                  // 34
                              memoprops::GapY(),                  // 35
                              memoprops::HAlign(),                // 36
                              memoprops::HideZeros(),             // 37
                              memoprops::Highlight(),             // 38
                              memoprops::LineSpacing(),           // 39
                              memoprops::Memo(),                  // 40
                              memoprops::ParagraphGap(),          // 41
                              viewprops::ParentFont(),            // 42
                              memoprops::Rotation(),              // 43
                              memoprops::RTLReading(),            // 44
                              memoprops::StyleName(),             // 45
                              memoprops::SuppressRepeated(),      // 46
                              memoprops::Underlines(),            // 47
                              memoprops::WordBreak(),             // 48
                              memoprops::WordWrap(),              // 49
                              memoprops::VAlign(),                // 50
                          }));
    return cls;
}

// A narrower choice from the same entries, without expressions, data binding, HTML tags, text
// flow, line and paragraph spacing, underlines or wrapping. The fields behind them still exist in
// the base class, and DiffText compares some of them, such as LineSpacing and WordWrap, for this
// class as well.
const TClassInfo& TvlmSysMemoView::Class() {
    static const TClassInfo cls(
        "TvlmSysMemoView", &TvlmCustomMemoView::Class(), [] { return std::make_unique<TvlmSysMemoView>(); },
        viewprops::Concat(viewprops::Common(true),
                          {
                              memoprops::AutoWidth(),         // 20
                              viewprops::BrushStyle(),        // 21
                              memoprops::CharSpacing(),       // 22
                              viewprops::Color(),             // 23
                              memoprops::DisplayFormat(),     // 24
                              viewprops::Font(),              // 25
                              viewprops::Frame(),             // 26
                              memoprops::GapX(),              // 27
                              memoprops::GapY(),              // 28
                              memoprops::HAlign(),            // 29
                              memoprops::HideZeros(),         // 30
                              memoprops::Highlight(),         // 31
                              memoprops::Memo(),              // 32
                              viewprops::ParentFont(),        // 33
                              memoprops::Rotation(),          // 34
                              memoprops::RTLReading(),        // 35
                              memoprops::StyleName(),         // 36
                              memoprops::SuppressRepeated(),  // 37
                              memoprops::VAlign(),            // 38
                          }));
    return cls;
}

// ---- differences ----

void TvlmCustomMemoView::DiffText(std::string& out, const TvlmComponent* source) const {
    // Built once, on the first call, and used as the comparison when the source is null or not a
    // text object.
    static const TvlmMemoView defaults;
    // The static_cast has no check of its own: it relies on IsTextObject being true only for
    // classes derived from TvlmCustomMemoView. A class that answers true without that base would
    // break this line.
    const TvlmCustomMemoView* s =
        source && source->IsTextObject() ? static_cast<const TvlmCustomMemoView*>(source) : &defaults;
    diff::Bool(out, "AutoWidth", AutoWidth, s->AutoWidth);
    diff::Float(out, "CharSpacing", CharSpacing, s->CharSpacing);
    diff::Float(out, "GapX", GapX, s->GapX);
    diff::Float(out, "GapY", GapY, s->GapY);
    diff::Int(out, "HAlign", HAlign, s->HAlign);
    // Active is the only part of the highlight compared here; its font, colour and condition are
    // not written.
    diff::Bool(out, "Highlight.Active", Highlight.Active, s->Highlight.Active);
    diff::Float(out, "LineSpacing", LineSpacing, s->LineSpacing);
    // The text is always written: no lines give x="", more lines are joined by CR LF.
    std::string text = Memo.Text();
    // Drops the line end after the last line: lines "a" and "b" give six characters, "a", CR, LF,
    // "b", CR, LF, and four remain. The size test keeps an empty text from wrapping below zero.
    // One blank line ends up as the same empty text as no lines.
    if (text.size() >= 2) text.resize(text.size() - 2);
    // Escaping comes after the cut, so that the two characters removed are the raw line end and
    // not the tail of an escape sequence.
    diff::Attr(out, "x", EscapeXMLText(text));
    diff::Float(out, "ParagraphGap", ParagraphGap, s->ParagraphGap);
    // Both sides are normalised angles, so -90 on one object and 270 on the other compare as
    // equal.
    diff::Int(out, "Rotation", Rotation(), s->Rotation());
    diff::Bool(out, "RTLReading", RTLReading, s->RTLReading);
    diff::Bool(out, "Underlines", Underlines, s->Underlines);
    diff::Int(out, "VAlign", VAlign, s->VAlign);
    diff::Bool(out, "WordWrap", WordWrap, s->WordWrap);
}

// The three steps append to the same string, so their order is the order of the attributes in the
// result. As the text is written regardless of the source, a memo equal to its source still gives
// a non-empty result.
std::string TvlmCustomMemoView::Diff(const TvlmComponent* source) const {
    std::string out;
    DiffCommon(out, source);
    DiffView(out, source);
    DiffText(out, source);
    return out;
}
