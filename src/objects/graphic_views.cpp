/*
 * Sets the defaults, property tables and difference output of the picture, line, shape and
 * subreport objects. Every Class() here returns one function-local static that joins a class name,
 * the parent's info, a factory and a property list, whose accessors cast a TPersistent back to the
 * concrete class. Diff turns an object's state into attribute text relative to a source object. A
 * picture also listens to its own image: each reported change marks it for Diff and, with
 * auto-size on, resizes the view.
 */
#include "objects/graphic_views.h"

#include "storage/resources.h"
#include "storage/serializer.h"

// ---- picture ----

TvlmPictureView::TvlmPictureView() {
    StoreFullDescription = false;
    Color = clWhite;
    // The callback holds a raw this, so the view has to stay at the address where it was
    // constructed. Picture is a member and goes away together with the view.
    Picture.OnChange = [this] { PictureReplaced(); };
}

void TvlmPictureView::PictureReplaced() {
    PictureChanged = true;
    // The repeated true is not redundant: SetAutoSize has no early exit for an unchanged value, so
    // this call measures the new picture. With such an exit the view would keep the old picture's
    // size.
    if (autoSize_) SetAutoSize(true);
}

void TvlmPictureView::SetAutoSize(bool v) {
    autoSize_ = v;
    // With an empty picture the present width and height stay, and the size is taken later, when
    // PictureReplaced calls back. Switching auto-size off does not bring an earlier size back.
    if (v && !Picture.Empty()) {
        auto [w, h] = Picture.Size();
        SetWidth(w);
        SetHeight(h);
    }
}

std::string TvlmPictureView::Description() const {
    return vlmGet("obPicture");
}

const TClassInfo& TvlmPictureView::Class() {
    using namespace props;
    // Built once, on the first call. The parent's Class() runs inside this initialiser, so the
    // parent's info is complete before this one is.
    static const TClassInfo cls(
        "TvlmPictureView", &TvlmView::Class(), [] { return std::make_unique<TvlmPictureView>(); },
        viewprops::Concat(
            viewprops::Common(false),
            {
                Bool(
                    "AutoSize", false, [](const TPersistent& p) { return As<TvlmPictureView>(p).AutoSize(); },
                    [](TPersistent& p, bool v) { As<TvlmPictureView>(p).SetAutoSize(v); }),
                BoolField("Center", false, &TvlmPictureView::Center),
                viewprops::DataField(),
                viewprops::DataSet(),
                viewprops::DataSetName(),
                viewprops::Frame(),
                BoolField("KeepAspectRatio", true, &TvlmPictureView::KeepAspectRatio),
                Object("Picture",
                       [](TPersistent& p) -> TPersistent* { return &As<TvlmPictureView>(p).Picture; }),
                BoolField("Stretched", true, &TvlmPictureView::Stretched),
            }));
    return cls;
}

// The source is used only by DiffCommon: the picture is not compared with the source's, since
// PictureChanged alone decides whether anything is written.
std::string TvlmPictureView::Diff(const TvlmComponent* source) const {
    // An unchanged picture stores nothing; a replaced one its data and the every-object level.
    if (!PictureChanged) return {};
    TvlmXMLSerializer s;
    std::string out = s.PropertiesToText(const_cast<TPicture&>(Picture), "Picture.");
    // A leading separator blank is cut so that the picture data opens the result; DiffCommon then
    // appends to it.
    if (!out.empty() && out[0] == ' ') out.erase(0, 1);
    DiffCommon(out, source);
    return out;
}

// ---- lines ----

TvlmCustomLineView::TvlmCustomLineView() {
    StoreFullDescription = false;
}

std::string TvlmCustomLineView::Description() const {
    return vlmGet("obLine");
}

const TClassInfo& TvlmCustomLineView::Class() {
    using namespace props;
    static const TClassInfo cls(
        "TvlmCustomLineView", &TvlmStretcheable::Class(),
        [] { return std::make_unique<TvlmCustomLineView>(); },
        viewprops::Concat(viewprops::Common(true),
                          {
                              viewprops::Frame(),
                              BoolField("Diagonal", false, &TvlmCustomLineView::Diagonal),
                          }));
    return cls;
}

const TClassInfo& TvlmLineView::Class() {
    using namespace props;
    // The list repeats the parent's entries instead of naming additions only, so a change to one
    // list has to be weighed for the other. Diagonal is bound through the base class, where the
    // field lives.
    static const TClassInfo cls(
        "TvlmLineView", &TvlmCustomLineView::Class(), [] { return std::make_unique<TvlmLineView>(); },
        viewprops::Concat(viewprops::Common(true),
                          {
                              viewprops::Frame(),
                              BoolField("Diagonal", false, &TvlmCustomLineView::Diagonal),
                          }));
    return cls;
}

// ---- shapes ----

TvlmShapeView::TvlmShapeView() {
    StoreFullDescription = false;
}

std::string TvlmShapeView::Description() const {
    return vlmGet("obShape");
}

const TClassInfo& TvlmShapeView::Class() {
    using namespace props;
    static const TClassInfo cls(
        "TvlmShapeView", &TvlmView::Class(), [] { return std::make_unique<TvlmShapeView>(); },
        viewprops::Concat(viewprops::Common(false),
                          {
                              viewprops::BrushStyle(),
                              viewprops::Color(),
                              viewprops::Frame(),
                              EnumField("Shape", ShapeKindEnum, skRectangle, &TvlmShapeView::Shape),
                          }));
    return cls;
}

std::string TvlmShapeView::Diff(const TvlmComponent* source) const {
    std::string out = TvlmView::Diff(source);
    // A null source or one of another class gives a null s, and Shape is then compared with
    // skRectangle. That default also stands in the property table and in the field's initialiser,
    // and the three must agree.
    const auto* s = dynamic_cast<const TvlmShapeView*>(source);
    diff::Int(out, "Shape", Shape, s ? s->Shape : skRectangle);
    return out;
}

// ---- subreport ----

TvlmSubreport::TvlmSubreport() {
    // One bit per side, joined with OR, so a new subreport starts with all four frame sides on.
    Frame.Typ = Bit(ftLeft) | Bit(ftRight) | Bit(ftTop) | Bit(ftBottom);
    TFont f;
    f.SetName("Tahoma");
    f.SetSize(8);
    SetFont(f);
    Color = 0xC0C0C0;
}

std::string TvlmSubreport::Description() const {
    return vlmGet("obSubRep");
}

const TClassInfo& TvlmSubreport::Class() {
    using namespace props;
    static const TClassInfo cls(
        "TvlmSubreport", &TvlmView::Class(), [] { return std::make_unique<TvlmSubreport>(); },
        viewprops::Concat(viewprops::Common(false),
                          {
                              Ref(
                                  "Page", [](const TPersistent& p) { return As<TvlmSubreport>(p).SubPage; },
                                  [](TPersistent& p, TvlmComponent* c) {
                                      // A component that is not a page is turned into null, so a
                                      // reference set through this property is either null or a
                                      // page. The null test has to come before the IsPage call.
                                      As<TvlmSubreport>(p).SubPage = c && c->IsPage() ? c : nullptr;
                                  }),
                              BoolField("PrintOnParent", false, &TvlmSubreport::PrintOnParent),
                          }));
    return cls;
}
