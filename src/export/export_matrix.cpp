/*
 * Lays freely placed views out as one table. AddObject turns a view into an object with a shared
 * style and records its edges as candidate grid lines, while AddPage moves the start of the next
 * page below what was added so far. Prepare, run once after the last page, sorts and thins the
 * lines, gives each object its range of cells, paints the objects into a cell map in the order
 * they were added and cuts partly covered ones into rectangular fragments. Objects point into the
 * style list and the map holds placement indices, so both lists only grow while the map is in use.
 */
#include "export/export_matrix.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <zlib.h>

#include "export/export_filter.h"
#include "objects/drawing_problems.h"
#include "objects/graphic_views.h"
#include "objects/html_tags.h"
#include "objects/memo.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/resources.h"

namespace {

constexpr int32_t kNoColor = clNone;
constexpr uint8_t kLeft = 1, kRight = 2, kTop = 4, kBottom = 8;

// Far beyond any paper; a damaged file's coordinates are held here so that sums and
// subdivisions of them stay finite and small.
constexpr double kMaxCoord = 1e8;
// Grid limits: a table this size is no report, and its cell map would not fit in memory.
constexpr size_t kMaxLines = 4'000'000;
// The map takes four bytes a cell, so the limit allows 256 MB. Prepare checks it before
// allocating.
constexpr uint64_t kMaxCells = 64'000'000;

// NaN has to be caught first, because std::clamp would hand it back unchanged.
double Sane(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -kMaxCoord, kMaxCoord);
}

// Does not return: callers carry on below it as if the limit holds.
void TooLarge(size_t cols, size_t rows) {
    throw plat::Error(plat::Text("exTableTooLarge", {std::to_string(cols), std::to_string(rows)}));
}

// Removes the memo's style tags the way the layout engine reads them.
std::vector<std::string> WithoutTags(const TvlmCustomMemoView& memo) {
    TvlmHTMLTagsList parser;
    parser.Init(memo.Font().Color(), memo.Font().Size(), 0);
    parser.AllowTags = true;
    std::vector<std::string> out;
    out.reserve(memo.Memo.Lines.size());
    for (const std::string& line : memo.Memo.Lines) {
        parser.NewLine();
        // The parser works on Unicode and edits the line in place, so the text goes there and back
        // through the ANSI code page.
        std::u32string u = plat::AnsiToUnicode(line);
        parser.ParseLine(u);
        out.push_back(plat::UnicodeToAnsi(u));
    }
    return out;
}

}  // namespace

// ---- pictures ----

TvlmIEMPicture::TvlmIEMPicture(const plat::Bitmap& bitmap)
    : width_(bitmap.Width()), height_(bitmap.Height()) {
    const auto* src = reinterpret_cast<const Bytef*>(bitmap.Pixels().data());
    const uLong size = static_cast<uLong>(bitmap.Pixels().size() * sizeof(uint32_t));
    // compressBound gives the worst case. compress2 then overwrites packed with the real length,
    // to which the buffer is cut afterwards.
    uLongf packed = compressBound(size);
    data_.resize(packed);
    // The fastest level: most pictures of reports are flat colour and shrink anyway.
    if (compress2(reinterpret_cast<Bytef*>(data_.data()), &packed, src, size, 1) != Z_OK)
        throw plat::Error(vlmGet("exPictureOutOfMemory"));
    data_.resize(packed);
    data_.shrink_to_fit();
}

plat::Bitmap TvlmIEMPicture::Bitmap() const {
    plat::Bitmap b(width_, height_);
    // zlib has to be told the room for the output, and the packed data does not carry it. It
    // follows from the stored width and height, at four bytes a pixel.
    uLongf size = static_cast<uLongf>(b.Pixels().size() * sizeof(uint32_t));
    if (uncompress(reinterpret_cast<Bytef*>(b.Pixels().data()), &size,
                   reinterpret_cast<const Bytef*>(data_.data()), static_cast<uLong>(data_.size())) != Z_OK)
        throw plat::Error(vlmGet("exPictureDamaged"));
    return b;
}

// The size is part of the key because pixels alone don't tell shapes apart: a white 2x8 and a
// white 4x4 picture pack to the same bytes but differ in their prefix. The result is binary and
// may hold zero bytes.
std::string TvlmIEMPicture::Packed() const {
    return std::to_string(width_) + "x" + std::to_string(height_) + ":" + data_;
}

namespace {

// Both limits apply at once, and bytes are counted unpacked. Pictures of 1000 x 1000 pixels take
// 4,000,000 bytes each, so four of them fill the cache long before the count of 64 does.
constexpr size_t kCachedPictures = 64;
constexpr size_t kCachedPixelBytes = 16u << 20;

// A view into the bitmap's own memory, good only while that bitmap lives and is not changed.
std::string_view PixelBytes(const plat::Bitmap& b) {
    return {reinterpret_cast<const char*>(b.Pixels().data()), b.Pixels().size() * sizeof(uint32_t)};
}

}  // namespace

