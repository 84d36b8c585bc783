#include "preview/page_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/codepage.h"
#include "platform/recording_canvas.h"
#include "storage/preview_pages.h"

namespace {

// The characters of one text run (a piece of a line) before the page is put in order.
struct Piece {
    std::vector<TvlmPageChar> chars;
    plat::Rect box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    bool rotated = false;
};

void Grow(plat::Rect& a, const plat::Rect& b) {
    a.left = std::min(a.left, b.left), a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right), a.bottom = std::max(a.bottom, b.bottom);
}

bool Inside(const plat::Rect& r, int64_t x, int64_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Device coordinates of a hostile file can be anything: kept within a range where sums and
// differences of two of them still fit.
int32_t Coordinate(double v) {
    constexpr int32_t kLimit = 1 << 29;
    if (!(v > -kLimit)) return -kLimit;
    if (v > kLimit) return kLimit;
    return static_cast<int32_t>(v);
}

int64_t Centre(int32_t a, int32_t b) {
    return (static_cast<int64_t>(a) + b) / 2;
}

// The run's characters with their boxes, turned with the run as the canvas turns it; those
// its clip cuts away are not on the page.
Piece PieceOf(const plat::DrawingRecord& r, int32_t object) {
    Piece piece;
    piece.rotated = r.font.escapement % 3600 != 0;
    const double angle = r.font.escapement / 10.0 * M_PI / 180.0;
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double x = r.points.empty() ? 0 : r.points[0].x, y = r.points.empty() ? 0 : r.points[0].y;
    const double h = r.cellHeight > 0 ? r.cellHeight : r.bounds.Height();
    const bool clipped = (r.flags & plat::kTextClipped) != 0;
    double pen = 0;
    for (size_t i = 0; i < r.text.size(); ++i) {
        const double a = i < r.cellAdvances.size() ? r.cellAdvances[i] : 0;
        const double corners[4][2] = {{pen, 0}, {pen + a, 0}, {pen, h}, {pen + a, h}};
        pen += a;
        double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
        for (const auto& c : corners) {
            const double px = x + c[0] * ca + c[1] * sa, py = y - c[0] * sa + c[1] * ca;
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
        const char32_t ch = r.text[i];
        if (ch < 0x20 || ch == 0x7F) continue;
        TvlmPageChar pc;
        pc.Char = ch;
        pc.Box = {Coordinate(std::floor(minX)), Coordinate(std::floor(minY)), Coordinate(std::ceil(maxX)),
                  Coordinate(std::ceil(maxY))};
        pc.Object = object;
        if (clipped &&
            !Inside(r.bounds, Centre(pc.Box.left, pc.Box.right), Centre(pc.Box.top, pc.Box.bottom)))
            continue;
        Grow(piece.box, pc.Box);
        piece.chars.push_back(pc);
    }
    return piece;
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == 0xA0 || c == 0x3000 || c == U'\t';
}

// Word characters: letters, digits and ideographs; the separators of a number count when
// a digit stands on both sides.
bool IsWordChar(char32_t c) {
    if (c >= U'0' && c <= U'9') return true;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_') return true;
    if (c < 0x80) return false;
    if (IsBlank(c)) return false;
    // CJK and full-width punctuation stop a word.
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
        (c >= 0x2000 && c <= 0x206F))
        return false;
    return true;
}

bool IsDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= 0xFF10 && c <= 0xFF19);
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

