#include "platform/font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>

#include "platform/c_handles.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace plat {

namespace {

// The size GDI gives a font whose height is 0.
constexpr int64_t kDefaultEmPixels = 12;

// Largest code point; values above it and surrogates are no characters.
bool IsCharacter(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Characters for which the Ming face of Traditional Chinese is the natural fallback: what a
// report written on a Big5 system holds besides Latin text.
bool PrefersMingFallback(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3100 && c <= 0x312F) ||
           (c >= 0x31A0 && c <= 0x31BF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

constexpr const char* kMingFamily = "AR PL UMing TW";

// The language a Windows charset stands for; DEFAULT_CHARSET means the system's own.
const char* LanguageOfCharset(int32_t charset) {
    // A null result means that no language is added to the fontconfig pattern. Charset 1 depends
    // on the current code page, one of the reasons why Resolve puts CodePage() in its key.
    switch (charset) {
        case 1:
            switch (CodePage()) {
                case 950:
                    return "zh-tw";
                case 936:
                    return "zh-cn";
                case 932:
                    return "ja";
                case 949:
                    return "ko";
                default:
                    return nullptr;
            }
        case 128:
            return "ja";
        case 129:
            return "ko";
        case 134:
            return "zh-cn";
        case 136:
            return "zh-tw";
        case 161:
            return "el";
        case 162:
            return "tr";
        case 163:
            return "vi";
        case 177:
            return "he";
        case 178:
            return "ar";
        case 186:
            return "lt";
        case 204:
            return "ru";
        case 222:
            return "th";
        case 238:
            return "pl";
        default:
            return nullptr;
    }
}

// Rounds a / b (b > 0) to nearest, halves away from zero.
int64_t RoundDiv(int64_t a, int64_t b) {
    // Doubling both sides adds the half without fractions: 5/2 becomes (10 + 2) / 4 = 3. Negative
    // values are negated first because integer division truncates toward zero, so -5/2 gives -3.
    if (a >= 0) return (2 * a + b) / (2 * b);
    return -((-2 * a + b) / (2 * b));
}

void DoneFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}
// cairo identifies user data by the address of its key, so the content of this object does not
// matter.
const cairo_user_data_key_t kFtFaceKey{};

}  // namespace

// Process-wide state of the font layer: the fontconfig configuration, the FreeType
// libraries, loaded faces and resolved requests. Created at first use, never destroyed
// (faces are handed out by reference for the life of the process).
class FontRegistry {
  public:
    static FontRegistry& Instance() {
        // Deliberately held by pointer: no destructor runs at exit, and references to faces stay
        // valid in code that runs late.
        static FontRegistry* registry = new FontRegistry;
        return *registry;
    }

    // Resolve and the public FontFace lookups take this lock themselves. FallbackFor, Best and
    // Load do not, and must be called with it held.
    std::recursive_mutex mutex;

    const std::string& ConfigPath() const { return configPath_; }

    const FontFace& Resolve(std::string_view ansiName, bool bold, bool italic, int32_t charset) {
        std::lock_guard lock(mutex);
        auto key = std::make_tuple(CodePage(), std::string(ansiName), bold, italic, charset);
        if (auto it = requests_.find(key); it != requests_.end()) return *it->second;
        std::string family = AnsiToUtf8(ansiName);
        const FcPatternHandle pattern(FcPatternCreate());
        if (!family.empty())
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (const char* lang = LanguageOfCharset(charset))
            FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
        const FontFace* face = Best(pattern.get(), bold, italic, 0);
        if (!face) throw Error(Text("plNoFont", {family}));
        requests_.emplace(std::move(key), face);
        return *face;
    }

