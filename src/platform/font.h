// Fonts: faces chosen by the names reports use (through fontconfig and the project's alias
// file), with the metrics Windows gives them, per-character fallback for characters a face
// lacks, and what a PDF writer needs to embed them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/c_handles.h"
#include "platform/canvas.h"

namespace plat {

// The fontconfig file in use: $VL3_FONTS_CONF, else share/vl3/fonts.conf found from the
// executable (installed or in the build tree); empty when none could be loaded and the system default is
// used. Loads the configuration on first use.
std::string FontConfigPath();

// An em size in pixels, kept as the exact fraction num / den: a positive (cell) height
// gives a fractional em, and every face of a run, fallbacks included, is scaled by it.
struct EmSize {
    int64_t num = 13;
    int64_t den = 1;
    double Pixels() const { return static_cast<double>(num) / static_cast<double>(den); }
    bool operator==(const EmSize&) const = default;
};

// A box in font units, y growing upwards.
struct FontBBox {
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Largest em the font layer scales to (pixels); larger requests are clamped.
constexpr int32_t kMaxEmPixels = 32767;

// A face file as Windows programs see it. Faces are loaded once and live for the whole
// process; references stay valid. The font layer serialises its own use of FreeType, so
// faces may be measured from any thread.
class FontFace {
  public:
    // The face GDI would select for a LOGFONT-like request: family name in the ANSI code
    // page, weight, slant and charset (the charset's language guides the choice when the
    // name is unknown). Always answers a face; throws plat::Error only when no font at all
    // can be loaded.
    static const FontFace& Get(std::string_view ansiName, bool bold, bool italic, int32_t charset);
    static const FontFace& Get(const Font& font) {
        return Get(font.name, font.bold, font.italic, font.charset);
    }

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // --- identity ---
    const std::string& FamilyName() const { return family_; }  // UTF-8, as the font names itself
    const std::string& FilePath() const { return path_; }
    int32_t FaceIndex() const { return faceIndex_; }  // face within a collection (.ttc)
    bool SyntheticBold() const { return synthBold_; }
    bool SyntheticItalic() const { return synthItalic_; }
    // The whole font file (for a collection, all of it; FaceIndex picks the face).
    std::string FileBytes() const;

    // --- font units (design units of the face) ---
    int32_t UnitsPerEm() const { return unitsPerEm_; }
    int32_t WinAscent() const { return winAscent_; }    // above the baseline, positive
    int32_t WinDescent() const { return winDescent_; }  // below the baseline, positive
    int32_t CapHeight() const { return capHeight_; }
    int32_t XAvgCharWidth() const { return avgCharWidth_; }
    FontBBox BBox() const { return bbox_; }
    double ItalicAngle() const { return italicAngle_; }          // degrees, negative leans right
    int32_t UnderlinePosition() const { return underlinePos_; }  // top of the stroke, negative below baseline
    int32_t UnderlineThickness() const { return underlineThick_; }
    int32_t StrikeoutPosition() const { return strikePos_; }  // top of the stroke above the baseline
    int32_t StrikeoutSize() const { return strikeSize_; }

    bool HasGlyph(char32_t c) const { return GlyphIndex(c) != 0; }
    uint32_t GlyphIndex(char32_t c) const;  // 0 when the face lacks c
    int32_t GlyphAdvanceUnits(uint32_t glyph) const;
    int32_t AdvanceUnits(char32_t c) const { return GlyphAdvanceUnits(GlyphIndex(c)); }

    // --- sizes and pixel metrics ---
    // The em a GDI height selects on this face: negative = em in pixels, positive = cell
    // height (winAscent + winDescent scaled to it), 0 = the default size.
    EmSize EmForHeight(int32_t height) const;
    // Metrics at a GDI height: ascent = round(winAscent * em / unitsPerEm), likewise the
    // descent (for a positive height the descent is what is left of the cell), internal
    // leading = ascent + descent - em.
    TextMetrics Metrics(int32_t height) const;
    // Font units to pixels at em, rounded to nearest with halves away from zero.
    int32_t UnitsToPixels(int64_t units, EmSize em) const;

    // The face that draws c: this one, or the fallback fontconfig picks for c (AR PL UMing
    // TW first for Han characters and CJK punctuation), with the same weight and slant.
    // When no installed face has c, this face (its missing-glyph box).
    const FontFace& FaceFor(char32_t c) const;
    // Advance of c in whole pixels at em, from the face that draws it: the linear
    // (unhinted) advance rounded to nearest, halves up; with synthetic bold the
    // emboldening's em/24 is added before rounding. Measuring and drawing both use it.
    int32_t Advance(char32_t c, EmSize em) const;
    std::vector<int32_t> Advances(std::u32string_view text, EmSize em) const;

    // cairo face for drawing, synthetic bold/italic set. Owned by the face.
    cairo_font_face_t* CairoFace() const { return cairoFace_.get(); }

    ~FontFace();

  private:
    friend class FontRegistry;
    FontFace() = default;
    const FontFace* FindFallback(char32_t c) const;
    uint32_t GlyphIndexLocked(char32_t c) const;
    int32_t AdvanceLocked(char32_t c, EmSize em) const;

    std::string family_, path_;
    int32_t ftIndex_ = 0, faceIndex_ = 0;
    bool synthBold_ = false, synthItalic_ = false;
    bool wantBold_ = false, wantItalic_ = false;  // style fallbacks are asked for
    bool symbol_ = false;                         // characters sit at F0xx of a symbol cmap
    FtFace face_;                                 // metrics; guarded by the font layer's lock
    CairoFontFace cairoFace_;                     // owns a face of its own, so drawing never races measuring
    mutable std::unordered_map<char32_t, const FontFace*> fallbacks_;  // nullptr: no face has it
    int32_t unitsPerEm_ = 1000, winAscent_ = 800, winDescent_ = 200, capHeight_ = 700, avgCharWidth_ = 500;
    FontBBox bbox_{};
    double italicAngle_ = 0;
    int32_t underlinePos_ = -100, underlineThick_ = 50, strikePos_ = 250, strikeSize_ = 50;
};

}  // namespace plat
