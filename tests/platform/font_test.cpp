#include "platform/font.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>

#include "platform/cairo_canvas.h"
#include "platform/codepage.h"

using namespace plat;

namespace {

// Font names as a Traditional Chinese report stores them (code page 950).
const char* const kPMingLiU = "\xb7\x73\xb2\xd3\xa9\xfa\xc5\xe9";  // 新細明體
const char* const kMingLiU = "\xb2\xd3\xa9\xfa\xc5\xe9";           // 細明體
const char* const kDFKai = "\xbc\xd0\xb7\xa2\xc5\xe9";             // 標楷體

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::filesystem::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Reads the few numbers the tests need straight from a font file's tables, so that the
// expectations do not come from the code under test.
struct SfntTables {
    std::string bytes;
    size_t dir = 0;  // offset of the face's table directory

    SfntTables(const std::string& path, int faceIndex) : bytes(ReadFile(path)) {
        if (bytes.compare(0, 4, "ttcf") == 0) dir = U32(12 + 4 * static_cast<size_t>(faceIndex));
    }
    uint32_t U16(size_t at) const {
        return (static_cast<uint8_t>(bytes.at(at)) << 8) | static_cast<uint8_t>(bytes.at(at + 1));
    }
    uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    int32_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    size_t Table(const char* tag) const {
        const uint32_t count = U16(dir + 4);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t record = dir + 12 + 16 * static_cast<size_t>(i);
            if (bytes.compare(record, 4, tag) == 0) return U32(record + 8);
        }
        ADD_FAILURE() << "no table " << tag;
        return 0;
    }
    uint32_t UnitsPerEm() const { return U16(Table("head") + 18); }
    uint32_t WinAscent() const { return U16(Table("OS/2") + 74); }
    uint32_t WinDescent() const { return U16(Table("OS/2") + 76); }
};

// A white image surface with a cairo canvas on it.
class Surface {
  public:
    Surface(int w, int h, bool antialias = true) : w_(w), h_(h) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr_ = cairo_create(surface_);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
        canvas = std::make_unique<CairoCanvas>(cr_, 96, 96, antialias, false);
    }
    ~Surface() {
        canvas.reset();
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    uint32_t Pixel(int x, int y) {
        cairo_surface_flush(surface_);
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    // Dark enough to count as ink of black text.
    bool Dark(int x, int y) { return ((Pixel(x, y) >> 8) & 0xFF) < 128; }
    // Bounding box of the dark pixels (right and bottom exclusive); empty when none.
    Rect Ink() {
        Rect r{w_, h_, 0, 0};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (Dark(x, y))
                    r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                         std::max(r.bottom, y + 1)};
        return r.Empty() ? Rect{} : r;
    }
    int DarkCount() {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += Dark(x, y);
        return n;
    }
    void Save(const char* path) { cairo_surface_write_to_png(surface_, path); }  // for looking at failures

    std::unique_ptr<CairoCanvas> canvas;

  private:
    int w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

int Sum(const std::vector<int32_t>& v) {
    return std::accumulate(v.begin(), v.end(), 0);
}

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override { SetCodePage(950); }
};

}  // namespace

// Tests draw with the project's aliases over the project's fonts only: the results must not
// change on a machine with more fonts (Noto CJK is common on Chinese desktops).
TEST_F(FontTest, TestsSeeOnlyTheProjectsFonts) {
    ASSERT_FALSE(FontConfigPath().empty()) << "fell back to the system configuration";
    EXPECT_EQ(std::filesystem::weakly_canonical(FontConfigPath()),
              std::filesystem::weakly_canonical(VL3_TEST_FONTS_CONF));
    const std::set<std::string> project = {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                                           "AR PL UMing TW",  "AR PL UKai TW",    "DejaVu Sans",
                                           "DejaVu Serif",    "DejaVu Sans Mono"};
    for (const char* other : {"Noto Sans CJK TC", "Noto Serif CJK TC", "Noto Sans", "Droid Sans Fallback",
                              "WenQuanYi Zen Hei", "Nimbus Sans"})
        for (int32_t charset : {0, 136}) {
            const std::string family = FontFace::Get(other, false, false, charset).FamilyName();
            EXPECT_TRUE(project.count(family)) << other << " resolved to " << family;
        }
}