// Searches from the newest entry back. The hash only screens; size and pixels are compared as
// well, so two pictures with the same hash are not mixed up. A hit does not move its entry, so
// entries leave in the order they came.
std::shared_ptr<const TvlmIEMPicture> TvlmIEMPictureCache::Keep(const plat::Bitmap& bitmap) {
    const std::string_view bytes = PixelBytes(bitmap);
    const size_t hash = std::hash<std::string_view>()(bytes);
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
        if (it->hash == hash && it->pixels.Width() == bitmap.Width() &&
            it->pixels.Height() == bitmap.Height() && PixelBytes(it->pixels) == bytes)
            return it->picture;
    auto picture = std::make_shared<const TvlmIEMPicture>(bitmap);
    // A picture above a quarter of the limit (4 MB) would push out most of the others, so it is
    // returned without being remembered.
    if (bytes.size() > kCachedPixelBytes / 4) return picture;
    while (!recent_.empty() &&
           (recent_.size() >= kCachedPictures || bytes_ + bytes.size() > kCachedPixelBytes)) {
        // The size is read from the entry, so it must be subtracted before the erase. Objects that
        // use the dropped picture keep it alive through their own shared pointer.
        bytes_ -= PixelBytes(recent_.front().pixels).size();
        recent_.erase(recent_.begin());
    }
    recent_.push_back({hash, bitmap, picture});
    bytes_ += bytes.size();
    return picture;
}

// ---- styles and objects ----

bool TvlmIEMStyle::SameAs(const TvlmIEMStyle& o) const {
    return Font.Color() == o.Font.Color() && Font.Name() == o.Font.Name() && Font.Size() == o.Font.Size() &&
           Font.Style() == o.Font.Style() && LineSpacing == o.LineSpacing && GapX == o.GapX &&
           GapY == o.GapY && HAlign == o.HAlign && VAlign == o.VAlign && FrameTyp == o.FrameTyp &&
           FrameWidth == o.FrameWidth && FrameColor == o.FrameColor && FrameStyle == o.FrameStyle &&
           Rotation == o.Rotation && Color == o.Color;
}

// Equal styles must give equal hashes, so a field may be mixed in only if SameAs compares it too.
// A field left out, such as GapX, costs no more than an extra comparison in LookUpStyle.
size_t TvlmIEMStyle::Hash() const {
    // Only fields whose equality is plain equality of the value: no float that may be -0.
    size_t h = std::hash<std::string>()(Font.Name());
    auto mix = [&h](uint64_t v) {
        h ^= std::hash<uint64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    mix(static_cast<uint32_t>(Font.Color()));
    mix(static_cast<uint32_t>(Font.Size()));
    mix(static_cast<uint32_t>(Font.Style()));
    // Four one-byte fields packed side by side: HAlign 1, VAlign 2, FrameTyp 5 and FrameStyle 0
    // give 0x00050201.
    mix(static_cast<uint64_t>(HAlign) | static_cast<uint64_t>(VAlign) << 8 |
        static_cast<uint64_t>(FrameTyp) << 16 | static_cast<uint64_t>(FrameStyle) << 24);
    mix(static_cast<uint32_t>(FrameColor));
    mix(static_cast<uint32_t>(Color));
    mix(static_cast<uint32_t>(Rotation));
    return h;
}

std::string TvlmIEMObject::Text() const {
    std::string s;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i) s += "\r\n";
        s += Lines[i];
    }
    return s;
}

// ---- the matrix ----

TvlmIEMatrix::TvlmIEMatrix() = default;
TvlmIEMatrix::~TvlmIEMatrix() = default;

// The tests run from the most specific form to the picture that fits everything else. A memo with
// a patterned brush, or a rotated one under RotatedAsPicture, fails the text test and normally
// ends as a picture.
TvlmIEMatrix::Kind TvlmIEMatrix::KindOf(TvlmView& view) const {
    if (view.IsTextObject()) {
        auto& memo = static_cast<TvlmCustomMemoView&>(view);
        bool plainBrush = memo.BrushStyle == bsSolid || memo.BrushStyle == bsClear;
        if (plainBrush && !(RotatedAsPicture && memo.Rotation() != 0)) return Kind::Text;
    }
    // Only a line with no width or no height can be shown as one side of a cell. A slanted one
    // falls through to a picture.
    if (dynamic_cast<TvlmCustomLineView*>(&view) && (view.Width() == 0 || view.Height() == 0))
        return Kind::Line;
    if (auto* shape = dynamic_cast<TvlmShapeView*>(&view); shape && shape->Shape == skRectangle)
        return Kind::Rectangle;
    return Kind::Picture;
}

