// Fonts of the PDF writer: the simple TrueType fonts with their encodings, the Type0 fonts
// for double-byte text (predefined CMap without embedding, Identity-H subsets with it),
// their object layout within the five numbers of a font position, and the font files.
#include <gtest/gtest.h>
#include <hb.h>
#include <zlib.h>

#include <regex>
#include <string>

#include "objects/memo.h"
#include "objects/page.h"
#include "pdf_image/pdf_file.h"
#include "pdf_image/pdf_file_sfnt.h"
#include "pdf_test_support.h"
#include "platform/codepage.h"
#include "platform/font.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace {

using pdftest::A;
using pdftest::Doc;
using pdftest::Inflate;

using pdftest::Font;

// One page with one memo per text, written uncompressed.
struct OneMemoDoc {
    TvlmPDFFile file;
    TvlmReportPage page;
    OneMemoDoc(bool embedded, const std::string& text, const TFont& font) {
        file.Compressed = false;
        file.EmbeddedFonts = embedded;
        TvlmPDFPage& p = file.AddPage(page);
        auto* m = static_cast<TvlmMemoView*>(page.AddChild(std::make_unique<TvlmMemoView>()));
        m->SetBounds(10, 10, 400, 100);
        m->SetFont(font);
        m->Memo.SetText(text);
        p.AddObject(*m);
    }
};

using testsupport::CodePageGuard;

// A face without the style asked for is made bold or slanted on screen; an embedded face
// must be drawn the same way in the document (the named styles of fonts that are not
// embedded are the reader's business).
TEST(PdfSyntheticStyles, EmbeddedFacesWithoutTheStyleAreStrokedAndSlanted) {
    struct Case {
        const char* face;
        int32_t charset, style;
        bool embedded, stroked, slanted;
    } cases[] = {
        {"新細明體", 136, fsBold, true, true, false},
        {"新細明體", 136, fsItalic, true, false, true},
        {"新細明體", 136, fsBold | fsItalic, true, true, true},
        {"新細明體", 136, fsBold, false, false, false},
        {"新細明體", 136, 0, true, false, false},
        {"Arial", 0, fsBold, true, false, false},  // a real bold face: Latin text only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " style " + std::to_string(c.style) +
                     (c.embedded ? " embedded" : ""));
        const std::string text = c.charset == 136 ? A("印表機 3 台\r\n12") : std::string("Total 12");
        OneMemoDoc t(c.embedded, text, Font(c.face, 12, c.charset, c.style));
        Doc d(t.file);
        const std::string content = d.Stream(t.file.PageObjectNumber(1) + 1);
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.find("2 Tr") != std::string::npos, c.stroked) << content;
        EXPECT_EQ(content.find(" Tm\r\n") != std::string::npos, c.slanted) << content;
        if (c.stroked) {
            // A pen of a 24th of the size in the text's colour, and filling again afterwards.
            EXPECT_NE(content.find("0 0 0 RG\r\n0.5000 w\r\n2 Tr\r\n"), std::string::npos) << content;
            EXPECT_NE(content.find("0 Tr\r\nET"), std::string::npos) << content;
        }
        if (c.slanted) {
            EXPECT_NE(content.find("1 0 0.2126 1 "), std::string::npos) << content;
        }
    }
}