    // A face with the base's weight and slant that has c, or nullptr. Fontconfig ranks the
    // fonts that have c before those that lack it and otherwise in the same order whatever
    // c is, so the order is sorted once per kind of request and each new character only
    // looks for the first font in it that has the character: sorting every installed font
    // again for each character of a page was most of the time the first page took.
    const FontFace* FallbackFor(const FontFace& base, char32_t c) {
        const bool ming = PrefersMingFallback(c);
        auto key = std::make_tuple(base.FamilyName(), ming, base.wantBold_, base.wantItalic_);
        auto order = fallbackOrders_.find(key);
        if (order == fallbackOrders_.end()) {
            const FcPatternHandle pattern(FcPatternCreate());
            if (ming) {
                FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kMingFamily));
                FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
            }
            FcPatternAddString(pattern.get(), FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(base.FamilyName().c_str()));
            order = fallbackOrders_
                        .emplace(std::move(key), Sorted(pattern.get(), base.wantBold_, base.wantItalic_))
                        .first;
        }
        return FirstThatLoads(order->second.get(), base.wantBold_, base.wantItalic_, c);
    }

  private:
    FontRegistry() {
        FT_Library metrics = nullptr, draw = nullptr;
        const bool started = FT_Init_FreeType(&metrics) == 0;
        metricsLib_.reset(metrics);
        if (!started || FT_Init_FreeType(&draw) != 0) throw Error(Text("plFontLibrary"));
        drawLib_.reset(draw);
        config_ = LoadConfig(configPath_);
        if (!config_) throw Error(Text("plFontConfig"));
        // fontconfig keeps offsets instead of pointers inside its configuration, so a leak
        // checker sees a configuration that lives to the end as lost; it goes at exit.
        std::atexit([] {
            FontRegistry& registry = Instance();
            std::lock_guard lock(registry.mutex);
            registry.fallbackOrders_.clear();
            registry.config_.reset();
        });
    }

    // The project's configuration file when one loads, else the system's.
    static FcConfigHandle LoadConfig(std::string& pathOut) {
        std::vector<std::string> candidates;
        if (const char* env = std::getenv("VL3_FONTS_CONF"); env && *env) candidates.emplace_back(env);
        // Installed, the file is in <prefix>/share/vl3 beside <prefix>/bin; in the build tree,
        // in share/vl3 beside the programs. No path is compiled in, so a moved tree still works.
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            candidates.push_back((exe.parent_path().parent_path() / "share/vl3/fonts.conf").string());
            candidates.push_back((exe.parent_path() / "share/vl3/fonts.conf").string());
        }
        for (const auto& path : candidates) {
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            FcConfigHandle config(FcConfigCreate());
            if (config &&
                FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) &&
                FcConfigBuildFonts(config.get()) && HasFonts(config.get())) {
                pathOut = std::filesystem::absolute(path, ec).lexically_normal().string();
                return config;
            }
        }
        pathOut.clear();
        return FcConfigHandle(FcInitLoadConfigAndFonts());
    }

    // A configuration can parse without error and still name directories that hold no fonts;
    // accepting it would make every request fail.
    static bool HasFonts(FcConfig* config) {
        FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
        return set && set->nfont > 0;
    }

    // The first face in fontconfig's order for the pattern that loads (and has c when c is
    // not 0); a broken file is passed over for the next candidate.
    const FontFace* Best(FcPattern* pattern, bool bold, bool italic, char32_t c) {
        const FcFontSetHandle sorted = Sorted(pattern, bold, italic);
        return FirstThatLoads(sorted.get(), bold, italic, c);
    }

    // Every installed font in fontconfig's order for the pattern with that weight and slant.
    FcFontSetHandle Sorted(FcPattern* pattern, bool bold, bool italic) {
        if (!config_) return FcFontSetHandle();
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config_.get(), pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        return FcFontSetHandle(FcFontSort(config_.get(), pattern, FcFalse, nullptr, &result));
    }

    const FontFace* FirstThatLoads(FcFontSet* set, bool bold, bool italic, char32_t c) {
        if (!set) return nullptr;
        const FontFace* found = nullptr;
        for (int i = 0; i < set->nfont && !found; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcBool scalable = FcTrue;
            if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
            if (c != 0) {
                FcCharSet* chars = nullptr;
                if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
                    !FcCharSetHasChar(chars, c))
                    continue;
            }
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            const bool synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
            const bool synthItalic = italic && slant == FC_SLANT_ROMAN;
            const FontFace* face =
                Load(reinterpret_cast<const char*>(file), index, synthBold, synthItalic,
                     synthBold || weight >= FC_WEIGHT_DEMIBOLD, synthItalic || slant != FC_SLANT_ROMAN);
            if (face && c != 0 && face->GlyphIndexLocked(c) == 0) face = nullptr;
            found = face;
        }
        return found;
    }

    // Synthetic styles are part of the key, so one file can be held as several faces, such as
    // plain and emboldened.
    const FontFace* Load(const std::string& path, int ftIndex, bool synthBold, bool synthItalic, bool isBold,
                         bool isItalic) {
        auto key = std::make_tuple(path, ftIndex, synthBold, synthItalic);
        if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
        std::unique_ptr<FontFace> face(new FontFace);
        if (!Open(*face, path, ftIndex, synthBold, synthItalic)) face.reset();
        if (face) {
            face->wantBold_ = isBold;
            face->wantItalic_ = isItalic;
        }
        // A failed load is stored as a null entry, so a broken file is opened once and passed over
        // from then on.
        return faces_.emplace(std::move(key), std::move(face)).first->second.get();
    }

    bool Open(FontFace& f, const std::string& path, int ftIndex, bool synthBold, bool synthItalic) {
        FT_Face opened = nullptr;
        if (FT_New_Face(metricsLib_.get(), path.c_str(), ftIndex, &opened) != 0) return false;
        FtFace metrics(opened);
        FT_Face ft = metrics.get();
        if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) return false;
        // Windows symbol fonts keep their characters at F020..F0FF of a symbol cmap.
        if (!ft->charmap && FT_Select_Charmap(ft, FT_ENCODING_MS_SYMBOL) == 0) f.symbol_ = true;
        opened = nullptr;
        if (FT_New_Face(drawLib_.get(), path.c_str(), ftIndex, &opened) != 0) return false;
        FtFace draw(opened);
        f.face_ = std::move(metrics);
        f.path_ = path;
        f.ftIndex_ = ftIndex;
        f.faceIndex_ = ftIndex & 0xFFFF;
        f.synthBold_ = synthBold;
        f.synthItalic_ = synthItalic;
        f.family_ = ft->family_name ? ft->family_name : std::filesystem::path(path).stem().string();
        ReadMetrics(f, ft);

        // Unhinted outlines: glyphs land where the linear advances put them. Embedded
        // bitmaps would not match those outlines' sizes.
        f.cairoFace_.reset(
            cairo_ft_font_face_create_for_ft_face(draw.get(), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP));
        // From here the cairo face frees the FreeType face it draws with.
        if (cairo_font_face_set_user_data(f.cairoFace_.get(), &kFtFaceKey, draw.get(), DoneFace) !=
            CAIRO_STATUS_SUCCESS) {
            f.cairoFace_.reset();
            return false;
        }
        draw.release();
        unsigned synth =
            (synthBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (synthItalic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
        cairo_ft_font_face_set_synthesize(f.cairoFace_.get(), synth);
        return true;
    }

    static void ReadMetrics(FontFace& f, FT_Face ft) {
        f.unitsPerEm_ = ft->units_per_EM;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
        int32_t ascent = 0, descent = 0, cap = 0, avg = 0, strikePos = 0, strikeSize = 0;
        // FreeType marks an absent OS/2 table with version 0xFFFF. The cap height exists from
        // version 2 on; for older tables cap stays 0 and is worked out below.
        if (os2 && os2->version != 0xFFFF) {
            ascent = os2->usWinAscent;
            descent = os2->usWinDescent;
            avg = os2->xAvgCharWidth;
            strikePos = os2->yStrikeoutPosition;
            strikeSize = os2->yStrikeoutSize;
            if (os2->version >= 2) cap = os2->sCapHeight;
        }
        // Fonts without usable Windows metrics: the horizontal header, then the bounding box.
        if (ascent + descent <= 0) {
            ascent = ft->ascender;
            // FreeType's descender is negative below the baseline, while descent here is a
            // positive distance.
            descent = -ft->descender;
        }
        if (ascent + descent <= 0) {
            ascent = static_cast<int32_t>(ft->bbox.yMax);
            descent = static_cast<int32_t>(-ft->bbox.yMin);
        }
        if (ascent < 0) ascent = 0;
        if (descent < 0) descent = 0;
        // Last resort: four fifths of the em above the baseline, 800 and 200 for an em of 1000.
        // The sum must end up positive because EmForHeight divides by it.
        if (ascent + descent <= 0) {
            ascent = f.unitsPerEm_ * 4 / 5;
            descent = f.unitsPerEm_ - ascent;
        }
        f.winAscent_ = ascent;
        f.winDescent_ = descent;
        if (cap <= 0) {
            // Without a stated cap height the top of the letter H is taken, in font units because
            // of FT_LOAD_NO_SCALE. If that fails too, seven tenths of the ascent are used.
            FT_UInt h = FT_Get_Char_Index(ft, 'H');
            if (h != 0 && FT_Load_Glyph(ft, h, FT_LOAD_NO_SCALE) == 0)
                cap = static_cast<int32_t>(ft->glyph->metrics.horiBearingY);
        }
        f.capHeight_ = cap > 0 ? cap : ascent * 7 / 10;
        f.avgCharWidth_ = avg > 0 ? avg : f.unitsPerEm_ / 2;
        f.bbox_ = {static_cast<int32_t>(ft->bbox.xMin), static_cast<int32_t>(ft->bbox.yMin),
                   static_cast<int32_t>(ft->bbox.xMax), static_cast<int32_t>(ft->bbox.yMax)};
        // The angle is a 16.16 fixed-point number: -786432 / 65536 = -12 degrees.
        f.italicAngle_ = post ? static_cast<double>(post->italicAngle) / 65536.0 : 0.0;
        int32_t ulPos = post ? post->underlinePosition : ft->underline_position;
        int32_t ulThick = post ? post->underlineThickness : ft->underline_thickness;
        f.underlineThick_ = ulThick > 0 ? ulThick : std::max(1, f.unitsPerEm_ / 20);
        // Negative positions lie below the baseline, so the substitute for an em of 1000 is -100.
        f.underlinePos_ = ulPos != 0 ? ulPos : -f.unitsPerEm_ / 10;
        f.strikeSize_ = strikeSize > 0 ? strikeSize : f.underlineThick_;
        f.strikePos_ = strikePos > 0 ? strikePos : f.unitsPerEm_ * 26 / 100;
    }

    FtLibrary metricsLib_, drawLib_;
    FcConfigHandle config_;
    std::string configPath_;
    std::map<std::tuple<std::string, int, bool, bool>, std::unique_ptr<FontFace>> faces_;
    std::map<std::tuple<int, std::string, bool, bool, int32_t>, const FontFace*> requests_;
    // Fallback candidates by base family, Ming first or not, weight and slant.
    std::map<std::tuple<std::string, bool, bool, bool>, FcFontSetHandle> fallbackOrders_;
};