TEST_F(FontTest, WindowsFaceNamesResolveThroughTheAliases) {
    struct Case {
        const char* name;
        int32_t charset;
        const char* family;
    } cases[] = {
        {"Arial", 1, "Liberation Sans"},
        {"Arial", 136, "Liberation Sans"},  // a Chinese charset must not outweigh the name
        {"arial", 0, "Liberation Sans"},
        {"Times New Roman", 1, "Liberation Serif"},
        {"Courier New", 136, "Liberation Mono"},
        {kPMingLiU, 136, "AR PL UMing TW"},
        {kPMingLiU, 0, "AR PL UMing TW"},
        {kMingLiU, 1, "AR PL UMing TW"},
        {"PMingLiU", 1, "AR PL UMing TW"},
        {"MingLiU", 1, "AR PL UMing TW"},
        {kDFKai, 136, "AR PL UKai TW"},
        {"DFKai-SB", 1, "AR PL UKai TW"},
        {"Tahoma", 1, "DejaVu Sans"},
        {"MS Sans Serif", 0, "DejaVu Sans"},
        {"Verdana", 136, "DejaVu Sans"},
        // A name nothing answers to, on a Traditional Chinese system: its Ming face.
        {"No Such Face", 136, "AR PL UMing TW"},
        {"No Such Face", 1, "AR PL UMing TW"},
    };
    for (const auto& c : cases) {
        const FontFace& face = FontFace::Get(c.name, false, false, c.charset);
        EXPECT_EQ(face.FamilyName(), c.family) << AnsiToUtf8(c.name) << " charset " << c.charset;
        EXPECT_FALSE(face.SyntheticBold() || face.SyntheticItalic()) << AnsiToUtf8(c.name);
    }
    // Resolved once: the same request gives the same face.
    EXPECT_EQ(&FontFace::Get("Arial", false, false, 1), &FontFace::Get("Arial", false, false, 1));
    // The file and face index a PDF writer embeds: AR PL UMing TW is the third face of its collection.
    const FontFace& ming = FontFace::Get(kPMingLiU, false, false, 136);
    EXPECT_EQ(std::filesystem::path(ming.FilePath()).filename(), "uming.ttc");
    EXPECT_EQ(ming.FaceIndex(), 2);
}

TEST_F(FontTest, StylesUseRealFacesOrAreSynthesized) {
    struct Case {
        const char* name;
        bool bold, italic;
        const char* file;
        bool synthBold, synthItalic;
    } cases[] = {
        {"Arial", true, false, "LiberationSans-Bold.ttf", false, false},
        {"Arial", false, true, "LiberationSans-Italic.ttf", false, false},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf", false, false},
        {kPMingLiU, true, false, "uming.ttc", true, false},
        {kPMingLiU, false, true, "uming.ttc", false, true},
        {kDFKai, true, true, "ukai.ttc", true, true},
    };
    for (const auto& c : cases) {
        const FontFace& face = FontFace::Get(c.name, c.bold, c.italic, 136);
        EXPECT_EQ(std::filesystem::path(face.FilePath()).filename(), c.file) << AnsiToUtf8(c.name);
        EXPECT_EQ(face.SyntheticBold(), c.synthBold) << AnsiToUtf8(c.name);
        EXPECT_EQ(face.SyntheticItalic(), c.synthItalic) << AnsiToUtf8(c.name);
    }
}

