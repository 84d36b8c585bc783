// The text layout engine: locking, settings, wrapping at 600 dpi, measuring, metrics and the
// cutting of overflowing text. Drawing is in draw_text_draw.cpp.
#include "objects/draw_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "objects/drawing_problems.h"
#include "objects/drawing_styles.h"
#include "objects/persistent.h"
#include "platform/bitmap.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "storage/resources.h"

namespace {

const TvlmHTMLTags kNoRecords;

bool WrapsOnHeight(int32_t rotation) {
    return (rotation >= 90 && rotation < 180) || rotation >= 270;
}

}  // namespace

TvlmDrawText::TvlmDrawText() {
    measureBitmap_ = std::make_unique<plat::Bitmap>(1, 1);
    measureCanvas_ = plat::CreateBitmapCanvas(*measureBitmap_, MeasureDPI, MeasureDPI);
    // Report units are pixels of the screen; a screen-compatible canvas tells its resolution.
    plat::Bitmap screen(1, 1);
    screenDPI_ = plat::CreateBitmapCanvas(screen)->PixelsPerInchY();
    if (screenDPI_ <= 0) screenDPI_ = 96;
    measureCanvas_->font.height = -plat::Round32(fontSize_ * 600.0 / 72);
}

TvlmDrawText::~TvlmDrawText() = default;

void TvlmDrawText::Lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load() == me) throw plat::Error(vlmGet("obLayoutEngineBusy"));
    // The other holder is the search thread, busy with one text only. Events are not processed
    // while waiting: the waiter is often a page being painted, and a nested repaint would end
    // that painter under it.
    mutex_.lock();
    owner_.store(me);
}

void TvlmDrawText::Unlock() {
    owner_.store(std::thread::id());
    mutex_.unlock();
}

void TvlmDrawText::SetFont(const TFont& font) {
    // A size from the file far beyond any page is bounded here, before the arithmetic that
    // turns points into pixels at every resolution.
    constexpr int32_t kMaxPoints = 1 << 20;
    fontSize_ = std::clamp(font.Size(), -kMaxPoints, kMaxPoints);
    plat::Font& f = measureCanvas_->font;
    if (f.name != font.Name()) f.name = font.Name();
    // A negative height selects the character (em) height.
    f.height = -plat::Round32(fontSize_ * 600.0 / 72);
    ApplyStyle(f, font.Style());
    f.charset = font.Charset();
    f.color = font.Color();
    f.escapement = 0;
}

void TvlmDrawText::SetOptions(bool wordWrap, bool htmlTags, int32_t rotation, bool wordBreak,
                              bool rtlReading) {
    wordWrap_ = wordWrap;
    tags_.AllowTags = htmlTags;
    // Negative angles from a file are turned into the same direction within 0..359, where
    // the drawing's table of rotation ranges applies.
    rotation_ = ((rotation % 360) + 360) % 360;
    wordBreak_ = wordBreak;
    rtlReading_ = rtlReading;
    textOutOptions_ = rtlReading ? (plat::kTextClipped | plat::kTextRtlReading) : plat::kTextClipped;
}

void TvlmDrawText::SetGaps(double paragraphGap, double charSpacing, double lineSpacing) {
    // A file can ask for any gap; beyond the device limit every line is off the page anyway,
    // and the limit keeps the pitch sums of a long text far from overflowing.
    auto limit = [](double v) {
        constexpr double kMax = plat::kDeviceLimit;
        return std::isnan(v) ? 0.0 : std::clamp(v, -kMax, kMax);
    };
    paragraphGap_ = limit(paragraphGap);
    charSpacing_ = limit(charSpacing);
    lineSpacing_ = limit(lineSpacing);
}

void TvlmDrawText::SetArea(double scaleX, double scaleY, const plat::Rect& textBounds,
                           const plat::Rect& clipRect) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    textBounds_ = textBounds;
    clipRect_ = clipRect;
}