std::string FontConfigPath() {
    FontRegistry& registry = FontRegistry::Instance();
    std::lock_guard lock(registry.mutex);
    return registry.ConfigPath();
}

const FontFace& FontFace::Get(std::string_view ansiName, bool bold, bool italic, int32_t charset) {
    return FontRegistry::Instance().Resolve(ansiName, bold, italic, charset);
}

FontFace::~FontFace() = default;

std::string FontFace::FileBytes() const {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size <= 0 || !in.seekg(0) || !in.read(bytes.data(), size))
        throw FileError(Text("plFontFile", {path_}));
    return bytes;
}

uint32_t FontFace::GlyphIndexLocked(char32_t c) const {
    if (!IsCharacter(c)) return 0;
    FT_UInt glyph = FT_Get_Char_Index(face_.get(), c);
    if (glyph == 0 && symbol_ && c < 0x100) glyph = FT_Get_Char_Index(face_.get(), 0xF000 + c);
    return glyph;
}

uint32_t FontFace::GlyphIndex(char32_t c) const {
    std::lock_guard lock(FontRegistry::Instance().mutex);
    return GlyphIndexLocked(c);
}

int32_t FontFace::GlyphAdvanceUnits(uint32_t glyph) const {
    std::lock_guard lock(FontRegistry::Instance().mutex);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face_.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return static_cast<int32_t>(advance);
}