int32_t TvlmIEMatrix::LookUpStyle(const TvlmIEMStyle& style) {
    // Styles in the list are distinct, so the first equal one is the only one: a hash finds
    // it without scanning every style for every object.
    const size_t h = style.Hash();
    auto [from, to] = styleIndex_.equal_range(h);
    // Different styles may share a hash, so each candidate is compared in full.
    int32_t found = -1;
    for (auto it = from; it != to; ++it)
        if (styles_[static_cast<size_t>(it->second)]->SameAs(style) && (found < 0 || it->second < found))
            found = it->second;
    if (found >= 0) return found;
    styles_.push_back(std::make_unique<TvlmIEMStyle>(style));
    const int32_t index = static_cast<int32_t>(styles_.size() - 1);
    styleIndex_.emplace(h, index);
    return index;
}

// Each style is allocated on its own, so the pointer stays good while the list grows, until Clear.
// Styles are shared between objects: to change one object's look, copy its style, edit the copy
// and pass it here.
void TvlmIEMatrix::SetStyle(TvlmIEMObject& object, const TvlmIEMStyle& style) {
    object.StyleIndex = LookUpStyle(style);
    object.Style = styles_[static_cast<size_t>(object.StyleIndex)].get();
}

void TvlmIEMatrix::AddPosition(std::vector<double>& list, double coord) {
    // Only the last 100 are compared: reports add edges in reading order, and older
    // duplicates are merged later.
    const size_t n = list.size();
    // Keeps the cost of an insertion constant: with 250 entries, the comparison starts at entry
    // 150. The match is exact; edges that merely lie close together are left to OrderLines.
    const size_t from = n > 100 ? n - 100 : 0;
    for (size_t i = from; i < n; ++i)
        if (list[i] == coord) return;
    list.push_back(coord);
}

void TvlmIEMatrix::AddRectangle(TvlmView& shape) {
    const double l = shape.AbsLeft(), t = shape.AbsTop(), w = shape.Width(), h = shape.Height();
    if (shape.Color == kNoColor) {
        // An outline only: four one-sided line cells.
        const double edges[4][4] = {{l, t, w, 0}, {l, t, 0, h}, {l, t + h, w, 0}, {l + w, t, 0, h}};
        // Each side has no width or no height, so the nested AddObject sees a straight line and
        // gives it a left or top side. The cells inside the outline stay free for other objects.
        for (const auto& e : edges) {
            TvlmLineView line;
            line.Frame.Assign(shape.Frame);
            line.SetBounds(e[0], e[1], e[2], e[3]);
            AddObject(line);
        }
        return;
    }
    TvlmMemoView cell;
    cell.Frame.Assign(shape.Frame);
    // A filled rectangle gets all four sides whatever sides the shape's own frame has; only the
    // look of the frame comes from the shape.
    cell.Frame.Typ = Bit(ftLeft) | Bit(ftRight) | Bit(ftTop) | Bit(ftBottom);
    cell.Color = shape.Color;
    cell.SetParentFont(false);
    TFont font = cell.Font();
    font.SetSize(1);
    cell.SetFont(font);
    cell.SetBounds(l, t, w, h);
    AddObject(cell);
}

void TvlmIEMatrix::RenderPicture(TvlmView& view, TvlmIEMObject& object, double originLeft, double originTop) {
    // The object then stays a picture cell with a null Picture, which later steps have to allow
    // for.
    if (!RenderPictures) return;
    // The width already includes the pixel added by AddObject: a view 100 wide has an object width
    // of 101 and a bitmap of 102. Draw shifts the view by one, so its left edge falls on pixel
    // column 1.
    const int64_t w = plat::Round(object.Width) + 1, h = plat::Round(object.Height) + 1;
    // The sides are tested before their product, so the multiplication works only on numbers
    // already within the limit.
    if (w <= 0 || h <= 0 || w > plat::kMaxPicturePixels || h > plat::kMaxPicturePixels ||
        w * h > plat::kMaxPicturePixels) {
        TvlmDrawingProblems::Report(plat::Text("exObjectTooLarge", {view.Name()}));
        return;
    }
    plat::Bitmap bitmap(static_cast<int32_t>(w), static_cast<int32_t>(h), 0xFFFFFFFF);
    {
        // The canvas lives in its own block so that it is closed before Keep reads the pixels.
        std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(bitmap);
        try {
            view.Draw(*canvas, 1, 1, 1 - originLeft, 1 - originTop);
        } catch (const plat::Error& e) {
            // The failure is only reported: the bitmap, with whatever was drawn before it, still
            // becomes the object's picture.
            TvlmDrawingProblems::Report(e.what());
        }
    }
    object.Picture = pictures_.Keep(bitmap);
}

