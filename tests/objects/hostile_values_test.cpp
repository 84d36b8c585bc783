// What a hostile file can put into objects: trees of any depth, text of any length, extents
// far beyond the page. Positions must stay right while trees change, and drawing must cost
// what meets the clip region.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "objects/bands.h"
#include "objects/component.h"
#include "objects/graphic_views.h"
#include "objects/html_tags.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/recording_canvas.h"
#include "storage/report.h"

using Kind = plat::DrawingRecord::Kind;

namespace {

// A recording that clips like a sheet of paper on screen.
class ClippedRecording : public plat::RecordingCanvas {
  public:
    explicit ClippedRecording(plat::Rect box) : box_(box) {}
    bool GetClipBox(plat::Rect& box) const override {
        box = box_;
        return true;
    }

  private:
    plat::Rect box_;
};

size_t Count(const plat::RecordingCanvas& c, Kind kind) {
    size_t n = 0;
    for (const auto& r : c.Records()) n += r.kind == kind ? 1 : 0;
    return n;
}

TvlmComponent* Chain(TvlmComponent& root, int depth) {
    TvlmComponent* c = &root;
    for (int i = 0; i < depth; ++i) {
        c = c->AddChild(std::make_unique<TvlmMasterData>());
        c->SetLeft(1);
        c->SetTop(2);
    }
    return c;
}

TEST(DeepTrees, PositionsFontsAndTeardownWorkAtAnyDepth) {
    const int depth = 200000;
    auto report = std::make_unique<TvlmReport>();
    auto* page = static_cast<TvlmReportPage*>(report->AddChild(std::make_unique<TvlmReportPage>()));
    TvlmComponent* bottom = Chain(*page, depth);
    EXPECT_DOUBLE_EQ(bottom->AbsLeft(), depth);
    EXPECT_DOUBLE_EQ(bottom->AbsTop(), 2.0 * depth);
    EXPECT_EQ(bottom->Page(), page);
    EXPECT_EQ(bottom->Report(), report.get());
    EXPECT_EQ(page->AllObjects().size(), static_cast<size_t>(depth));

    // A font change reaches the bottom through every level that takes its parent's font.
    TFont f;
    f.SetName("Courier New");
    page->SetFont(f);
    EXPECT_EQ(bottom->Font().Name(), "Courier New");

    // Freeing the tree must not recurse once per level.
    report.reset();
}

TEST(DeepTrees, KeptPositionsFollowEveryChangeOfTheTree) {
    TvlmReportPage page;
    auto* band = page.AddChild(std::make_unique<TvlmMasterData>());
    band->SetLeft(10);
    auto* memo = band->AddChild(std::make_unique<TvlmMemoView>());
    memo->SetLeft(1);
    auto* leaf = memo->AddChild(std::make_unique<TvlmMemoView>());
    leaf->SetLeft(100);
    EXPECT_DOUBLE_EQ(leaf->AbsLeft(), 111);

    band->SetLeft(20);  // an ancestor moves
    EXPECT_DOUBLE_EQ(leaf->AbsLeft(), 121);
    leaf->SetLeft(200);  // the leaf itself
    EXPECT_DOUBLE_EQ(leaf->AbsLeft(), 221);

    auto* other = page.AddChild(std::make_unique<TvlmMasterData>());
    other->SetLeft(1000);
    memo->SetParent(other);  // a subtree moves to another parent
    EXPECT_DOUBLE_EQ(leaf->AbsLeft(), 1201);
    EXPECT_DOUBLE_EQ(memo->AbsLeft(), 1001);

    std::unique_ptr<TvlmComponent> alone = memo->Detach();  // and out of the page
    EXPECT_DOUBLE_EQ(leaf->AbsLeft(), 201);
    EXPECT_EQ(leaf->Page(), nullptr);

    // Positions inside a dialog page start at the dialog page.
    TvlmDialogPage dialog;
    dialog.SetLeft(500);
    dialog.AddChild(std::move(alone));
    EXPECT_DOUBLE_EQ(leaf->AbsLeft(), 201);
    EXPECT_EQ(leaf->Page(), &dialog);
}

TEST(ClassRegistry, EveryRegisteredComponentClassCanBeCreated) {
    TClassRegistry& registry = TClassRegistry::Instance();
    ASSERT_TRUE(registry.Find("TvlmCustomMemoView"));
    for (const TClassInfo* cls : registry.Classes()) {
        ASSERT_TRUE(cls->Create()) << cls->Name() << " is registered but cannot be created";
        std::unique_ptr<TPersistent> made = cls->Create()();
        ASSERT_TRUE(made) << cls->Name();
        EXPECT_EQ(&made->ClassInfo(), cls) << cls->Name();
    }
}

TEST(TextRecords, SplittingInOnePassMatchesSplittingLineByLine) {
    struct Case {
        int records;
        std::vector<TvlmHTMLTagsList::Split> splits;
    } cases[] = {
        {10, {{3, false}, {3, false}, {2, false}}},
        {10, {{3, true}, {0, false}, {4, true}}},
        {5, {{5, false}, {9, false}, {2, false}}},  // splits at or past the end change nothing
        {6, {{-1, false}, {2, true}, {1, false}}},
        {0, {{1, false}}},
        {7, {}},
    };
    for (const Case& c : cases) {
        TvlmHTMLTagsList one, each;
        for (TvlmHTMLTagsList* list : {&one, &each}) {
            list->Init(0, 10, 0);
            list->NewLine();
            std::u32string text(static_cast<size_t>(c.records), U'a');
            list->ParseLine(text);
            for (size_t k = 0; k < list->Lines.back().size(); ++k)
                list->Lines.back()[k].SourcePos = static_cast<int32_t>(k);
        }
        one.SplitLines(c.splits);
        for (const auto& s : c.splits) each.SplitLine(s.Count, s.Hyphen);
        ASSERT_EQ(one.Lines.size(), each.Lines.size()) << c.records;
        for (size_t l = 0; l < one.Lines.size(); ++l) {
            ASSERT_EQ(one.Lines[l].size(), each.Lines[l].size()) << c.records << " line " << l;
            for (size_t k = 0; k < one.Lines[l].size(); ++k)
                EXPECT_EQ(one.Lines[l][k].SourcePos, each.Lines[l][k].SourcePos);
        }
    }
}

TEST(TextRecords, WordsLongerThanAnyLanguageAreNotHyphenated) {
    std::u32string word = U"ПАРАЛЛЕЛЬ";
    EXPECT_FALSE(BreakWord(word, 1, 6).empty());
    std::u32string endless;
    for (int i = 0; i < 100; ++i) endless += U"ПАРА";
    EXPECT_TRUE(BreakWord(endless, 1, 6).empty());
}

std::unique_ptr<TvlmMemoView> Memo(double height, const std::string& text) {
    auto memo = std::make_unique<TvlmMemoView>();
    memo->SetBounds(10, 10, 300, height);
    memo->Memo.SetText(text);
    return memo;
}

TEST(OffPageExtents, UnderlinesAndTextLinesDrawOnlyWhereTheyCanShow) {
    const plat::Rect sheet{0, 0, 800, 1100};
    auto tall = Memo(1e9, "a");
    tall->Underlines = true;
    ClippedRecording clipped(sheet);
    tall->Draw(clipped, 1, 1, 0, 0);
    const size_t rules = Count(clipped, Kind::LineTo);
    EXPECT_GT(rules, 10u);
    EXPECT_LT(rules, 200u);

    // Ten thousand lines in a memo taller than the sheet: only those on it are drawn, but
    // a recording without a clip (what find searches) still gets every one.
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "line\r\n";
    auto many = Memo(10000 * 20, text);
    ClippedRecording onSheet(sheet);
    many->Draw(onSheet, 1, 1, 0, 0);
    EXPECT_LT(Count(onSheet, Kind::Text), 200u);
    EXPECT_GT(Count(onSheet, Kind::Text), 40u);
    plat::RecordingCanvas everything;
    many->Draw(everything, 1, 1, 0, 0);
    EXPECT_EQ(Count(everything, Kind::Text), 10000u);
}

TEST(OffPageExtents, WideDiagonalBandsDrawOnlyTheLinesOverTheSheet) {
    const plat::Rect sheet{0, 0, 800, 1100};
    for (int shape : {skDiagonal1, skDiagonal2}) {
        TvlmShapeView diagonal;
        diagonal.SetBounds(0, 0, 100000, 100000);
        diagonal.Shape = shape;
        diagonal.Frame.Width = 100000;
        ClippedRecording clipped(sheet);
        diagonal.Draw(clipped, 1, 1, 0, 0);
        EXPECT_LT(Count(clipped, Kind::LineTo), 10000u) << shape;
    }
    TvlmLineView line;
    line.SetBounds(0, 0, 100000, 100000);
    line.Diagonal = true;
    line.Frame.Width = 100000;
    ClippedRecording clipped(sheet);
    line.Draw(clipped, 1, 1, 0, 0);
    const size_t lines = Count(clipped, Kind::LineTo);
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 10000u);
    // Each line drawn is cut to the sheet's neighbourhood.
    for (const auto& r : clipped.Records())
        if (r.kind == Kind::LineTo) {
            EXPECT_LT(std::abs(r.points[0].x), 2000);
        }

    // An ordinary diagonal keeps every line of its band.
    TvlmLineView thin;
    thin.SetBounds(10, 10, 200, 100);
    thin.Diagonal = true;
    thin.Frame.Width = 5;
    ClippedRecording small(sheet);
    thin.Draw(small, 1, 1, 0, 0);
    EXPECT_EQ(Count(small, Kind::LineTo), 5u);
}

}  // namespace
