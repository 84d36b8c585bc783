// The export matrix: freely positioned objects of one or more pages laid out as a table.
// Every distinct left/right edge becomes a vertical grid line and every distinct top/bottom
// edge a horizontal one; each object covers a rectangle of cells, overlapping objects are
// cut into fragments, and identical formatting is shared through a list of distinct styles.
// HTML, RTF, the Excel XML spreadsheet and the workbook are all written from it.
//
// Coordinates are 96-dpi pixels. Pages are stacked: AddPage marks where a page ends and
// moves the next page's objects below it. Cost stays linear in the number of objects; a
// grid that would need more cells than any report has is refused with plat::Error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "objects/persistent.h"
#include "platform/bitmap.h"

class TvlmView;

// Formatting shared by cells.
struct TvlmIEMStyle {
    TFont Font;
    double LineSpacing = 0;
    uint8_t VAlign = 0;
    uint8_t HAlign = 0;
    uint8_t FrameTyp = 0;  // left 1, right 2, top 4, bottom 8
    float FrameWidth = 0;
    int32_t FrameColor = 0;
    uint8_t FrameStyle = 0;
    int32_t Color = 0x1FFFFFFF;  // fill; the no-colour value is transparent
    int32_t Rotation = 0;
    double GapX = 0, GapY = 0;

    // Every field but the font's character set, cheapest first.
    bool SameAs(const TvlmIEMStyle& o) const;
    size_t Hash() const;
};

// A picture cell's rendering, kept compressed: a long report holds thousands of them
// until the file is written.
class TvlmIEMPicture {
  public:
    explicit TvlmIEMPicture(const plat::Bitmap& bitmap);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    plat::Bitmap Bitmap() const;
    // The compressed pixels with the size: equal for equal pictures.
    std::string Packed() const;

  private:
    int32_t width_ = 0, height_ = 0;
    std::string data_;
};

// The renderings seen last, so that a picture the report repeats (a logo on every page, the
// same band under every subtotal) is compressed and kept once. Bounded: an older picture
// that comes again is only kept twice.
class TvlmIEMPictureCache {
  public:
    std::shared_ptr<const TvlmIEMPicture> Keep(const plat::Bitmap& bitmap);
    void Clear() { recent_.clear(), bytes_ = 0; }

  private:
    struct Entry {
        size_t hash;
        plat::Bitmap pixels;
        std::shared_ptr<const TvlmIEMPicture> picture;
    };
    std::vector<Entry> recent_;  // oldest first
    size_t bytes_ = 0;
};

struct TvlmIEMObject {
    std::vector<std::string> Lines;  // a text cell's text (ANSI)
    std::string Link;
    int32_t StyleIndex = -1;
    const TvlmIEMStyle* Style = nullptr;  // owned by the matrix
    bool HasText = true;
    // The text still carries the memo's style tags (tags allowed and not stripped).
    bool StyleTags = false;
    // A cell made from a straight line (or a rectangle's side): its frame side is all it is.
    bool IsLine = false;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    // Shared by the objects whose renderings are equal.
    std::shared_ptr<const TvlmIEMPicture> Picture;
    TvlmIEMObject* Origin = nullptr;  // the object a fragment was cut from; not owned
    int32_t Written = 0;              // the writers' mark

    // The lines joined with CR LF after each line but the last.
    std::string Text() const;
};

struct TvlmIEMObjectList {
    std::unique_ptr<TvlmIEMObject> Item;
    int32_t Col = 0, Row = 0, ColSpan = 1, RowSpan = 1;
    bool Settled = false;
};

struct TvlmIEMPage {
    double Offset = 0;  // where the page ends in the stacked table
    int32_t Orientation = 0;
    double PageWidth = 0, PageHeight = 0;                                     // pixels
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;  // millimetres
};

class TvlmIEMatrix {
  public:
    TvlmIEMatrix();
    ~TvlmIEMatrix();
    TvlmIEMatrix(const TvlmIEMatrix&) = delete;
    TvlmIEMatrix& operator=(const TvlmIEMatrix&) = delete;

