// Loading a file with the file cache on: pages that leave the page cache are dropped
// (loaded pages keep their bytes, so nothing needs the temporary file) and come back
// unchanged, also through a save; nothing is left in the temporary folder.
#include <gtest/gtest.h>

#include "objects/memo.h"
#include "objects/page.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

namespace {

std::string PageText(TvlmPreviewPages& pages, int index) {
    TvlmReportPage* page = pages.GetPage(index);
    auto* memo = page ? dynamic_cast<TvlmMemoView*>(page->FindObject("M")) : nullptr;
    return memo ? memo->Memo.Text() : std::string("(none)");
}

}  // namespace

TEST(FileCache, LoadedPagesLeaveTheCacheAndComeBackUnchanged) {
    testsupport::TempDir dir;
    std::string pages;
    for (int i = 1; i <= 60; ++i)
        pages +=
            "<TvlmReportPage Name=\"P\" ld=\"0\"><TvlmMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"100\" "
            "Height=\"20\" GroupIndex=\"0\" Memo.Text=\"page " +
            std::to_string(i) + "\"/></TvlmReportPage>";
    std::string saved;
    {
        TvlmReport report;
        report.EngineOptions.SilentMode = true;
        report.EngineOptions.UseFileCache = true;
        report.EngineOptions.TempDir = dir.Path().string();
        plat::MemoryStream in(testsupport::ReportXml(pages));
        report.PreviewPages().LoadFromStream(in, false);
        TvlmPreviewPages& p = report.PreviewPages();
        ASSERT_EQ(p.Count(), 60);
        for (int i = 0; i < 60; ++i) EXPECT_EQ(PageText(p, i), "page " + std::to_string(i + 1) + "\r\n");
        // The first pages left the cache and are built again from what the file said.
        for (int i : {0, 5, 59, 1}) EXPECT_EQ(PageText(p, i), "page " + std::to_string(i + 1) + "\r\n") << i;
        plat::MemoryStream out;
        p.SaveToStream(out);
        saved = out.Data();
    }
    EXPECT_EQ(dir.FileCount(), 0);
    auto again = testsupport::ReportFromXml(saved);
    ASSERT_EQ(again->PreviewPages().Count(), 60);
    for (int i : {0, 9, 30, 59})
        EXPECT_EQ(PageText(again->PreviewPages(), i), "page " + std::to_string(i + 1) + "\r\n") << i;
}