TvlmPageText::TvlmPageText(const plat::RecordingCanvas& recording) {
    // Every object draws between a save and its restore; runs outside any (a page
    // background's) count as objects of their own.
    std::vector<Piece> pieces;
    int32_t depth = 0, object = -1;
    for (const plat::DrawingRecord& r : recording.Records()) {
        switch (r.kind) {
            case plat::DrawingRecord::Kind::Save:
                if (depth++ == 0) ++object;
                break;
            case plat::DrawingRecord::Kind::Restore:
                if (depth > 0) --depth;
                break;
            case plat::DrawingRecord::Kind::Text: {
                Piece p = PieceOf(r, depth > 0 ? object : ++object);
                if (!p.chars.empty()) pieces.push_back(std::move(p));
                break;
            }
            default:
                break;
        }
    }

    // Lines: pieces taken by their tops; a piece joins the line when it shares at least
    // half its height with the line's first piece. A turned piece is a line of its own.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pieces[a].box.top < pieces[b].box.top ||
               (pieces[a].box.top == pieces[b].box.top && pieces[a].box.left < pieces[b].box.left);
    });
    struct Line {
        plat::Rect head;
        std::vector<size_t> pieces;
    };
    std::vector<Line> lines;
    Line* open = nullptr;
    for (size_t i : order) {
        const Piece& p = pieces[i];
        if (!p.rotated && open) {
            const int64_t overlap =
                std::min(open->head.bottom, p.box.bottom) - std::max(open->head.top, p.box.top);
            const int64_t smaller = std::min(open->head.Height(), p.box.Height());
            if (overlap * 2 >= smaller && smaller > 0) {
                open->pieces.push_back(i);
                continue;
            }
        }
        lines.push_back({p.box, {i}});
        // Nothing joins a turned piece's line.
        open = p.rotated ? nullptr : &lines.back();
    }

    for (size_t n = 0; n < lines.size(); ++n) {
        Line& line = lines[n];
        std::stable_sort(line.pieces.begin(), line.pieces.end(),
                         [&](size_t a, size_t b) { return pieces[a].box.left < pieces[b].box.left; });
        int64_t prevRight = std::numeric_limits<int32_t>::min();
        for (size_t i : line.pieces) {
            Piece& p = pieces[i];
            const int64_t gap = std::max(1, p.box.Height() / 5);
            bool first = true;
            for (TvlmPageChar& c : p.chars) {
                c.Line = static_cast<int32_t>(n);
                c.GapBefore = first && !chars_.empty() && chars_.back().Line == c.Line &&
                              p.box.left - prevRight > gap && !IsBlank(c.Char) &&
                              !IsBlank(chars_.back().Char);
                first = false;
                chars_.push_back(c);
            }
            prevRight = std::max<int64_t>(prevRight, p.box.right);
        }
    }
    lineCount_ = static_cast<int32_t>(lines.size());
}

TvlmPageText TvlmPageText::OfPage(TvlmPreviewPages& pages, int index) {
    plat::RecordingCanvas recording;
    pages.DrawPage(index, recording, 1, 1, 0, 0);
    return TvlmPageText(recording);
}

int32_t TvlmPageText::CharAt(plat::Point p) const {
    // Nearest line by vertical distance, then the nearest character on it.
    int64_t best = std::numeric_limits<int64_t>::max();
    int32_t found = -1;
    for (int32_t i = 0; i < Count(); ++i) {
        const plat::Rect& b = chars_[static_cast<size_t>(i)].Box;
        const int64_t x = p.x, y = p.y;
        const int64_t dx = x < b.left ? b.left - x : x > b.right ? x - b.right : 0;
        const int64_t dy = y < b.top ? b.top - y : y > b.bottom ? y - b.bottom : 0;
        // Being off the line counts far more than being beside a character on it.
        const int64_t d = dy * 1000000 + dx;
        if (d < best) best = d, found = i;
        if (d == 0) break;
    }
    return found;
}

TvlmTextRange TvlmPageText::RangeBetween(plat::Point from, plat::Point to) const {
    int32_t a = CharAt(from), b = CharAt(to);
    if (a < 0 || b < 0) return {};
    if (a > b) std::swap(a, b);
    return {a, b};
}

TvlmTextRange TvlmPageText::WordAt(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    auto inWord = [&](int32_t i) {
        const TvlmPageChar& c = chars_[static_cast<size_t>(i)];
        if (IsWordChar(c.Char)) return true;
        if (c.Char != U'.' && c.Char != U',') return false;
        // A separator between digits of one piece.
        return i > 0 && i + 1 < Count() && IsDigit(chars_[static_cast<size_t>(i - 1)].Char) &&
               IsDigit(chars_[static_cast<size_t>(i + 1)].Char) &&
               !chars_[static_cast<size_t>(i + 1)].GapBefore;
    };
    if (!inWord(index)) return {index, index};
    const int32_t line = chars_[static_cast<size_t>(index)].Line;
    int32_t first = index, last = index;
    while (first > 0 && chars_[static_cast<size_t>(first - 1)].Line == line &&
           !chars_[static_cast<size_t>(first)].GapBefore && inWord(first - 1))
        --first;
    while (last + 1 < Count() && chars_[static_cast<size_t>(last + 1)].Line == line &&
           !chars_[static_cast<size_t>(last + 1)].GapBefore && inWord(last + 1))
        ++last;
    return {first, last};
}