void TvlmIEMatrix::AddObject(TvlmView& view) {
    const Kind kind = KindOf(view);
    if (kind == Kind::Rectangle) {
        // Comes back into AddObject with plain lines or a memo, which do the recording of edges
        // and extremes; nothing is added for the shape itself.
        AddRectangle(view);
        return;
    }
    auto object = std::make_unique<TvlmIEMObject>();
    TvlmIEMStyle style;
    if (kind == Kind::Text) {
        auto& memo = static_cast<TvlmCustomMemoView&>(view);
        if (memo.Highlight.Active) {
            style.Font = memo.Highlight.Font;
            style.Color = memo.Highlight.Color;
        } else {
            style.Font = memo.Font();
            style.Color = memo.Color;
        }
        style.HAlign = static_cast<uint8_t>(memo.HAlign);
        style.VAlign = static_cast<uint8_t>(memo.VAlign);
        style.LineSpacing = memo.LineSpacing;
        style.GapX = memo.GapX;
        style.GapY = memo.GapY;
        style.Rotation = memo.Rotation();
    } else if (kind == Kind::Line) {
        style.Color = view.Color;
        // A cell can show a line only as one of its sides: a vertical line becomes the left side,
        // a horizontal one the top side.
        style.FrameTyp = view.Width() == 0 ? kLeft : kTop;
        TFont font;
        font.SetName("Arial");
        font.SetSize(1);
        style.Font = font;
    } else {
        style.Font = view.Font();
        style.Color = view.Color;
    }
    if (kind != Kind::Picture) {
        // A line has its single side from above, which the view's own frame sides must not
        // replace.
        if (kind == Kind::Text) style.FrameTyp = static_cast<uint8_t>(view.Frame.Typ & 15);
        style.FrameWidth = static_cast<float>(view.Frame.Width);
        style.FrameColor = view.Frame.Color;
        style.FrameStyle = static_cast<uint8_t>(view.Frame.Style);
    }
    SetStyle(*object, style);
    object->Link = view.URL;

    // The unclipped position is kept apart because RenderPicture needs the view's real origin. The
    // object itself is moved, not cropped: a left of -5 with width 20 covers 0 to 20. With
    // PageOffset 1000, a top of 30 becomes 1030.
    const double absLeft = Sane(view.AbsLeft()), absTop = Sane(view.AbsTop());
    object->Left = absLeft < 0 ? 0 : absLeft;
    object->Top = absTop < 0 ? PageOffset : absTop + PageOffset;
    object->Width = Sane(view.Width());
    object->Height = Sane(view.Height());

    if (kind == Kind::Text) {
        auto& memo = static_cast<TvlmCustomMemoView&>(view);
        if (StripTags && memo.AllowHTMLTags)
            object->Lines = WithoutTags(memo);
        else
            object->Lines = memo.Memo.Lines;
        object->StyleTags = memo.AllowHTMLTags && !StripTags;
        object->HasText = true;
    } else if (kind == Kind::Line) {
        object->HasText = true;
        object->IsLine = true;
        // A line drawn backwards is turned round: left 50 with width -20 becomes left 30 with
        // width 20. The left edge must move before the sign of the width changes.
        if (object->Width < 0) object->Left += object->Width, object->Width = -object->Width;
        if (object->Height < 0) object->Top += object->Height, object->Height = -object->Height;
        // With no extent the line would cover no cell. OrderLines merges edges closer than
        // Tolerance, so the line is made at least that thick: with Tolerance 2, edges at 10 and 12
        // do not merge with each other.
        const double thin = Tolerance >= 1 ? Tolerance : 1;
        if (object->Width == 0) object->Width = thin;
        if (object->Height == 0) object->Height = thin;
    } else {
        object->HasText = false;
        // Picture cells are one pixel larger than the view each way. A width of -1 would thus give
        // 0, which is raised to 1 below.
        double w = object->Width + 1, h = object->Height + 1;
        double originLeft = absLeft, originTop = absTop;
        if (plat::Round(w) == 0) w = 1;
        if (plat::Round(h) == 0) h = 1;
        // For a view drawn backwards the cell and the drawing origin move together: left 50 with
        // width -10 gives w = -9, so the cell runs from 41 to 50 and the drawing starts at 41 as
        // well.
        if (w < 0) w = -w, object->Left -= w, originLeft -= w;
        if (h < 0) h = -h, object->Top -= h, originTop -= h;
        object->Width = w;
        object->Height = h;
        RenderPicture(view, *object, originLeft, originTop);
    }

    // AddPage takes MaxBottom as the start of the next page, and Prepare sizes the background by
    // MaxRight and MaxBottom.
    MaxBottom = std::max(MaxBottom, object->Top + object->Height);
    MaxRight = std::max(MaxRight, object->Left + object->Width);
    MinLeft = std::min(MinLeft, object->Left);
    MinTop = std::min(MinTop, object->Top);
    if (object->Left < ContentLeft || ContentLeft == 0) ContentLeft = object->Left;
    if (object->Top < ContentTop || ContentTop == 0) ContentTop = object->Top;

    // Place later looks up these same sums of position and extent, so both must be formed alike.
    AddPosition(xPositions_, object->Left);
    AddPosition(xPositions_, object->Left + object->Width);
    AddPosition(yPositions_, object->Top);
    AddPosition(yPositions_, object->Top + object->Height);
    if (xPositions_.size() > kMaxLines || yPositions_.size() > kMaxLines)
        TooLarge(xPositions_.size(), yPositions_.size());
    AddPlacement(std::move(object));
}

