/*
 * Turns zoom, scroll, paging, find and click requests into positions within one scrollable layout
 * of page rectangles, and tells the owner through optional callbacks when to repaint or refresh
 * its controls. RebuildPageList feeds page sizes to list_, UpdateZoom derives the scale from the
 * mode, UpdateScrollRanges derives the limits, and the position setters clamp to those, so a
 * change of pages or mode needs them in that order. Scrolling picks the current page and choosing
 * a page scrolls; keepPageNo_ stops one from setting off the other. While locked_ is set the zoom
 * is not refitted and VisiblePages is empty, until Unlock catches up.
 */
#include "preview/preview_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "storage/preview_pages.h"

TvlmPreviewModel::TvlmPreviewModel() = default;
TvlmPreviewModel::~TvlmPreviewModel() = default;

// The finder and later calls use the pages through a plain reference and pointer, so they must
// stay alive until another Init replaces them. The list comes first, then zoom and ranges, since
// SetPageNo scrolls within those ranges. With null, SetPageNo(1) ends at page 0 and still
// notifies.
void TvlmPreviewModel::Init(TvlmPreviewPages* pages) {
    pages_ = pages;
    finder_ = pages ? std::make_unique<TvlmPageFinder>(*pages) : nullptr;
    findDone_ = false;
    horzPos_ = vertPos_ = 0;
    RebuildPageList();
    UpdateZoom();
    SetPageNo(1);
}

void TvlmPreviewModel::SetClientSize(int width, int height) {
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
    // The fitted modes depend on the window size, so the zoom is worked out again. Without pages
    // UpdateZoom leaves the ranges alone, hence the direct call.
    if (PageCount() > 0)
        UpdateZoom();
    else
        UpdateScrollRanges();
}

// ---- zoom ----

TvlmPreviewModel::ViewAnchor TvlmPreviewModel::CurrentAnchor() const {
    ViewAnchor a;
    // The default index of -1 makes KeepInView do nothing; pageNo_ can still be 0 just after pages
    // were added to an empty preview.
    if (PageCount() == 0 || pageNo_ < 1) return a;
    a.index = pageNo_ - 1;
    // Dividing by the zoom makes the offset independent of it: a view top 400 pixels below the
    // page top at zoom 2 is stored as 200, and becomes 100 at zoom 0.5.
    a.offset = static_cast<double>(vertPos_ - PageBounds(a.index).top) / zoom_;
    return a;
}

void TvlmPreviewModel::KeepInView(const ViewAnchor& a) {
    // A new zoom keeps the current page where it was in the window, instead of keeping a
    // pixel offset that now lies on another page.
    if (a.index < 0 || a.index >= PageCount() || locked_) return;
    // The page must stay current although the scroll may bring another one to the top of the view.
    keepPageNo_ = true;
    SetVertPosition(PageBounds(a.index).top + RoundPixels(a.offset * zoom_));
    keepPageNo_ = false;
}

void TvlmPreviewModel::SetZoom(double zoom) {
    // Taken before zoom_ changes, because the anchor divides by the zoom that vertPos_ belongs to.
    ViewAnchor a = CurrentAnchor();
    zoom_ = zoom >= kMinZoom ? zoom : kMinZoom;  // NaN lands here too
    bool wasManyPages = zoomMode_ == zmManyPages;
    zoomMode_ = zmDefault;
    // The list was built with two columns; the fixed zoom shows one. The rebuild also ends the
    // running find.
    if (wasManyPages) RebuildPageList();
    UpdateZoom();
    KeepInView(a);
}

