/*
 * Collects the memos of a page while the export loop runs, lays them out on a character grid when
 * the page ends, and writes the lines through a temporary file. The calls come in the order
 * BeginExport, then BeginPage, PutObject and EndPage for each page, then EndExport. PutObject
 * stores items and the page's extent; LayOutPage sorts them, has DrawItem draw them, and joins
 * touching frames. A page's failure is kept in failed_, and EndExport then drops the file instead
 * of committing it. RenderPreview sends a page down the same path on a second filter, which also
 * decodes the lines for the screen.
 */
#include "export/txt_export.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "objects/memo.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "storage/preview_pages.h"
#include "storage/resources.h"

namespace {

// A page of this many character cells is surely a damaged file, not a report.
constexpr int64_t kMaxGridCells = 20'000'000;
// Each side is tested before the two are multiplied, so the product stays within 10^12 and cannot
// overflow int64_t.
constexpr int64_t kMaxGridSide = 1'000'000;

bool IsBreakChar(char c) {
    return c == ' ' || c == '\t' || c == '-';
}

// True when pos falls between the two bytes of a double-byte character.
bool SplitsCharacter(std::string_view s, size_t pos) {
    if (!plat::IsDoubleByteCodePage()) return false;
    // The walk has to start at the beginning: a trail byte can have the value of a lead byte, so
    // the bytes next to pos do not tell. With a lead byte at 0 and pos 1, i jumps from 0 to 2 and
    // misses pos, which means a split.
    size_t i = 0;
    while (i < pos) i += (plat::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    return i != pos;
}

// The memo text as lines of at most width bytes, no more than maxLines of them.
std::vector<std::string> WrapText(const std::string& text, int64_t width, int64_t maxLines) {
    std::vector<std::string> out;
    // A rectangle of one cell or less has no room inside its frame, so its text yields no lines.
    if (width <= 0 || maxLines <= 0) return out;
    TStringList paragraphs;
    paragraphs.SetText(text);
    const size_t w = static_cast<size_t>(width);
    for (const std::string& p : paragraphs.Lines) {
        std::string_view rest = p;
        while (static_cast<int64_t>(out.size()) < maxLines) {
            // An empty paragraph passes here too and gives one blank line.
            if (rest.size() <= w) {
                out.emplace_back(rest);
                break;
            }
            // With width 5, "hello world" has its blank at rest[5]: "hello" goes out, six bytes
            // are removed, and "world" starts the next line.
            if (IsBreakChar(rest[w])) {
                // The break falls right after a full line: it is not carried to the next.
                out.emplace_back(rest.substr(0, w));
                rest.remove_prefix(w + 1);
                // Text that ended with the dropped break character is finished; going round again
                // would add a blank line.
                if (rest.empty()) break;
                continue;
            }
            // Looks back for the last break character within the width, which stays at the end of
            // its line. With width 5, "ab cdefg" stops at k = 3 and gives "ab " and then "cdefg".
            size_t k = w;
            while (k > 0 && !IsBreakChar(rest[k - 1])) --k;
            if (k > 0) {
                out.emplace_back(rest.substr(0, k));
                rest.remove_prefix(k);
                continue;
            }
            // No place to break: cut hard, but never between the bytes of one character.
            size_t cut = w;
            // The cut never drops to 0, as the loop would then take nothing from rest and fill up
            // with empty lines until maxLines.
            if (cut > 1 && SplitsCharacter(rest, cut)) --cut;
            out.emplace_back(rest.substr(0, cut));
            rest.remove_prefix(cut);
        }
        if (static_cast<int64_t>(out.size()) >= maxLines) break;
    }
    return out;
}

// A non-breaking space of a single-byte code page prints as a blank.
void BlankNonBreakingSpaces(std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // The second byte of a pair may be 0xA0 as well; skipping the pair keeps that character
        // whole.
        if (plat::IsLeadByte(c) && i + 1 < line.size())
            ++i;
        else if (c == 0xA0)
            line[i] = ' ';
    }
}

bool Finite(double v) {
    return std::isfinite(v);
}

// A character coordinate. Far beyond any grid, positions are held where sums of them
// cannot overflow.
int64_t Cells(double v) {
    return plat::Round(std::clamp(v, -1e15, 1e15));
}

}  // namespace

