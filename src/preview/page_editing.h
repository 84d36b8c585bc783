// The page editor's logic without a window: the flattened copy of a prepared page that the
// user edits, the selection, hit tests of objects and sizing handles, moving and sizing
// with the mouse or the keys (snapped to whole pixels), property changes, deletion, undo
// and redo, and whether the page ends up modified. Positions are report units from the
// page's printable origin; the window maps them to its pixels with a TvlmEditorMapping.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/frame.h"
#include "objects/persistent.h"

class TvlmComponent;
class TvlmReportPage;
class TvlmView;
namespace plat {
class Bitmap;
class Canvas;
}  // namespace plat

// Report units to widget pixels and back: device = units * Scale + Origin.
struct TvlmEditorMapping {
    double Scale = 1;
    double OriginX = 0, OriginY = 0;  // pixels of the printable origin
    double ToDeviceX(double u) const { return u * Scale + OriginX; }
    double ToDeviceY(double u) const { return u * Scale + OriginY; }
    double ToUnitsX(double d) const { return (d - OriginX) / Scale; }
    double ToUnitsY(double d) const { return (d - OriginY) / Scale; }
};

struct TvlmEditRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TvlmEditRect&) const = default;
};

// The eight sizing handles, clockwise from the top-left corner.
enum class TvlmHandle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// What an edit may change on one object, kept before and after each step for undo.
struct TvlmViewState {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    TFont Font;
    bool ParentFont = true;
    int32_t Color = 0;
    TvlmFrame Frame;
    std::vector<std::string> Lines;  // text objects only
    bool operator==(const TvlmViewState& o) const;
};

// A copy of a prepared page ready for editing: same page class, every object moved onto
// the page itself at its absolute position with its own font and without data binding,
// and the bands gone.
std::unique_ptr<TvlmReportPage> MakeEditablePage(const TvlmReportPage& prepared);
// A copy of a page as it is, arranged as a built page would be (templates are shown on
// copies, so that drawing them cannot change what the file keeps).
std::unique_ptr<TvlmReportPage> CopyPage(const TvlmReportPage& page);

// Draws a page the way the preview draws a prepared page: background, then every view in
// drawing order; offsets are the paper's origin in device pixels. The total-pages
// placeholder shows totalPages, but the text keeps the placeholder.
void DrawEditedPage(TvlmReportPage& page, plat::Canvas& canvas, double scale, double offsetX, double offsetY,
                    int totalPages);
// The whole sheet drawn on white at scale; a sheet too large for memory comes out smaller,
// and the caller fits it to the sheet's rectangle.
plat::Bitmap RenderEditedPage(TvlmReportPage& page, double scale, int totalPages);

class TvlmPageEditing {
  public:
    // Pixels of a handle square and of the least hit area of a thin object, on screen.
    static constexpr int kHandleSize = 7;
    static constexpr int kMinHitSize = 5;
    // Units of every object that a move leaves on the paper.
    static constexpr double kKeepOnSheet = 8;

    // Edits page (not owned; it outlives this). A read-only page can be looked at and its
    // objects selected, nothing else.
    explicit TvlmPageEditing(TvlmReportPage& page, bool readOnly = false);
    ~TvlmPageEditing();
    TvlmPageEditing(const TvlmPageEditing&) = delete;
    TvlmPageEditing& operator=(const TvlmPageEditing&) = delete;

    TvlmReportPage& Page() { return page_; }
    bool ReadOnly() const { return readOnly_; }
    // Every view of the page in drawing order (the last one is on top).
    std::vector<TvlmView*> Views() const;
    static TvlmEditRect Bounds(const TvlmView& v);

