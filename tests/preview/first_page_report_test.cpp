// The first page of a file read from its two ends: where the first page element ends, which
// part of the end is whole sections, and a page drawn from them exactly as from the whole
// file; files it must not serve (the page shows the page count, broken files) give none.
#include "preview/first_page_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "preview/background_load.h"
#include "storage/gzip_compressor.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "support/test_support.h"

#ifndef VL3_SAMPLE_TOOL
#error "the first-page tests run the sample-report generator (VL3_SAMPLE_TOOL)"
#endif

namespace {

using testsupport::ShellQuote;

std::string Sample(const testsupport::TempDir& dir, const std::string& name, const std::string& options) {
    const std::string file = dir / name;
    testsupport::CommandResult r =
        testsupport::RunCommand(ShellQuote(VL3_SAMPLE_TOOL) + " " + ShellQuote(file) + " " + options);
    EXPECT_EQ(r.status, 0) << r.output;
    return file;
}

plat::Bitmap DrawFirstPage(TvlmReport& report) {
    auto [w, h] = report.PreviewPages().PageSize(0);
    plat::Bitmap sheet(w, h, 0xFFFFFFFF);
    std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
    report.PreviewPages().DrawPage(0, *canvas, 1, 1, 0, 0);
    canvas.reset();
    return sheet;
}

std::unique_ptr<TvlmReport> LoadWhole(const std::string& file) {
    TvlmGZipCompressor gzip;
    auto report = std::make_unique<TvlmReport>();
    report->EngineOptions.SilentMode = true;
    report->PreviewPages().LoadFromFile(file, true);
    return report;
}

}  // namespace

TEST(FirstPageReport, FindsTheEndOfTheFirstPageElement) {
    struct Case {
        const char* text;
        std::optional<std::string> page;  // nullopt: read on; "": no page to be had
    };
    const std::string head = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    const Case cases[] = {
        {"<page1><b1 t=\"0\"><m1 x=\"a&#62;b\"/></b1></page1><page0>",
         "<page1><b1 t=\"0\"><m1 x=\"a&#62;b\"/></b1></page1>"},
        {"<page1 note=\"x>y\"><b1/></page1>", "<page1 note=\"x>y\"><b1/></page1>"},
        {"<page1/><page0>", "<page1/>"},
        {"<page1><b1><b1></b1></b1></page1>", "<page1><b1><b1></b1></b1></page1>"},
        {"<page1><b1 t=\"0\"><m1 x=\"unfinished", std::nullopt},
        {"<page1><b1/></pa", std::nullopt},
        {"</previewpages>", ""},
        {"<page1><!-- note --></page1>", ""},
    };
    for (const Case& c : cases) {
        const std::string text = head + c.text;
        std::optional<size_t> end = FirstPageEnd(text);
        SCOPED_TRACE(c.text);
        ASSERT_EQ(end.has_value(), c.page.has_value());
        if (!end) continue;
        EXPECT_EQ(*end == 0 ? std::string() : text.substr(head.size(), *end - head.size()), *c.page);
    }
    EXPECT_FALSE(FirstPageEnd("<?xml version=\"1.0\"?><preparedreport><previewpa").has_value());
    // A section of another name is no pages section.
    EXPECT_FALSE(FirstPageEnd("<previewpagesX><page1/>").has_value());
}

TEST(FirstPageReport, TakesWholeSectionsFromTheEnd) {
    const std::string end = "<sourcepages><TvlmReportPage/></sourcepages><dictionary/></preparedreport>";
    struct Case {
        std::string tail, withOutline, without;
    };
    const std::string outline = "<outline><item/></outline>";
    const Case cases[] = {
        {"m1/></page9></previewpages><anchors/>" + outline + end, "<anchors/>" + outline + end, end},
        {"t=\"1\"/></anchors>" + outline + end, outline + end, end},
        {"item/></outline>" + end, end, end},
        // Not known far enough back, or not the end of a report.
        {"ages><TvlmReportPage/></sourcepages><dictionary/></preparedreport>", "", ""},
        {"</outline>" + end.substr(0, end.size() - 5), "", ""},
        {"</outline><dictionary/></preparedreport>", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SectionsAfterPages(c.tail, true), c.withOutline) << c.tail;
        EXPECT_EQ(SectionsAfterPages(c.tail, false), c.without) << c.tail;
    }
}