    // ---- options ----
    bool ShowProgress = true;
    double MaxRowHeight = 0, MaxColumnWidth = 0;  // 0 = no subdivision
    double Tolerance = 0;
    bool RotatedAsPicture = false;
    bool FillBackground = false;
    bool CropFill = false;
    bool MergeFrames = false;
    bool StripTags = false;
    // Picture cells get their rendering; a writer that never shows pictures turns it off.
    bool RenderPictures = true;

    // ---- building ----
    // A picture that cannot be drawn stays empty; its message goes to the installed
    // TvlmDrawingProblems sink.
    void AddObject(TvlmView& view);
    void AddPage(int32_t orientation, double width, double height, double leftMargin, double topMargin,
                 double rightMargin, double bottomMargin);
    void Prepare();
    // Drops objects, styles, grid lines and pages; extremes and options stay.
    void Clear();

    // ---- after Prepare ----
    int32_t ColCount() const { return colCount_; }
    int32_t RowCount() const { return rowCount_; }
    double X(int32_t index) const { return xPositions_[static_cast<size_t>(index)]; }
    double Y(int32_t index) const { return yPositions_[static_cast<size_t>(index)]; }
    // Placement index of a cell; -1 when empty or outside the grid.
    int32_t CellAt(int32_t col, int32_t row) const;
    TvlmIEMObject* ObjectAt(int32_t col, int32_t row) const;
    TvlmIEMObject* ObjectByIndex(int32_t index) const;
    const TvlmIEMObjectList& PlacementOf(int32_t index) const {
        return *placements_[static_cast<size_t>(index)];
    }
    int32_t PlacementCount() const { return static_cast<int32_t>(placements_.size()); }
    int32_t StyleCount() const { return static_cast<int32_t>(styles_.size()); }
    const TvlmIEMStyle& StyleAt(int32_t index) const { return *styles_[static_cast<size_t>(index)]; }
    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
    // The page record; an index past the end reads as all zeros.
    TvlmIEMPage PageAt(int32_t index) const;

    double MaxRight = 0, MaxBottom = 0;
    double MinLeft = 100000, MinTop = 100000;
    double ContentLeft = 0, ContentTop = 0;
    double PageOffset = 0;

    // Grid lines before Prepare, for tests of the insertion rule.
    const std::vector<double>& XLines() const { return xPositions_; }
    const std::vector<double>& YLines() const { return yPositions_; }

  private:
    enum class Kind { Text, Line, Rectangle, Picture };
    Kind KindOf(TvlmView& view) const;
    // The index of the first style equal to style, appending it when there is none.
    int32_t LookUpStyle(const TvlmIEMStyle& style);
    void SetStyle(TvlmIEMObject& object, const TvlmIEMStyle& style);
    void AddRectangle(TvlmView& shape);
    void RenderPicture(TvlmView& view, TvlmIEMObject& object, double originLeft, double originTop);
    void AddPlacement(std::unique_ptr<TvlmIEMObject> object);
    static void AddPosition(std::vector<double>& list, double coord);
    void OrderLines(std::vector<double>& lines, double maxGap);
    void Place(TvlmIEMObjectList& p) const;
    void BuildCellMap();
    void TakeFrameSides(TvlmIEMObjectList& p, const TvlmIEMObjectList& under);
    void CutFragments();
    void SlicePictures(std::vector<TvlmIEMObject*>& fragments);
    void MergeFrameSides();
    int32_t& Cell(int32_t col, int32_t row) {
        return cellMap_[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(colCount_)];
    }
    int32_t CellValue(int32_t col, int32_t row) const {
        return cellMap_[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(colCount_)];
    }

    std::vector<std::unique_ptr<TvlmIEMObjectList>> placements_;
    std::vector<std::unique_ptr<TvlmIEMStyle>> styles_;
    std::unordered_multimap<size_t, int32_t> styleIndex_;
    std::vector<double> xPositions_, yPositions_;
    std::vector<TvlmIEMPage> pages_;
    std::vector<int32_t> cellMap_;
    TvlmIEMPictureCache pictures_;
    int32_t colCount_ = 0, rowCount_ = 0;
};
