// The prepared-report container: the pages of a .VL3 file held as an XML document in the
// file's own shape, the source pages as objects, the dictionary of aliases, the outline and
// the anchors; loading, saving, building page objects and the report-building operations.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/component.h"
#include "storage/xml_document.h"

class TvlmReport;
class TvlmReportPage;
class TvlmPreviewPages;
class TvlmView;
namespace plat {
class Canvas;
}

// What the mouse over (or a click on) a page object asks of the preview.
struct TvlmHitResult {
    enum class Action { None, GoToPage, GoToPosition, OpenUrl };
    TvlmView* Object = nullptr;  // the topmost view under the point; owned by the page cache
    int Cursor = 0;              // the cursor to show (the caller's cursor when unchanged)
    Action Act = Action::None;   // only with a click
    int Page = 0;                // 1-based page for GoToPage and GoToPosition
    int Top = 0;                 // vertical position on that page for GoToPosition
    std::string Url;             // for OpenUrl
};

// Aliases of source objects: Names (sorted, case-insensitive, first wins) -> index into
// SourceNames, each with its source object.
class TvlmDictionary {
  public:
    void Add(const std::string& alias, const std::string& sourceName, TvlmComponent* obj);
    std::string AddUnique(const std::string& prefix, const std::string& sourceName, TvlmComponent* obj);
    std::string CreateUniqueName(const std::string& prefix) const;
    TvlmComponent* GetObject(std::string_view alias) const;
    std::string GetSourceName(std::string_view alias) const;
    void Clear();
    // Aliases in sorted order, with their source names.
    std::vector<std::pair<std::string, std::string>> Entries() const;
    int Count() const { return static_cast<int>(names_.size()); }

  private:
    const std::pair<std::string, size_t>* Lookup(std::string_view alias) const;
    // Upper-cased alias -> (alias as added, index into sourceNames_).
    std::map<std::string, std::pair<std::string, size_t>> names_;
    std::vector<std::pair<std::string, TvlmComponent*>> sourceNames_;
};

// Bookmark tree over the document's "outline" element.
class TvlmOutline {
  public:
    explicit TvlmOutline(TvlmPreviewPages& pages) : pages_(pages) {}
    int Count();
    void AddItem(const std::string& text, int top);
    void LevelDown(int index);
    void LevelRoot();
    void LevelUp();
    // Text (unescaped) and, when present, page and top of child index.
    void GetItem(int index, std::string& text, int& page, int& top);
    void ShiftItems(TvlmXMLItem* from, int newTop);
    TvlmXMLItem* GetCurPosition();
    TvlmXMLItem* CurItem() { return curItem_; }
    void Reset() { curItem_ = nullptr; }

  private:
    TvlmXMLItem* Root();
    TvlmPreviewPages& pages_;
    TvlmXMLItem* curItem_ = nullptr;
};

class TvlmPreviewPages {
  public:
    explicit TvlmPreviewPages(TvlmReport* report);
    ~TvlmPreviewPages();
    TvlmPreviewPages(const TvlmPreviewPages&) = delete;
    TvlmPreviewPages& operator=(const TvlmPreviewPages&) = delete;

    // ---- what preview, printing and exports use ----
    int Count();
    // The page object of a 0-based index, built or cached (at most 50 kept). Owned by the
    // cache. Throws when the page cannot be built.
    TvlmReportPage* GetPage(int index);
    // Rounded width and height in pixels; (0, 0) without pages.
    std::pair<int, int> PageSize(int index);

    void Clear();
    void ClearCache();

    // ---- files ----
    // Loads; a missing file raises only with exceptionIfNotFound. Returns whether it existed.
    bool LoadFromFile(const std::string& fileName, bool exceptionIfNotFound);
    void LoadFromStream(plat::Stream& stream, bool allowPartialLoading);
    // Writes to a temporary file next to fileName and renames it over the target, so a
    // failed save leaves the old file as it was.
    void SaveToFile(const std::string& fileName);
    void SaveToStream(plat::Stream& stream);