// The order of placements is the stacking order: BuildCellMap lets a later one cover an earlier
// one. Column, row and spans keep their defaults until Place.
void TvlmIEMatrix::AddPlacement(std::unique_ptr<TvlmIEMObject> object) {
    auto p = std::make_unique<TvlmIEMObjectList>();
    p->Item = std::move(object);
    placements_.push_back(std::move(p));
}

// Call it after the page's objects. If they reach down to 1050, an object at top 20 on the next
// page lies at 1070. The maximum covers the whole stack, so a page without objects ends where the
// one before it did.
void TvlmIEMatrix::AddPage(int32_t orientation, double width, double height, double leftMargin,
                           double topMargin, double rightMargin, double bottomMargin) {
    PageOffset = MaxBottom;
    pages_.push_back(
        {MaxBottom, orientation, width, height, leftMargin, topMargin, rightMargin, bottomMargin});
}

TvlmIEMPage TvlmIEMatrix::PageAt(int32_t index) const {
    if (index < 0 || index >= PageCount()) return {};
    return pages_[static_cast<size_t>(index)];
}

void TvlmIEMatrix::Clear() {
    placements_.clear();
    styles_.clear();
    // The index holds positions in styles_, so the two must be emptied together.
    styleIndex_.clear();
    xPositions_.clear();
    yPositions_.clear();
    pages_.clear();
    cellMap_.clear();
    pictures_.Clear();
    colCount_ = rowCount_ = 0;
    PageOffset = 0;
}

// The checked way into the map: MergeFrameSides may ask for row or column -1 and gets -1 back.
// Cell and CellValue check nothing, so loops using them must keep within the grid.
int32_t TvlmIEMatrix::CellAt(int32_t col, int32_t row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return -1;
    return CellValue(col, row);
}

TvlmIEMObject* TvlmIEMatrix::ObjectAt(int32_t col, int32_t row) const {
    return ObjectByIndex(CellAt(col, row));
}

TvlmIEMObject* TvlmIEMatrix::ObjectByIndex(int32_t index) const {
    if (index < 0 || index >= PlacementCount()) return nullptr;
    return placements_[static_cast<size_t>(index)]->Item.get();
}

// ---- Prepare ----

namespace {

// Ticks of the progress window Prepare shows.
class PrepareProgress {
  public:
    explicit PrepareProgress(bool shown) : shown_(shown) {
        // The 11 steps match the ticks in Prepare: four after each OrderLines and one each after
        // placing, mapping and cutting.
        if (shown_) ExportProgress().Start(11, vlmGet("ProgressWait"), false, true);
    }
    // Hiding it here closes the window also when Prepare returns early or throws.
    ~PrepareProgress() {
        if (shown_) ExportProgress().Hide();
    }
    PrepareProgress(const PrepareProgress&) = delete;
    PrepareProgress& operator=(const PrepareProgress&) = delete;
    void Tick() {
        if (shown_) ExportProgress().SetPosition(++position_);
    }

  private:
    bool shown_;
    int position_ = 0;
};

}  // namespace

void TvlmIEMatrix::OrderLines(std::vector<double>& lines, double maxGap) {
    std::sort(lines.begin(), lines.end());
    // Close lines collapse onto the last of each cluster: a line survives when the next
    // one is at least Tolerance away.
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (i + 1 == lines.size() || !(Tolerance > lines[i + 1] - lines[i])) lines[kept++] = lines[i];
    lines.resize(kept);
    if (maxGap > 0) {
        const size_t n = lines.size();
        // Only the original lines are walked; new ones are appended behind n and sorted in
        // afterwards. A gap from 0 to 250 with maxGap 100 gets lines at 100 and 200, leaving a
        // last part of 50.
        for (size_t i = 0; i + 1 < n; ++i) {
            const double gap = lines[i + 1] - lines[i];
            if (!(gap > maxGap)) continue;
            const int64_t parts = plat::Trunc(gap / maxGap);
            // Checked before the lines are added, so a tiny maxGap on a wide gap is refused
            // instead of filling memory.
            if (lines.size() + static_cast<size_t>(parts) > kMaxLines) TooLarge(lines.size(), lines.size());
            for (int64_t k = 1; k <= parts; ++k)
                AddPosition(lines, lines[i] + static_cast<double>(k) * maxGap);
        }
        if (lines.size() != n) std::sort(lines.begin(), lines.end());
    }
}

