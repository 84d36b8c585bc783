// The page editor's logic: the flattened copy of a page, selection, hit tests, moving and
// sizing with snapping, property changes, deletion, undo and redo.
#include "preview/page_editing.h"

#include <gtest/gtest.h>

#include "objects/bands.h"
#include "objects/dmp_objects.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/bitmap.h"
#include "platform/recording_canvas.h"

namespace {

// The parent takes ownership of the memo; the returned pointer is only for looking at it and
// changing it.
TvlmMemoView* AddMemo(TvlmComponent& parent, double l, double t, double w, double h,
                      const std::string& text) {
    auto memo = std::make_unique<TvlmMemoView>();
    memo->SetBounds(l, t, w, h);
    memo->Memo.SetText(text);
    return static_cast<TvlmMemoView*>(parent.AddChild(std::move(memo)));
}

// A height of 0 gives a horizontal line, which the hit tests and the resizing treat as a special
// case.
TvlmLineView* AddLine(TvlmComponent& parent, double l, double t, double w, double h) {
    auto line = std::make_unique<TvlmLineView>();
    line->SetBounds(l, t, w, h);
    return static_cast<TvlmLineView*>(parent.AddChild(std::move(line)));
}

// Three objects on an A4 page with 10 mm margins: two memos and a horizontal line.
class PageEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        page_.LeftMargin = page_.TopMargin = 10;
        // The left edge lies off the whole units on purpose, so that snapping shows. The two memos
        // overlap from (50, 40) to (110.5, 50).
        a_ = AddMemo(page_, 10.5, 20, 100, 30, "first");
        b_ = AddMemo(page_, 50, 40, 80, 20, "second");
        line_ = AddLine(page_, 10, 200, 300, 0);
    }
    // The order is that of selecting, not of the page: the line followed by the second memo reads
    // {line_, b_}.
    std::vector<TvlmView*> Sel() const { return edit_.Selection(); }

    TvlmReportPage page_;
    TvlmMemoView *a_, *b_;
    TvlmLineView* line_;
    // Must stay below page_: members are built in the order of declaration, and the editor is
    // constructed from the page.
    TvlmPageEditing edit_{page_};
    // Zoom 2 with the page's corner at pixel (40, 40): unit 10.5 is at pixel 40 + 2 * 10.5 = 61.
    TvlmEditorMapping zoom2_{2, 40, 40};
};

}  // namespace

TEST(PageEditingCopy, FlattensBandsKeepingPositionsAndFonts) {
    TvlmReportPage prepared;
    // The page gets a font unlike the band's, so a memo that looked up its font again after moving
    // to the page would show Courier New and fail below.
    prepared.SetFont([] {
        TFont f;
        f.SetName("Courier New");
        return f;
    }());
    auto band = std::make_unique<TvlmMasterData>();
    band->SetBounds(0, 100, 700, 40);
    TFont bandFont;
    bandFont.SetName("Tahoma");
    bandFont.SetSize(12);
    band->SetFont(bandFont);
    TvlmComponent* b = prepared.AddChild(std::move(band));
    TvlmMemoView* inBand = AddMemo(*b, 10, 5, 50, 20, "in band");
    // The memo has no font of its own here; the copy must write the band's font into it before the
    // band is gone.
    inBand->SetParentFont(true);
    inBand->DataField = "Customer";
    inBand->DataSetName = "Orders";
    inBand->Align = baRight;
    AddMemo(prepared, 3, 4, 5, 6, "on page");

    std::unique_ptr<TvlmReportPage> copy = MakeEditablePage(prepared);
    // Two memos and no band: only the band's contents reach the copy. ASSERT, because the lines
    // below index these objects.
    ASSERT_EQ(copy->ObjectCount(), 2);
    // The band's memo was drawn first and still is.
    auto* moved = dynamic_cast<TvlmMemoView*>(copy->Objects(0));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(static_cast<TvlmMemoView*>(copy->Objects(1))->Memo.Text(), "on page\r\n");
    EXPECT_EQ(moved->Memo.Text(), "in band\r\n");
    EXPECT_EQ(moved->Parent(), copy.get());
    EXPECT_EQ(moved->Left(), 10);
    // The band's top of 100 plus the memo's 5 inside it. The left stays 10, as the band starts at
    // 0.
    EXPECT_EQ(moved->Top(), 105);
    // It keeps the band's font as its own and loses its data binding and alignment.
    EXPECT_FALSE(moved->ParentFont());
    EXPECT_EQ(moved->Font().Name(), "Tahoma");
    EXPECT_EQ(moved->Font().Size(), 12);
    EXPECT_EQ(moved->DataField, "");
    EXPECT_EQ(moved->DataSetName, "");
    EXPECT_EQ(moved->Align, baNone);
    // The prepared page is untouched.
    EXPECT_EQ(b->ObjectCount(), 1);
    EXPECT_EQ(inBand->DataField, "Customer");

    TvlmDMPPage dmp;
    // The copy has to be of the same page class as its source, not a plain report page.
    EXPECT_EQ(&MakeEditablePage(dmp)->ClassInfo(), &TvlmDMPPage::Class());
}

