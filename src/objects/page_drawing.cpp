#include "objects/page_drawing.h"

#include <exception>
#include <string>
#include <vector>

#include "objects/drawing_problems.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/resources.h"

namespace {

// A view's box can lie far outside the 32-bit range once margins and offsets
// are added, so the test against the clip is made in doubles.
struct Extent {
    double left, top, right, bottom;
};

bool Meets(const Extent& a, const plat::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The text a memo is drawn with may have its total-pages placeholder replaced; a page
// being edited keeps the placeholder so that it still counts the pages after edits.
class KeptText {
  public:
    KeptText(TvlmComponent& c, bool keep) : lines_(keep ? c.TextLines() : nullptr) {
        if (lines_) kept_ = lines_->Lines;
    }
    ~KeptText() {
        if (lines_) lines_->Lines = std::move(kept_);
    }
    KeptText(const KeptText&) = delete;
    KeptText& operator=(const KeptText&) = delete;

  private:
    TStringList* lines_;
    std::vector<std::string> kept_;
};

// Marks a view as drawn for a printer for the length of its drawing.
class PrintingFlag {
  public:
    PrintingFlag(TvlmView& view, bool printing) : view_(view) { view.IsPrinting = printing; }
    ~PrintingFlag() { view_.IsPrinting = false; }
    PrintingFlag(const PrintingFlag&) = delete;
    PrintingFlag& operator=(const PrintingFlag&) = delete;

  private:
    TvlmView& view_;
};

}  // namespace

void DrawViewReportingFailure(TvlmView& view, plat::Canvas& canvas, double scaleX, double scaleY,
                              double offsetX, double offsetY) {
    try {
        plat::CanvasStateScope state(canvas);
        view.Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    } catch (const plat::Error& e) {
        TvlmDrawingProblems::Report(e.what());
    } catch (const std::exception& e) {
        // Not one of ours (out of memory, say): the library's words follow ours.
        TvlmDrawingProblems::Report(vlmGet("obDrawFailed") + " " + view.Name() + ": " + e.what());
    }
}

void DrawReportPage(TvlmReportPage& page, plat::Canvas& canvas, const TvlmPageDrawing& how) {
    const double sx = how.ScaleX, sy = how.ScaleY;
    try {
        page.DrawPageBackground(canvas, sx, sy, how.OffsetX, how.OffsetY);
    } catch (const plat::Error& e) {
        TvlmDrawingProblems::Report(e.what());
    } catch (const std::exception& e) {
        TvlmDrawingProblems::Report(vlmGet("obDrawFailed") + " " + page.Name() + ": " + e.what());
    }
    const double offsetX = how.OffsetX + page.LeftMargin * kUnitsPerMM * sx;
    const double offsetY = how.OffsetY + page.TopMargin * kUnitsPerMM * sy;
    const bool printing = canvas.IsPrinter();
    plat::Rect clip;
    const bool clipped = !canvas.IsRecording() && canvas.GetClipBox(clip);
    const int32_t ox = plat::Round32(offsetX), oy = plat::Round32(offsetY);
    for (TvlmComponent* c : page.AllObjects()) {
        if (!c->IsView()) continue;
        auto* view = static_cast<TvlmView*>(c);
        const double l = c->AbsLeft(), t = c->AbsTop();
        const Extent r{double(plat::Round32(l * sx)) - 20 + ox, double(plat::Round32(t * sy)) - 20 + oy,
                       double(plat::Round32((l + c->Width()) * sx + 20)) + ox,
                       double(plat::Round32((t + c->Height()) * sy + 20)) + oy};
        if (clipped && !Meets(r, clip)) continue;
        if (printing && !view->Printable) continue;
        if (c->IsTextObject()) static_cast<TvlmCustomMemoView*>(c)->TotalPages = how.TotalPages;
        PrintingFlag flag(*view, printing);
        KeptText text(*c, how.KeepTexts);
        DrawViewReportingFailure(*view, canvas, sx, sy, offsetX, offsetY);
    }
}
