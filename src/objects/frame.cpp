/*
 * Describes the stored fields of a frame in a table built on the first call and shared by later
 * ones.
 */
#include "objects/frame.h"

const TClassInfo& TvlmFrame::Class() {
    using namespace props;
    // The 4 and 1 tested for ShadowWidth and Width must equal the member initialisers in frame.h;
    // otherwise a value left out as default would come back different.
    static const TClassInfo cls(
        "TvlmFrame", nullptr, [] { return std::make_unique<TvlmFrame>(); },
        {
            IntField("Color", clBlack, &TvlmFrame::Color),
            BoolField("DropShadow", false, &TvlmFrame::DropShadow),
            IntField("ShadowColor", clBlack, &TvlmFrame::ShadowColor),
            StoredWhen(FloatField("ShadowWidth", &TvlmFrame::ShadowWidth),
                       [](const TPersistent& p) { return As<TvlmFrame>(p).ShadowWidth != 4; }),
            EnumField("Style", FrameStyleEnum, fsSolid, &TvlmFrame::Style),
            SetField("Typ", FrameTypeEnum, &TvlmFrame::Typ),
            StoredWhen(FloatField("Width", &TvlmFrame::Width),
                       [](const TPersistent& p) { return As<TvlmFrame>(p).Width != 1; }),
        });
    return cls;
}