TEST_F(FontTest, MetricsFollowTheWindowsTables) {
    const FontFace& arial = FontFace::Get("Arial", false, false, 1);
    const SfntTables tables(arial.FilePath(), arial.FaceIndex());
    const double upem = tables.UnitsPerEm(), winAscent = tables.WinAscent(), winDescent = tables.WinDescent();
    ASSERT_GT(upem, 0);

    // Em 13 (a negative height): ascent and descent from usWinAscent/usWinDescent.
    Surface s(10, 10);
    s.canvas->font.name = "Arial";
    s.canvas->font.height = -13;
    TextMetrics m = s.canvas->GetTextMetrics();
    EXPECT_EQ(m.ascent, std::lround(winAscent * 13 / upem));
    EXPECT_EQ(m.descent, std::lround(winDescent * 13 / upem));
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(m.internalLeading, m.height - 13);
    EXPECT_GT(m.averageCharWidth, 0);

    // A positive height is the cell: the em shrinks so that ascent + descent fill it.
    s.canvas->font.height = 15;
    m = s.canvas->GetTextMetrics();
    EXPECT_EQ(m.height, 15);
    EXPECT_EQ(m.ascent, std::lround(winAscent * 15 / (winAscent + winDescent)));
    EXPECT_EQ(m.internalLeading, 15 - std::lround(15 * upem / (winAscent + winDescent)));

    // The Ming face has other tables; the same rules apply to it.
    const FontFace& ming = FontFace::Get(kPMingLiU, false, false, 136);
    const SfntTables mingTables(ming.FilePath(), ming.FaceIndex());
    m = ming.Metrics(-600);
    EXPECT_EQ(m.ascent, std::lround(mingTables.WinAscent() * 600.0 / mingTables.UnitsPerEm()));
    EXPECT_EQ(m.descent, std::lround(mingTables.WinDescent() * 600.0 / mingTables.UnitsPerEm()));

    // Heights no font has end as a clamped size, not as an overflow.
    for (int32_t height : {INT32_MIN, INT32_MAX, 0, -1, 1}) {
        m = arial.Metrics(height);
        EXPECT_GT(m.height, 0) << height;
        EXPECT_LE(m.height, 2 * kMaxEmPixels) << height;
        EXPECT_GE(m.ascent, 0) << height;
        EXPECT_GE(m.descent, 0) << height;
    }
}

TEST_F(FontTest, AdvancesAreLinearAdvancesRoundedHalfUp) {
    const FontFace& arial = FontFace::Get("Arial", false, false, 1);
    const SfntTables tables(arial.FilePath(), arial.FaceIndex());
    // Arial's W is 1933 of 2048 units, and Liberation Sans keeps Arial's advances.
    const int32_t units = 1933;
    const int64_t upem = tables.UnitsPerEm();
    ASSERT_EQ(upem, 2048);
    EXPECT_EQ(arial.AdvanceUnits(U'W'), units);
    for (int64_t em : {int64_t{1}, int64_t{7}, int64_t{13}, int64_t{100}, int64_t{600}, upem / 2, upem}) {
        const int64_t expected = (2 * units * em + upem) / (2 * upem);  // floor(x + 0.5)
        EXPECT_EQ(arial.Advance(U'W', {em, 1}), expected) << "em " << em;
    }
    // A positive height scales by the cell: the advance follows the fractional em.
    const EmSize cellEm = arial.EmForHeight(15);
    EXPECT_NEAR(cellEm.Pixels(),
                15.0 * static_cast<double>(upem) / (tables.WinAscent() + tables.WinDescent()), 1e-9);
    EXPECT_EQ(arial.Advance(U'W', cellEm), std::lround(units * cellEm.Pixels() / upem));
}

TEST_F(FontTest, ADrawnRunIsAsWideAsItsAdvances) {
    Surface s(80, 30);
    s.canvas->font.name = "Arial";
    s.canvas->font.height = -13;
    const std::vector<int32_t> advances = s.canvas->CharAdvances(U"WWW");
    ASSERT_EQ(advances.size(), 3u);
    EXPECT_GT(advances[0], 0);
    EXPECT_EQ(advances[0], advances[2]);
    s.canvas->TextOut(5, 5, U"WWW", nullptr, nullptr, 0);
    const Rect ink = s.Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 5 + Sum(advances));
    EXPECT_GE(ink.right, 5 + Sum(advances) - 2);
    // The glyph cell's top-left is the given point: ink lies between it and the descent.
    const TextMetrics m = s.canvas->GetTextMetrics();
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + m.ascent);
}