TEST(FirstPageReport, DrawsTheFirstPageAsTheWholeFileDoes) {
    testsupport::CodePageGuard cp(950);
    testsupport::TempDir dir;
    const std::string file = Sample(dir, "report.vl3", "--pages 40");
    std::atomic<bool> stop{false};
    std::unique_ptr<TvlmReport> first = LoadFirstPageReport(file, stop, {0, kFirstPageMaxFileSize, true});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PreviewPages().Count(), 1);
    std::unique_ptr<TvlmReport> whole = LoadWhole(file);
    ASSERT_EQ(whole->PreviewPages().Count(), 40);
    EXPECT_EQ(first->PreviewPages().PageSize(0), whole->PreviewPages().PageSize(0));
    const plat::Bitmap a = DrawFirstPage(*first), b = DrawFirstPage(*whole);
    EXPECT_TRUE(a.Pixels() == b.Pixels());
    // The outline came along from the end of the file, when asked for.
    EXPECT_EQ(first->PreviewPages().Outline().Count(), whole->PreviewPages().Outline().Count());
    EXPECT_GT(first->PreviewPages().Outline().Count(), 0);
    std::unique_ptr<TvlmReport> bare = LoadFirstPageReport(file, stop, {0, kFirstPageMaxFileSize, false});
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->PreviewPages().Outline().Count(), 0);
    EXPECT_TRUE(DrawFirstPage(*bare).Pixels() == b.Pixels());

    // Small files load whole instead, and so do files too large to inflate from memory; a
    // stopped read gives nothing.
    EXPECT_EQ(LoadFirstPageReport(file, stop), nullptr);
    EXPECT_EQ(LoadFirstPageReport(file, stop, {0, 1000, false}), nullptr);
    stop = true;
    EXPECT_EQ(LoadFirstPageReport(file, stop, {0}), nullptr);
}

TEST(FirstPageReport, GivesNoneWhereThePageCannotBeHadFromTheEnds) {
    testsupport::CodePageGuard cp(950);
    testsupport::TempDir dir;
    std::atomic<bool> stop{false};
    // Every page of the listing shows the page count, known only once all is read.
    EXPECT_EQ(LoadFirstPageReport(Sample(dir, "listing.vl3", "--listing --pages 20"), stop, {0}), nullptr);
    // A file cut short, one that is not a report, one that is not there.
    const std::string report = Sample(dir, "report.vl3", "--pages 20");
    std::string bytes = testsupport::ReadFileBytes(report);
    for (size_t keep : {bytes.size() / 2, bytes.size() - 9, size_t{100}}) {
        std::ofstream(dir / "cut.vl3", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(keep));
        EXPECT_EQ(LoadFirstPageReport(dir / "cut.vl3", stop, {0}), nullptr) << keep;
    }
    std::ofstream(dir / "text.vl3") << "not a report at all";
    EXPECT_EQ(LoadFirstPageReport(dir / "text.vl3", stop, {0}), nullptr);
    EXPECT_EQ(LoadFirstPageReport(dir / "missing.vl3", stop, {0}), nullptr);
}

namespace {

TvlmBackgroundLoad::Result Wait(TvlmBackgroundLoad& load) {
    for (int i = 0; i < 3000 && !load.Finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(load.Finished());
    return load.TakeResult();
}

}  // namespace

TEST(BackgroundLoad, HandsOverTheWholeReportOrWhyNot) {
    testsupport::CodePageGuard cp(950);
    testsupport::TempDir dir;
    const std::string report = Sample(dir, "report.vl3", "--pages 30");
    std::ofstream(dir / "broken.vl3") << "this is not a report";
    std::string bytes = testsupport::ReadFileBytes(report);
    // The content's checksum is wrong: found only once everything is read.
    bytes[4] ^= 0x55;
    std::ofstream(dir / "late.vl3", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    std::atomic<int> changes{0};
    TvlmBackgroundLoad good(report);
    good.OnChange([&changes] { ++changes; });
    TvlmBackgroundLoad::Result r = Wait(good);
    ASSERT_NE(r.report, nullptr) << r.error;
    EXPECT_TRUE(r.existed);
    EXPECT_EQ(r.report->PreviewPages().Count(), 30);
    EXPECT_FALSE(r.report->EngineOptions.SilentMode);
    EXPECT_TRUE(r.errors.empty()) << r.errors;
    EXPECT_GE(changes.load(), 1);
    // Told at once when it is already there.
    bool told = false;
    good.OnChange([&told] { told = true; });
    EXPECT_TRUE(told);

    TvlmBackgroundLoad missing(dir / "missing.vl3");
    r = Wait(missing);
    ASSERT_NE(r.report, nullptr);
    EXPECT_FALSE(r.existed);
    EXPECT_EQ(r.report->PreviewPages().Count(), 0);

    TvlmBackgroundLoad broken(dir / "broken.vl3");
    r = Wait(broken);
    EXPECT_EQ(r.report, nullptr);
    EXPECT_FALSE(r.error.empty());

    TvlmBackgroundLoad late(dir / "late.vl3");
    r = Wait(late);
    // The damage is reported as the errors box the window shows, with an empty report.
    const bool reported = !r.error.empty() || !r.errors.empty();
    EXPECT_TRUE(reported);
    if (r.report) {
        EXPECT_EQ(r.report->PreviewPages().Count(), 0);
    }
}

TEST(BackgroundLoad, StopsWhenNotWanted) {
    testsupport::CodePageGuard cp(950);
    testsupport::TempDir dir;
    const std::string report = Sample(dir, "report.vl3", "--pages 2000");
    auto load = std::make_unique<TvlmBackgroundLoad>(report);
    load->Stop();
    TvlmBackgroundLoad::Result r = Wait(*load);
    EXPECT_EQ(r.report, nullptr);
    // Going away in the middle waits for the workers and leaves nothing running.
    load = std::make_unique<TvlmBackgroundLoad>(report);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    load.reset();
}
