// Drawing a prepared page and finding the object under the mouse.
#include <exception>

#include "objects/drawing_problems.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "objects/page_drawing.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/graphic.h"
#include "platform/numbers.h"
#include "storage/preview_pages.h"
#include "storage/report.h"

namespace {

// Swaps the margins of a mirrored page on every second page for the duration of a call.
class MirroredMargins {
  public:
    // Saves both margins before swapping them, so the destructor has the original values. The
    // index is 0-based: with MirrorMargins set, pages 0 and 2 keep their margins, while page 1 is
    // drawn with left and right exchanged.
    MirroredMargins(TvlmReportPage& page, int index)
        : page_(page), left_(page.LeftMargin), right_(page.RightMargin) {
        if (page.MirrorMargins && index % 2 == 1) std::swap(page.LeftMargin, page.RightMargin);
    }
    // Runs on an exception too. GetPage hands out a page object that the cache reuses, so margins
    // left swapped would carry over into the next drawing and into HitTestObjects, which works out
    // the mirrored side for itself.
    ~MirroredMargins() {
        page_.LeftMargin = left_;
        page_.RightMargin = right_;
    }

  private:
    // Only a reference, so the page must outlive the guard.
    TvlmReportPage& page_;
    double left_, right_;
};

// A view's box can lie far outside the 32-bit range once margins and offsets
// are added, so the hit test is made in doubles.
struct Extent {
    // Left and top belong to the box, right and bottom do not.
    double left, top, right, bottom;
};

// Shown over a view that has a URL but whose own Cursor is 0.
constexpr int kHandPointCursor = -21;

}  // namespace

// Fetches the page, opens the scopes that must cover the drawing, and leaves the drawing itself to
// DrawReportPage. The page is fetched before the problem scope opens, so an exception from GetPage
// reaches the caller and is not collected among the report's errors.
void TvlmPreviewPages::DrawPage(int index, plat::Canvas& canvas, double scaleX, double scaleY, double offsetX,
                                double offsetY) {
    TvlmReportPage* page = GetPage(index);
    if (!page) return;
    const plat::PicturePageScope pictures;  // the page's pictures share one memory budget
    // AddError ignores a message it already holds, so repainting the same page over and over does
    // not pile up copies.
    TvlmDrawingProblems::Scope problems([this](const std::string& m) {
        if (report_) report_->AddError(m);
    });
    // Declared last of the three guards, so the margins are put back first, before the problem and
    // picture scopes close.
    MirroredMargins margins(*page, index);
    TvlmPageDrawing how;
    how.ScaleX = scaleX;
    how.ScaleY = scaleY;
    how.OffsetX = offsetX;
    how.OffsetY = offsetY;
    how.TotalPages = Count();
    DrawReportPage(*page, canvas, how);
}

// Walks the page's objects from last to first and stops at the first view whose box contains the
// point. Cursor, hint and object are filled on every hit; Act, Page, Top and Url only on a click
// on a view with a URL.
TvlmHitResult TvlmPreviewPages::HitTestObjects(int index, int x, int y, double scale, double offsetX,
                                               double offsetY, bool click, int cursor) {
    TvlmHitResult result;
    result.Cursor = cursor;
    if (index < 0 || index >= Count()) return result;
    TvlmReportPage* page = GetPage(index);
    if (!page) return result;
    double left = page->LeftMargin;
    // The same rule as MirroredMargins, but applied to a local value, so the shared page object is
    // not touched.
    if (page->MirrorMargins && index % 2 == 1) left = page->RightMargin;
    // Margins are in millimetres; kUnitsPerMM turns them into the units of the objects'
    // coordinates before the scale is applied. From here on the offsets mark the corner inside the
    // margins, not the paper's.
    offsetX += left * kUnitsPerMM * scale;
    offsetY += page->TopMargin * kUnitsPerMM * scale;
    HintText.clear();
    int32_t ox = plat::Round32(offsetX), oy = plat::Round32(offsetY);
    std::vector<TvlmComponent*> all = page->AllObjects();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        TvlmComponent* c = *it;
        if (!c->IsView()) continue;
        double l = c->AbsLeft(), t = c->AbsTop();
        // The right edge is rounded from l + Width, not by adding a rounded width to the rounded
        // left, so neighbours share their edge exactly. At scale 0.3, a view from 0 to 11 ends at
        // 3 (3.3 rounded) and the next one, starting at 11, begins at 3 as well.
        Extent r{double(plat::Round32(l * scale)) + ox, double(plat::Round32(t * scale)) + oy,
                 double(plat::Round32((l + c->Width()) * scale)) + ox,
                 double(plat::Round32((t + c->Height()) * scale)) + oy};
        // Half-open on both axes: a box from 10 to 20 takes x = 10 and refuses x = 20, so a point
        // on a shared edge belongs to one neighbour only. A box that rounds to no width or height
        // is never hit.
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        // The cast relies on the IsView check above.
        auto* view = static_cast<TvlmView*>(c);
        result.Object = view;
        // A view's own cursor goes before both the caller's cursor and the hand for links.
        if (view->Cursor != 0) result.Cursor = view->Cursor;
        if (!view->URL.empty()) {
            HintText = view->URL;
            if (view->Cursor == 0) result.Cursor = kHandPointCursor;
        }
        if (click && !view->URL.empty()) {
            const std::string& url = view->URL;
            // The first character picks the kind of link: "@5" is page 5, "#name" an anchor, and
            // the rest is taken as a URL. Indexing is allowed because the text was just found not
            // to be empty.
            if (url[0] == '@') {
                // A page link that is not a number is the standard conversion error.
                result.Page = plat::TextToInt(url.substr(1));
                // Set only after the conversion succeeded. The page number is passed on as
                // written, without comparing it with Count().
                result.Act = TvlmHitResult::Action::GoToPage;
            } else if (url[0] == '#') {
                // At most 255 characters after the "#" take part in the search. When no anchor
                // matches, Act stays None, though the object, cursor and hint are still returned.
                if (TvlmXMLItem* anchor = FindAnchor(url.substr(1, 255))) {
                    int32_t p = 0, top = 0;
                    plat::TryTextToInt(anchor->Prop("page"), p);
                    plat::TryTextToInt(anchor->Prop("top"), top);
                    result.Act = TvlmHitResult::Action::GoToPosition;
                    // Anchors store the 0-based index while the result is 1-based: a stored "4"
                    // becomes page 5.
                    result.Page = PageNumberOfIndex(p);
                    result.Top = top;
                }
            } else {
                result.Act = TvlmHitResult::Action::OpenUrl;
                result.Url = url;
            }
        }
        // Only the topmost view counts, even when it has no URL: a link underneath it cannot be
        // reached.
        break;
    }
    return result;
}
