// The option objects of a report component.
#pragma once

#include <string>

#include "objects/persistent.h"

// The options keep these values in int32_t members, which matches the fixed underlying type. New
// enumerators belong at the end, together with their names in the enum tables, or existing numbers
// change meaning.
enum TvlmZoomMode : int32_t { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TvlmPrintPages : int32_t { ppAll, ppOdd, ppEven };
// These are bit positions within TvlmPreviewOptions::Buttons, not masks: testing for pbZoom (4)
// means testing 1 << 4, or 16.
enum TvlmPreviewButton : int32_t {
    pbPrint,
    pbLoad,
    pbSave,
    pbExport,
    pbZoom,
    pbFind,
    pbOutline,
    pbPageSetup,
    pbTools,
    pbEdit,
    pbNavigator
};
// The explicit extern gives these constants external linkage; a const object at namespace scope
// would otherwise be local to its source file.
extern const TEnumInfo ZoomModeEnum;
extern const TEnumInfo PrintPagesEnum;
extern const TEnumInfo PreviewButtonEnum;

class TvlmEngineOptions : public TPersistent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool ConvertNulls = true;
    bool DoublePass = false;
    // Takes effect only with UseFileCache on, when TvlmPreviewPages::AddPage multiplies it by
    // 1048576 to get its limit in counted bytes.
    int32_t MaxMemSize = 10000000;  // megabytes; the declared default is 10
    bool PrintIfEmpty = true;
    bool SilentMode = false;
    std::string TempDir;
    bool UseFileCache = false;
    void Assign(const TvlmEngineOptions& o) { *this = o; }
};

class TvlmPreviewOptions : public TPersistent {
  public:
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    bool AllowEdit = true;
    // All eleven bits set, one for each TvlmPreviewButton.
    int32_t Buttons = 2047;
    bool DoubleBuffered = true;
    bool Maximized = true;
    bool MDIChild = false;
    bool Modal = true;
    bool OutlineVisible = false;
    int32_t OutlineWidth = 120;
    bool ShowCaptions = false;
    double Zoom = 1.0;
    int32_t ZoomMode = zmDefault;
    void Assign(const TvlmPreviewOptions& o) { *this = o; }
};

class TvlmPrintOptions : public TPersistent {
  public:
    TvlmPrintOptions();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    int32_t Copies = 1;
    bool Collate = true;
    std::string PageNumbers;
    std::string Printer;  // the resource text "prDefault" means the default printer
    int32_t PrintPages = ppAll;
    bool ShowDialog = true;
    // Replaces every option at once, the printer name included.
    void Assign(const TvlmPrintOptions& o) { *this = o; }
};

class TvlmReportOptions : public TPersistent {
  public:
    TvlmReportOptions();
    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }
    std::string Author;
    bool Compressed = false;
    double CreateDate = 0;  // date-time as days since 1899-12-30
    TStringList Description;
    std::string InitString;
    // The constructor overrides this zero and the one of CreateDate with the current time.
    double LastChange = 0;
    std::string Name;
    std::string Password;
    std::string Picture;
    std::string VersionBuild, VersionMajor, VersionMinor, VersionRelease;
    void Assign(const TvlmReportOptions& o) { *this = o; }
};

// The current moment as a date-time (days since 1899-12-30, fraction = time of day).
double NowAsDateTime();
