// The RTF export: every row of the export matrix becomes a table row, every object a cell
// with its own fill, borders, font and paragraph, pictures are embedded as metafiles that
// wrap the bitmap, and pages become sections with their paper, margins and orientation.
// Text outside ASCII is written as Unicode with a code-page fallback, so the file is 7-bit.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "export/table_export_filter.h"

class TvlmExportFile;
struct TvlmIEMObject;

class TvlmRTFExport : public TvlmTableExportFilter {
  public:
    explicit TvlmRTFExport(bool unlisted = false);
    ~TvlmRTFExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    bool ExportPageBreaks = true;
    bool OpenAfterExport = false;
    bool Wysiwyg = true;  // not published

    std::string Description() const override;
    std::string SaveDialogFilter() const override { return "RTF 檔 (*.rtf)|*.rtf"; }
    std::string DefaultExtension() const override { return ".rtf"; }
    int RunOptionsDialog() override;
    bool BeginExport() override;

    // Text as RTF: \ { } escaped, CR LF as "\line", other characters above 127 as \uN with
    // their code-page bytes as fallback (ANSI in).
    static std::string RtfText(const std::string& ansi);
    // The \fcharset of a font character set, the default one standing for the code page's.
    static int32_t RtfCharset(int32_t fontCharset);
    // The picture group of a bitmap: a metafile with one stretch-blit record.
    static std::string PictureGroup(const plat::Bitmap& bitmap, double width, double height);

  protected:
    std::string FormatName() const override;
    void WriteOutput() override;

  private:
    struct Table {
        std::vector<std::string> items;
        std::unordered_map<std::string, int32_t> index;
        int32_t Add(const std::string& item);
    };
    // A section's geometry in twips from its left margin: where rows start (negative for
    // content in the margin) and where the last cell may end.
    struct Section {
        double margin = 0;  // the left margin in pixels from the paper's edge
        int64_t indent = 0, limit = 0;
    };
    std::vector<Section> Sections() const;
    void CollectTables();
    void WriteDocument(TvlmExportFile& out);
    std::string SectionSettings(int32_t page) const;
    std::string Borders(const TvlmIEMStyle& style);
    int32_t ColorNumber(int32_t color);

    Table fonts_, colors_;
};