// ---- the character grid ----

class TvlmTXTExport::Grid {
  public:
    // markFrames: remember which cells hold frame lines, so that the preview can show them
    // as box drawing whatever code page the text around them is in.
    Grid(int64_t width, int64_t height, bool markFrames)
        : width_(width), rows_(static_cast<size_t>(height), std::string(static_cast<size_t>(width), ' ')) {
        // Without marking, marks_ stays empty, and Write uses that to tell whether there is
        // anything to mark.
        if (markFrames) marks_.assign(rows_.size(), std::string(static_cast<size_t>(width), '\0'));
    }
    int64_t Width() const { return width_; }
    int64_t Height() const { return static_cast<int64_t>(rows_.size()); }
    // Cells outside the grid read as blanks and ignore writes.
    char Get(int64_t x, int64_t y) const {
        if (!Inside(x, y)) return ' ';
        return rows_[static_cast<size_t>(y)][static_cast<size_t>(x)];
    }
    // Text written over a frame cell also clears its mark, so the preview decodes the cell as text
    // again.
    void Set(int64_t x, int64_t y, char c) { Write(x, y, c, '\0'); }
    void SetFrame(int64_t x, int64_t y, char c) { Write(x, y, c, '\1'); }
    // A new character for a cell that stays what it was (frame or text).
    void Change(int64_t x, int64_t y, char c) {
        if (Inside(x, y)) rows_[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
    }
    // LayOutPage trims these rows in place. Inside tests against width_ and not against the row's
    // length, so Get, Set and Change must not be called once the trimming has begun.
    std::vector<std::string>& Rows() { return rows_; }
    // Per row, '\1' for a frame cell; empty unless marking.
    const std::vector<std::string>& Marks() const { return marks_; }

  private:
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < Height(); }
    void Write(int64_t x, int64_t y, char c, char mark) {
        if (!Inside(x, y)) return;
        rows_[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
        if (!marks_.empty()) marks_[static_cast<size_t>(y)][static_cast<size_t>(x)] = mark;
    }

    int64_t width_;
    std::vector<std::string> rows_;
    std::vector<std::string> marks_;
};

// ---- filter ----

TvlmTXTExport::TvlmTXTExport(bool unlisted) : TvlmCustomExportFilter(unlisted) {}

// Defined here because the header only declares the writer and stream classes, and their
// unique_ptr members need the complete types to be destroyed.
TvlmTXTExport::~TvlmTXTExport() = default;

const TClassInfo& TvlmTXTExport::Class() {
    using namespace props;
    using T = TvlmTXTExport;
    // The boolean passed for each flag equals the member's initial value in the header; change the
    // two together.
    static const TClassInfo cls(
        "TvlmTXTExport", &TvlmCustomExportFilter::Class(), [] { return std::make_unique<TvlmTXTExport>(); },
        viewprops::Concat(TvlmCustomExportFilter::Class().Props(),
                          {
                              FloatField("ScaleWidth", &T::ScaleWidth),
                              FloatField("ScaleHeight", &T::ScaleHeight),
                              BoolField("Borders", true, &T::Borders),
                              BoolField("Pseudogrpahic", false, &T::Pseudogrpahic),
                              BoolField("PageBreaks", true, &T::PageBreaks),
                              BoolField("OEMCodepage", false, &T::OEMCodepage),
                              BoolField("EmptyLines", true, &T::EmptyLines),
                              BoolField("LeadSpaces", true, &T::LeadSpaces),
                              BoolField("PrintAfter", false, &T::PrintAfter),
                              BoolField("PrinterDialog", true, &T::PrinterDialog),
                              BoolField("UseSavedProps", true, &T::UseSavedProps),
                              StrField("InitString", &T::InitString),
                              StrField("Filename", &T::Filename),
                              BoolField("ShowProgress", true, &T::ShowProgress),
                              StrField("CustomFrameSet", &T::CustomFrameSet),
                          }));
    return cls;
}

const std::string& TvlmTXTExport::PlainFrameSet() {
    // Eleven characters, as ActiveFrameSet and the index s[10] expect. The corners, T pieces and
    // cross are all '+', so with this set the joining in LayOutPage shows only where a '+' becomes
    // a straight line.
    static const std::string s = "|-+++++++++";
    return s;
}

const std::string& TvlmTXTExport::PseudographicFrameSet() {
    // DisplayLine uses one index for this set and for PseudographicCharacters, so both must keep
    // the same order and length.
    static const std::string s = "\xB3\xC4\xDA\xBF\xC0\xD9\xC1\xC3\xC2\xB4\xC5";
    return s;
}

const std::u32string& TvlmTXTExport::PseudographicCharacters() {
    static const std::u32string s = U"\u2502\u2500\u250C\u2510\u2514\u2518\u2534\u251C\u252C\u2524\u253C";
    return s;
}

std::string TvlmTXTExport::ActiveFrameSet() const {
    std::string builtIn = Pseudogrpahic ? PseudographicFrameSet() : PlainFrameSet();
    if (CustomFrameSet.empty()) return builtIn;
    // The result has exactly 11 characters, which lets the drawing code index it unchecked. A
    // custom set of "!=" over the plain set becomes "!=+++++++++", and anything after the eleventh
    // character is ignored.
    std::string s = CustomFrameSet.substr(0, 11);
    s += builtIn.substr(s.size());
    return s;
}

std::string TvlmTXTExport::Description() const {
    return vlmGet("TextExport");
}

// ---- saved settings ----

void TvlmTXTExport::LoadSettings(const plat::SettingsStore& store) {
    if (!store.ValueExists(kSettingsKey, "Borders")) return;
    auto flag = [&](const char* name, bool& field) {
        if (std::optional<bool> v = store.ReadBool(kSettingsKey, name)) field = *v;
    };
    // A scale of 0 would put every object into cell 0, and a negative one would mirror the page
    // off the grid, so such values are ignored like missing ones.
    auto scale = [&](const char* name, double& field) {
        std::optional<double> v = store.ReadFloat(kSettingsKey, name);
        if (v && Finite(*v) && *v > 0) field = *v;
    };
    flag("Borders", Borders);
    flag("BordersGraph", Pseudogrpahic);
    flag("PageBreaks", PageBreaks);
    flag("OEM", OEMCodepage);
    flag("EmptyLines", EmptyLines);
    flag("LeadSpaces", LeadSpaces);
    scale("ScaleX", ScaleWidth);
    scale("ScaleY", ScaleHeight);
    flag("Preview", PreviewOn);
    if (std::optional<int32_t> v = store.ReadInteger(kSettingsKey, "FontSize")) PreviewFontSize = *v;
    flag("PrintAfter", PrintAfter);
}

// The names must match those LoadSettings reads, and several differ from the members' names.
// InitString, CustomFrameSet, PrinterDialog and the choice of printer type and copies are not
// stored.
void TvlmTXTExport::SaveSettings(plat::SettingsStore& store) const {
    store.WriteBool(kSettingsKey, "Borders", Borders);
    store.WriteBool(kSettingsKey, "BordersGraph", Pseudogrpahic);
    store.WriteBool(kSettingsKey, "PageBreaks", PageBreaks);
    store.WriteBool(kSettingsKey, "OEM", OEMCodepage);
    store.WriteBool(kSettingsKey, "EmptyLines", EmptyLines);
    store.WriteBool(kSettingsKey, "LeadSpaces", LeadSpaces);
    store.WriteFloat(kSettingsKey, "ScaleX", ScaleWidth);
    store.WriteFloat(kSettingsKey, "ScaleY", ScaleHeight);
    store.WriteBool(kSettingsKey, "Preview", PreviewOn);
    store.WriteInteger(kSettingsKey, "FontSize", PreviewFontSize);
    store.WriteBool(kSettingsKey, "PrintAfter", PrintAfter);
}

void TvlmTXTExport::LoadSettings() {
    plat::SettingsStore store;
    LoadSettings(store);
}

void TvlmTXTExport::SaveSettings() const {
    plat::SettingsStore store;
    SaveSettings(store);
    store.Save();
}

void TvlmTXTExport::BuildInitString() {
    InitString = PrinterTypes.BuildInitString(SelectedPrinterType, InitString);
}

// ---- protocol ----

int TvlmTXTExport::RunOptionsDialog() {
    // Without a dialog the saved settings are not loaded either, so a caller that turns it off
    // keeps the options it has set.
    if (!ShowDialog) return 1;
    if (UseSavedProps) LoadSettings();
    return ExportDialogs().Run("TvlmTXTExportDialog", *this);
}

bool TvlmTXTExport::BeginExport() {
    pageCounter_ = 0;
    items_.clear();
    previewText_.clear();
    failed_ = false;
    // Drops the stream and temporary file that an earlier unfinished run may have left in this
    // object.
    Abandon();
    if (Filename.empty()) return false;
    try {
        // The stream writes to the writer's temporary path, so the writer has to exist first.
        writer_ = std::make_unique<plat::AtomicFileWriter>(Filename);
        stream_ = std::make_unique<plat::FileStream>(writer_->TempPath(), plat::FileStream::Mode::Create);
        // The preview gets the page's text alone, without printer commands.
        if (!PreviewMode) stream_->Write(InitString);
    } catch (const plat::FileError& e) {
        // Both objects are released before the error goes on, so that a later EndExport finds no
        // stream and does nothing.
        Abandon();
        throw plat::FileError(plat::Text("exCannotCreateText", {Filename, e.what()}));
    }
    return true;
}

void TvlmTXTExport::BeginPage(TvlmReportPage&, int) {
    ++pageCounter_;
    // The run may itself take place while another exception is unwinding. EndPage therefore
    // compares with this count instead of with zero.
    pendingErrors_ = std::uncaught_exceptions();
    items_.clear();
    maxRight_ = 0;
    maxBottom_ = 0;
    longestLine_ = 0;
    linesWritten_ = 0;
}

void TvlmTXTExport::PutObject(TvlmComponent& object) {
    const double left = object.AbsLeft(), top = object.AbsTop();
    const double width = object.Width(), height = object.Height();
    // Geometry a damaged file made unusable cannot be placed on a grid.
    if (!Finite(left) || !Finite(top) || !Finite(width) || !Finite(height)) return;
    // Measured before the test for text, so pictures and other objects widen the page although
    // they are not drawn. The maxima start at 0, so objects lying wholly at negative positions add
    // nothing.
    maxRight_ = std::max(maxRight_, left + width);
    maxBottom_ = std::max(maxBottom_, top + height);
    if (!object.IsTextObject()) return;
    auto& memo = static_cast<TvlmCustomMemoView&>(object);
    // Keeps the four side bits that DrawItem tests and drops whatever else Typ holds.
    const int32_t sides = memo.Frame.Typ & 15;
    if (memo.Memo.Count() == 0 && sides == 0) return;
    items_.push_back(Item{left, top, width, height, memo.Memo.Text(), sides, memo.HAlign, memo.VAlign});
}

void TvlmTXTExport::DrawItem(Grid& grid, const Item& item, const std::string& s) const {
    // At scale 1 a memo at 70, 30 of size 140 x 40 gives x = 10, y = 3, w = 20, h = 4. Its frame
    // lies on columns 10 and 30 and rows 3 and 7, which leaves 19 columns and 3 rows for text.
    int64_t x = Cells(ScaleWidth * item.left / 7), y = Cells(ScaleHeight * item.top / 10);
    int64_t w = Cells(ScaleWidth * item.width / 7), h = Cells(ScaleHeight * item.height / 10);
    auto isFrame = [&](char c) { return s.find(c) != std::string::npos; };
    // Rows and columns outside the grid are never visited, however large the object.
    auto rows = [&](int64_t from, int64_t to, auto fn) {
        for (int64_t r = std::max<int64_t>(from, 0); r <= std::min(to, grid.Height() - 1); ++r) fn(r);
    };
    auto cols = [&](int64_t from, int64_t to, auto fn) {
        for (int64_t c = std::max<int64_t>(from, 0); c <= std::min(to, grid.Width() - 1); ++c) fn(c);
    };

    if (item.frame != 0 && Borders) {
        // A corner one cell off a neighbour's vertical line or corner moves onto it, so the
        // frames join. A corner already on such a cell stays, and a neighbour's horizontal
        // line never pulls: otherwise every frame under another one would slide sideways.
        auto pulls = [&](char c) { return c != s[1] && isFrame(c); };
        // The right neighbour is tried before the left one. Moving x changes w the opposite way,
        // so the right side at x + w stays where it was.
        if (!pulls(grid.Get(x, y))) {
            if (pulls(grid.Get(x + 1, y))) {
                ++x;
                --w;
            } else if (pulls(grid.Get(x - 1, y))) {
                --x;
                ++w;
            }
        }
        // The ends get corner characters even when no horizontal side meets them; LayOutPage turns
        // those into plain lines later. With h = 0 the single cell takes topChar.
        auto vertical = [&](int64_t col, char topChar, char bottomChar) {
            rows(y, y + h, [&](int64_t r) {
                grid.SetFrame(col, r, r == y ? topChar : r == y + h ? bottomChar : s[0]);
            });
        };
        auto horizontal = [&](int64_t row, char leftChar, char rightChar) {
            cols(x, x + w, [&](int64_t c) {
                grid.SetFrame(c, row, c == x ? leftChar : c == x + w ? rightChar : s[1]);
            });
        };
        // Where two sides meet, both write the same corner character, so their order does not
        // matter.
        if (item.frame & (1 << ftLeft)) vertical(x, s[2], s[4]);
        if (item.frame & (1 << ftRight)) vertical(x + w, s[3], s[5]);
        if (item.frame & (1 << ftTop)) horizontal(y, s[2], s[3]);
        if (item.frame & (1 << ftBottom)) horizontal(y + h, s[4], s[5]);
    }

    std::string text;
    for (char c : item.text)
        if (c != '\x01') text += c;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    const int64_t width = w - 1;
    // Text that does not fit between the frame lines is cut off: WrapText stops after h - 1 lines.
    std::vector<std::string> lines = WrapText(text, width, h - 1);
    const int64_t n = static_cast<int64_t>(lines.size());
    // Line i lands on row r0 + i, so top alignment starts at y + 1. Bottom alignment ends at y + h
    // - 1, just above the frame. Centred, one line with h = 6 gives r0 = y + 2 and lands on y + 3.
    int64_t r0 = y;
    if (item.vAlign == vaBottom)
        r0 = y + h - n - 1;
    else if (item.vAlign == vaCenter)
        r0 = y + (h - n - 1) / 2;
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t row = r0 + i;
        if (row > y + h || row < 0 || row >= grid.Height()) continue;
        std::string line = lines[static_cast<size_t>(i - 1)];
        // Converted only after wrapping, because WrapText finds double-byte characters by the lead
        // bytes of the ANSI text.
        if (OEMCodepage)
            line = plat::AnsiToOem(line);
        else
            BlankNonBreakingSpaces(line);
        const int64_t len = static_cast<int64_t>(line.size());
        // With width 19 and a line of 5 bytes, right alignment puts 14 blanks before it and
        // centring puts 9 - 2 = 7. Other alignments start at the left.
        int64_t before = 0;
        if (item.hAlign == haRight)
            before = width - len;
        else if (item.hAlign == haCenter)
            before = width / 2 - len / 2;
        before = std::max<int64_t>(before, 0);
        // The whole inner width is written, blanks included, so a line wipes out what an earlier
        // item left on that row.
        const int64_t total = std::max(width, before + len);
        cols(x + 1, x + total, [&](int64_t c) {
            const int64_t k = c - (x + 1);
            grid.Set(c, row, k >= before && k < before + len ? line[static_cast<size_t>(k - before)] : ' ');
        });
    }
}