TvlmTextRange TvlmPageText::ObjectAt(int32_t index) const {
    if (index < 0 || index >= Count()) return {};
    const int32_t object = chars_[static_cast<size_t>(index)].Object;
    // An object's lines follow one another unless another object sits between them on
    // a line; the range runs from its first character to its last.
    TvlmTextRange r{Count(), -1};
    for (int32_t i = 0; i < Count(); ++i)
        if (chars_[static_cast<size_t>(i)].Object == object) r.First = std::min(r.First, i), r.Last = i;
    return r;
}

std::string TvlmPageText::Text(TvlmTextRange range) const {
    std::u32string out;
    const int32_t first = std::max(range.First, 0), last = std::min(range.Last, Count() - 1);
    auto trimLine = [&out] {
        while (!out.empty() && IsBlank(out.back()) && out.back() != U'\t') out.pop_back();
    };
    for (int32_t i = first; i <= last; ++i) {
        const TvlmPageChar& c = chars_[static_cast<size_t>(i)];
        if (i > first && c.Line != chars_[static_cast<size_t>(i - 1)].Line) {
            trimLine();
            out += U'\n';
        } else if (i > first && c.GapBefore) {
            out += U' ';
        }
        out += c.Char;
    }
    trimLine();
    return plat::UnicodeToUtf8(out);
}

std::string TvlmPageText::LayoutText() const {
    if (chars_.empty()) return {};
    // A column is the narrowest common advance: the median of the half-width characters.
    std::vector<int32_t> widths;
    for (const TvlmPageChar& c : chars_)
        if (!IsWide(c.Char) && c.Box.Width() > 0 && !IsBlank(c.Char)) widths.push_back(c.Box.Width());
    int32_t column = 7;
    if (!widths.empty()) {
        std::nth_element(widths.begin(), widths.begin() + static_cast<ptrdiff_t>(widths.size() / 2),
                         widths.end());
        column = std::max(1, widths[widths.size() / 2]);
    }
    int32_t minLeft = std::numeric_limits<int32_t>::max();
    for (const TvlmPageChar& c : chars_) minLeft = std::min(minLeft, c.Box.left);
    std::u32string out, line;
    size_t lineWidth = 0;
    auto endLine = [&] {
        while (!line.empty() && line.back() == U' ') line.pop_back();
        out += line;
        out += U'\n';
        line.clear();
        lineWidth = 0;
    };
    // A long page of narrow type must not make a line wider than any reader shows.
    constexpr size_t kMaxColumns = 2000;
    for (size_t i = 0; i < chars_.size(); ++i) {
        const TvlmPageChar& c = chars_[i];
        if (i > 0 && c.Line != chars_[i - 1].Line) endLine();
        const bool pieceStart = i == 0 || c.Line != chars_[i - 1].Line || c.GapBefore;
        if (pieceStart) {
            const size_t want = static_cast<size_t>(std::min<int64_t>(
                kMaxColumns, (static_cast<int64_t>(c.Box.left) - minLeft + column / 2) / column));
            if (lineWidth > 0 && want <= lineWidth)
                line += U' ', ++lineWidth;
            else
                while (lineWidth < want) line += U' ', ++lineWidth;
        }
        line += c.Char;
        lineWidth += IsWide(c.Char) ? 2 : 1;
    }
    endLine();
    return plat::UnicodeToUtf8(out);
}

std::vector<plat::Rect> TvlmPageText::Boxes(TvlmTextRange range) const {
    std::vector<plat::Rect> boxes;
    const int32_t first = std::max(range.First, 0), last = std::min(range.Last, Count() - 1);
    for (int32_t i = first; i <= last; ++i) {
        const TvlmPageChar& c = chars_[static_cast<size_t>(i)];
        const bool joins = i > first && !c.GapBefore && c.Line == chars_[static_cast<size_t>(i - 1)].Line &&
                           c.Object == chars_[static_cast<size_t>(i - 1)].Object;
        if (joins)
            Grow(boxes.back(), c.Box);
        else
            boxes.push_back(c.Box);
    }
    return boxes;
}
