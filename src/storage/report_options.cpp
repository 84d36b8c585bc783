/*
 * Describes the report's option classes by property tables and supplies the defaults that need a
 * run-time value. Each Class function builds its table once and returns the same object
 * afterwards. The tables tie a property name to a member and, for many of them, to a declared
 * default. That default is separate from the member's initial value in the header, so a change to
 * one does not reach the other. The enum tables supply the names for enum and set properties.
 */
#include "storage/report_options.h"

#include <ctime>

#include "storage/resources.h"

// The names are matched to values by position, so their order must follow the enumerators in the
// header: zmPageWidth is third in both and has the value 2.
const TEnumInfo ZoomModeEnum{"TvlmZoomMode", {"zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages"}};
const TEnumInfo PrintPagesEnum{"TvlmPrintPages", {"ppAll", "ppOdd", "ppEven"}};
// Used for a set, where each name stands for one bit by position: pbPrint is bit 0 (1), pbSave bit
// 2 (4) and pbNavigator bit 10 (1024).
const TEnumInfo PreviewButtonEnum{"TvlmPreviewButton",
                                  {"pbPrint", "pbLoad", "pbSave", "pbExport", "pbZoom", "pbFind", "pbOutline",
                                   "pbPageSetup", "pbTools", "pbEdit", "pbNavigator"}};

// Whole seconds are the finest resolution, because the value comes from std::time.
double NowAsDateTime() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, so no shared buffer is involved. Its tm_gmtoff
    // moves the UTC seconds to local time: t = 129600 with a zero offset is 1.5 days, giving
    // 25570.5, noon on 1970-01-02.
    localtime_r(&t, &local);
    // Days from 1899-12-30 to 1970-01-01 are 25569.
    double days = 25569.0 + static_cast<double>(t + local.tm_gmtoff) / 86400.0;
    return days;
}

const TClassInfo& TvlmEngineOptions::Class() {
    using namespace props;
    using T = TvlmEngineOptions;
    // The null arguments stand where TvlmReport passes its parent class and its factory. The
    // options live as members of the report and are reached through it.
    static const TClassInfo cls("TvlmEngineOptions", nullptr, nullptr,
                                {
                                    BoolField("ConvertNulls", true, &T::ConvertNulls),
                                    BoolField("DoublePass", false, &T::DoublePass),
                                    IntField("MaxMemSize", 10, &T::MaxMemSize),
                                    BoolField("PrintIfEmpty", true, &T::PrintIfEmpty),
                                    BoolField("SilentMode", false, &T::SilentMode),
                                    StrField("TempDir", &T::TempDir),
                                    BoolField("UseFileCache", false, &T::UseFileCache),
                                });
    return cls;
}

const TClassInfo& TvlmPreviewOptions::Class() {
    using namespace props;
    using T = TvlmPreviewOptions;
    static const TClassInfo cls("TvlmPreviewOptions", nullptr, nullptr,
                                {
                                    BoolField("AllowEdit", true, &T::AllowEdit),
                                    [] {
                                        // The default is set on the finished property because this
                                        // SetField call takes none. 2047 is 2^11 - 1, so all
                                        // eleven buttons are on; a new button needs a larger value
                                        // here and in the header.
                                        TPropInfo p = SetField("Buttons", PreviewButtonEnum, &T::Buttons);
                                        p.Default = 2047;
                                        return p;
                                    }(),
                                    BoolField("DoubleBuffered", true, &T::DoubleBuffered),
                                    BoolField("Maximized", true, &T::Maximized),
                                    BoolField("MDIChild", false, &T::MDIChild),
                                    BoolField("Modal", true, &T::Modal),
                                    BoolField("OutlineVisible", false, &T::OutlineVisible),
                                    IntField("OutlineWidth", 120, &T::OutlineWidth),
                                    BoolField("ShowCaptions", false, &T::ShowCaptions),
                                    FloatField("Zoom", &T::Zoom),
                                    EnumField("ZoomMode", ZoomModeEnum, zmDefault, &T::ZoomMode),
                                });
    return cls;
}

// The printer name is looked up at each construction, so TvlmReport::Reset picks up the resource
// text current at that time.
TvlmPrintOptions::TvlmPrintOptions() : Printer(vlmGet("prDefault")) {}

const TClassInfo& TvlmPrintOptions::Class() {
    using namespace props;
    using T = TvlmPrintOptions;
    static const TClassInfo cls("TvlmPrintOptions", nullptr, nullptr,
                                {
                                    IntField("Copies", 1, &T::Copies),
                                    BoolField("Collate", true, &T::Collate),
                                    StrField("PageNumbers", &T::PageNumbers),
                                    StrField("Printer", &T::Printer),
                                    EnumField("PrintPages", PrintPagesEnum, ppAll, &T::PrintPages),
                                    BoolField("ShowDialog", true, &T::ShowDialog),
                                });
    return cls;
}

// LastChange copies CreateDate, so a new object has two identical times from one clock reading.
// This depends on CreateDate being declared before LastChange, since members are initialized in
// declaration order.
TvlmReportOptions::TvlmReportOptions() : CreateDate(NowAsDateTime()), LastChange(CreateDate) {}

const TClassInfo& TvlmReportOptions::Class() {
    using namespace props;
    using T = TvlmReportOptions;
    // Both dates are published as plain floating-point day numbers, without a declared default.
    static const TClassInfo cls("TvlmReportOptions", nullptr, nullptr,
                                {
                                    StrField("Author", &T::Author),
                                    BoolField("Compressed", false, &T::Compressed),
                                    FloatField("CreateDate", &T::CreateDate),
                                    ListField("Description", &T::Description),
                                    StrField("InitString", &T::InitString),
                                    FloatField("LastChange", &T::LastChange),
                                    StrField("Name", &T::Name),
                                    StrField("Password", &T::Password),
                                    StrField("Picture", &T::Picture),
                                    StrField("VersionBuild", &T::VersionBuild),
                                    StrField("VersionMajor", &T::VersionMajor),
                                    StrField("VersionMinor", &T::VersionMinor),
                                    StrField("VersionRelease", &T::VersionRelease),
                                });
    return cls;
}
