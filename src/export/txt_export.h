// The text export: every page becomes a grid of fixed-width characters, as a character
// printer prints it. Memos are placed by position in cells of 7 x 10 pixels (at scale 1),
// wrapped and aligned inside their rectangle; frames are drawn with line characters. The
// file may start with a printer init string and can be printed raw afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_filter.h"
#include "export/txt_printers.h"

namespace plat {
class AtomicFileWriter;
class FileStream;
class SettingsStore;
}  // namespace plat

// What the options dialog's live preview shows of one page.
struct TvlmTXTPreview {
    std::string Text;     // the file's bytes
    std::string Display;  // the same lines in UTF-8 for the screen, frames as box drawing
    int32_t LongestLine = 0;
    int32_t Lines = 0;
};

class TvlmTXTExport : public TvlmCustomExportFilter {
  public:
    explicit TvlmTXTExport(bool unlisted = false);
    ~TvlmTXTExport() override;

    static const TClassInfo& Class();
    const TClassInfo& ClassInfo() const override { return Class(); }

    // ---- published ----
    double ScaleWidth = 1.0;   // 1.0 = 7 pixels per character
    double ScaleHeight = 1.0;  // 1.0 = 10 pixels per line
    bool Borders = true;
    bool Pseudogrpahic = false;  // the OEM box-drawing set instead of the plain one
    bool PageBreaks = true;
    bool OEMCodepage = false;
    bool EmptyLines = true;
    bool LeadSpaces = true;
    bool PrintAfter = false;
    bool PrinterDialog = true;
    bool UseSavedProps = true;
    std::string InitString;
    std::string Filename;
    bool ShowProgress = true;  // this export shows no progress window
    std::string CustomFrameSet;

    // ---- printer output ----
    TvlmPrinterTypes PrinterTypes = TvlmPrinterTypes::BuiltIn();
    uint16_t Copies = 1;
    int32_t SelectedPrinterType = 0;

    // ---- the options dialog's state ----
    bool PreviewMode = false;  // no init string, no closing form feed, no printing
    bool PreviewOn = false;    // the dialog's preview was shown
    int32_t PreviewFontSize = 10;

    // Frame characters by index: vertical, horizontal, corners top-left, top-right,
    // bottom-left, bottom-right, T up, T right, T down, T left, cross.
    static const std::string& PlainFrameSet();
    static const std::string& PseudographicFrameSet();
    // The box-drawing characters the pseudographic set stands for, in the same order.
    static const std::u32string& PseudographicCharacters();
    // The set frames are drawn with: CustomFrameSet when given (positions it lacks come
    // from the built-in set), else the pseudographic or the plain one.
    std::string ActiveFrameSet() const;

    // Where the saved settings live in the settings store.
    static constexpr const char* kSettingsKey = "\\Software\\Kestrin\\TxtAdvExport\\1030";
    // Loads when the value "Borders" exists; values that are missing or unusable keep the
    // current setting.
    void LoadSettings(const plat::SettingsStore& store);
    void SaveSettings(plat::SettingsStore& store) const;
    // The same on the user's settings store (saving writes the file).
    void LoadSettings();
    void SaveSettings() const;

    // InitString from SelectedPrinterType and the ticked commands.
    void BuildInitString();

    // Counters of the page written last.
    int32_t LongestLine() const { return longestLine_; }
    int32_t LinesWritten() const { return linesWritten_; }

    // Renders one page (page-range text, as typed in the dialog) with this filter's
    // options, as the dialog's preview does.
    TvlmTXTPreview RenderPreview(TvlmPreviewPages& pages, const std::string& pageText) const;

    std::string Description() const override;
    // Loads the saved settings (UseSavedProps), then shows "TvlmTXTExportDialog".
    int RunOptionsDialog() override;
    // False when Filename is empty. The file is written under a temporary name and takes
    // its own name only when the run completes; a run that fails leaves nothing behind.
    bool BeginExport() override;
    void BeginPage(TvlmReportPage& page, int index) override;
    // Keeps memos with text or a frame side; every object widens the page.
    void PutObject(TvlmComponent& object) override;
    void EndPage(TvlmReportPage& page, int index) override;
    // Completes the file, then prints it when PrintAfter is set.
    void EndExport() override;

    // The text lines of the page collected so far (what EndPage writes, without line ends
    // or form feed); public for the preview and tests.
    std::vector<std::string> LayOutPage(int index);

  private:
    struct Item {
        double left, top, width, height;
        std::string text;
        int32_t frame;
        int32_t hAlign, vAlign;
    };
    class Grid;

    void DrawItem(Grid& grid, const Item& item, const std::string& frameSet) const;
    // One laid-out line as UTF-8: the text in its code page, frame cells (marks '\1') as
    // the characters they stand for.
    std::string DisplayLine(std::string_view line, std::string_view marks, const std::string& frameSet) const;
    void Abandon();
    void PrintFile();

    std::vector<Item> items_;
    std::vector<std::string> previewLines_;  // LayOutPage's lines for the screen (PreviewMode)
    std::string previewText_;
    double maxRight_ = 0, maxBottom_ = 0;
    int32_t pageCounter_ = 0;
    int32_t longestLine_ = 0, linesWritten_ = 0;
    int pendingErrors_ = 0;
    bool failed_ = false;
    std::unique_ptr<plat::AtomicFileWriter> writer_;
    std::unique_ptr<plat::FileStream> stream_;
};
