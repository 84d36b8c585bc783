// Where each report was left: found again only for the same file (path, size and time),
// the newest first, and at most a few hundred files kept.
#include "preview/report_places.h"

#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "support/test_support.h"

TEST(ReportPlaces, SameFileOnlyAndSurvivesTheStoreFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File("settings.ini");
    const TvlmFileStamp file{"/home/甲/月報\t表.vl3", 12345, 1700000000};
    {
        plat::SettingsStore store(path);
        TvlmReportPlaces places(store);
        EXPECT_FALSE(places.Find(file));
        places.Remember(file, {37, 2, 1.5, 0});
        places.Remember({"/other.vl3", 1, 2}, {3, 0, 0.75});
        store.Save();
    }
    plat::SettingsStore store(path);
    TvlmReportPlaces places(store);
    const std::optional<TvlmReportPlace> found = places.Find(file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->PageNo, 37);
    EXPECT_EQ(found->ZoomMode, 2);
    EXPECT_DOUBLE_EQ(found->Zoom, 1.5);
    EXPECT_EQ(found->OutlineVisible, 0);
    // Rewritten on disk: another size or time is another report.
    EXPECT_FALSE(places.Find({file.Path, 12346, file.ModifiedSeconds}));
    EXPECT_FALSE(places.Find({file.Path, file.Size, file.ModifiedSeconds + 1}));
    // Remembered again, the file keeps one entry with the new place.
    places.Remember(file, {2, 0, 1});
    EXPECT_EQ(places.Find(file)->PageNo, 2);
    const std::string text = *store.ReadString(TvlmReportPlaces::kKey, "Files");
    EXPECT_EQ(text.find("月報"), text.rfind("月報"));
}

TEST(ReportPlaces, KeepsTheNewestUpToTheCapAndSkipsDamagedLines) {
    testsupport::TempDir dir;
    plat::SettingsStore store(dir.File("settings.ini"));
    store.WriteString(TvlmReportPlaces::kKey, "Files",
                      "x\tbad\n1\t2\t0\t0\t1\t1\t/page-zero.vl3\n5\t6\t4\t1\t1\t-1\t/good.vl3\n");
    TvlmReportPlaces places(store);
    EXPECT_FALSE(places.Find({"/page-zero.vl3", 1, 2}));
    ASSERT_TRUE(places.Find({"/good.vl3", 5, 6}));
    for (int i = 0; i < static_cast<int>(TvlmReportPlaces::kMaxEntries) + 20; ++i)
        places.Remember({"/r" + std::to_string(i) + ".vl3", i, i}, {i + 1, 0, 1});
    const std::string text = *store.ReadString(TvlmReportPlaces::kKey, "Files");
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), TvlmReportPlaces::kMaxEntries);
    const int newest = static_cast<int>(TvlmReportPlaces::kMaxEntries) + 19;
    EXPECT_EQ(places.Find({"/r" + std::to_string(newest) + ".vl3", newest, newest})->PageNo, newest + 1);
    EXPECT_FALSE(places.Find({"/r0.vl3", 0, 0}));
    EXPECT_FALSE(places.Find({"/good.vl3", 5, 6}));
}