TEST_F(PageEditing, ClicksTabAndRubberBandSelect) {
    // a_ at units (10.5, 20)-(110.5, 50) is at pixels (61, 80)-(261, 140) at zoom 2.
    EXPECT_EQ(edit_.ObjectAt(61, 80, zoom2_), a_);
    // Pixel 60 is unit 10, half a unit left of the memo, while pixel 61 is its very edge and
    // counts as inside.
    EXPECT_EQ(edit_.ObjectAt(60, 80, zoom2_), nullptr);
    // Where they overlap the later one, drawn on top, wins.
    EXPECT_EQ(edit_.ObjectAt(150, 125, zoom2_), b_);
    // A line of no height can still be hit within a few pixels.
    EXPECT_EQ(edit_.ObjectAt(100, 440 + 2, zoom2_), line_);
    // The line is at pixel 200 * 2 + 40 = 440, so the tolerance lies between 2 and 4 pixels.
    EXPECT_EQ(edit_.ObjectAt(100, 440 + 4, zoom2_), nullptr);

    edit_.Select(a_);
    // With true, Select toggles: an object not yet selected is added, one already selected is
    // taken out.
    edit_.Select(b_, true);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{a_, b_}));
    edit_.Select(a_, true);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{b_}));
    // Stepping follows the page's order from the selected object: false goes forward, true goes
    // back.
    edit_.SelectNext(false);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{line_}));
    edit_.SelectNext(false);  // wraps around
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{a_}));
    edit_.SelectNext(true);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{line_}));
    edit_.ClearSelection();
    // With nothing selected, going back starts from the last object.
    edit_.SelectNext(true);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{line_}));

    // A band touching only the line's edge catches it; one across the second memo adds it.
    edit_.SelectInRect({0, 150, 20, 200}, false);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{line_}));
    // Dragged from right to left and without height: the corners are put in order first, so this
    // spans 60 to 120 at height 55. The first memo ends at 50 and is not caught.
    edit_.SelectInRect({120, 55, 60, 55}, true);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{line_, b_}));
    // A band that meets nothing and does not add clears the selection.
    edit_.SelectInRect({0, 0, 1, 1}, false);
    EXPECT_TRUE(Sel().empty());
}

TEST_F(PageEditing, HandlesOfSelectedObjectsOnly) {
    // The point is exactly on a corner, but an object that is not selected has no handles.
    EXPECT_EQ(edit_.HandleAt(261, 140, zoom2_), TvlmHandle::None);
    edit_.Select(a_);
    TvlmView* owner = nullptr;
    // The memo's edges are at pixels 61, 80, 261 and 140, and the middle handles at 161 and 110. A
    // point 3 pixels away still hits (264 for 261), one 4 pixels away (265) does not.
    struct Case {
        double x, y;
        TvlmHandle h;
    } cases[] = {{61, 80, TvlmHandle::TopLeft},       {161, 80, TvlmHandle::Top},
                 {264, 77, TvlmHandle::TopRight},     {261, 110, TvlmHandle::Right},
                 {261, 140, TvlmHandle::BottomRight}, {161, 143, TvlmHandle::Bottom},
                 {58, 140, TvlmHandle::BottomLeft},   {61, 110, TvlmHandle::Left},
                 {265, 140, TvlmHandle::None},        {150, 110, TvlmHandle::None}};
    for (const Case& c : cases) {
        EXPECT_EQ(edit_.HandleAt(c.x, c.y, zoom2_, &owner), c.h) << c.x << "," << c.y;
    }
    // The last two cases hit no handle, so a miss must not reset the owner found before.
    EXPECT_EQ(owner, a_);
    // Restrictions is a set of bits and the rf constants are bit numbers, hence the shift.
    a_->Restrictions = 1 << rfDontSize;
    EXPECT_EQ(edit_.HandleAt(261, 140, zoom2_), TvlmHandle::None);
}