std::vector<std::string> TvlmTXTExport::LayOutPage(int index) {
    // Top to bottom, then left to right; of two memos at one place the shorter text first,
    // so the longer one is drawn over it.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        // PutObject has let no NaN through, so these comparisons give a consistent order. Items
        // equal in all three keep the order in which they arrived.
        if (a.top != b.top) return a.top < b.top;
        if (a.left != b.left) return a.left < b.left;
        return a.text.size() < b.text.size();
    });
    const int64_t width = std::max<int64_t>(0, Cells(ScaleWidth * maxRight_ / 7) + 10);
    // The extra rows cover separate rounding. A memo with top 6 and height 6 has y = 1 and h = 1,
    // so its frame ends on row 2, while the sum 12 rounds to 1; height 3 still holds that row.
    const int64_t height = std::max<int64_t>(0, Cells(ScaleHeight * maxBottom_ / 10) + 2);
    if (width > kMaxGridSide || height > kMaxGridSide || width * height > kMaxGridCells)
        throw plat::Error(plat::Text("exTextPageTooLarge", {std::to_string(index + 1), std::to_string(width),
                                                            std::to_string(height)}));
    Grid grid(width, height, PreviewMode);
    // Fetched once, so that drawing, joining and the preview work with the same characters.
    const std::string s = ActiveFrameSet();
    for (const Item& item : items_) DrawItem(grid, item, s);

    if (Borders) {
        auto isLine = [&](char c) { return c == s[0] || c == s[1]; };
        auto isFrame = [&](char c) { return s.find(c) != std::string::npos; };
        const std::string junctions = s.substr(2);
        // Cells change in place, row by row: the left and upper neighbours are already settled,
        // the right and lower ones are still as drawn.
        for (int64_t y = 0; y < grid.Height(); ++y)
            for (int64_t x = 0; x < grid.Width(); ++x) {
                const char c = grid.Get(x, y);
                if (junctions.find(c) == std::string::npos) continue;
                // Neighbours outside the grid read as blanks, so cells on the edge need no special
                // case.
                const char L = grid.Get(x - 1, y), R = grid.Get(x + 1, y), U = grid.Get(x, y - 1),
                           D = grid.Get(x, y + 1);
                const char V = s[0], H = s[1];
                // The first four cases handle the end of a lone side, such as the top of a frame
                // with only a left line, and make it straight. The rest choose by which neighbours
                // lead into the cell: lines left, right and below but not above give s[8]. If no
                // case fits, the character stays.
                char out = c;
                if (!isLine(L) && !isLine(R) && !isLine(U) && isLine(D))
                    out = V;
                else if (!isLine(L) && !isLine(R) && !isLine(D) && isLine(U))
                    out = V;
                else if (!isLine(L) && !isLine(U) && !isLine(D) && isLine(R))
                    out = H;
                else if (!isLine(R) && !isLine(U) && !isLine(D) && isLine(L))
                    out = H;
                else if (!isFrame(L) && !isFrame(R) && U == V && D == V)
                    out = V;
                else if (L == H && R == H && !isFrame(U) && !isFrame(D))
                    out = H;
                else if (L == H && R == H && U == V && D == V)
                    out = s[10];
                else if (L == H && R == H && D == V && U != V)
                    out = s[8];
                else if (L == H && R == H && U == V && D != V)
                    out = s[6];
                else if (U == V && D == V && R == H && L != H)
                    out = s[7];
                else if (U == V && D == V && L == H && R != H)
                    out = s[9];
                else if (R == H && L != H && D == V && U != V)
                    out = s[2];
                else if (R == H && L != H && U == V && D != V)
                    out = s[4];
                else if (L == H && R != H && U == V && D != V)
                    out = s[5];
                else if (L == H && R != H && D == V && U != V)
                    out = s[3];
                grid.Change(x, y, out);
            }
    }

    size_t lead = 0;
    // Finds the blanks common to the start of all rows. This must come before the trimming below,
    // since a trimmed blank row would have length 0 and force lead to 0.
    if (!LeadSpaces) {
        lead = static_cast<size_t>(grid.Width());
        for (const std::string& row : grid.Rows()) {
            size_t blanks = row.find_first_not_of(' ');
            // A blank row counts with its full width, so it does not hold back the shift of the
            // others.
            lead = std::min(lead, blanks == std::string::npos ? row.size() : blanks);
        }
    }
    std::vector<std::string> out;
    out.reserve(grid.Rows().size());
    previewLines_.clear();
    for (size_t r = 0; r < grid.Rows().size(); ++r) {
        std::string& row = grid.Rows()[r];
        size_t end = row.find_last_not_of(' ');
        row.resize(end == std::string::npos ? 0 : end + 1);
        // One entry is added for each grid row, blank ones included; EndPage relies on this to
        // pair lines with previewLines_ by index.
        out.push_back(row.size() > lead ? row.substr(lead) : std::string());
        if (PreviewMode) {
            // The marks are not trimmed at the end, but cutting the same lead keeps them aligned
            // with the line, and DisplayLine stops at the line's end.
            std::string_view marks = grid.Marks()[r];
            previewLines_.push_back(
                DisplayLine(out.back(), out.back().empty() ? marks.substr(0, 0) : marks.substr(lead), s));
        }
    }
    return out;
}

