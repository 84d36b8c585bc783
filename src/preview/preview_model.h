// The state of one preview, without any widgets: which pages sit where, the zoom and its
// modes, the scroll positions, the current page, find with its highlight, and what a click
// on a page object asks for. The Qt workspace draws from it and feeds it the user's input;
// the tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview/link_policy.h"
#include "preview/page_finder.h"
#include "preview/page_list.h"
#include "storage/report_options.h"

class TvlmPreviewPages;

// A page the workspace has to paint, in client coordinates (bottom one pixel below the
// sheet, where the shadow goes).
struct TvlmVisiblePage {
    int Index = 0;
    TvlmPageRect Bounds;
};

enum class TvlmPreviewKey { PageUp, PageDown, Home, End, Left, Right, Up, Down };

class TvlmPreviewModel {
  public:
    static constexpr uint32_t kBackground = 0x808080;
    static constexpr int kLargeChange = 300, kSmallChange = 8, kWheelStep = 20;
    static constexpr double kMinZoom = 0.25;

    TvlmPreviewModel();
    ~TvlmPreviewModel();
    TvlmPreviewModel(const TvlmPreviewModel&) = delete;
    TvlmPreviewModel& operator=(const TvlmPreviewModel&) = delete;

    // Binds the pages (not owned; null unbinds) and starts over on page 1.
    void Init(TvlmPreviewPages* pages);
    TvlmPreviewPages* Pages() const { return pages_; }
    int PageCount() const { return list_.Count(); }
    const TvlmPageList& PageList() const { return list_; }

    // ---- window ----
    void SetClientSize(int width, int height);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

    // ---- zoom ----
    double Zoom() const { return zoom_; }
    TvlmZoomMode ZoomMode() const { return zoomMode_; }
    // Below 0.25 becomes 0.25; leaves the many-pages mode.
    void SetZoom(double zoom);
    // SetZoom keeping the page point under the client point (x, y) where it is.
    void ZoomAt(double zoom, int x, int y);
    void SetZoomMode(TvlmZoomMode mode);
    // Recomputes the zoom of the current mode and the scroll ranges.
    void UpdateZoom();
    // After the pages changed: re-reads every page size (find starts over).
    void RebuildPageList();

    // ---- scrolling ----
    int64_t HorzPosition() const { return horzPos_; }
    int64_t VertPosition() const { return vertPos_; }
    int64_t HorzRange() const { return horzRange_; }
    int64_t VertRange() const { return vertRange_; }
    // Clamped to 0 .. range - client extent; the vertical one also tracks the current page.
    void SetHorzPosition(int64_t pos);
    void SetVertPosition(int64_t pos);
    void HandleKey(TvlmPreviewKey key);
    // A positive delta (notches) scrolls up.
    void MouseWheel(int notches);

    // ---- current page (1-based; 0 only without pages) ----
    int PageNo() const { return pageNo_; }
    void SetPageNo(int pageNo);
    void First() { SetPageNo(1); }
    void Prior() { SetPageNo(pageNo_ - 1); }
    void Next() { SetPageNo(pageNo_ + 1); }
    void Last() { SetPageNo(PageCount()); }
    // Scrolls to top (report units from the page's printable origin) on a 1-based page.
    void SetPosition(int pageNo, int top);

    // ---- long work ----
    bool Locked() const { return locked_; }
    void Lock() { locked_ = true; }
    // Unlocks and goes back to page 1 without scrolling (the view stays where it was).
    void Unlock();

    // ---- painting ----
    TvlmPageRect PageBounds(int index) const;
    // The pages that meet the client area, among the 20 either side of the scroll position.
    std::vector<TvlmVisiblePage> VisiblePages() const;
    // The find highlight on page index, in client coordinates (rows top..bottom, columns
    // left-1 .. right, all exclusive at the far edge); empty when there is none there.
    TvlmPageRect Highlight(int index) const;

    // ---- find ----
    bool FindDone() const { return findDone_; }
    // A new search: from the top or from the current page.
    bool Find(const std::u32string& text, bool caseSensitive, bool fromTop);
    // F3: the next hit after the last one; nothing without a search since the last rebuild.
    bool FindNext();
    // Marks that the find dialog was shown (F3 then works even when it was cancelled).
    void SetFindDone() { findDone_ = true; }
    // Asked before each page a find searches (see TvlmPageFinder::OnPage); null for none.
    void SetFindProgress(std::function<bool(int)> onPage);
    bool Found() const { return finder_ && finder_->Found; }
    int FoundPage() const { return finder_ ? finder_->FindPage : -1; }

    // ---- hits of the find bar ----
    // A box of page index (device pixels at zoom 1 from the paper origin) in client
    // coordinates at the current zoom and scroll.
    TvlmPageRect ClientBox(int index, const plat::Rect& box) const;
    // Brings the middle of the box to the middle of the view (sideways only when the box is
    // not in view) and makes its page the current one, wherever the view top is.
    void CentreOn(int index, const plat::Rect& box);

    // ---- mouse over page objects ----
    // The page under a client point (exact form) or -1.
    int PageAtPoint(int x, int y) const;
    // Hit test at a client point; with click the link is followed: pages and anchors move
    // the view, and an outside URL is returned for the caller to open when it is safe.
    struct Hit {
        int Cursor = 0;
        std::string Hint;  // the object's URL, ANSI
        TvlmLinkTarget Link;
        std::string LinkError;  // a clicked page link that is no number: the error text, ANSI
    };
    Hit HitTest(int x, int y, bool click, int cursor);

    // ---- notifications ----
    std::function<void(int)> OnPageChanged;  // the new page number
    std::function<void()> OnZoomChanged;     // zoom or mode changed: the zoom box shows it
    std::function<void()> OnInvalidate;      // repaint needed
    std::function<void()> OnScrollChanged;   // ranges or positions changed

  private:
    struct ViewAnchor {
        int index = -1;     // the current page
        double offset = 0;  // view top below the page's top, at zoom 1
    };
    ViewAnchor CurrentAnchor() const;
    void KeepInView(const ViewAnchor& anchor);
    void UpdateScrollRanges();
    void SetPageNoKeepingView(int pageNo);
    void Changed();
    std::pair<int, int> SafePageSize(int index) const;

    TvlmPreviewPages* pages_ = nullptr;  // not owned
    TvlmPageList list_;
    std::unique_ptr<TvlmPageFinder> finder_;
    int clientWidth_ = 100, clientHeight_ = 100;
    double zoom_ = 1.0;
    TvlmZoomMode zoomMode_ = zmDefault;
    int64_t horzPos_ = 0, vertPos_ = 0, horzRange_ = 0, vertRange_ = 0;
    int pageNo_ = 1;
    bool keepPageNo_ = false;
    bool locked_ = false;
    bool findDone_ = false;
};