TEST_F(FontTest, GivenAdvancesPlaceEachGlyph) {
    Surface s(100, 30);
    s.canvas->font.height = -13;
    const int32_t own = s.canvas->CharAdvances(U"l")[0];
    const std::vector<int32_t> advances = {20, 20, 20};
    s.canvas->TextOut(5, 5, U"lll", &advances, nullptr, 0);
    // Each glyph's ink starts within its own cell of 20 pixels, nowhere in between.
    for (int x = 0; x < 100; ++x) {
        bool dark = false;
        for (int y = 0; y < 30; ++y) dark |= s.Dark(x, y);
        const int cellOffset = (x - 5) % 20;
        if (dark) {
            EXPECT_TRUE(x >= 5 && x < 65 && cellOffset <= own) << "column " << x;
        }
    }
    // Fewer advances than characters: the rest use their own.
    Surface t(100, 30);
    t.canvas->font.height = -13;
    const std::vector<int32_t> one = {40};
    t.canvas->TextOut(5, 5, U"ll", &one, nullptr, 0);
    EXPECT_LE(t.Ink().right, 5 + 40 + own);
    EXPECT_GE(t.Ink().right, 5 + 40);
}

TEST_F(FontTest, ChineseInALatinFaceComesFromTheMingFace) {
    const FontFace& arial = FontFace::Get("Arial", false, false, 136);
    const FontFace& ming = FontFace::Get("AR PL UMing TW", false, false, 136);
    EXPECT_FALSE(arial.HasGlyph(U'中'));
    EXPECT_EQ(arial.FaceFor(U'中').FamilyName(), "AR PL UMing TW");
    EXPECT_EQ(&arial.FaceFor(U'A'), &arial);
    for (int64_t em : {13, 600}) {
        const int32_t advance = arial.Advance(U'中', {em, 1});
        EXPECT_GT(advance, 0);
        EXPECT_EQ(advance, ming.Advance(U'中', {em, 1})) << "em " << em;
    }
    // A bold Latin face takes its fallback in bold too.
    EXPECT_TRUE(FontFace::Get("Arial", true, false, 136).FaceFor(U'中').SyntheticBold());

    // Measured and drawn the same way on a canvas: the ink of 中 sits in its cell after "A".
    Surface s(60, 30);
    s.canvas->font.name = "Arial";
    s.canvas->font.height = -13;
    const std::vector<int32_t> advances = s.canvas->CharAdvances(U"A中");
    s.canvas->TextOut(5, 5, U"A中", nullptr, nullptr, 0);
    int inCell = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 5 + advances[0]; x < 5 + advances[0] + advances[1]; ++x) inCell += s.Dark(x, y);
    EXPECT_GT(inCell, 10);
    EXPECT_LE(s.Ink().right, 5 + Sum(advances));
}

// The face each character falls back to is the one fontconfig ranks first among the fonts
// that have it, asked afresh for that character (the pattern with the character set, as a
// reference made here with fontconfig alone).
TEST_F(FontTest, FallbacksAreFontconfigsFirstChoiceForEachCharacter) {
    FcConfig* config = FcConfigCreate();
    ASSERT_TRUE(
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(FontConfigPath().c_str()), FcTrue));
    ASSERT_TRUE(FcConfigBuildFonts(config));
    auto expected = [config](const FontFace& base, char32_t c, bool bold, bool italic) -> std::string {
        FcPattern* pattern = FcPatternCreate();
        const bool han = (c >= 0x3000 && c <= 0x303F) || (c >= 0x3100 && c <= 0x312F) ||
                         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
        if (han) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("AR PL UMing TW"));
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-tw"));
        }
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(base.FamilyName().c_str()));
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        std::string found;
        for (int i = 0; sorted && i < sorted->nfont && found.empty(); ++i) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
                FcCharSetHasChar(has, c) &&
                FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
                found =
                    reinterpret_cast<const char*>(file) + std::string("#") + std::to_string(index & 0xFFFF);
            }
        }
        if (sorted) FcFontSetDestroy(sorted);
        FcPatternDestroy(pattern);
        return found;
    };
    struct Base {
        const char* name;
        bool bold, italic;
    } bases[] = {{"Arial", false, false},       {"Arial", true, false}, {"Times New Roman", true, true},
                 {"Courier New", false, false}, {kDFKai, false, false}, {"Tahoma", false, true}};
    // Latin, Han, CJK punctuation, Bopomofo, full width, Greek, Cyrillic, box drawing,
    // arrows, symbols, and characters none of the fonts has.
    const char32_t characters[] = {U'A',   U'é',   U'中',  U'。',  U'ㄅ',  U'Ａ',  U'Ω',   U'Ж',
                                   0x2500, 0x2192, 0x2603, 0x2211, 0x20AC, 0x0E01, 0x1F600};
    for (const Base& b : bases) {
        const FontFace& base = FontFace::Get(b.name, b.bold, b.italic, 136);
        // Asked twice, in two orders: the answer does not depend on what was asked before.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < std::size(characters); ++i) {
                const char32_t c = characters[pass == 0 ? i : std::size(characters) - 1 - i];
                SCOPED_TRACE(std::string(b.name) + " U+" + std::to_string(static_cast<uint32_t>(c)));
                const FontFace& face = base.FaceFor(c);
                if (base.HasGlyph(c)) {
                    EXPECT_EQ(&face, &base);
                    continue;
                }
                const std::string want = expected(base, c, b.bold, b.italic);
                if (want.empty()) {
                    EXPECT_EQ(&face, &base);
                } else {
                    EXPECT_EQ(face.FilePath() + "#" + std::to_string(face.FaceIndex()), want);
                }
            }
    }
    FcConfigDestroy(config);
}