void TvlmPreviewModel::ZoomAt(double zoom, int x, int y) {
    // The clamp makes whatever PageAtPoint answers a valid index, so a point outside the pages
    // zooms around the nearest end of the list.
    int index = PageCount() > 0 && !locked_ ? std::clamp(PageAtPoint(x, y), 0, PageCount() - 1) : -1;
    if (index < 0) return SetZoom(zoom);
    // The point is kept as a fraction of its page, so that it stays on the same spot of
    // the sheet whatever the layout does (a two-page row becomes one page).
    TvlmPageRect b = PageBounds(index);
    // A point in the middle of a page spanning 100 to 500 gives 0.5. If the page then spans 50 to
    // 850, that spot lies at 450, and for x = 300 the view scrolls to 150. The max guards against
    // division by zero on a page of no width.
    double fx = static_cast<double>(x + horzPos_ - b.left) / std::max<int64_t>(1, b.right - b.left);
    double fy = static_cast<double>(y + vertPos_ - b.top) / std::max<int64_t>(1, b.bottom - b.top);
    SetZoom(zoom);
    // Bounds are layout coordinates, independent of scrolling, so it does not matter that SetZoom
    // has already moved the view.
    TvlmPageRect n = PageBounds(index);
    SetHorzPosition(
        std::llround(static_cast<double>(n.left) + fx * static_cast<double>(n.right - n.left) - x));
    SetVertPosition(
        std::llround(static_cast<double>(n.top) + fy * static_cast<double>(n.bottom - n.top) - y));
}

void TvlmPreviewModel::SetZoomMode(TvlmZoomMode mode) {
    ViewAnchor a = CurrentAnchor();
    zoomMode_ = mode;
    RebuildPageList();
    UpdateZoom();
    KeepInView(a);
}

std::pair<int, int> TvlmPreviewModel::SafePageSize(int index) const {
    try {
        return pages_->PageSize(index);
    } catch (const plat::Error&) {
        // A page that cannot be built still takes its place, so the pages after it keep
        // their numbers; drawing it shows the blank sheet.
        return {TvlmPageList::kDefaultWidth, TvlmPageList::kDefaultHeight};
    }
}

void TvlmPreviewModel::RebuildPageList() {
    findDone_ = false;
    if (finder_) finder_->Reset();
    list_.SetColumns(zoomMode_ == zmManyPages ? 2 : 1);
    int count = pages_ ? pages_->Count() : 0;
    for (int i = 0; i < count; ++i) {
        auto [w, h] = SafePageSize(i);
        list_.Add(w, h);
    }
    // The number is corrected silently here; callers that want OnPageChanged go through SetPageNo.
    if (count == 0) pageNo_ = 0;
    if (pageNo_ > count) pageNo_ = count;
}

void TvlmPreviewModel::UpdateZoom() {
    if (!locked_ && PageCount() > 0) {
        // A page number of 0 gives -1 here, which the clamp turns into the first page.
        const TvlmPageItem& item = list_.Item(std::clamp(pageNo_ - 1, 0, PageCount() - 1));
        double z = zoom_;
        switch (zoomMode_) {
            case zmDefault:
                break;
            case zmWholePage:
                // The 20 pixels are left free around the sheet: a window 820 high and a page 1000
                // high give 0.8.
                if (item.Height > 0) z = (clientHeight_ - 20.0) / item.Height;
                break;
            case zmPageWidth:
                if (item.Width > 0) z = (clientWidth_ - 20.0) / item.Width;
                break;
            case zmManyPages:
                // Two pages side by side share the width: 1632 pixels and pages 800 wide give 1600
                // / 1600 = 1.
                if (item.Width > 0) z = (clientWidth_ - 32.0) / (2.0 * item.Width);
                break;
        }
        // The fitted zooms may go below the smallest one the zoom box offers, but a window
        // squeezed below the margins must not give a zero or negative scale.
        zoom_ = std::max(z, 0.01);
        UpdateScrollRanges();
        Changed();
    }
    // Sent even when locked or without pages, since the mode may have changed though the scale did
    // not.
    if (OnZoomChanged) OnZoomChanged();
}

// ---- scrolling ----

void TvlmPreviewModel::UpdateScrollRanges() {
    horzRange_ = list_.HorzRange(zoom_);
    vertRange_ = list_.VertRange(clientWidth_, zoom_);
    // Re-clamp: a smaller zoom may leave the old positions past the ends.
    int64_t h = std::clamp<int64_t>(horzPos_, 0, std::max<int64_t>(0, horzRange_ - clientWidth_));
    // The inner max keeps the upper bound from going below 0 when the content is smaller than the
    // window, which std::clamp does not allow: a range of 500 in a window of 800 leaves only
    // position 0.
    int64_t v = std::clamp<int64_t>(vertPos_, 0, std::max<int64_t>(0, vertRange_ - clientHeight_));
    horzPos_ = h;
    if (v != vertPos_) {
        // A re-clamp is no scrolling by the user, so the page number stays. The former flag is put
        // back rather than cleared, as a caller may have set it.
        bool keep = keepPageNo_;
        keepPageNo_ = true;
        SetVertPosition(v);
        keepPageNo_ = keep;
    }
    if (OnScrollChanged) OnScrollChanged();
}