// Turns edges into line indices; the lists must be sorted and not empty. OrderLines keeps the last
// line of a cluster, so the survivor lies at or after the edge and lower_bound finds it: an edge
// at 10.4 merged into 10.8 gets the line at 10.8.
void TvlmIEMatrix::Place(TvlmIEMObjectList& p) const {
    auto span = [](const std::vector<double>& lines, double from, double extent, int32_t& first,
                   int32_t& count) {
        const int32_t last = static_cast<int32_t>(lines.size()) - 1;
        auto at = [&lines](double v) {
            return static_cast<int32_t>(std::lower_bound(lines.begin(), lines.end(), v) - lines.begin());
        };
        first = std::min(at(from), last);
        // If both edges fell on the same line, the span is 0 and the object covers no cell.
        const int32_t end = std::clamp(at(from + extent), first, last);
        count = end - first;
    };
    span(xPositions_, p.Item->Left, p.Item->Width, p.Col, p.ColSpan);
    span(yPositions_, p.Item->Top, p.Item->Height, p.Row, p.RowSpan);
}

void TvlmIEMatrix::BuildCellMap() {
    cellMap_.assign(static_cast<size_t>(colCount_) * static_cast<size_t>(rowCount_), -1);
    for (size_t i = 0; i < placements_.size(); ++i) {
        TvlmIEMObjectList& p = *placements_[i];
        TvlmIEMObject& o = *p.Item;
        // A transparent cell on a coloured one shows that colour.
        if (o.Style && o.Style->Color == kNoColor) {
            // Read before the object writes its own cells, so this is what lies beneath its top
            // left cell; that one cell decides for the whole object. The object below was handled
            // earlier and already has any colour it took over, so a colour passes up through
            // several transparent layers.
            const int32_t under = CellAt(p.Col, p.Row);
            const TvlmIEMObject* below = ObjectByIndex(under);
            if (below && !o.IsLine) TakeFrameSides(p, *placements_[static_cast<size_t>(under)]);
            // A fill in the colour of the text would hide the text, so the cell then stays
            // transparent.
            if (below && below->Style && below->Style->Color != o.Style->Color &&
                below->Style->Color != o.Style->Font.Color()) {
                TvlmIEMStyle copy = *o.Style;
                copy.Color = below->Style->Color;
                SetStyle(o, copy);
            }
        }
        for (int32_t r = p.Row; r < p.Row + p.RowSpan; ++r)
            for (int32_t c = p.Col; c < p.Col + p.ColSpan; ++c) Cell(c, r) = static_cast<int32_t>(i);
    }
}

void TvlmIEMatrix::TakeFrameSides(TvlmIEMObjectList& p, const TvlmIEMObjectList& under) {
    // A transparent cell on a framed one shows the frame where their edges meet, as the
    // page does; without this only the gaps between such cells would keep the frame.
    TvlmIEMObject& o = *p.Item;
    const TvlmIEMStyle* below = under.Item->Style;
    if (!below || !(below->FrameTyp & 15)) return;
    // A side is taken over only if it lies wholly on the edge below. Under a cell in columns 2 to
    // 5, one in columns 3 and 4 fits and can take the top side if it starts in the same row; one
    // in columns 5 and 6 cannot.
    const bool withinCols = p.Col >= under.Col && p.Col + p.ColSpan <= under.Col + under.ColSpan;
    const bool withinRows = p.Row >= under.Row && p.Row + p.RowSpan <= under.Row + under.RowSpan;
    uint8_t add = 0;
    if (withinCols && (below->FrameTyp & kTop) && p.Row == under.Row) add |= kTop;
    if (withinCols && (below->FrameTyp & kBottom) && p.Row + p.RowSpan == under.Row + under.RowSpan)
        add |= kBottom;
    if (withinRows && (below->FrameTyp & kLeft) && p.Col == under.Col) add |= kLeft;
    if (withinRows && (below->FrameTyp & kRight) && p.Col + p.ColSpan == under.Col + under.ColSpan)
        add |= kRight;
    // A cell without sides of its own takes the width, colour and style of the frame below as
    // well.
    const uint8_t own = o.Style->FrameTyp & 15;
    add = static_cast<uint8_t>(add & ~own);
    if (!add) return;
    // One frame per cell: sides are taken only when they look like the cell's own.
    if (own && (o.Style->FrameWidth != below->FrameWidth || o.Style->FrameColor != below->FrameColor ||
                o.Style->FrameStyle != below->FrameStyle))
        return;
    TvlmIEMStyle copy = *o.Style;
    copy.FrameTyp = static_cast<uint8_t>(own | add);
    copy.FrameWidth = below->FrameWidth;
    copy.FrameColor = below->FrameColor;
    copy.FrameStyle = below->FrameStyle;
    SetStyle(o, copy);
}