    // ---- selection ----
    const std::vector<TvlmView*>& Selection() const { return selection_; }
    bool IsSelected(const TvlmView* v) const;
    // Selects v alone, or with toggle adds it to the selection or takes it out.
    void Select(TvlmView* v, bool toggle = false);
    void ClearSelection() { selection_.clear(); }
    void SelectAll();
    // Every view that meets the rectangle (report units); with add, joins the selection.
    void SelectInRect(const TvlmEditRect& r, bool add);
    // Tab and Shift+Tab: the next (previous) view in drawing order, wrapping around.
    void SelectNext(bool backwards);

    // ---- hit tests (pixels of the widget) ----
    // The topmost view under the point; thin objects answer within kMinHitSize pixels.
    TvlmView* ObjectAt(double x, double y, const TvlmEditorMapping& m) const;
    // The handle of a selected view under the point, with that view.
    TvlmHandle HandleAt(double x, double y, const TvlmEditorMapping& m, TvlmView** owner = nullptr) const;
    // Centres of the eight handles of v, in the order of TvlmHandle after None.
    static std::vector<std::pair<double, double>> HandlePoints(const TvlmView& v, const TvlmEditorMapping& m);

    // ---- dragging (report units) ----
    // Starts moving the selection (handle None) or sizing one view by a handle at point
    // (x, y); the objects follow DragTo live, FinishDrag makes it one undo step.
    bool BeginDrag(double x, double y, TvlmHandle handle = TvlmHandle::None, TvlmView* sized = nullptr);
    void DragTo(double x, double y);
    void FinishDrag();
    // Puts everything back where the drag found it.
    void CancelDrag();
    bool Dragging() const { return drag_.has_value(); }

    // ---- keyboard ----
    // Moves every selected view by whole units; ResizeSelection moves their right and
    // bottom edges instead.
    void MoveSelection(double dx, double dy);
    // The paper in units from the printable origin.
    TvlmEditRect Sheet() const;
    void ResizeSelection(double dw, double dh);

    // ---- properties of the selection (one undo step each) ----
    bool SetText(TvlmView* v, const std::string& text);  // ANSI text, lines split at CR LF / LF
    void SetFontName(const std::string& name);
    void SetFontSize(int32_t points);
    void SetFontStyle(int32_t bit, bool on);  // fsBold, fsItalic, fsUnderline, fsStrikeOut
    void SetFontColor(int32_t color);
    void SetFillColor(int32_t color);
    void SetFrameSides(int32_t typ);
    void SetFrameWidth(double width);
    void SetFrameStyle(int32_t style);
    void SetFrameColor(int32_t color);
    // Deletes the selected views that may be deleted.
    void DeleteSelection();

    // ---- undo ----
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    void Undo();
    void Redo();
    // Whether the page differs from what it was when the editor opened.
    bool Modified() const { return done_ > 0; }

    static TvlmViewState Capture(const TvlmView& v);
    static void Apply(TvlmView& v, const TvlmViewState& s);
    static bool MayMove(const TvlmView& v);
    static bool MaySize(const TvlmView& v);
    static bool MayModify(const TvlmView& v);
    static bool MayDelete(const TvlmView& v);

  private:
    struct Step;
    // Runs change on every selected view it applies to and keeps the result as one step.
    template <class Change>
    void ChangeSelection(bool (*allowed)(const TvlmView&), Change change);
    void Push(std::unique_ptr<Step> step);
    // Narrows a move (dx, dy) of the objects so that each keeps a strip on the paper.
    void KeepOnSheet(const std::vector<TvlmEditRect>& objects, double& dx, double& dy) const;
    // Re-inserts a deleted view at its old place in the drawing order.
    void Reinsert(std::unique_ptr<TvlmComponent> owned, int index);

    TvlmReportPage& page_;  // not owned
    bool readOnly_;
    std::vector<TvlmView*> selection_;
    std::vector<std::unique_ptr<Step>> steps_;
    size_t done_ = 0;
    struct Drag {
        double startX, startY;
        TvlmHandle handle;
        std::vector<std::pair<TvlmView*, TvlmViewState>> before;
    };
    std::optional<Drag> drag_;
};