std::string TvlmTXTExport::DisplayLine(std::string_view line, std::string_view marks,
                                       const std::string& frameSet) const {
    auto decode = [&](std::string_view bytes) {
        return OEMCodepage ? plat::OemToUnicode(bytes) : plat::AnsiToUnicode(bytes);
    };
    std::u32string shown;
    // Text bytes are gathered and decoded together, so that the two bytes of a double-byte
    // character are not separated.
    std::string run;
    auto flush = [&] {
        if (run.empty()) return;
        shown += decode(run);
        run.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (i >= marks.size() || marks[i] == '\0') {
            run += c;
            continue;
        }
        // A frame cell is one character on its own: read with the text around it, a
        // box-drawing byte would pair up with its neighbour as a double-byte character.
        flush();
        const size_t at = frameSet.find(c);
        // The test at < 11 also rules out npos. The character is translated only if the built-in
        // set has the same byte at that index: its third byte becomes U+250C, while '|' from the
        // plain set falls through to the ASCII branch.
        if (at < 11 && PseudographicFrameSet()[at] == c) {
            shown += PseudographicCharacters()[at];
        } else if (static_cast<unsigned char>(c) < 0x80) {
            shown += static_cast<char32_t>(c);
        } else {
            // Any other byte is decoded alone, and '?' stands in unless that gives exactly one
            // character, so a frame cell keeps a width of one.
            std::u32string one = decode(std::string_view(&line[i], 1));
            shown += one.size() == 1 ? one[0] : U'?';
        }
    }
    flush();
    return plat::UnicodeToUtf8(shown);
}