// At the first unsettled cell of an object, takes the widest run to the right and extends it down
// while the full width is still visible. A 3x3 object with its middle cell covered yields four
// fragments: 3x1 on top, 1x2 on the left and on the right, and 1x1 at the bottom.
void TvlmIEMatrix::CutFragments() {
    std::vector<TvlmIEMObject*> slices;  // picture fragments, sliced once the cut is done
    for (int32_t r = 0; r < rowCount_; ++r) {
        for (int32_t c = 0; c < colCount_; ++c) {
            const int32_t i = CellValue(c, r);
            if (i < 0) continue;
            // The reference survives the push_back below, since the list holds pointers and the
            // placement itself does not move.
            TvlmIEMObjectList& p = *placements_[static_cast<size_t>(i)];
            if (p.Settled) continue;
            int32_t w = 0;
            while (c + w < colCount_ && CellValue(c + w, r) == i) ++w;
            int32_t h = 1;
            for (;; ++h) {
                if (r + h >= rowCount_) break;
                int32_t run = 0;
                while (run < w && CellValue(c + run, r + h) == i) ++run;
                if (run < w) break;
            }
            if (c == p.Col && r == p.Row && w == p.ColSpan && h == p.RowSpan) {
                p.Settled = true;
                continue;
            }
            TvlmIEMObject& parent = *p.Item;
            auto frag = std::make_unique<TvlmIEMObject>();
            frag->StyleIndex = parent.StyleIndex;
            frag->Style = parent.Style;
            frag->Link = parent.Link;
            frag->StyleTags = parent.StyleTags;
            frag->Left = X(c);
            frag->Top = Y(r);
            // c + w is a valid line index because Place ends objects at the last line at most,
            // leaving the last column and row without objects.
            frag->Width = X(c + w) - frag->Left;
            frag->Height = Y(r + h) - frag->Top;
            frag->Origin = &parent;
            if (!parent.HasText) {
                // Each piece of a picture shows its own part of it: the whole bitmap in one
                // piece would show what lies under other objects and stretch its cell.
                frag->HasText = false;
                if (parent.Picture) slices.push_back(frag.get());
            } else if (parent.Top + parent.Height - frag->Top > parent.Height / 3 &&
                       parent.Left + parent.Width - frag->Left > parent.Width / 3) {
                // The text goes to the first fragment that starts in the parent's first two
                // thirds both ways; every other fragment is an empty cell.
                frag->HasText = true;
                // In a parent 90 high starting at 0, a fragment at 50 qualifies (40 > 30) and one
                // at 70 does not (20 < 30). Emptying the parent's lines is what leaves later
                // fragments without text.
                frag->Lines = parent.Lines;
                parent.Lines.clear();
            } else {
                frag->HasText = true;
            }
            // A fragment keeps only the frame sides it shares with its parent.
            if (frag->Style) {
                uint8_t sides = 0;
                const uint8_t own = frag->Style->FrameTyp;
                if ((own & kTop) && frag->Top == parent.Top) sides |= kTop;
                if ((own & kLeft) && frag->Left == parent.Left) sides |= kLeft;
                if ((own & kBottom) && frag->Top + frag->Height == parent.Top + parent.Height)
                    sides |= kBottom;
                if ((own & kRight) && frag->Left + frag->Width == parent.Left + parent.Width) sides |= kRight;
                if (sides != own) {
                    // The style is still shared with the parent and perhaps other objects, hence
                    // the copy.
                    TvlmIEMStyle copy = *frag->Style;
                    copy.FrameTyp = sides;
                    SetStyle(*frag, copy);
                }
            }
            auto placement = std::make_unique<TvlmIEMObjectList>();
            placement->Item = std::move(frag);
            placement->Col = c;
            placement->Row = r;
            placement->ColSpan = w;
            placement->RowSpan = h;
            placement->Settled = true;
            placements_.push_back(std::move(placement));
            const int32_t index = static_cast<int32_t>(placements_.size() - 1);
            // The cells now point at a settled fragment, so the scan passes over them, and cells
            // still holding i go into further fragments.
            for (int32_t y = r; y < r + h; ++y)
                for (int32_t x = c; x < c + w; ++x)
                    if (CellValue(x, y) == i) Cell(x, y) = index;
        }
    }
    SlicePictures(slices);
}

void TvlmIEMatrix::SlicePictures(std::vector<TvlmIEMObject*>& fragments) {
    // Grouped by picture and parent, so that each picture is unpacked once, also when
    // several parents share it.
    std::stable_sort(fragments.begin(), fragments.end(), [](const TvlmIEMObject* a, const TvlmIEMObject* b) {
        // std::less gives a total order even for pointers to unrelated objects, which a plain <
        // does not promise.
        const TvlmIEMPicture *pa = a->Origin->Picture.get(), *pb = b->Origin->Picture.get();
        return pa != pb ? std::less<>()(pa, pb) : std::less<>()(a->Origin, b->Origin);
    });
    const TvlmIEMPicture* unpacked = nullptr;
    plat::Bitmap whole;
    for (size_t i = 0; i < fragments.size();) {
        TvlmIEMObject& parent = *fragments[i]->Origin;
        // unpacked is only compared, not followed: the reset below may already have freed that
        // picture.
        if (parent.Picture.get() != unpacked) {
            whole = parent.Picture->Bitmap();
            unpacked = parent.Picture.get();
        }
        for (; i < fragments.size() && fragments[i]->Origin == &parent; ++i) {
            TvlmIEMObject& frag = *fragments[i];
            // Pixel p of the bitmap lies at parent.Left + p, as when the picture is whole.
            auto edge = [](double v, int32_t size) {
                return static_cast<int32_t>(std::clamp<int64_t>(plat::Round(v), 0, size));
            };
            // Neighbouring fragments round the same edge to the same pixel, so they neither
            // overlap nor leave a gap. With the parent at 10, a fragment from 40 to 70 takes pixel
            // columns 30 to 59.
            const int32_t x0 = edge(frag.Left - parent.Left, whole.Width()),
                          x1 = edge(frag.Left + frag.Width - parent.Left, whole.Width()),
                          y0 = edge(frag.Top - parent.Top, whole.Height()),
                          y1 = edge(frag.Top + frag.Height - parent.Top, whole.Height());
            if (x1 <= x0 || y1 <= y0) continue;
            plat::Bitmap part(x1 - x0, y1 - y0);
            for (int32_t y = y0; y < y1; ++y)
                std::copy(whole.Row(y) + x0, whole.Row(y) + x1, part.Row(y - y0));
            frag.Picture = pictures_.Keep(part);
        }
        // The parent no longer owns a cell, so its rendering is released; HasText is set so that
        // it does not count as a picture without a bitmap.
        parent.Picture.reset();
        parent.HasText = true;
    }
}

