// The text layout engine of memo objects. All layout happens at 600 dpi on an off-screen
// measuring canvas; when a line is drawn, the device advances of its characters are corrected
// so that the line is exactly as long as the 600-dpi layout says, scaled to the device. Lines
// therefore break the same way at every zoom, on paper and in every export.
//
// One caller at a time: Lock, SetFont, SetOptions, SetGaps, SetArea, SetText, then DrawText or
// the metrics, Unlock. Every SetText replaces the previous layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "objects/enums.h"
#include "objects/html_tags.h"
#include "platform/canvas.h"

class TFont;
class TStringList;

namespace plat {
class Bitmap;
}

// One laid-out line. Flags: bit 0 = first line of a paragraph, bit 1 = last line of a
// paragraph (a one-line paragraph has both).
struct TvlmWrappedLine {
    std::u32string Text;
    int32_t Flags = 0;
    bool operator==(const TvlmWrappedLine&) const = default;
};

class TvlmDrawText {
  public:
    TvlmDrawText();
    ~TvlmDrawText();
    TvlmDrawText(const TvlmDrawText&) = delete;
    TvlmDrawText& operator=(const TvlmDrawText&) = delete;

    static constexpr int32_t MeasureDPI = 600;
    // Characters of one text that are laid out: far more than any page shows, few enough that
    // the layout of a text the file inflates to hundreds of megabytes stays small.
    static constexpr size_t kMaxLaidOutChars = 1'000'000;

    // Waits until no other caller holds the engine, then takes it. A second Lock from the thread that already
    // holds the engine can never be satisfied (nothing on that thread would release it) and throws
    // plat::Error instead of hanging.
    void Lock();
    void Unlock();
    bool Busy() const { return owner_.load() != std::thread::id(); }

    void SetFont(const TFont& font);
    // Rotation in degrees counter-clockwise; any value is brought into 0..359.
    void SetOptions(bool wordWrap, bool htmlTags, int32_t rotation, bool wordBreak, bool rtlReading);
    // Report units.
    void SetGaps(double paragraphGap, double charSpacing, double lineSpacing);
    // textBounds in report units (no scale, no offset); clipRect in device pixels, the
    // origin of drawing and the clip of every glyph run.
    void SetArea(double scaleX, double scaleY, const plat::Rect& textBounds, const plat::Rect& clipRect);
    // Lines in the ANSI code page.
    void SetText(const TStringList& lines);

    void DrawText(plat::Canvas& canvas, TvlmHAlign hAlign, TvlmVAlign vAlign);

    // Metrics in report units.
    double LineHeight() const;
    double CalcHeight() const;
    double CalcWidth();
    double UnusedHeight() const;

    // Cuts the layout after the lines that fit the text bounds' height and returns the text
    // of the lines below them (ANSI), its first character's style reopened with tags when
    // tags are allowed. Empty when everything fits.
    std::string OverflowText();
    // The source text (tags included, each line followed by CR LF) that is left after
    // OverflowText, ANSI.
    std::string FittingText() const;
    // The ANSI text without the recognised style tags (unchanged when tags are not allowed).
    std::string RemoveTags(const std::string& text) const;

    const std::vector<TvlmWrappedLine>& WrappedLines() const { return wrappedLines_; }
    // The wrapped lines converted back to the ANSI code page, for exports.
    std::vector<std::string> WrappedLinesAnsi() const;

    // Fills CharWidths with the advances of one line measured on canvas in the style of
    // each of its records, each advance plus extra (sub- and superscript characters
    // reduced by 1.5), or with their running sums when cumulative; returns the sum. The
    // canvas keeps the style of the line's last character.
    int64_t FillWidths(plat::Canvas& canvas, std::u32string_view text, const TvlmHTMLTags& records,
                       int64_t extra, bool cumulative);