void TvlmDrawText::SetText(const TStringList& lines) {
    plainText_.clear();
    wrappedLines_.clear();
    lineSourceStart_.clear();
    // Records of an earlier layout must not outlive it, also when this text is empty.
    tags_.Lines.clear();
    if (lines.Count() == 0) return;

    plat::Font& mf = measureCanvas_->font;
    const int32_t style = StyleBits(mf);
    tags_.Init(mf.color, fontSize_, style);

    const double w = WrapsOnHeight(rotation_) ? textBounds_.Height() : textBounds_.Width();
    const int64_t fullWidth = plat::Round(w * 600 / screenDPI_);
    const int64_t firstWidth = plat::Round((w - paragraphGap_) * 600 / screenDPI_);
    const int64_t spacing = plat::Round(charSpacing_ * 600 / screenDPI_);

    // Each laid-out character costs some tens of bytes, so a text that inflates to hundreds
    // of megabytes is cut where no page could show more of it anyway.
    size_t laidOut = 0;
    bool cut = false;
    for (const std::string& line : lines.Lines) {
        if (laidOut >= kMaxLaidOutChars) {
            cut = true;
            break;
        }
        const size_t room = kMaxLaidOutChars - laidOut;
        const std::string_view ansi(line);
        std::u32string s = plat::AnsiToUnicode(ansi.size() / 2 > room ? ansi.substr(0, room * 2) : ansi);
        if (s.size() > room) {
            s.resize(room);
            cut = true;
        }
        laidOut += s.size() + 2;
        if (s.empty()) s = U" ";
        currentSourceStart_ = static_cast<int32_t>(plainText_.size()) + 1;
        plainText_ += s;
        plainText_ += U"\r\n";
        tags_.NewLine();
        tags_.ParseLine(s);
        // A first line that is nothing but tags adds no record, and so no record list; every
        // wrapped line needs its own list, or the records of later lines would shift by one.
        if (tags_.Lines.empty()) tags_.Lines.emplace_back();
        tags_.Position += 2;
        const size_t before = wrappedLines_.size();
        WrapLine(s, fullWidth, firstWidth, spacing);
        const size_t added = wrappedLines_.size() - before;
        if (added > 0) {
            wrappedLines_[before].Flags = 1;
            wrappedLines_.back().Flags = added == 1 ? 3 : 2;
        }
    }
    if (cut) TvlmDrawingProblems::Report(plat::Text("obTextCut", {std::to_string(kMaxLaidOutChars)}));
    ApplyStyle(mf, style);
}

void TvlmDrawText::AddLine(std::u32string text) {
    wrappedLines_.push_back({std::move(text), 0});
    lineSourceStart_.push_back(currentSourceStart_);
}

// Breaks one source line (tags removed) into lines of at most the given widths (600-dpi
// pixels), at the last blank that fits, else inside the word; the records of the source line
// are split along.
void TvlmDrawText::WrapLine(const std::u32string& s, int64_t fullWidth, int64_t firstWidth, int64_t spacing) {
    const int64_t n = static_cast<int64_t>(s.size());
    if (n < 2 || !wordWrap_) {
        AddLine(s);
        return;
    }
    const int64_t total = FillWidths(*measureCanvas_, s, tags_.Lines.back(), spacing, true);
    if (total < firstWidth) {
        AddLine(s);
        return;
    }
    // Running widths of the whole source line; nothing below measures, so they stay put.
    const std::vector<int64_t>& cw = charWidths_;
    auto sub = [&s](int64_t from, int64_t count) { return s.substr(static_cast<size_t>(from - 1), count); };

    // The records follow the breaks once all are known (see SplitLines).
    std::vector<TvlmHTMLTagsList::Split> splits;
    int64_t start = 1, space = 1, base = 0, avail = firstWidth;
    int64_t i = 1;
    while (i <= n) {
        if (s[i - 1] == U' ') space = i;
        if (cw[i - 1] - base <= avail) {
            ++i;
            continue;
        }
        if (space == start) {
            if (i == start) {
                AddLine(sub(start, 1));
                splits.push_back({1, false});
            } else if (wordBreak_) {
                std::u32string part = BreakWord(s, static_cast<int>(start), static_cast<int>(i));
                const bool hyphen = !part.empty() && static_cast<int64_t>(part.size()) <= i - start;
                if (!hyphen) part = sub(start, i - start);
                const int64_t len = static_cast<int64_t>(part.size());
                AddLine(hyphen ? part + U"-" : part);
                splits.push_back({static_cast<int>(len), hyphen});
                space = start + len - 1;
            } else {
                AddLine(sub(start, i - start));
                splits.push_back({static_cast<int>(i - start), false});
                space = i - 1;
            }
        } else {
            std::u32string part;
            if (wordBreak_) {
                part = BreakWord(s, static_cast<int>(space + 1), static_cast<int>(i));
                // A part longer than what fits would move the break past this character.
                if (static_cast<int64_t>(part.size()) > i - space - 1) part.clear();
            }
            if (!part.empty()) {
                const int64_t len = static_cast<int64_t>(part.size());
                AddLine(sub(start, space - start + 1) + part + U"-");
                splits.push_back({static_cast<int>(len + space - start + 1), true});
                space += len;
            } else {
                AddLine(sub(start, space - start));
                splits.push_back({static_cast<int>(space - start + 1), false});
            }
        }
        base = cw[space - 1];
        start = space + 1;
        space = start;
        avail = fullWidth;
        i = start;
    }
    if (start <= n) AddLine(s.substr(static_cast<size_t>(start - 1)));
    tags_.SplitLines(splits);
}