void TvlmPreviewModel::SetHorzPosition(int64_t pos) {
    pos = std::clamp<int64_t>(pos, 0, std::max<int64_t>(0, horzRange_ - clientWidth_));
    if (pos == horzPos_) return;
    horzPos_ = pos;
    if (OnScrollChanged) OnScrollChanged();
    Changed();
}

void TvlmPreviewModel::SetVertPosition(int64_t pos) {
    pos = std::clamp<int64_t>(pos, 0, std::max<int64_t>(0, vertRange_ - clientHeight_));
    if (pos == vertPos_) return;
    vertPos_ = pos;
    if (OnScrollChanged) OnScrollChanged();
    Changed();
    // An unchanged position returns earlier, so the page number is followed only on a real move.
    // With the flag set, SetPageNo reports the page without scrolling to its top.
    if (PageCount() > 0 && !keepPageNo_) {
        int index = list_.PageAt(vertPos_, zoom_, true);
        keepPageNo_ = true;
        SetPageNo(index + 1);
        keepPageNo_ = false;
    }
}

void TvlmPreviewModel::HandleKey(TvlmPreviewKey key) {
    switch (key) {
        case TvlmPreviewKey::PageUp:
            SetVertPosition(vertPos_ - kLargeChange);
            break;
        case TvlmPreviewKey::PageDown:
            SetVertPosition(vertPos_ + kLargeChange);
            break;
        case TvlmPreviewKey::Home:
            First();
            break;
        // Goes to the top of the last page, as far as the range allows, not to the end of the
        // range.
        case TvlmPreviewKey::End:
            Last();
            break;
        case TvlmPreviewKey::Left:
            SetHorzPosition(horzPos_ - kSmallChange);
            break;
        case TvlmPreviewKey::Right:
            SetHorzPosition(horzPos_ + kSmallChange);
            break;
        case TvlmPreviewKey::Up:
            SetVertPosition(vertPos_ - kSmallChange);
            break;
        case TvlmPreviewKey::Down:
            SetVertPosition(vertPos_ + kSmallChange);
            break;
    }
}

void TvlmPreviewModel::MouseWheel(int notches) {
    // Widened before multiplying so that a large count cannot overflow int; 3 notches move the
    // view up 60 pixels.
    SetVertPosition(vertPos_ - static_cast<int64_t>(notches) * kWheelStep);
}

// ---- current page ----

void TvlmPreviewModel::SetPageNo(int pageNo) {
    // The outer min comes last so that an empty list gives 0; std::clamp with bounds 1 and 0 would
    // be undefined.
    pageNo_ = std::min(std::max(pageNo, 1), PageCount());
    if (!keepPageNo_ && pageNo_ > 0) {
        // The page asked for stays the current one even where the view cannot bring its
        // top up (the last pages of a report).
        keepPageNo_ = true;
        SetVertPosition(PageBounds(pageNo_ - 1).top - TvlmPageList::kGap);
        keepPageNo_ = false;
    }
    if (OnPageChanged) OnPageChanged(pageNo_);
}

void TvlmPreviewModel::SetPosition(int pageNo, int top) {
    if (PageCount() == 0) return;
    int index = std::clamp(pageNo - 1, 0, PageCount() - 1);
    int64_t offset = 0;
    // A top of 0 means the paper's edge, so the margin is added only for other values. A page that
    // cannot be built counts as having no margin.
    if (top != 0) {
        double margin = 0;
        try {
            if (TvlmReportPage* page = pages_->GetPage(index)) margin = page->TopMargin;
        } catch (const plat::Error&) {
        }
        offset = RoundPixels((top + margin * kUnitsPerMM) * zoom_);
    }
    SetVertPosition(PageBounds(index).top + offset - TvlmPageList::kGap);
}