TEST_F(PageEditing, DraggingSnapsToWholePixelsAndIsOneUndoStep) {
    edit_.Select(a_);
    edit_.Select(b_, true);
    ASSERT_TRUE(edit_.BeginDrag(30, 30));
    // DragTo takes the pointer's position, not a distance: from the start at 30, this is a move of
    // 1.2.
    edit_.DragTo(31.2, 30);
    // Only the axis that moved snaps: 10.5 + 1.2 -> 12, top stays 20.
    EXPECT_EQ(a_->Left(), 12);
    EXPECT_EQ(a_->Top(), 20);
    // The distance is measured from the start of the drag, not from the last snapped place: 10.5 +
    // 10 = 20.5 gives 20, whereas 12 + 8.8 = 20.8 would give 21.
    edit_.DragTo(40, 35);
    EXPECT_EQ(a_->Left(), 20);  // 20.5 rounds half to even
    EXPECT_EQ(b_->Left(), 60);
    EXPECT_EQ(b_->Top(), 45);
    edit_.FinishDrag();
    EXPECT_TRUE(edit_.Modified());
    // One undo takes back both objects and both DragTo calls, and with no step left the page no
    // longer counts as modified.
    edit_.Undo();
    EXPECT_EQ(a_->Left(), 10.5);
    EXPECT_EQ(b_->Top(), 40);
    EXPECT_FALSE(edit_.Modified());

    // Esc during a drag puts things back without an undo step.
    ASSERT_TRUE(edit_.BeginDrag(0, 0));
    edit_.DragTo(100, 100);
    edit_.CancelDrag();
    EXPECT_EQ(a_->Left(), 10.5);
    EXPECT_FALSE(edit_.CanUndo());
    // A drag that ends where it began changes nothing.
    ASSERT_TRUE(edit_.BeginDrag(0, 0));
    // Neither axis moved, so neither snaps; rounding 10.5 here would already be a change.
    edit_.DragTo(0, 0);
    edit_.FinishDrag();
    EXPECT_FALSE(edit_.Modified());
}

TEST_F(PageEditing, HandlesResizeTheirSidesAndStopAtTheOppositeOne) {
    // The last four numbers are the complete bounds expected. The dragged edge snaps and the
    // opposite one stays, so the size takes the fraction: 120 - 10.5 = 109.5. The stop at one unit
    // comes after snapping: a left edge pushed 500 to the right ends at 110.5 - 1 = 109.5.
    struct Case {
        TvlmHandle h;
        double dx, dy;
        double l, t, w, hgt;
    } cases[] = {
        {TvlmHandle::BottomRight, 10, 5, 10.5, 20, 109.5, 35},  // right edge 110.5 + 10 -> 120
        {TvlmHandle::TopLeft, -2.5, -3, 8, 17, 102.5, 33},      // 8 (half to even), 17
        {TvlmHandle::Top, 7, 40, 10.5, 49, 100, 1},             // stops one unit above the bottom
        {TvlmHandle::Left, 500, 0, 109.5, 20, 1, 30},
        {TvlmHandle::Right, 0, 9, 10.5, 20, 100, 30},  // sideways only: no change
    };
    for (const Case& c : cases) {
        // The object is named in the call because nothing is selected here; the handle's owner is
        // what gets resized.
        ASSERT_TRUE(edit_.BeginDrag(0, 0, c.h, a_));
        edit_.DragTo(c.dx, c.dy);
        EXPECT_EQ(a_->Left(), c.l) << int(c.h);
        EXPECT_EQ(a_->Top(), c.t) << int(c.h);
        EXPECT_EQ(a_->Width(), c.w) << int(c.h);
        EXPECT_EQ(a_->Height(), c.hgt) << int(c.h);
        // Cancelling restores the starting bounds, so each case begins from the same memo.
        edit_.CancelDrag();
        EXPECT_EQ(a_->Width(), 100);
    }
}

