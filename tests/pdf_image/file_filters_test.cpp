// What every filter that writes files does when a run cannot or should not write: no file
// name, a folder that is not there, a run that fails part-way, and a run stopped by the
// user. One table over the five of them, so that they cannot drift apart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/export_filter.h"
#include "export/txt_export.h"
#include "pdf_image/image_export.h"
#include "pdf_image/pdf_export.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/serializer.h"
#include "storage/xml_document.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {

struct Format {
    const char* name;
    std::function<std::unique_ptr<TvlmCustomExportFilter>()> make;
    // The files a run of three pages writes for the file name "out.<ext>", by page.
    std::vector<std::string> files;
    // Whether the pages go into one file (written at the end) or one file each.
    bool oneFile;
};

std::vector<Format> Formats() {
    return {
        {"txt",
         [] {
             auto f = std::make_unique<TvlmTXTExport>(true);
             f->UseSavedProps = false;
             return f;
         },
         {"out.txt"},
         true},
        {"pdf", [] { return std::make_unique<TvlmPDFExport>(true); }, {"out.pdf"}, true},
        {"bmp",
         [] { return std::make_unique<TvlmBMPExport>(true); },
         {"out.1.bmp", "out.2.bmp", "out.3.bmp"},
         false},
        {"jpeg",
         [] { return std::make_unique<TvlmJPEGExport>(true); },
         {"out.1.jpg", "out.2.jpg", "out.3.jpg"},
         false},
        {"tiff",
         [] { return std::make_unique<TvlmTIFFExport>(true); },
         {"out.1.tif", "out.2.tif", "out.3.tif"},
         false},
    };
}

std::unique_ptr<TvlmReport> ThreePages() {
    std::string pages;
    for (int i = 1; i <= 3; ++i)
        pages +=
            "<TvlmReportPage Name=\"P\"><TvlmMemoView Name=\"M\" Left=\"10\" Top=\"10\" Width=\"200\" "
            "Height=\"20\" GroupIndex=\"0\" Memo.Text=\"page " +
            std::to_string(i) + "\"/></TvlmReportPage>";
    return testsupport::ReportFromXml(testsupport::ReportXml(pages));
}

// The file name as the filter's published property, set by name as the command line does
// (the text export calls it "Filename").
void SetFileName(TvlmCustomExportFilter& filter, const std::string& name) {
    TvlmXMLSerializer reader;
    reader.TextToProperties("FileName=\"" + EscapeXMLText(name) + "\"", filter);
    ASSERT_TRUE(reader.Errors.empty()) << reader.Errors.front();
}

std::string Extension(const Format& f) {
    return f.files.front().substr(f.files.front().rfind('.'));
}

}  // namespace

TEST(FileFilters, WithoutAFileNameARunWritesNothing) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        auto report = ThreePages();
        TempDir dir;
        auto filter = format.make();
        filter->ShowDialog = false;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());  // a relative empty name would land here
        EXPECT_TRUE(RunExport(report->PreviewPages(), filter.get()));
        std::filesystem::current_path(before);
        EXPECT_TRUE(dir.Names().empty());
    }
}

TEST(FileFilters, AFolderThatIsNotThereIsAFileErrorAndCreatesNothing) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        auto report = ThreePages();
        TempDir dir;
        auto filter = format.make();
        filter->ShowDialog = false;
        SetFileName(*filter, dir.File("missing/out" + Extension(format)));
        EXPECT_THROW(RunExport(report->PreviewPages(), filter.get()), plat::FileError);
        EXPECT_TRUE(dir.Names().empty());
    }
}

// A run that fails on its second page: a document of the whole run keeps the old file; one
// file per page keeps the old files of the pages not written. No temporary file is left.
TEST(FileFilters, AFailedRunKeepsTheOldFilesAndLeavesNoTemporaryOne) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        auto report = ThreePages();
        TempDir dir;
        for (const std::string& name : format.files) plat::WriteWholeFile(dir.File(name), "old");
        auto filter = format.make();
        filter->ShowDialog = false;
        SetFileName(*filter, dir.File("out" + Extension(format)));
        report->PreviewPages().PageProgressEvent = [](int page) {
            if (page == 2) throw plat::Error("the second page breaks");
        };
        EXPECT_THROW(RunExport(report->PreviewPages(), filter.get()), plat::Error);
        EXPECT_EQ(dir.Names(), std::vector<std::string>(format.files.begin(), format.files.end()));
        for (size_t i = 0; i < format.files.size(); ++i) {
            const bool replaced = !format.oneFile && i == 0;  // the first page's image was done
            EXPECT_EQ(testsupport::ReadFileBytes(dir.File(format.files[i])) == "old", !replaced)
                << format.files[i];
        }
    }
}

// Stopping during the second page: that page is finished, the run ends normally, and the
// output holds the pages done so far.
TEST(FileFilters, AStoppedRunKeepsThePagesDoneSoFar) {
    for (const Format& format : Formats()) {
        SCOPED_TRACE(format.name);
        auto report = ThreePages();
        TempDir dir;
        auto filter = format.make();
        filter->ShowDialog = false;
        SetFileName(*filter, dir.File("out" + Extension(format)));
        TvlmPreviewPages& pages = report->PreviewPages();
        pages.PageProgressEvent = [&pages](int page) {
            if (page == 2) pages.StopRequested = true;
        };
        EXPECT_TRUE(RunExport(pages, filter.get()));
        if (format.oneFile) {
            EXPECT_EQ(dir.Names(), std::vector<std::string>{format.files.front()});
            const std::string bytes = testsupport::ReadFileBytes(dir.File(format.files.front()));
            if (std::string(format.name) == "pdf") {
                EXPECT_NE(bytes.find("/Count 2\r\n"), std::string::npos);
            } else {
                EXPECT_NE(bytes.find("page 2"), std::string::npos) << bytes;
                EXPECT_EQ(bytes.find("page 3"), std::string::npos) << bytes;
            }
        } else {
            EXPECT_EQ(dir.Names(), std::vector<std::string>(format.files.begin(), format.files.begin() + 2));
        }
    }
}