TEST(PdfType0, CMapFontWithoutEmbeddingWritesTheCharactersThroughTheCollection) {
    OneMemoDoc t(false, A("印表機 3 台\r\nLatin only"), Font("新細明體", 12, 136));
    ASSERT_EQ(t.file.Fonts.size(), 2u);
    Doc d(t.file);
    const std::string name = "#E6#96#B0#E7#B4#B0#E6#98#8E#E9#AB#94";  // the face name in UTF-8
    EXPECT_EQ(d.Object(5),
              "5 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type0\r\n/BaseFont /" + name +
                  "-UniCNS-UCS2-H\r\n/Name /F0\r\n/Encoding /UniCNS-UCS2-H\r\n/DescendantFonts [6 0 R]\r\n"
                  "/ToUnicode 8 0 R\r\n>>\r\nendobj\r\n");
    std::string cid = d.Object(6);
    EXPECT_NE(cid.find("/Subtype /CIDFontType2\r\n/BaseFont /" + name +
                       "\r\n/CIDSystemInfo << /Registry (Adobe) "
                       "/Ordering (CNS1) /Supplement 0 >>\r\n/FontDescriptor 7 0 R\r\n/DW 1000\r\n/W [1 ["),
              std::string::npos)
        << cid;
    EXPECT_EQ(cid.find("CIDToGIDMap"), std::string::npos);
    EXPECT_NE(d.Object(7).find("/Type /FontDescriptor\r\n/FontBBox ["), std::string::npos);
    EXPECT_EQ(d.Object(7).find("FontFile2"), std::string::npos);
    // Codes are the characters' UCS-2 values; the code space holds every CID, so that every
    // reader finds the map's entries.
    std::string map = d.Stream(8);
    for (const char* pair : {"<5370> <5370>", "<8868> <8868>", "<6A5F> <6A5F>", "<53F0> <53F0>"})
        EXPECT_NE(map.find(pair), std::string::npos) << pair << "\n" << map;
    EXPECT_NE(map.find("1 begincodespacerange\r\n<0000> <FFFF>\r\n"), std::string::npos);
    EXPECT_TRUE(d.Free(9));
    // Latin runs, in the mixed line too, take the simple font at the next position.
    EXPECT_NE(d.Object(10).find("/Subtype /TrueType\r\n/Name /F5\r\n"), std::string::npos);
    for (int n : {11, 13, 14}) EXPECT_TRUE(d.Free(n)) << n;
    std::string c = d.Stream(16);
    EXPECT_NE(c.find("/F0 12 Tf\r\n0 0 0 rg\r\nBT\r\n"), std::string::npos) << c;
    EXPECT_NE(c.find("<537088686A5F> Tj\r\n/F5 12 Tf\r\n( 3 ) Tj\r\n/F0 12 Tf\r\n<53F0> Tj\r\nET\r\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("(Latin only) Tj"), std::string::npos);
}

TEST(PdfType0, IdentityFontsEmbedASubsetOfEveryFaceDrawn) {
    // Han characters in a Latin face come from the fallback face, as on screen.
    OneMemoDoc t(true, A("合計 3"), Font("Arial", 10, 136));
    ASSERT_EQ(t.file.Fonts.size(), 2u);
    const plat::FontFace& arial = plat::FontFace::Get(A("Arial"), false, false, 136);
    const plat::FontFace& han = arial.FaceFor(U'合');
    ASSERT_NE(&han, &arial);
    EXPECT_EQ(t.file.Fonts[0]->Face, &han);
    EXPECT_EQ(t.file.Fonts[1]->Face, &arial);
    Doc d(t.file);

    std::string type0 = d.Object(5);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(type0, m, std::regex("/BaseFont /([A-Z]{6}\\+[^\r]+)-Identity-H\r\n")))
        << type0;
    const std::string base = m[1];
    EXPECT_NE(type0.find("/Encoding /Identity-H\r\n/DescendantFonts [6 0 R]\r\n/ToUnicode 8 0 R\r\n"),
              std::string::npos);
    std::string cid = d.Object(6);
    EXPECT_NE(cid.find("/BaseFont /" + base +
                       "\r\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                       "/Supplement 0 >>\r\n/FontDescriptor 7 0 R\r\n/DW 1000\r\n"),
              std::string::npos)
        << cid;
    EXPECT_NE(cid.find("/CIDToGIDMap /Identity\r\n"), std::string::npos);
    EXPECT_NE(d.Object(7).find("/FontFile2 9 0 R\r\n"), std::string::npos);
    EXPECT_NE(d.Object(7).find("/FontName /" + base + "\r\n"), std::string::npos);

    // Content addresses glyphs by their ids in the whole face; the map leads back.
    const uint32_t he = han.GlyphIndex(U'合'), ji = han.GlyphIndex(U'計');
    char hex[16];
    std::snprintf(hex, sizeof hex, "<%04X%04X> Tj", he, ji);
    std::string c = d.Stream(t.file.PageObjectNumber(1) + 1);
    EXPECT_NE(c.find(std::string("/F0 10 Tf\r\n0 0 0 rg\r\nBT\r\n")), std::string::npos) << c;
    EXPECT_NE(c.find(std::string(hex) + "\r\n/F5 10 Tf\r\n<"), std::string::npos) << c;
    std::snprintf(hex, sizeof hex, "<%04X> <5408>", he);
    EXPECT_NE(d.Stream(8).find(hex), std::string::npos) << d.Stream(8);

    // The subset: compressed whatever Compressed says, glyph ids kept, outlines only for
    // the glyphs used.
    std::string obj9 = d.Object(9);
    ASSERT_TRUE(std::regex_search(obj9, m, std::regex("/Filter /FlateDecode /Length1 (\\d+) >>")));
    std::string font = Inflate(d.Stream(9));
    ASSERT_EQ(font.size(), std::stoul(m[1]));
    EXPECT_LT(font.size(), 200'000u);
    hb_blob_t* blob = hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* hf = hb_font_create(face);
    hb_glyph_extents_t ext{};
    EXPECT_TRUE(hb_font_get_glyph_extents(hf, he, &ext) && ext.width > 0);
    const uint32_t unused = han.GlyphIndex(U'字');
    ASSERT_GT(unused, 0u);
    ext = {};
    hb_font_get_glyph_extents(hf, unused, &ext);
    EXPECT_EQ(ext.width, 0);
    hb_font_destroy(hf);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

TEST(PdfType0, SubsetsAreSharedByFace) {
    TvlmPDFFile file;
    file.EmbeddedFonts = true;
    const plat::FontFace& han = plat::FontFace::Get(A("新細明體"), false, false, 136);
    EXPECT_EQ(file.AddFont(Font("新細明體", 10, 136), TvlmPDFFontKind::Identity, &han), 0);
    EXPECT_EQ(file.AddFont(Font("Arial", 12, 136), TvlmPDFFontKind::Identity, &han), 0);
    EXPECT_EQ(file.AddFont(Font("新細明體", 10, 136)), 1);
    EXPECT_EQ(file.AddFont(Font("新細明體", 10, 136), TvlmPDFFontKind::CMap, &han), 2);
}

TEST(PdfType0, TextOutsideDoubleByteCodePagesKeepsTheSimpleFont) {
    // Symbol fonts take the bytes as they are.
    OneMemoDoc symbol(false, "\xA4\x40\xF0", Font("Wingdings", 10, 2));
    ASSERT_EQ(symbol.file.Fonts.size(), 1u);
    EXPECT_EQ(symbol.file.Fonts[0]->Kind, TvlmPDFFontKind::TrueType);
    CodePageGuard cp(1252);
    OneMemoDoc t(true, "Caf\xE9 \xA9", Font("Arial", 10, 0));
    ASSERT_EQ(t.file.Fonts.size(), 1u);
    EXPECT_EQ(t.file.Fonts[0]->Kind, TvlmPDFFontKind::TrueType);
}

TEST(PdfTrueType, EncodingsFollowTheCharset) {
    struct Case {
        int32_t charset;
        const char* encoding;
    } cases[] = {
        {2, "/Encoding /WinAnsiEncoding\r\n/FontDescriptor"},
        {136, "/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding\r\n>>\r\n/FontDescriptor"},
        {204,
         "/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding\r\n/Differences [129 /afii10052"
         "/quotesinglbase/afii10100"},
        {238,
         "/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding\r\n/Differences [128 /Euro 140 /Sacute "
         "/Tcaron /Zcaron /Zacute 156 /sacute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        OneMemoDoc t(false, "text", Font("Arial", 10, c.charset));
        std::string font = Doc(t.file).Object(5);
        EXPECT_NE(font.find(c.encoding), std::string::npos) << font;
        if (c.charset == 204) {
            EXPECT_NE(font.find("/afii10097/space]\r\n>>\r\n"), std::string::npos);
        }
        if (c.charset == 238) {
            EXPECT_NE(font.find(" 254 /tcedilla /dotaccent]>>\r\n"), std::string::npos);
        }
    }
    // Widths are those of the characters the encoding gives the codes: 0xDF is Cyrillic
    // capital Ya in the Russian encoding and sharp s in WinAnsi; 0x80 is Dje and the euro.
    const plat::FontFace& face = plat::FontFace::Get("Arial", false, false, 204);
    auto width = [&face](char32_t c) {
        return face.UnitsToPixels(face.AdvanceUnits(c), plat::EmSize{1000, 1});
    };
    // Otherwise the check could not tell the encodings apart.
    ASSERT_NE(width(U'\u042F'), width(U'\u00DF'));
    ASSERT_NE(width(U'\u0402'), width(U'\u20AC'));
    for (int32_t charset : {204, 0}) {
        OneMemoDoc t(false, "text", Font("Arial", 10, charset));
        std::string font = Doc(t.file).Object(5);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(font, m, std::regex("/Widths \\[([^\\]]*)\\]")));
        std::vector<int> widths;
        std::string list = m[1];
        for (size_t at = 0; at < list.size();) {
            size_t blank = list.find(' ', at);
            widths.push_back(std::stoi(list.substr(at, blank - at)));
            at = blank + 1;
        }
        ASSERT_EQ(widths.size(), 224u);
        EXPECT_EQ(widths[0], width(U' '));
        EXPECT_EQ(widths[0xDF - 32], width(charset == 204 ? U'\u042F' : U'\u00DF'));
        EXPECT_EQ(widths[0x80 - 32], width(charset == 204 ? U'\u0402' : U'\u20AC'));
    }
}

TEST(PdfTrueType, NamesOfFaces) {
    TvlmPDFFile file;
    file.Toolkit.SetLangCode("zh");
    file.AddFont(Font("Odd (Face)", 10, 0, fsItalic));
    file.AddFont(Font("新細明體", 10, 136, fsBold | fsItalic));
    file.AddPage(794, 1123);
    Doc d(file);
    EXPECT_NE(d.Object(5).find("/BaseFont /Odd#20#28Face#29,Italic\r\n"), std::string::npos) << d.Object(5);
    // A Chinese face name goes through the text-string rule: octal UTF-16 after the prefix.
    EXPECT_NE(
        d.Object(10).find("/BaseFont /\\376\\377\\000\\033\\172\\150\\000\\033\\145\\260\\175\\060\\146\\016"
                          "\\232\\324\\000\\054\\000\\102"),
        std::string::npos)
        << d.Object(10);
}

// A simple font embeds a subset of the glyphs its bytes stand for, ids kept, with the cmap
// that leads a reader from the encoding to them; the name carries the subset tag.
TEST(PdfTrueType, EmbeddedFontFileIsASubsetOfTheGlyphsShown) {
    OneMemoDoc t(true, "Latin", Font("Arial", 10, 0));
    Doc d(t.file);
    EXPECT_NE(d.Object(7).find("/Type /FontDescriptor\r\n/FontFile2 9 0 R\r\n/FontBBox ["),
              std::string::npos);
    const plat::FontFace& face = plat::FontFace::Get("Arial", false, false, 0);
    const std::string whole = face.FileBytes();
    const std::string file = Inflate(d.Stream(9));
    EXPECT_NE(d.Object(9).find("<< /Length " + std::to_string(d.Stream(9).size()) +
                               " /Filter /FlateDecode /Length1 " + std::to_string(file.size()) +
                               " >>\r\nstream\r\n"),
              std::string::npos);
    EXPECT_LT(file.size() * 4, whole.size());
    hb_blob_t* blob = hb_blob_create(file.data(), static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* subsetFace = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(subsetFace);
    for (char32_t c : std::u32string(U"Latin")) {
        hb_codepoint_t glyph = 0;
        EXPECT_TRUE(hb_font_get_nominal_glyph(font, c, &glyph)) << static_cast<uint32_t>(c);
        EXPECT_EQ(glyph, face.GlyphIndex(c)) << static_cast<uint32_t>(c);
    }
    hb_codepoint_t glyph = 0;
    EXPECT_FALSE(hb_font_get_nominal_glyph(font, U'Q', &glyph));  // not shown, not kept
    hb_font_destroy(font);
    hb_face_destroy(subsetFace);
    hb_blob_destroy(blob);
    const std::string name = d.Object(5).substr(d.Object(5).find("/BaseFont /") + 11, 12);
    EXPECT_EQ(name.substr(6), "+Arial") << d.Object(5);
    EXPECT_EQ(d.offsets.size(), 12u);  // 9 and the page's 10 and 11
}

TEST(PdfFontFile, FaceOfACollectionStandsAlone) {
    const plat::FontFace& face = plat::FontFace::Get(A("新細明體"), false, false, 136);
    std::string whole = face.FileBytes();
    ASSERT_EQ(whole.substr(0, 4), "ttcf") << face.FilePath();
    std::string font = vlmpdf::StandaloneFont(face);
    EXPECT_EQ(font.substr(0, 4), std::string("\x00\x01\x00\x00", 4));
    EXPECT_LT(font.size(), whole.size());
    // Whole-file checksum as the head table's adjustment makes it.
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= font.size(); i += 4)
        sum += (static_cast<uint32_t>(static_cast<unsigned char>(font[i])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(font[i + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(font[i + 2])) << 8) |
               static_cast<unsigned char>(font[i + 3]);
    EXPECT_EQ(font.size() % 4, 0u);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    hb_blob_t* blob = hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* alone = hb_face_create(blob, 0);
    hb_font_t* hf = hb_font_create(alone);
    hb_codepoint_t glyph = 0;
    EXPECT_TRUE(hb_font_get_nominal_glyph(hf, U'印', &glyph));
    EXPECT_EQ(glyph, face.GlyphIndex(U'印'));
    hb_font_destroy(hf);
    hb_face_destroy(alone);
    hb_blob_destroy(blob);
}

}  // namespace