// Advances on this platform do not depend on the neighbouring characters, so measuring the
// whole line once per style met in it gives the same extents as measuring it again at every
// style change, and at most sixteen measurements per line however often the style changes.
// The running sums are 64-bit, so long lines never reach a saturated extent.
int64_t TvlmDrawText::FillWidths(plat::Canvas& canvas, std::u32string_view text, const TvlmHTMLTags& records,
                                 int64_t extra, bool cumulative) {
    const size_t n = text.size();
    charWidths_.resize(n);
    plat::Font& f = canvas.font;
    int32_t style = StyleBits(f);
    uint32_t measured = 0;
    int64_t sum = 0;
    for (size_t k = 0; k < n; ++k) {
        const TvlmHTMLTag* rec = k < records.size() ? &records[k] : nullptr;
        if (rec) style = rec->FontStyle & 15;
        std::vector<int32_t>& adv = styleAdvances_[style];
        if (!(measured & (1u << style))) {
            ApplyStyle(f, style);
            adv = canvas.CharAdvances(text);
            measured |= 1u << style;
        }
        int64_t a = (k < adv.size() ? adv[k] : 0) + extra;
        if (rec && rec->Reduced) a = plat::Round(static_cast<double>(a) / 1.5);
        sum += a;
        charWidths_[k] = cumulative ? sum : a;
    }
    ApplyStyle(f, style);
    return sum;
}

const TvlmHTMLTags& TvlmDrawText::RecordsOf(size_t line) const {
    return line < tags_.Lines.size() ? tags_.Lines[line] : kNoRecords;
}

double TvlmDrawText::MeasureHeight() const {
    return -static_cast<double>(measureCanvas_->font.height);
}

double TvlmDrawText::LineHeight() const {
    const double k = 600.0 / screenDPI_;
    return MeasureHeight() / k + lineSpacing_;
}

double TvlmDrawText::CalcHeight() const {
    if (wrappedLines_.empty()) return 0;
    return LineHeight() * static_cast<double>(wrappedLines_.size());
}

double TvlmDrawText::CalcWidth() {
    if (wrappedLines_.empty()) return 0;
    const double k = 600.0 / screenDPI_;
    double best = -std::numeric_limits<double>::infinity();
    for (const TvlmWrappedLine& line : wrappedLines_) {
        int64_t width = 0;
        for (int32_t a : measureCanvas_->CharAdvances(line.Text)) width += a;
        int64_t v = width + plat::Round(static_cast<double>(line.Text.size()) * charSpacing_ * k);
        if (line.Flags & 1) v += plat::Round(paragraphGap_ * k);
        best = std::max(best, static_cast<double>(v) / k);
    }
    return best;
}