TEST_F(FontTest, SyntheticBoldIsWiderAndDarker) {
    const FontFace& regular = FontFace::Get(kPMingLiU, false, false, 136);
    const FontFace& bold = FontFace::Get(kPMingLiU, true, false, 136);
    ASSERT_TRUE(bold.SyntheticBold());
    EXPECT_GT(bold.Advance(U'中', {13, 1}), regular.Advance(U'中', {13, 1}));

    auto inkOf = [](bool isBold) {
        Surface s(40, 40);
        s.canvas->font.name = kPMingLiU;
        s.canvas->font.height = -24;
        s.canvas->font.bold = isBold;
        s.canvas->TextOut(5, 5, U"中", nullptr, nullptr, 0);
        return s.DarkCount();
    };
    EXPECT_GT(inkOf(true), inkOf(false) * 5 / 4);
}

TEST_F(FontTest, EscapementRotatesAboutThePoint) {
    // The run's cell (width = advances, height = ascent + descent) turned about (60, 60).
    struct Case {
        int32_t escapement;
        int left, top, right, bottom;  // offsets of the ink box from the point, in cells
    } cases[] = {
        {0, 0, 0, 1, 1},     // x .. x + width, y .. y + height
        {900, 0, -1, 1, 0},  // upwards, the cell to the right of the point
        {1800, -1, -1, 0, 0},
        {2700, -1, 0, 0, 1},  // downwards, the cell to the left
    };
    for (const auto& c : cases) {
        Surface s(120, 120);
        s.canvas->font.height = -13;
        s.canvas->font.escapement = c.escapement;
        const int width = Sum(s.canvas->CharAdvances(U"WWW"));
        const int height = s.canvas->GetTextMetrics().height;
        s.canvas->TextOut(60, 60, U"WWW", nullptr, nullptr, 0);
        const Rect ink = s.Ink();
        ASSERT_FALSE(ink.Empty()) << c.escapement;
        const bool sideways = c.escapement == 900 || c.escapement == 2700;
        const int w = sideways ? height : width, h = sideways ? width : height;
        EXPECT_GE(ink.left, 60 + c.left * w - 1) << c.escapement;
        EXPECT_LE(ink.right, 60 + c.right * w + 1) << c.escapement;
        EXPECT_GE(ink.top, 60 + c.top * h - 1) << c.escapement;
        EXPECT_LE(ink.bottom, 60 + c.bottom * h + 1) << c.escapement;
        EXPECT_GT(sideways ? ink.Height() : ink.Width(), width * 3 / 4) << c.escapement;
    }
}

TEST_F(FontTest, ClipRectangleOnlyWithTheClipFlag) {
    const Rect clip{5, 5, 15, 30};
    Surface clipped(80, 30);
    clipped.canvas->font.height = -13;
    clipped.canvas->TextOut(5, 5, U"WWWW", nullptr, &clip, kTextClipped);
    EXPECT_FALSE(clipped.Ink().Empty());
    EXPECT_LE(clipped.Ink().right, 15);

    Surface unclipped(80, 30);
    unclipped.canvas->font.height = -13;
    unclipped.canvas->TextOut(5, 5, U"WWWW", nullptr, &clip, 0);
    EXPECT_GT(unclipped.Ink().right, 30);

    Surface empty(80, 30);
    const Rect nothing{5, 5, 5, 30};
    empty.canvas->TextOut(5, 5, U"WWWW", nullptr, &nothing, kTextClipped);
    EXPECT_TRUE(empty.Ink().Empty());
}