    // State, readable for callers and tests.
    int32_t ScreenDPI() const { return screenDPI_; }
    plat::Canvas& MeasureCanvas() { return *measureCanvas_; }
    const plat::Canvas& MeasureCanvas() const { return *measureCanvas_; }
    const std::vector<int64_t>& CharWidths() const { return charWidths_; }
    int32_t FontSize() const { return fontSize_; }
    TvlmHTMLTagsList& Tags() { return tags_; }
    const TvlmHTMLTagsList& Tags() const { return tags_; }
    double CharSpacing() const { return charSpacing_; }
    double LineSpacing() const { return lineSpacing_; }
    double ParagraphGap() const { return paragraphGap_; }
    int32_t TextOutOptions() const { return textOutOptions_; }
    const plat::Rect& TextBounds() const { return textBounds_; }
    const plat::Rect& ClipRect() const { return clipRect_; }
    const std::u32string& PlainText() const { return plainText_; }
    int32_t Rotation() const { return rotation_; }
    bool RTLReading() const { return rtlReading_; }
    bool WordBreak() const { return wordBreak_; }
    bool WordWrap() const { return wordWrap_; }
    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }

  private:
    struct DrawState;

    void WrapLine(const std::u32string& s, int64_t fullWidth, int64_t firstWidth, int64_t spacing);
    void AddLine(std::u32string text);
    const TvlmHTMLTags& RecordsOf(size_t line) const;
    // The measuring font's pixel height at 600 dpi, positive.
    double MeasureHeight() const;
    void DrawLine(plat::Canvas& canvas, DrawState& st, size_t line, int64_t x, int64_t y, int64_t w,
                  TvlmHAlign align);

    std::unique_ptr<plat::Bitmap> measureBitmap_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};  // the holder, so that its second Lock throws
    std::unique_ptr<plat::Canvas> measureCanvas_;
    int32_t screenDPI_ = 96;
    std::vector<int64_t> charWidths_;
    int32_t fontSize_ = 10;
    TvlmHTMLTagsList tags_;
    double charSpacing_ = 0;
    double lineSpacing_ = 0;
    int32_t textOutOptions_ = plat::kTextClipped;
    plat::Rect textBounds_{};
    double paragraphGap_ = 0;
    std::u32string plainText_;
    int32_t rotation_ = 0;
    bool rtlReading_ = false;
    plat::Rect clipRect_{};
    double scaleX_ = 1, scaleY_ = 1;
    std::vector<TvlmWrappedLine> wrappedLines_;
    bool wordBreak_ = false;
    bool wordWrap_ = true;

    // Where each wrapped line's source line starts in PlainText (1-based): the cut point
    // of a line that kept no character records.
    std::vector<int32_t> lineSourceStart_;
    int32_t currentSourceStart_ = 1;
    // Work arrays sized to the longest line seen; reused so that measuring and drawing a
    // line allocate nothing per character.
    std::vector<int32_t> styleAdvances_[16];
    std::vector<int32_t> runAdvances_;
};

// Holds an engine between Lock and Unlock.
class TvlmDrawTextLock {
  public:
    explicit TvlmDrawTextLock(TvlmDrawText& engine) : engine_(engine) { engine_.Lock(); }
    ~TvlmDrawTextLock() { engine_.Unlock(); }
    TvlmDrawTextLock(const TvlmDrawTextLock&) = delete;
    TvlmDrawTextLock& operator=(const TvlmDrawTextLock&) = delete;

  private:
    TvlmDrawText& engine_;
};

// Spreads count unit corrections of delta evenly over values[lo..hi] (1-based positions):
// halves are filled recursively, a single unit landing in the middle (the left of two
// middles). Over 1..5 one unit lands on 2, two on 1 and 3, three on 1, 3 and 4.
void Distribute(std::span<int64_t> values, int64_t lo, int64_t hi, int64_t delta, int64_t count);

// The engine of objects that belong to no report; lives as long as the process.
TvlmDrawText& GlobalTextEngine();