TEST_F(PageEditing, KeysMoveAndResizeWhatMayBeChanged) {
    edit_.SelectAll();
    b_->Restrictions = 1 << rfDontMove;
    // A protected object is passed over while the rest of the selection still moves.
    edit_.MoveSelection(1, 0);
    EXPECT_EQ(a_->Left(), 12);  // 11.5 to even
    EXPECT_EQ(b_->Left(), 50);
    EXPECT_EQ(line_->Left(), 11);
    edit_.ResizeSelection(0, -1);
    EXPECT_EQ(a_->Height(), 29);
    // The line has no height to lose.
    EXPECT_EQ(line_->Height(), 0);
    edit_.ResizeSelection(-1, 0);
    EXPECT_EQ(a_->Width(), 99);
    // Three key actions made three steps, however many objects each one touched.
    edit_.Undo();
    edit_.Undo();
    edit_.Undo();
    EXPECT_EQ(a_->Left(), 10.5);
    EXPECT_EQ(a_->Height(), 30);
    EXPECT_FALSE(edit_.CanUndo());
}

TEST_F(PageEditing, PropertyChangesUndoAndRedoInOrder) {
    edit_.Select(a_);
    // The text is split at the line break into two entries of Lines, which are compared below.
    EXPECT_TRUE(edit_.SetText(a_, "one\r\n二"));
    EXPECT_FALSE(edit_.SetText(a_, "one\r\n二"));  // the same text is no step
    edit_.SetFontName("Times New Roman");
    edit_.SetFontSize(14);
    edit_.SetFontStyle(fsBold, true);
    edit_.SetFontColor(0x0000FF);
    edit_.SetFillColor(0x00FFFF);
    // The sides are bits, so 1 and 4 together are read back as a Typ of 5.
    edit_.SetFrameSides(1 | 4);
    edit_.SetFrameWidth(2);
    edit_.SetFrameStyle(fsDash);
    edit_.SetFrameColor(0xFF0000);
    edit_.SetFontSize(14);  // no change, no step
    EXPECT_EQ(a_->Memo.Lines, (std::vector<std::string>{"one", "二"}));
    EXPECT_EQ(a_->Font().Name(), "Times New Roman");
    EXPECT_EQ(a_->Font().Size(), 14);
    EXPECT_EQ(a_->Font().Style(), fsBold);
    EXPECT_EQ(a_->Frame.Typ, 5);
    // Setting any part of the font makes it the memo's own. Undoing has to bring back this flag as
    // well as the font values.
    EXPECT_FALSE(a_->ParentFont());

    // Ten changes took effect above; the repeated text and the repeated size added no step. A step
    // too many would leave the page modified.
    for (int i = 0; i < 10; ++i) edit_.Undo();
    EXPECT_FALSE(edit_.Modified());
    EXPECT_EQ(a_->Memo.Lines, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(a_->ParentFont());
    EXPECT_EQ(a_->Color, clNone);
    EXPECT_EQ(a_->Frame.Typ, 0);
    EXPECT_EQ(a_->Frame.Width, 1);

    // The two redos bring back the text and then the font name. The size was the third change, so
    // it is still 10.
    edit_.Redo();
    edit_.Redo();
    EXPECT_EQ(a_->Font().Name(), "Times New Roman");
    EXPECT_EQ(a_->Font().Size(), 10);
    // A new change drops what could have been redone.
    edit_.SetFillColor(0x00FF00);
    EXPECT_FALSE(edit_.CanRedo());
    EXPECT_EQ(a_->Font().Size(), 10);
    EXPECT_EQ(a_->Color, 0x00FF00);

    a_->Restrictions = 1 << rfDontModify;
    EXPECT_FALSE(edit_.SetText(a_, "blocked"));
    // The new colour differs from the current one, so it is the restriction that stops it and not
    // the rule about equal values.
    edit_.SetFillColor(0);
    EXPECT_EQ(a_->Color, 0x00FF00);
}

TEST_F(PageEditing, DeletionAndItsUndoKeepTheDrawingOrder) {
    edit_.Select(a_);
    edit_.Select(line_, true);
    line_->Restrictions = 1 << rfDontDelete;
    // The protected line stays on the page and stays selected; only the deleted memo leaves the
    // selection.
    edit_.DeleteSelection();
    EXPECT_EQ(page_.ObjectCount(), 2);
    EXPECT_EQ(page_.Objects(0), b_);
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{line_}));
    line_->Restrictions = 0;
    edit_.SelectAll();
    edit_.DeleteSelection();
    EXPECT_EQ(page_.ObjectCount(), 0);
    // The first undo returns the second memo and the line, the next one the first memo, which must
    // go back to the front and not to the end.
    edit_.Undo();
    edit_.Undo();
    ASSERT_EQ(page_.ObjectCount(), 3);
    // The same object returns, not a copy. Earlier steps and the pointers held here refer to it,
    // which is what lets a move made before the deletion be undone afterwards.
    EXPECT_EQ(page_.Objects(0), a_);
    EXPECT_EQ(page_.Objects(1), b_);
    EXPECT_EQ(page_.Objects(2), line_);
    // Undoing a deletion selects what that step had removed.
    EXPECT_EQ(Sel(), (std::vector<TvlmView*>{a_}));
    edit_.Redo();
    EXPECT_EQ(page_.ObjectCount(), 2);
    // Changes made before the deletion can be undone through it.
    edit_.Undo();
    edit_.Select(a_);
    edit_.MoveSelection(0, 5);
    edit_.DeleteSelection();
    edit_.Undo();
    // The first undo restores the memo at its moved top of 25, the second takes the move back to
    // 20.
    edit_.Undo();
    EXPECT_EQ(a_->Top(), 20);
    EXPECT_EQ(page_.Objects(0), a_);
}

