// The INI settings store: where it lives, typed values that survive a save and a reload,
// registry-like name matching, and damaged files.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/errors.h"
#include "platform/stream.h"

using namespace plat;

namespace {

// Each test gets a folder of its own, made before the test body and removed after it, so no
// settings file carries over from one test to another.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps the tests within one process apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("vl3_settings_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run skips TearDown, and a later process can get the same id. Removing a folder
        // that does not exist is no error.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& rel) const { return (dir_ / rel).string(); }
    std::filesystem::path dir_;
};

const char* kKey = "\\Software\\Kestrin\\TxtAdvExport\\1030";

}  // namespace

TEST_F(SettingsStoreTest, DefaultPathFollowsXdgConfigHomeElseHomeConfig) {
    // Copied into strings because setenv may invalidate the pointer getenv returned. An unset
    // variable and an empty one both become "" here.
    std::string keepXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    std::string keepHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", Path("cfg").c_str(), 1);
    EXPECT_EQ(SettingsStore::DefaultPath(), Path("cfg") + "/vl3view/settings.ini");
    // A relative value is not a base folder by the XDG rules.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    setenv("HOME", Path("home").c_str(), 1);
    EXPECT_EQ(SettingsStore::DefaultPath(), Path("home") + "/.config/vl3view/settings.ini");
    // HOME still names the temporary folder, so an unset variable must lead to the same path as
    // the relative one did.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsStore::DefaultPath(), Path("home") + "/.config/vl3view/settings.ini");
    // The EXPECT checks above do not end the test when they fail, so the environment is put back
    // after a mismatch too.
    if (keepXdg.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    setenv("HOME", keepHome.c_str(), 1);
}

TEST_F(SettingsStoreTest, TypedValuesSurviveSaveAndReloadInMissingFolders) {
    // SetUp makes only the test's base folder, so Save has to create a, b and vl3view itself.
    std::string path = Path("a/b/vl3view/settings.ini");
    {
        SettingsStore s(path);
        // Opening a path with no file behind it gives an empty store, not an error.
        EXPECT_FALSE(s.KeyExists(kKey));
        s.WriteBool(kKey, "Borders", true);
        s.WriteBool(kKey, "OEM", false);
        s.WriteInteger(kKey, "FontSize", -7);
        s.WriteFloat(kKey, "ScaleX", 1.25);
        s.WriteFloat(kKey, "ScaleY", 0.1);
        // The backslash, line break, equals sign and brackets all mean something in the file's own
        // syntax, so this text comes back whole only if it is escaped.
        s.WriteString("\\Software\\Other", "Text", "a\\b\r\nc=d [e]");
        // The length is passed because the bytes start with a zero, where a plain C string would
        // end.
        s.WriteBinary("\\Software\\Other", "Raw", std::string("\0\xff", 2));
        s.Save();
    }
    SettingsStore s(path);
    EXPECT_EQ(s.ReadBool(kKey, "Borders"), true);
    EXPECT_EQ(s.ReadBool(kKey, "OEM"), false);
    EXPECT_EQ(s.ReadInteger(kKey, "FontSize"), -7);
    EXPECT_EQ(s.ReadFloat(kKey, "ScaleX"), 1.25);
    EXPECT_EQ(s.ReadFloat(kKey, "ScaleY"), 0.1);  // the exact bits, not a decimal text
    EXPECT_EQ(s.ReadString("\\Software\\Other", "Text"), "a\\b\r\nc=d [e]");
    EXPECT_EQ(s.ReadBinary("\\Software\\Other", "Raw"), std::string("\0\xff", 2));
    // Registry names ignore case; a leading backslash is optional.
    EXPECT_TRUE(s.ValueExists("software\\KESTRIN\\txtadvexport\\1030", "borders"));
    // Types do not mix: a boolean is a 32-bit integer, a float 8 raw bytes.
    EXPECT_EQ(s.ReadFloat(kKey, "Borders"), std::nullopt);
    EXPECT_EQ(s.ReadInteger(kKey, "ScaleX"), std::nullopt);
    EXPECT_EQ(s.ReadInteger(kKey, "Missing"), std::nullopt);
    // The file names the key path and the values as the registry did.
    std::string text = ReadWholeFile(path);
    // The section drops the key's leading backslash, true is written as an eight-digit 1, and the
    // first value written comes first.
    EXPECT_NE(text.find("[Software\\Kestrin\\TxtAdvExport\\1030]\nBorders=dword:00000001\n"),
              std::string::npos)
        << text;
    // 1.25 as a double is 3FF4000000000000 in hex; stored lowest byte first, that ends in f4,3f.
    EXPECT_NE(text.find("ScaleX=hex:00,00,00,00,00,00,f4,3f"), std::string::npos) << text;
    // No temporary file is left next to it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(Path("a/b/vl3view"))) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsStoreTest, RewritingKeepsOtherValuesAndDeleteRemovesOne) {
    std::string path = Path("settings.ini");
    SettingsStore a(path);
    a.WriteInteger("\\Software\\One", "X", 1);
    a.WriteInteger("\\Software\\Two", "Y", 2);
    a.Save();
    SettingsStore b(path);
    // The other case must hit the existing X; the third store then reads 5 instead of 1.
    b.WriteInteger("\\software\\one", "x", 5);
    b.DeleteValue("\\Software\\Two", "Y");
    b.Save();
    SettingsStore c(path);
    EXPECT_EQ(c.ReadInteger("\\Software\\One", "X"), 5);
    EXPECT_FALSE(c.ValueExists("\\Software\\Two", "Y"));
}

TEST_F(SettingsStoreTest, DamagedLinesAreLeftOutNotFatal) {
    std::string path = Path("settings.ini");
    // Good ends in a carriage return and still reads as 0x0a, which is 10. ShortFloat is valid hex
    // but has two bytes where a float needs eight, and TooLong has nine digits. Orphan follows a
    // broken header and must not fall into the section before it.
    WriteWholeFile(path,
                   "garbage before any section\n"
                   "[Software\\K]\n"
                   "Good=dword:0000000a\r\n"
                   "BadHex=hex:0g,00\n"
                   "ShortFloat=hex:00,00\n"
                   "BadInt=dword:xyz\n"
                   "TooLong=dword:123456789\n"
                   "NoEquals\n"
                   "[unterminated\n"
                   "Orphan=dword:00000001\n"
                   "[Software\\K]\n"
                   "Later=sz:ok\\q\n");
    SettingsStore s(path);
    EXPECT_EQ(s.ReadInteger("\\Software\\K", "Good"), 10);
    EXPECT_EQ(s.ReadBinary("\\Software\\K", "BadHex"), std::nullopt);
    EXPECT_EQ(s.ReadFloat("\\Software\\K", "ShortFloat"), std::nullopt);
    EXPECT_EQ(s.ReadInteger("\\Software\\K", "BadInt"), std::nullopt);
    EXPECT_EQ(s.ReadInteger("\\Software\\K", "TooLong"), std::nullopt);
    EXPECT_EQ(s.ReadString("\\Software\\K", "Later"), std::nullopt);  // a broken escape
    EXPECT_FALSE(s.ValueExists("\\Software\\K", "Orphan"));
}

TEST_F(SettingsStoreTest, SaveIntoAFolderThatCannotBeMadeIsAFileError) {
    // A regular file stands where a folder is needed, which fails for root too, unlike a folder
    // without write permission.
    WriteWholeFile(Path("plainfile"), "x");
    SettingsStore s(Path("plainfile/vl3view/settings.ini"));
    s.WriteInteger("\\Software\\K", "A", 1);
    EXPECT_THROW(s.Save(), FileError);
}

// Quadratic matching took a minute over a file like this one; found by name, it reads at
// once. Values keep their order and a later line of the same name wins.
TEST_F(SettingsStoreTest, AFileOfManyValuesReadsInOnePass) {
    std::string text;
    for (int s = 0; s < 1000; ++s) text += "[Software\\Many\\" + std::to_string(s) + "]\nV=dword:00000001\n";
    text += "[Software\\Big]\n";
    // Value i holds i % 10, so Value99999 is 9, Value7 is 7 and Value1 is 1.
    for (int i = 0; i < 100000; ++i)
        text += "Value" + std::to_string(i) + "=dword:" + std::to_string(i % 10) + "\n";
    // Differs from Value7 only in case, so it must replace that 7 with 9.
    text += "value7=dword:00000009\n";
    WriteWholeFile(Path("settings.ini"), text);
    const auto start = std::chrono::steady_clock::now();
    SettingsStore store(Path("settings.ini"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(store.ReadInteger("\\software\\big", "VALUE99999"), 9);
    EXPECT_EQ(store.ReadInteger("\\Software\\Big", "Value7"), 9);
    EXPECT_EQ(store.ReadInteger("\\Software\\Many\\999", "v"), 1);
    // Removes the section's first value; Value1, right behind it, must still be found under its
    // own name.
    store.DeleteValue("\\Software\\Big", "Value0");
    EXPECT_FALSE(store.ValueExists("\\Software\\Big", "Value0"));
    EXPECT_EQ(store.ReadInteger("\\Software\\Big", "Value1"), 1);
}