// Where two cells draw the same line on their common edge, one copy goes. Only top and left sides
// are removed, and only for a neighbour's bottom or right side, so the line remains on one of the
// two cells.
void TvlmIEMatrix::MergeFrameSides() {
    for (int32_t r = 0; r < rowCount_; ++r) {
        for (int32_t c = 0; c < colCount_; ++c) {
            const int32_t i = CellValue(c, r);
            TvlmIEMObject* o = ObjectByIndex(i);
            if (!o || !o->Style) continue;
            uint8_t sides = o->Style->FrameTyp;
            auto same = [o](const TvlmIEMStyle* s, uint8_t side) {
                return s && (s->FrameTyp & side) && s->FrameWidth == o->Style->FrameWidth &&
                       s->FrameColor == o->Style->FrameColor;
            };
            // A neighbouring cell of the same object is no edge, hence the comparison with i.
            const int32_t above = CellAt(c, r - 1);
            if ((sides & kTop) && above >= 0 && above != i && same(ObjectByIndex(above)->Style, kBottom))
                sides &= static_cast<uint8_t>(~kTop);
            const int32_t left = CellAt(c - 1, r);
            if ((sides & kLeft) && left >= 0 && left != i && same(ObjectByIndex(left)->Style, kRight))
                sides &= static_cast<uint8_t>(~kLeft);
            if (sides != o->Style->FrameTyp) {
                TvlmIEMStyle copy = *o->Style;
                copy.FrameTyp = sides;
                SetStyle(*o, copy);
            }
        }
    }
}

void TvlmIEMatrix::Prepare() {
    PrepareProgress progress(ShowProgress);
    if (FillBackground) {
        TvlmIEMStyle white;
        white.Color = clWhite;
        auto bg = std::make_unique<TvlmIEMObject>();
        SetStyle(*bg, white);
        bg->HasText = true;
        bg->Left = CropFill ? MinLeft : 0;
        bg->Top = CropFill ? MinTop : 0;
        bg->Width = MaxRight;
        bg->Height = MaxBottom;
        // AddObject records the far edges along with the maximums, so only the zero lines are
        // added here.
        AddPosition(xPositions_, 0);
        AddPosition(yPositions_, 0);
        auto p = std::make_unique<TvlmIEMObjectList>();
        p->Item = std::move(bg);
        // First in the list means beneath everything else. This shifts every placement index, so
        // it has to come before the map is built. Transparent cells then take their white from
        // this object.
        placements_.insert(placements_.begin(), std::move(p));
    }
    OrderLines(xPositions_, MaxColumnWidth);
    for (int k = 0; k < 4; ++k) progress.Tick();
    OrderLines(yPositions_, MaxRowHeight);
    for (int k = 0; k < 4; ++k) progress.Tick();

    // There are as many columns as lines, so the last column starts at the last edge: three lines
    // give columns 0 to 2, and objects cover only 0 and 1.
    colCount_ = static_cast<int32_t>(xPositions_.size());
    rowCount_ = static_cast<int32_t>(yPositions_.size());
    if (static_cast<uint64_t>(colCount_) * static_cast<uint64_t>(rowCount_) > kMaxCells)
        TooLarge(xPositions_.size(), yPositions_.size());
    // With no lines in one direction there is nothing to place, and Place would have no last line
    // to hold on to.
    if (colCount_ == 0 || rowCount_ == 0) {
        colCount_ = rowCount_ = 0;
        cellMap_.clear();
        return;
    }
    for (auto& p : placements_) Place(*p);
    progress.Tick();
    BuildCellMap();
    progress.Tick();
    CutFragments();
    progress.Tick();
    // Runs after the cut, because fragments have sides and neighbours of their own.
    if (MergeFrames) MergeFrameSides();
}