    // ---- drawing and the mouse ----
    // Draws page index: background first, then every view; offsets are the paper's origin
    // in device pixels. Objects that fail to draw are skipped and their messages go to the
    // report's errors.
    void DrawPage(int index, plat::Canvas& canvas, double scaleX, double scaleY, double offsetX,
                  double offsetY);
    // The topmost view of page index under (x, y); HintText becomes its URL.
    TvlmHitResult HitTestObjects(int index, int x, int y, double scale, double offsetX, double offsetY,
                                 bool click, int cursor);

    // ---- page editing ----
    void AddEmptyPage(int index);
    void DeletePage(int index);
    void ModifyPage(int index, TvlmReportPage& page);

    // ---- anchors ----
    TvlmXMLItem* FindAnchor(std::string_view text);
    int GetAnchorPage(std::string_view text);
    // The 1-based number of a 0-based page index read from the file; the largest index
    // stays the largest number instead of overflowing (it names no page either way).
    static int PageNumberOfIndex(int32_t index) {
        return index < std::numeric_limits<int32_t>::max() ? index + 1 : index;
    }
    void AddAnchor(const std::string& text);

    // ---- report-building operations ----
    void Initialize();
    void AddSourcePage(TvlmReportPage& page);
    void AddToSourcePage(TvlmComponent& obj);
    void AddPage(TvlmReportPage& page);
    void AddObject(TvlmComponent& obj);
    void BeginPass();
    void ClearFirstPassPages();
    int CutObjects(int position);
    void PasteObjects(double x, double y);
    bool BandExists(TvlmComponent& band);
    int GetCurPosition();
    double GetLastY();
    void Finish();

    // ---- state ----
    bool StopRequested = false;
    int AddPageAction = 0;  // 0 overwrite, 1 add
    int CurPage = -1;
    int CurPreviewPage = 0;
    // The engine's vertical position (anchors take it); set by the builder.
    double EngineCurY = 0;
    // Whether the pages are being prepared (the cache is bypassed then).
    bool EnginePreparing = false;
    // Whether this build pass is the first of a two-pass report.
    bool FirstPassOfTwo = false;
    std::string HintText;
    TvlmReport* Report() const { return report_; }
    TvlmOutline& Outline() { return outline_; }
    TvlmDictionary& Dictionary() { return dictionary_; }
    TvlmXMLDocument& Document() { return document_; }
    TvlmXMLItem* PagesElement();
    const std::vector<std::unique_ptr<TvlmReportPage>>& SourcePages() const { return sourcePages_; }

    std::function<void()> StartedEvent, FinishedEvent;
    std::function<void(int)> PageAddedEvent, PageProgressEvent;

  private:
    std::unique_ptr<TvlmReportPage> BuildPage(TvlmXMLItem* element);
    void RebuildSourcePages();
    void RebuildDictionary();
    void WriteSections();
    // The source page a stored page or an alias (named, as the file has it) refers to;
    // ListIndexError naming both when the report has no such page.
    TvlmReportPage* SourcePageOf(int index, const std::string& named);
    TvlmXMLItem* CurrentPageElement();
    void AddObjectElement(TvlmComponent& obj, TvlmXMLItem* parent);
    static bool SameTextAnchors(std::string_view name);

    TvlmReport* report_;  // not owned
    TvlmOutline outline_;
    TvlmDictionary dictionary_;
    TvlmXMLDocument document_;
    std::vector<std::unique_ptr<TvlmReportPage>> sourcePages_;
    struct CachedPage {
        int first;  // the page index
        std::unique_ptr<TvlmReportPage> second;
        size_t objects;  // all of the page's descendants
    };
    // Most recently used first.
    std::list<CachedPage> cache_;
    size_t cachedObjects_ = 0;
    int passPage_ = -1;
    int passCount_ = 0;
    size_t memoryCounter_ = 0;
};