// Returns the em as an exact fraction so that rounding happens only once, at the final pixel
// value. The height is widened before it is negated, because -INT32_MIN does not fit in 32 bits.
EmSize FontFace::EmForHeight(int32_t height) const {
    if (height < 0) return {std::min<int64_t>(-static_cast<int64_t>(height), kMaxEmPixels), 1};
    if (height == 0) return {kDefaultEmPixels, 1};
    const int64_t cell = std::min<int64_t>(height, kMaxEmPixels);
    // A positive height covers ascent plus descent, so em = height * unitsPerEm / (ascent +
    // descent). Height 16 with 2048 units, ascent 1854 and descent 434 gives 32768/2288, reduced
    // to 2048/143, about 14.3 pixels. The reduction keeps later products small.
    const int64_t num = cell * unitsPerEm_, den = static_cast<int64_t>(winAscent_) + winDescent_;
    if (num > kMaxEmPixels * den) return {kMaxEmPixels, 1};
    const int64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

int32_t FontFace::UnitsToPixels(int64_t units, EmSize em) const {
    return Clamp32(RoundDiv(units * em.num, em.den * unitsPerEm_));
}

TextMetrics FontFace::Metrics(int32_t height) const {
    const EmSize em = EmForHeight(height);
    TextMetrics m;
    m.ascent = UnitsToPixels(winAscent_, em);
    // For a cell height the descent is what the ascent leaves over, which makes the sum match the
    // request. Rounded separately, an equal ascent and descent at height 15 would both give 8 and
    // add up to 16; this way they are 8 and 7.
    if (height > 0)
        m.descent = std::max(0, std::min<int32_t>(height, kMaxEmPixels) - m.ascent);
    else
        m.descent = UnitsToPixels(winDescent_, em);
    m.height = m.ascent + m.descent;
    m.internalLeading = m.height - UnitsToPixels(unitsPerEm_, em);
    m.averageCharWidth = UnitsToPixels(avgCharWidth_, em);
    return m;
}

// The caller holds the registry's mutex, since this writes the cache. Misses are stored as null,
// so a character that no font has is searched for only once per face.
const FontFace* FontFace::FindFallback(char32_t c) const {
    if (auto it = fallbacks_.find(c); it != fallbacks_.end()) return it->second;
    // Control characters are never looked for elsewhere: GDI shows this face's box for them.
    const FontFace* found = nullptr;
    if (IsCharacter(c) && c >= 0x20) found = FontRegistry::Instance().FallbackFor(*this, c);
    fallbacks_.emplace(c, found);
    return found;
}

const FontFace& FontFace::FaceFor(char32_t c) const {
    std::lock_guard lock(FontRegistry::Instance().mutex);
    if (GlyphIndexLocked(c) != 0) return *this;
    const FontFace* fallback = FindFallback(c);
    return fallback ? *fallback : *this;
}

int32_t FontFace::AdvanceLocked(char32_t c, EmSize em) const {
    const FontFace* face = this;
    uint32_t glyph = GlyphIndexLocked(c);
    if (glyph == 0) {
        if (const FontFace* fallback = FindFallback(c)) {
            face = fallback;
            glyph = face->GlyphIndexLocked(c);
        }
    }
    FT_Fixed units = 0;
    if (FT_Get_Advance(face->face_.get(), glyph, FT_LOAD_NO_SCALE, &units) != 0) units = 0;
    const int64_t upem = face->unitsPerEm_;
    // Synthetic bold widens every glyph by em/24, as the emboldening that draws it does.
    if (face->synthBold_)
        return Clamp32(RoundDiv(em.num * (24 * static_cast<int64_t>(units) + upem), 24 * em.den * upem));
    return Clamp32(RoundDiv(static_cast<int64_t>(units) * em.num, em.den * upem));
}

int32_t FontFace::Advance(char32_t c, EmSize em) const {
    std::lock_guard lock(FontRegistry::Instance().mutex);
    return AdvanceLocked(c, em);
}

std::vector<int32_t> FontFace::Advances(std::u32string_view text, EmSize em) const {
    // One lock covers the whole run, which is why the loop calls AdvanceLocked and not Advance.
    std::lock_guard lock(FontRegistry::Instance().mutex);
    std::vector<int32_t> out;
    out.reserve(text.size());
    for (char32_t c : text) out.push_back(AdvanceLocked(c, em));
    return out;
}

}  // namespace plat