TEST_F(FontTest, RightToLeftPutsTheFirstCharacterRightmost) {
    // "W." at em 40: only the W has ink in the upper half of the cell.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTextRtlReading)}) {
        Surface s(120, 60);
        s.canvas->font.height = -40;
        const std::vector<int32_t> adv = s.canvas->CharAdvances(U"W.");
        const int ascent = s.canvas->GetTextMetrics().ascent;
        s.canvas->TextOut(5, 5, U"W.", nullptr, nullptr, flags);
        const int wLeft = flags ? 5 + adv[1] : 5;  // the W's cell
        const int dotLeft = flags ? 5 : 5 + adv[0];
        int upper = 0;
        for (int y = 5; y < 5 + ascent / 2; ++y)
            for (int x = 0; x < 120; ++x)
                if (s.Dark(x, y)) {
                    ++upper;
                    EXPECT_TRUE(x >= wLeft && x < wLeft + adv[0]) << "flags " << flags << " x " << x;
                }
        EXPECT_GT(upper, 0);
        int dot = 0;
        for (int y = 5 + ascent / 2; y < 5 + ascent; ++y)
            for (int x = dotLeft; x < dotLeft + adv[1]; ++x) dot += s.Dark(x, y);
        EXPECT_GT(dot, 0) << "flags " << flags;
        EXPECT_LE(s.Ink().right, 5 + adv[0] + adv[1]);
    }
}

// Right-to-left reading reorders runs, never the letters of a word: "The fox." reads
// ".The fox" from the left, and draws exactly as that text drawn left to right with the
// same advances, pixel for pixel.
TEST_F(FontTest, RightToLeftKeepsWordsAndMovesTheFinalStop) {
    const std::u32string logical = U"The fox.";
    const std::u32string visual = U".The fox";
    Surface rtl(200, 40), ltr(200, 40);
    rtl.canvas->font.height = ltr.canvas->font.height = -20;
    const std::vector<int32_t> adv = rtl.canvas->CharAdvances(logical);
    std::vector<int32_t> visualAdv{adv.back()};
    visualAdv.insert(visualAdv.end(), adv.begin(), adv.end() - 1);
    rtl.canvas->TextOut(5, 5, logical, &adv, nullptr, kTextRtlReading);
    ltr.canvas->TextOut(5, 5, visual, &visualAdv, nullptr, 0);
    ASSERT_GT(ltr.DarkCount(), 0);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) differing += rtl.Pixel(x, y) != ltr.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(FontTest, UnderlineAndStrikeOutSpanTheRun) {
    // Blanks have no ink of their own: every dark pixel is the line.
    for (bool underline : {true, false}) {
        Surface s(80, 40);
        s.canvas->font.height = -13;  // small enough for the stroke to sit right under the baseline
        s.canvas->font.underline = underline;
        s.canvas->font.strikeOut = !underline;
        const int width = Sum(s.canvas->CharAdvances(U"    "));
        const TextMetrics m = s.canvas->GetTextMetrics();
        s.canvas->TextOut(5, 5, U"    ", nullptr, nullptr, 0);
        const Rect ink = s.Ink();
        ASSERT_FALSE(ink.Empty()) << underline;
        EXPECT_EQ(ink.left, 5);
        EXPECT_EQ(ink.right, 5 + width);
        const int baseline = 5 + m.ascent;
        if (underline) {
            EXPECT_GT(ink.top, baseline);  // never touching the letters
            EXPECT_LE(ink.bottom, 5 + m.height);
        } else {
            EXPECT_LT(ink.bottom, baseline);
            EXPECT_GT(ink.top, 5 + m.internalLeading);
        }
    }
    Surface plain(80, 40);
    plain.canvas->TextOut(5, 5, U"    ", nullptr, nullptr, 0);
    EXPECT_TRUE(plain.Ink().Empty());
}