void TvlmPreviewModel::Unlock() {
    locked_ = false;
    UpdateZoom();
    // The page number follows the view, which long work does not move.
    if (PageCount() > 0) {
        // SetPageNo would otherwise scroll to the top of the page it is given.
        keepPageNo_ = true;
        SetPageNo(list_.PageAt(vertPos_, zoom_, true) + 1);
        keepPageNo_ = false;
    }
    Changed();
}

// ---- painting ----

TvlmPageRect TvlmPreviewModel::PageBounds(int index) const {
    return list_.PageBounds(index, clientWidth_, zoom_);
}

std::vector<TvlmVisiblePage> TvlmPreviewModel::VisiblePages() const {
    std::vector<TvlmVisiblePage> out;
    if (locked_ || PageCount() == 0) return out;
    int at = list_.PageAt(vertPos_, zoom_, true);
    // Limits the work to 41 candidates however long the report is.
    for (int i = std::max(0, at - 20); i <= at + 20 && i < PageCount(); ++i) {
        TvlmPageRect b = PageBounds(i);
        b.left -= horzPos_;
        b.right -= horzPos_;
        b.top -= vertPos_;
        // Moves the bottom into client coordinates and adds the shadow's pixel: 500 at scroll
        // position 100 becomes 401.
        b.bottom -= vertPos_ - 1;
        if (b.top <= clientHeight_ && b.bottom >= 0 && b.right >= 0 && b.left <= clientWidth_)
            out.push_back({i, b});
    }
    return out;
}

TvlmPageRect TvlmPreviewModel::Highlight(int index) const {
    // FoundBounds belongs to the finder's current page alone, so other pages get an empty
    // rectangle.
    if (!Found() || finder_->FindPage != index) return {};
    TvlmPageRect b = PageBounds(index);
    const plat::Rect& f = finder_->FoundBounds;
    TvlmPageRect r;
    r.left = b.left - horzPos_ + RoundPixels(f.left * zoom_) - 1;
    r.right = b.left - horzPos_ + RoundPixels(f.right * zoom_);
    r.top = b.top - vertPos_ + RoundPixels(f.top * zoom_);
    r.bottom = b.top - vertPos_ + RoundPixels(f.bottom * zoom_) + 1;
    return r;
}

// ---- find ----

bool TvlmPreviewModel::Find(const std::u32string& text, bool caseSensitive, bool fromTop) {
    if (!finder_) return false;
    finder_->FindText = text;
    finder_->CaseSensitive = caseSensitive;
    finder_->FindPage = fromTop ? 0 : std::max(0, pageNo_ - 1);
    // Drops the previous search's record, so that the new one does not continue after an old hit.
    finder_->LastFoundRecord = -1;
    findDone_ = true;
    return FindNext();
}

// The callback lives in the finder, which Init replaces, so it has to be set again after each
// Init.
void TvlmPreviewModel::SetFindProgress(std::function<bool(int)> onPage) {
    if (finder_) finder_->OnPage = std::move(onPage);
}

bool TvlmPreviewModel::FindNext() {
    if (!findDone_ || !finder_ || finder_->FindText.empty()) return false;
    bool found = finder_->FindNext();
    if (found) {
        TvlmPageRect b = PageBounds(finder_->FindPage);
        const plat::Rect& f = finder_->FoundBounds;
        int64_t top = b.top + RoundPixels(f.top * zoom_), bottom = b.top + RoundPixels(f.bottom * zoom_);
        int64_t left = b.left + RoundPixels(f.left * zoom_), right = b.left + RoundPixels(f.right * zoom_);
        // Scrolls only when the hit is not wholly in view, leaving 20 pixels below it: a bottom at
        // 1500 in a window of 600 scrolls to 920.
        if (top < vertPos_ || bottom > vertPos_ + clientHeight_) SetVertPosition(bottom - clientHeight_ + 20);
        if (left < horzPos_ || right > horzPos_ + clientWidth_) SetHorzPosition(right - clientWidth_ + 20);
    }
    // A failed search repaints too, because the highlight depends on Found().
    Changed();
    return found;
}

// ---- hits of the find bar ----