void TvlmTXTExport::EndPage(TvlmReportPage&, int index) {
    // A page that failed part-way is not written, and neither is the rest of the run.
    if (std::uncaught_exceptions() > pendingErrors_) failed_ = true;
    // There is no stream when BeginExport returned false. Once set, failed_ stays set until the
    // next BeginExport, so later pages are dropped as well.
    if (failed_ || !stream_) {
        items_.clear();
        return;
    }
    std::string page;
    try {
        const std::vector<std::string> lines = LayOutPage(index);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            // Skipped lines are left out of linesWritten_ and of the preview too, which keeps the
            // counters and both texts in step.
            if (line.empty() && !EmptyLines) continue;
            if (!line.empty()) {
                page += line;
                longestLine_ = std::max<int32_t>(longestLine_, static_cast<int32_t>(line.size()));
            }
            page += "\r\n";
            ++linesWritten_;
            if (PreviewMode) previewText_ += previewLines_[i] + "\n";
        }
        // With PageBreaks each page ends in its own form feed; without it EndExport writes a
        // single one after the last page.
        if (PageBreaks) page += '\x0c';
        items_.clear();
        // The page is written in one piece after its layout is complete, so an error in LayOutPage
        // leaves no part of it in the stream.
        stream_->Write(page);
    } catch (...) {
        failed_ = true;
        items_.clear();
        throw;
    }
}