TEST_F(PageEditing, ReadOnlyPagesSelectButNeverChange) {
    // A second editor on the same page, made read-only by the flag, so changes can be looked for
    // in the page itself.
    TvlmPageEditing view(page_, true);
    view.Select(a_);
    EXPECT_FALSE(view.BeginDrag(0, 0));
    // The point is on a corner of the selected memo; a read-only page offers no handles to drag.
    EXPECT_EQ(view.HandleAt(61, 80, zoom2_), TvlmHandle::None);
    view.MoveSelection(5, 5);
    view.SetFontSize(20);
    EXPECT_FALSE(view.SetText(a_, "x"));
    view.DeleteSelection();
    EXPECT_EQ(page_.ObjectCount(), 3);
    EXPECT_EQ(a_->Left(), 10.5);
    EXPECT_FALSE(view.Modified());
}

TEST_F(PageEditing, DrawingShowsThePageCountButKeepsThePlaceholder) {
    a_->Memo.SetText("page of [totalpages#]");
    plat::RecordingCanvas canvas;
    // The last argument is the page count that replaces the placeholder in the drawing.
    DrawEditedPage(page_, canvas, 1, 0, 0, 7);
    std::u32string drawn;
    // The text may be recorded in several runs, so they are joined before the search. No memo
    // holds a 7 of its own.
    for (const plat::DrawingRecord* r : canvas.TextRuns()) drawn += r->text;
    EXPECT_NE(drawn.find(U"7"), std::u32string::npos);
    // The replacement must not reach the memo, or the page would keep a fixed number when the
    // count changes.
    EXPECT_EQ(a_->Memo.Text(), "page of [totalpages#]\r\n");

    // A sheet of absurd size comes out bounded.
    page_.SetPaperWidth(100000);
    page_.SetPaperHeight(100000);
    // 100000 mm is about 378000 pixels at zoom 1, so zoom 4 would ask for over two million million
    // pixels.
    plat::Bitmap sheet = RenderEditedPage(page_, 4, 1);
    // Multiplied as double, since two int sizes could overflow just when the limit has failed.
    EXPECT_LE(double(sheet.Width()) * sheet.Height(), 41e6);
}