TEST_F(FontTest, ColourAndAntialiasing) {
    auto levels = [](bool antialias) {
        Surface s(60, 30, antialias);
        s.canvas->font.height = -13;
        s.canvas->font.color = 0x0000FF;  // red, as stored 0x00BBGGRR
        s.canvas->TextOut(5, 5, U"Ag中", nullptr, nullptr, 0);
        std::set<uint32_t> seen;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) seen.insert(s.Pixel(x, y));
        return seen;
    };
    EXPECT_EQ(levels(false), (std::set<uint32_t>{0xFFFFFFFF, 0xFFFF0000}));
    const auto smooth = levels(true);
    EXPECT_TRUE(smooth.count(0xFFFF0000));
    EXPECT_GT(smooth.size(), 4u);
}

TEST_F(FontTest, WhatAPdfWriterReads) {
    const FontFace& ming = FontFace::Get(kPMingLiU, false, false, 136);
    const std::string bytes = ming.FileBytes();
    EXPECT_EQ(bytes.size(), std::filesystem::file_size(ming.FilePath()));
    EXPECT_EQ(bytes.substr(0, 4), "ttcf");
    EXPECT_NE(ming.GlyphIndex(U'中'), 0u);
    EXPECT_EQ(ming.AdvanceUnits(U'中'), ming.UnitsPerEm());  // a full-width character

    const FontFace& regular = FontFace::Get("Arial", false, false, 1);
    const FontFace& italic = FontFace::Get("Arial", false, true, 1);
    EXPECT_EQ(regular.ItalicAngle(), 0.0);
    EXPECT_LT(italic.ItalicAngle(), -5.0);
    EXPECT_GT(regular.CapHeight(), regular.UnitsPerEm() / 2);
    EXPECT_LT(regular.CapHeight(), regular.WinAscent());
    const FontBBox box = regular.BBox();
    EXPECT_LT(box.xMin, box.xMax);
    EXPECT_LT(box.yMin, 0);
    EXPECT_GT(box.yMax, regular.CapHeight());
    EXPECT_EQ(regular.AdvanceUnits(U'W'), regular.GlyphAdvanceUnits(regular.GlyphIndex(U'W')));
}

TEST_F(FontTest, CharactersNoFaceHasAndOddSizesDoNotBreakAnything) {
    const std::u32string odd = {U'\0', U'\r', U'\t', 0xD800, 0x10FFFF, 0x110000, 0xFFFFFFFF, U'A'};
    const FontFace& arial = FontFace::Get("Arial", false, false, 1);
    const std::vector<int32_t> advances = arial.Advances(odd, {13, 1});
    ASSERT_EQ(advances.size(), odd.size());
    for (int32_t a : advances) EXPECT_GE(a, 0);
    EXPECT_EQ(&arial.FaceFor(0x110000), &arial);
    EXPECT_FALSE(arial.HasGlyph(0xD800));

    // The run draws its A and nothing beyond the advances measured for it.
    Surface s(120, 30);
    s.canvas->font.height = -13;
    const int oddWidth = Sum(s.canvas->CharAdvances(odd));
    s.canvas->TextOut(5, 5, odd, nullptr, nullptr, 0);
    ASSERT_FALSE(s.Ink().Empty());
    EXPECT_GE(s.Ink().left, 5);
    EXPECT_LE(s.Ink().right, 5 + oddWidth);

    for (int32_t height : {INT32_MIN, INT32_MAX, 0}) {
        Surface h(60, 30);
        h.canvas->font.height = height;
        const std::vector<int32_t> adv = h.canvas->CharAdvances(U"AB");
        ASSERT_EQ(adv.size(), 2u);
        for (int32_t a : adv) EXPECT_GE(a, 0) << height;
        h.canvas->TextOut(5, 5, U"A", nullptr, nullptr, 0);
        EXPECT_TRUE(h.Ink().Empty() || h.Ink().left >= 0) << height;
    }

    // Fewer advances than characters: the rest take the face's own.
    Surface few(60, 30);
    few.canvas->font.height = -13;
    const int abWidth = Sum(few.canvas->CharAdvances(U"AB"));
    const std::vector<int32_t> tooFew;
    few.canvas->TextOut(5, 5, U"AB", &tooFew, nullptr, kTextRtlReading | kTextClipped);
    ASSERT_FALSE(few.Ink().Empty());
    EXPECT_GE(few.Ink().left, 5);
    EXPECT_LE(few.Ink().right, 5 + abWidth);
}