double TvlmDrawText::UnusedHeight() const {
    const double lh = LineHeight();
    // Lines of no height (or less) never fill anything.
    if (!(lh > 0)) return 0;
    const double avail = static_cast<double>(textBounds_.bottom) - textBounds_.top + 1;
    const int64_t m = plat::Trunc(avail / lh);
    if (m <= 0) return 0;
    const double rest = avail - lh * static_cast<double>(m);
    return rest == 0 ? 0.0001 : rest;
}

std::string TvlmDrawText::OverflowText() {
    const double lh = LineHeight();
    const double avail = static_cast<double>(textBounds_.bottom) - textBounds_.top + 1;
    int64_t fit = lh > 0 ? plat::Trunc(avail / lh) : std::numeric_limits<int64_t>::max();
    fit = std::max<int64_t>(fit, 0);
    const size_t m = static_cast<size_t>(std::min<int64_t>(fit, static_cast<int64_t>(wrappedLines_.size())));
    if (m >= wrappedLines_.size()) return {};

    // The style the first overflowing character is drawn in: its own record, or, for a line
    // that kept none, the last record before it.
    const TvlmHTMLTag* rec = nullptr;
    const TvlmHTMLTags& first = RecordsOf(m);
    if (!first.empty()) {
        rec = &first.front();
    } else {
        for (size_t j = std::min(m, tags_.Lines.size()); j-- > 0 && !rec;)
            if (!tags_.Lines[j].empty()) rec = &tags_.Lines[j].back();
    }
    int64_t k0 = rec && !first.empty() ? rec->SourcePos : lineSourceStart_[m];
    k0 = std::clamp<int64_t>(k0, 1, static_cast<int64_t>(plainText_.size()) + 1);

    std::string prefix;
    if (tags_.AllowTags) {
        const int32_t color = rec ? rec->FontColor : tags_.DefColor;
        const int32_t style = rec ? rec->FontStyle : tags_.DefStyle;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(plat::ColorToRgb(color) & 0xFFFFFF));
        prefix = std::string("<font color=\"#") + hex + "\">";
        if (style & fsUnderline) prefix += "<u>";
        if (style & fsItalic) prefix += "<i>";
        if (style & fsBold) prefix += "<b>";
    }
    std::string result = prefix + plat::UnicodeToAnsi(std::u32string_view(plainText_).substr(k0 - 1));

    plainText_.resize(static_cast<size_t>(k0 - 1));
    wrappedLines_.resize(m);
    lineSourceStart_.resize(m);
    // Cut the records too, so that asking again finds nothing more to cut.
    if (tags_.Lines.size() > m) tags_.Lines.resize(m);
    return result;
}

std::string TvlmDrawText::FittingText() const {
    return plat::UnicodeToAnsi(plainText_);
}

std::string TvlmDrawText::RemoveTags(const std::string& text) const {
    if (!tags_.AllowTags) return text;
    TvlmHTMLTagsList parser;
    parser.Init(tags_.DefColor, fontSize_, 0);
    parser.AllowTags = true;
    std::u32string u = plat::AnsiToUnicode(text);
    parser.ParseLine(u);
    return plat::UnicodeToAnsi(u);
}

std::vector<std::string> TvlmDrawText::WrappedLinesAnsi() const {
    std::vector<std::string> out;
    out.reserve(wrappedLines_.size());
    for (const TvlmWrappedLine& line : wrappedLines_) out.push_back(plat::UnicodeToAnsi(line.Text));
    return out;
}

void Distribute(std::span<int64_t> values, int64_t lo, int64_t hi, int64_t delta, int64_t count) {
    if (count <= 0 || hi < lo) return;
    const int64_t half = std::max<int64_t>(1, (hi - lo + 1) / 2);
    if (count == 1) {
        const int64_t at = lo + half - 1;
        if (at >= 1 && at <= static_cast<int64_t>(values.size()))
            values[static_cast<size_t>(at - 1)] += delta;
        return;
    }
    Distribute(values, lo, lo + half - 1, delta, count / 2);
    Distribute(values, lo + half, hi, delta, count - count / 2);
}

TvlmDrawText& GlobalTextEngine() {
    static TvlmDrawText engine;
    return engine;
}