TvlmPageRect TvlmPreviewModel::ClientBox(int index, const plat::Rect& box) const {
    const TvlmPageRect b = PageBounds(index);
    TvlmPageRect r;
    r.left = b.left - horzPos_ + RoundPixels(box.left * zoom_);
    r.right = b.left - horzPos_ + RoundPixels(box.right * zoom_);
    r.top = b.top - vertPos_ + RoundPixels(box.top * zoom_);
    r.bottom = b.top - vertPos_ + RoundPixels(box.bottom * zoom_);
    return r;
}

void TvlmPreviewModel::CentreOn(int index, const plat::Rect& box) {
    if (index < 0 || index >= PageCount()) return;
    const TvlmPageRect b = PageBounds(index);
    const int64_t middleY = b.top + RoundPixels((box.top + box.bottom) / 2.0 * zoom_);
    const int64_t left = b.left + RoundPixels(box.left * zoom_),
                  right = b.left + RoundPixels(box.right * zoom_);
    // Keeps the scroll from reporting whichever page reaches the view top before the hit's own
    // page is set.
    keepPageNo_ = true;
    SetVertPosition(middleY - clientHeight_ / 2);
    if (left < horzPos_ || right > horzPos_ + clientWidth_)
        SetHorzPosition((left + right) / 2 - clientWidth_ / 2);
    keepPageNo_ = false;
    // The hit's page, even where the view's top shows the page above.
    SetPageNoKeepingView(index + 1);
    Changed();
}

void TvlmPreviewModel::SetPageNoKeepingView(int pageNo) {
    keepPageNo_ = true;
    SetPageNo(pageNo);
    keepPageNo_ = false;
}

// ---- mouse ----

int TvlmPreviewModel::PageAtPoint(int x, int y) const {
    (void)x;
    if (PageCount() == 0) return -1;
    return list_.PageAt(y + vertPos_, zoom_, false);
}

TvlmPreviewModel::Hit TvlmPreviewModel::HitTest(int x, int y, bool click, int cursor) {
    Hit hit;
    hit.Cursor = cursor;
    int index = PageAtPoint(x, y);
    if (index < 0 || !pages_) return hit;
    TvlmPageRect b = PageBounds(index);
    TvlmHitResult r;
    try {
        // The page origin is passed in client coordinates, matching x and y, so the scroll
        // position is already taken off.
        r = pages_->HitTestObjects(index, x, y, zoom_, static_cast<double>(b.left - horzPos_),
                                   static_cast<double>(b.top - vertPos_), click, cursor);
    } catch (const plat::ConversionError& e) {
        // A page link ("@" and a number) whose rest is no number; the view stays.
        if (click) hit.LinkError = e.what();
        return hit;
    } catch (const plat::Error&) {
        return hit;  // a page that cannot be built has no objects to point at
    }
    hit.Cursor = r.Cursor;
    hit.Hint = pages_->HintText;
    switch (r.Act) {
        case TvlmHitResult::Action::None:
            break;
        case TvlmHitResult::Action::GoToPage:
            hit.Link.What = TvlmLinkTarget::Kind::Page;
            hit.Link.Page = r.Page;
            SetPageNo(r.Page);
            break;
        case TvlmHitResult::Action::GoToPosition:
            hit.Link.What = TvlmLinkTarget::Kind::Anchor;
            hit.Link.Page = r.Page;
            hit.Link.Top = r.Top;
            SetPosition(r.Page, r.Top);
            break;
        case TvlmHitResult::Action::OpenUrl:
            // The stored text is ANSI and is converted before the check. An accepted link carries
            // the form SafeExternalUrl returned; a refused one keeps the converted text and is
            // marked Refused. Nothing is opened here.
            hit.Link.Url = plat::AnsiToUtf8(r.Url);
            if (std::optional<std::string> safe = plat::SafeExternalUrl(hit.Link.Url)) {
                hit.Link.Url = *safe;
                hit.Link.What = TvlmLinkTarget::Kind::External;
            } else {
                hit.Link.What = TvlmLinkTarget::Kind::Refused;
            }
            break;
    }
    return hit;
}

void TvlmPreviewModel::Changed() {
    if (OnInvalidate) OnInvalidate();
}
