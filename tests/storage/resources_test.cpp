#include "storage/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/errors.h"

namespace {

// Every test reads the table in code page 950, the one the texts are written for, and puts back
// whatever code page and texts it changed: the table is shared by the whole process.
class Resources : public ::testing::Test {
  protected:
    // The old code page must be read before the switch, or TearDown would put back 950. GoogleTest
    // calls TearDown even when an ASSERT has ended the test body early.
    void SetUp() override {
        savedCodePage_ = plat::CodePage();
        plat::SetCodePage(950);
    }
    void TearDown() override { plat::SetCodePage(savedCodePage_); }

    // A reference to the one instance in the process, so a text added by one test is still there
    // for the tests that run after it.
    TvlmResources& res = TvlmResources::Instance();

  private:
    int savedCodePage_ = 950;
};

// The window classes whose controls take their texts from the table.
const char* const kWindowClasses[] = {
    "TMainForm",           "TvlmPreviewForm",      "TvlmSearchDialog",    "TvlmPageSettingsForm",
    "TvlmPrintDialog",     "TvlmHTMLExportDialog", "TvlmRTFExportDialog", "TvlmXMLExportDialog",
    "TvlmXLSExportDialog", "TvlmTXTExportDialog",  "TvlmPrnInit",         "TvlmPDFExportDialog",
    "TvlmIMGExportDialog",
};

TEST_F(Resources, GivesTextsInCodePage950Bytes) {
    struct Case {
        const char* key;
        std::string ansi;
    };
    // In prDefault both trail bytes, 77 and 5D, are ASCII 'w' and ']', so code that walks the
    // bytes one by one would misread them. The last case shows that format placeholders pass
    // through the conversion untouched.
    const Case cases[] = {
        {"mbError", "\xBF\xF9\xBB\x7E"},  // 錯誤: the trail byte 7E is an ASCII '~'
        {"prDefault", "\xB9\x77\xB3\x5D"},
        {"clErrors", "The following error(s) have occured:"},
        {"pvPageOfPages", "\xAD\xB6 %d / %d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(res.Get(c.key), c.ansi) << c.key;
        EXPECT_EQ(vlmGet(c.key), c.ansi) << c.key;
    }
    EXPECT_EQ(res.GetUtf8("mbError"), "錯誤");
}

TEST_F(Resources, FollowsTheCurrentCodePage) {
    // The key was readable in code page 950 before, so this fails if the converted bytes are kept
    // from an earlier lookup instead of being made for the code page in force now.
    plat::SetCodePage(936);
    EXPECT_EQ(res.Get("mbError"), "\xE5\x65\xD5\x60");  // 錯誤 in GBK
    EXPECT_EQ(res.GetUtf8("mbError"), "錯誤");
}

TEST_F(Resources, MissingKeyGivesTheKeyItself) {
    EXPECT_FALSE(res.Has("noSuchKey"));
    EXPECT_EQ(res.Get("noSuchKey"), "noSuchKey");
    EXPECT_EQ(res.GetUtf8("noSuchKey"), "noSuchKey");
    EXPECT_EQ(vlmGet(""), "");
    // The list lookup does not share the fallback of Get: an unknown class gives no lines, not one
    // line holding the class name.
    EXPECT_TRUE(res.LocalizationLines("TvlmNoSuchForm").empty());
}

TEST_F(Resources, AddReplacesAnExistingText) {
    // Kept in UTF-8, so that writing it back does not depend on the code page.
    const std::string before = res.GetUtf8("prDefault");

    // Add takes bytes in the current code page and AddUtf8 takes UTF-8. Passing one form to the
    // other function would store garbled text.
    res.Add("prDefault", "\xBF\xF9\xBB\x7E");  // ANSI bytes of 錯誤
    EXPECT_EQ(res.GetUtf8("prDefault"), "錯誤");
    EXPECT_EQ(res.Get("prDefault"), "\xBF\xF9\xBB\x7E");

    res.AddUtf8("prDefault", "印表機");
    EXPECT_EQ(res.GetUtf8("prDefault"), "印表機");

    res.AddUtf8("prDefault", before);
    EXPECT_EQ(res.GetUtf8("prDefault"), "預設");
}

TEST_F(Resources, AddCreatesANewKey) {
    res.AddUtf8("testOnlyKey", "測試");
    EXPECT_TRUE(res.Has("testOnlyKey"));
    EXPECT_EQ(res.Get("testOnlyKey"), plat::Utf8ToAnsi("測試"));
    auto keys = res.Keys();
    // Sortedness is checked first because the binary search below gives a meaningful answer only
    // on a sorted list.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), "testOnlyKey"));
}

// The texts other parts of the system rely on by key, exactly as they must appear.
TEST_F(Resources, HoldsEveryNamedKeyWithItsText) {
    struct Case {
        const char* key;
        const char* utf8;
    };
    const Case cases[] = {
        {"clDecompressError", "Stream decompress error"},
        {"clErrors", "The following error(s) have occured:"},
        {"mbError", "錯誤"},
        {"xrCantFindClass", "Couldn't find class"},
        {"xrInvalidFormat", "Invalid file format"},
        {"obDuplicateStyle", "Duplicate name"},
        {"prDefault", "預設"},
        {"clVL3files", "報表檔"},
        {"TextExport", "純文字 (點陣印表機)"},
        {"HTMLexport", "HTML 檔"},
        {"XlsOLEexport", "Excel 表格 (OLE)"},
        {"XlsXMLexport", "Excel 表格 (XML)"},
        {"RTFexport", "RTF 檔"},
        {"BMPexport", "BMP 圖"},
        {"JPEGexport", "JPEG 圖"},
        {"TIFFexport", "TIFF 圖"},
        {"PDFexport", "PDF 檔"},
        {"ProgressWait", "請稍候"},
        {"ProgressRows", "正在建立列"},
        {"ProgressColumns", "正在建立欄"},
        {"ProgressStyles", "正在建立樣式"},
        {"ProgressObjects", "正在匯出物件中"},
        {"TIFFexportFilter", "Tiff 圖 (*.tif)|*.tif"},
        {"BMPexportFilter", "BMP 圖 (*.bmp)|*.bmp"},
        {"JPEGexportFilter", "Jpeg 圖 (*.jpg)|*.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(res.GetUtf8(c.key), c.utf8) << c.key;

    // Named without a fixed text: only their presence matters.
    for (const char* key : {"obText", "obPicture", "obLine", "obShape", "obBand", "obSubRep", "obRepPage",
                            "obDMPText", "obDMPLine", "prDupl"}) {
        EXPECT_TRUE(res.Has(key)) << key;
        EXPECT_NE(res.GetUtf8(key), key) << key;
    }
}

// The layers below the table (file, picture and print services) say their messages through it.
TEST_F(Resources, PlatformMessagesComeFromTheTable) {
    for (const char* key : {"plStreamRead", "plFileOpen", "plBadBitmap", "gzTruncated", "cliWarning"}) {
        EXPECT_EQ(plat::Text(key), res.Get(key)) << key;
        EXPECT_NE(plat::Text(key), key) << key;
    }
    EXPECT_EQ(plat::InvalidIntegerMessage("8x"), plat::Text("plNotInteger", {"8x"}));
}

// Blanks are filled in order; an argument is taken as it is, so a file name holding "%s"
// is not filled in turn, and a missing argument leaves its blank.
TEST_F(Resources, MessageBlanksAreFilledInOrderWithArgumentsAsTheyAre) {
    res.AddUtf8("testTwoBlanks", "甲 %s 乙 %s 丙");
    const std::string a = plat::Utf8ToAnsi("甲 "), b = plat::Utf8ToAnsi(" 乙 "), c = plat::Utf8ToAnsi(" 丙");
    EXPECT_EQ(plat::Text("testTwoBlanks", {"x", "y"}), a + "x" + b + "y" + c);
    EXPECT_EQ(plat::Text("testTwoBlanks", {"%s.txt", "y"}), a + "%s.txt" + b + "y" + c);
    EXPECT_EQ(plat::Text("testTwoBlanks", {"x"}), a + "x" + b + "%s" + c);
    EXPECT_EQ(plat::Text("testTwoBlanks", {"x", "y", "z"}), a + "x" + b + "y" + c);
}

// Messages of the layers are filled through plat::Text, which knows only "%s": any other
// printf blank would reach the user as it is.
TEST_F(Resources, LayerMessagesUseOnlyTheBlanksTheyAreFilledWith) {
    for (const TvlmResourceEntry& e : BuiltInResources()) {
        const std::string key(e.key);
        const bool layerMessage = key.rfind("pl", 0) == 0 || key.rfind("gz", 0) == 0 ||
                                  key.rfind("st", 0) == 0 || key.rfind("xl", 0) == 0 ||
                                  key.rfind("im", 0) == 0 || key.rfind("pd", 0) == 0 ||
                                  key.rfind("cli", 0) == 0;
        if (!layerMessage) continue;
        const std::string text(e.text);
        for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
            EXPECT_EQ(text.compare(at, 2, "%s"), 0) << key << ": " << text;
    }
}

// A character that code page 950 cannot hold would reach the user as '?': every compiled-in
// text must survive the trip to code page 950 and back unchanged.
TEST_F(Resources, EveryBuiltInTextFitsCodePage950) {
    for (const TvlmResourceEntry& e : BuiltInResources()) {
        std::string key(e.key);
        // Read through the live table but compared with the compiled-in entry, so this also fails
        // if an earlier test left a built-in text replaced.
        std::string ansi = res.Get(key);
        EXPECT_EQ(plat::AnsiToUtf8(ansi), e.text) << key;
        // Some texts may hold a real '?', so the counts are compared instead of forbidding the
        // character. Counting bytes is sound because 3F is never a trail byte in code page 950.
        EXPECT_EQ(std::count(ansi.begin(), ansi.end(), '?'), std::count(e.text.begin(), e.text.end(), '?'))
            << key;
    }
}

TEST_F(Resources, BuiltInKeysAreUnique) {
    std::set<std::string_view> seen;
    for (const TvlmResourceEntry& e : BuiltInResources()) EXPECT_TRUE(seen.insert(e.key).second) << e.key;
}

// The casts matter: passing a negative char to isdigit or isalnum is undefined, and the bytes of
// Chinese text are negative where char is signed. "Font2" passes, "2Font" and an empty name do
// not.
bool IsIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

TEST_F(Resources, LocalizationListsAreWellFormed) {
    for (const char* cls : kWindowClasses) {
        auto lines = res.LocalizationLines(cls);
        ASSERT_FALSE(lines.empty()) << cls;
        std::set<std::string> names;
        bool hasCaption = false;
        for (const std::string& line : lines) {
            // The first '=' splits the line, so the text after it may contain more of them.
            size_t eq = line.find('=');
            ASSERT_NE(eq, std::string::npos) << cls << ": " << line;
            std::string name = line.substr(0, eq);
            EXPECT_TRUE(names.insert(name).second) << cls << ": duplicate " << name;
            // "Caption=" has its '=' at 7 and a size of 8, so 8 < 8 fails and the empty text is
            // reported.
            EXPECT_LT(eq + 1, line.size()) << cls << ": empty text in " << line;
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << cls;
            // "Property" or "Component.Property", both plain identifiers.
            size_t dot = name.find('.');
            std::string_view component =
                dot == std::string::npos ? "" : std::string_view(name).substr(0, dot);
            // For "ZoomCB.Hint" the dot is at 6, giving "ZoomCB" and "Hint". With a second dot,
            // the rest would stay in the property part and fail the identifier check.
            std::string_view property =
                dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
            EXPECT_TRUE(dot == std::string::npos || IsIdentifier(component)) << cls << ": " << line;
            EXPECT_TRUE(IsIdentifier(property)) << cls << ": " << line;
            if (name == "Caption") hasCaption = true;
        }
        EXPECT_TRUE(hasCaption) << cls;
    }
}

TEST_F(Resources, LocalizationLinesKeepTheirTextExactly) {
    // Group captions carry trailing blanks that keep their frame line clear of the text.
    auto has = [&](const char* cls, const std::string& line) {
        auto lines = res.LocalizationLines(cls);
        // Whole lines are compared, so a lost or added blank counts as a difference.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("TvlmPreviewForm", "Caption=預覽"));
    EXPECT_TRUE(has("TvlmPreviewForm", "ZoomCB.Hint=顯示比例"));
    EXPECT_TRUE(has("TvlmSearchDialog", "OptionsGB.Caption=選項   "));
    EXPECT_TRUE(has("TvlmIMGExportDialog", "GroupPageRange.Caption= 頁數範圍  "));
    EXPECT_TRUE(has("TvlmPrintDialog", "DescrL.Caption=輸入頁數/文件範圍，並以逗號分隔(例如:1,3,5-12)"));
    EXPECT_TRUE(has("TvlmHTMLExportDialog", "SaveDialog1.Filter=HTML 檔 (*.html)|*.html"));
}

TEST_F(Resources, ReplacedLocalizationListSplitsOnAnyLineEnd) {
    const std::string before = res.GetUtf8("TvlmSearchDialog");
    // The blank line between B and C must vanish: four line ends' worth of input still gives three
    // entries.
    res.Add("TvlmSearchDialog", "Caption=A\r\nFindL.Caption=B\r\n\r\nOkB.Caption=C");
    EXPECT_EQ(res.LocalizationLines("TvlmSearchDialog"),
              (std::vector<std::string>{"Caption=A", "FindL.Caption=B", "OkB.Caption=C"}));
    res.AddUtf8("TvlmSearchDialog", before);
    EXPECT_EQ(res.LocalizationLines("TvlmSearchDialog").front(), "Caption=尋找文字");
}

}  // namespace