void TvlmTXTExport::Abandon() {
    // The stream is closed first, because it holds open the file that the writer then removes.
    stream_.reset();
    writer_.reset();  // removes the temporary file
}

void TvlmTXTExport::EndExport() {
    if (!stream_) return;
    // Called from the export loop's error path too: a run that did not complete must not
    // leave a file that looks complete.
    if (failed_ || std::current_exception()) {
        Abandon();
        return;
    }
    try {
        if (!PageBreaks && !PreviewMode) stream_->Write("\x0c");
        // The stream must be closed before Commit, so that its data is complete when the file
        // takes its final name.
        stream_->Close();
        writer_->Commit();
    } catch (const plat::FileError& e) {
        Abandon();
        throw plat::FileError(plat::Text("exCannotWriteText", {Filename, e.what()}));
    }
    // Releases the writer and stream before PrintFile reads and rewrites the same file.
    Abandon();
    if (PrintAfter && !PreviewMode) PrintFile();
}

void TvlmTXTExport::PrintFile() {
    TvlmTextPrinting& printing = TextPrinting();
    // On this and the next two early returns the exported file stays on disk; it is deleted only
    // after printing.
    if (!printing.HasPrinters()) return;
    if (PrinterDialog && printing.RunPrnInitDialog(*this) != 1) return;
    if (!printing.ReadyToPrint()) return;
    // Built after the dialog, so that the printer type and commands chosen there take effect.
    BuildInitString();
    const std::string body = plat::ReadWholeFile(Filename);
    std::string data = InitString + body;
    {
        // The inner block ends the writer and stream before the file is printed and deleted.
        plat::AtomicFileWriter writer(Filename);
        plat::FileStream f(writer.TempPath(), plat::FileStream::Mode::Create);
        f.Write(data);
        f.Close();
        writer.Commit();
    }
    constexpr size_t kChunk = 1024;
    // Copies = 0 still prints once, and each copy is a raw document of its own. A file of 2500
    // bytes goes out in pieces of 1024, 1024 and 452.
    for (int copy = 0; copy < std::max<int>(1, Copies); ++copy) {
        printing.BeginRawDocument(Filename);
        for (size_t at = 0; at < data.size(); at += kChunk) printing.WriteRaw(data.substr(at, kChunk));
        printing.EndRawDocument();
    }
    // The printed file has served its purpose.
    plat::DeleteFileIfExists(Filename);
}

