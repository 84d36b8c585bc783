/*
 * Checks text conversion and case mapping under several ANSI code pages, then the creation and
 * removal of temporary files. The selected code page outlives the call that sets it, so each code
 * page test picks its own before converting anything. The temporary file test deletes both files
 * it creates.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/temp_file.h"

using namespace plat;

TEST(CodePage, TraditionalChineseRoundTripsAndCountsCharacters) {
    SetCodePage(950);
    std::string ansi = "\xa4\xa4\xa4\xe5 ok";  // 中文 ok
    EXPECT_EQ(AnsiToUtf8(ansi), "中文 ok");
    // Seven bytes give five characters: two double-byte ones, a space, o and k.
    EXPECT_EQ(AnsiToUnicode(ansi).size(), 5u);
    EXPECT_EQ(Utf8ToAnsi("中文 ok"), ansi);
    // A character code page 950 cannot hold becomes '?'; a broken byte sequence U+FFFD.
    EXPECT_EQ(Utf8ToAnsi("\xf0\x9f\x98\x80"), "?");
    EXPECT_EQ(AnsiToUnicode("\xa4"), std::u32string(1, 0xFFFD));
}

TEST(CodePage, UpperCaseLeavesTrailBytesAlone) {
    SetCodePage(950);
    // A character whose trail byte is a lower-case letter: A4 61 must not become A4 41.
    EXPECT_EQ(AnsiUpperCase("a\xa4\x61z"), "A\xa4\x61Z");
    EXPECT_TRUE(AnsiSameText("page=\"1\"", "PAGE=\"1\""));
    // 61 and 41 are trail bytes here, so these are different characters, not two cases of one
    // letter.
    EXPECT_FALSE(AnsiSameText("\xa4\x61", "\xa4\x41"));
    EXPECT_EQ(AnsiFindText("x NAME=\"1\"", "name="), 2u);
}

TEST(CodePage, SingleByteCodePagesUseTheirOwnLetters) {
    SetCodePage(1252);
    EXPECT_EQ(AnsiUpperCase("\xe9t\xe9"), "\xc9T\xc9");  // été
    EXPECT_EQ(AnsiLowerCase("\xc9"), "\xe9");
    EXPECT_EQ(AnsiToUtf8("\xe9"), "é");
    SetCodePage(1251);
    EXPECT_EQ(AnsiUpperCase("\xe0\xff"), "\xc0\xdf");  // а я
    SetCodePage(950);
    EXPECT_THROW(SetCodePage(12345), ConversionError);
    // The rejected 12345 must leave the earlier 950 in force.
    EXPECT_EQ(CodePage(), 950);
}

TEST(TempFile, UniqueNamesWithPrefixAndPrivateMode) {
    std::string dir = std::filesystem::temp_directory_path().string();
    std::string a = CreateTempFile(dir, "vl"), b = CreateTempFile(dir, "vl");
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).filename().string().rfind("vl", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    DeleteFileIfExists(a);
    DeleteFileIfExists(b);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_THROW(CreateTempFile(dir + "/no/such/folder", "vl"), FileError);
}