TvlmTXTPreview TvlmTXTExport::RenderPreview(TvlmPreviewPages& pages, const std::string& pageText) const {
    // A separate filter is used because a run resets the counters, items and output stream of its
    // object. Options are copied one by one, so a new option that affects the layout must be added
    // here or the preview will ignore it.
    TvlmTXTExport f(true);
    f.ScaleWidth = ScaleWidth;
    f.ScaleHeight = ScaleHeight;
    f.Borders = Borders;
    f.Pseudogrpahic = Pseudogrpahic;
    f.PageBreaks = PageBreaks;
    f.OEMCodepage = OEMCodepage;
    f.EmptyLines = EmptyLines;
    f.LeadSpaces = LeadSpaces;
    f.CustomFrameSet = CustomFrameSet;
    f.PreviewMode = true;
    // This also keeps RunOptionsDialog from loading saved settings over the options just copied.
    f.ShowDialog = false;
    f.PageRange = pageText;
    f.Filename = plat::CreateTempFile("", "vl");
    // The destructor deletes the temporary file even when RunExport throws; on success that
    // happens after the text has been read below.
    struct Remove {
        std::string path;
        ~Remove() { plat::DeleteFileIfExists(path); }
    } remove{f.Filename};
    RunExport(pages, &f);
    TvlmTXTPreview out;
    out.Text = plat::ReadWholeFile(f.Filename);
    out.Display = f.previewText_;
    out.LongestLine = f.LongestLine();
    out.Lines = f.LinesWritten();
    return out;
}
