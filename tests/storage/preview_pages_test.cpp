/*
 * Exercises the page container of a report: loading XML or gzip data, building pages on request,
 * editing, caching and saving them. A test feeds a document through Load and then asks pages() for
 * page objects, which are built from the page elements, the source pages and the dictionary. Edits
 * to a built page reach the document only through ModifyPage, which also frees that page. The
 * saving and corruption tests depend on the compressor object defined at the end, which must exist
 * while they run.
 */
#include "storage/preview_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "objects/bands.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/gzip_compressor.h"
#include "storage/report.h"

namespace fs = std::filesystem;

namespace {

// VL3_TEST_DATA is a macro that the build has to define as the folder of the test data.
std::string Fixture(const std::string& name) {
    return plat::ReadWholeFile(std::string(VL3_TEST_DATA) + "/" + name);
}

class PreviewPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("vl3-pp-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // With this set, the corrupt-file test finds its failure in report_.Errors() and not as an
        // exception.
        report_.EngineOptions.SilentMode = true;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The stream ends with this call although GetPage builds pages later, so the container must
    // have taken what it needs by then. Exceptions from loading pass through to the test.
    void Load(const std::string& xml) {
        plat::MemoryStream s(xml);
        pages().LoadFromStream(s, false);
    }
    // Gives the bytes as a saved report holds them, which is gzip data here;
    // Document().SaveToStream gives the plain XML.
    std::string Saved() {
        plat::MemoryStream out;
        pages().SaveToStream(out);
        return out.Data();
    }
    TvlmPreviewPages& pages() { return report_.PreviewPages(); }

    fs::path dir_;
    TvlmReport report_;
};

}  // namespace

TEST_F(PreviewPagesTest, BuildsPagesFromSourceObjectsAndDifferences) {
    Load(Fixture("small_report.xml"));
    ASSERT_EQ(pages().Count(), 3);
    // A4 is 210 by 297 mm; at 3.77953 pixels per mm that is 793.7 by 1122.5, rounded to 794 by
    // 1123. Page 2 is landscape and has the two swapped.
    EXPECT_EQ(pages().PageSize(0), std::make_pair(794, 1123));
    EXPECT_EQ(pages().PageSize(2), std::make_pair(1123, 794));

    TvlmReportPage* p0 = pages().GetPage(0);
    ASSERT_NE(p0, nullptr);
    // Only direct children are counted. The memo sits inside the band, and FindObject reaches it
    // there.
    ASSERT_EQ(p0->ObjectCount(), 1);
    TvlmComponent* band = p0->Objects(0);
    EXPECT_EQ(band->ClassName(), "TvlmMasterData");
    auto* memo = dynamic_cast<TvlmMemoView*>(p0->FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Parent(), band);
    EXPECT_DOUBLE_EQ(memo->Left(), 10);
    EXPECT_DOUBLE_EQ(memo->Width(), 200);
    EXPECT_DOUBLE_EQ(memo->Height(), 19);  // from the source object
    EXPECT_EQ(memo->Memo.Lines, std::vector<std::string>{"Hello"});
    // The band was arranged to the printable width.
    EXPECT_NEAR(band->Width(), 190 * 3.77953, 1e-9);

    TvlmReportPage* p1 = pages().GetPage(1);
    auto* memo1 = dynamic_cast<TvlmMemoView*>(p1->FindObject("Memo1"));
    ASSERT_NE(memo1, nullptr);
    EXPECT_EQ(memo1->Memo.Lines, (std::vector<std::string>{"Second", "line"}));
    EXPECT_EQ(memo1->Font().Name(), "Courier New");
    EXPECT_FALSE(memo1->ParentFont());
    // An element named by its class carries its whole description and gets no name.
    ASSERT_EQ(p1->ObjectCount(), 2);
    EXPECT_EQ(p1->Objects(1)->Name(), "");
    EXPECT_DOUBLE_EQ(p1->Objects(1)->Top(), 300);

    TvlmReportPage* p2 = pages().GetPage(2);
    EXPECT_EQ(p2->Orientation(), poLandscape);
    EXPECT_EQ(p2->ObjectCount(), 1);
}

TEST_F(PreviewPagesTest, SaveWritesPageElementsBackVerbatimWithoutUnloadMarkers) {
    Load(Fixture("small_report.xml"));
    std::string xml = Saved();
    ASSERT_EQ(xml.substr(0, 2), "\x1f\x8b");  // the compressor below is installed
    // The saved data goes through a second report, so this covers unpacking as well. Writing that
    // report's document directly then gives uncompressed XML to search.
    plat::MemoryStream packed(xml);
    TvlmReport again;
    again.PreviewPages().LoadFromStream(packed, false);
    plat::MemoryStream plainOut;
    TvlmXMLDocument& doc = again.PreviewPages().Document();
    doc.SaveToStream(plainOut);
    const std::string& s = plainOut.Data();
    // Page elements must keep their short form, holding only what differs from the source objects,
    // and not be expanded into full descriptions.
    EXPECT_NE(
        s.find("<previewpages><page0><b1 t=\"0\"><m1 l=\"10\" w=\"200\" x=\"Hello\"/><p1/></b1></page0>"),
        std::string::npos)
        << s;
    EXPECT_NE(s.find("<page1><m2 x=\"landscape\"/></page1>"), std::string::npos);
    EXPECT_EQ(s.find("ld=\"0\""), std::string::npos);
    EXPECT_EQ(s.find('\n'), std::string::npos);
    EXPECT_NE(s.find("<dictionary><b1 name=\"Page0.MasterData1\"/><m1 name=\"Page0.Memo1\"/>"
                     "<m2 name=\"Page1.Memo1\"/><p1 name=\"Page0.Picture1\"/></dictionary>"),
              std::string::npos);
    EXPECT_EQ(again.PreviewPages().Count(), 3);
}

TEST_F(PreviewPagesTest, SecondLoadReplacesTheFirst) {
    Load(Fixture("small_report.xml"));
    // Builds a page first, so that the second load also meets a container with a page already in
    // use.
    pages().GetPage(0);
    Load(
        "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage Name=\"P\" PaperSize=\"11\"/>"
        "</previewpages></preparedreport>");
    ASSERT_EQ(pages().Count(), 1);
    EXPECT_EQ(pages().SourcePages().size(), 0u);
    // 148 by 210 mm at 3.77953 pixels per mm is 559.4 by 793.7.
    EXPECT_EQ(pages().PageSize(0), std::make_pair(559, 794));  // A5 complete page
    // In the first document this anchor leads to page 3; now it is unknown and gives 1.
    EXPECT_EQ(pages().GetAnchorPage("a1"), 1);
}

TEST_F(PreviewPagesTest, PageOfAMissingSourcePageFailsWithAListIndexError) {
    Load(
        "<?xml version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage "
        "Name=\"P\"/><page3><m1/></page3>"
        "</previewpages></preparedreport>");
    // Loading succeeds although page3 has no source page. The error comes when that page is built
    // or measured, and the other page stays usable.
    EXPECT_NE(pages().GetPage(0), nullptr);
    EXPECT_THROW(pages().GetPage(1), plat::ListIndexError);
    EXPECT_THROW(pages().PageSize(1), plat::ListIndexError);
}

TEST_F(PreviewPagesTest, DictionaryEntryForAMissingPageIsAnError) {
    // One index lies past the end and one is negative. Unlike a page element without its source
    // page, such an entry already makes the load fail.
    for (const char* name : {"Page7.Memo1", "Page-1.T"}) {
        try {
            Load(
                std::string("<?xml version=\"1.0\"?><preparedreport><previewpages/><dictionary><m1 name=\"") +
                name + "\"/></dictionary></preparedreport>");
            ADD_FAILURE() << name << " was accepted";
        } catch (const plat::ListIndexError& e) {
            // The message names what is wrong, not a list position.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("does not have"), std::string::npos) << e.what();
        }
    }
}

TEST_F(PreviewPagesTest, UnknownElementOnAPageFailsThatPageOnly) {
    Load(Fixture("small_report.xml"));
    TvlmXMLItem* page1 = pages().PagesElement()->Items(1);
    // Added before page 1 is first built, so GetPage meets a name that is neither in the
    // dictionary nor a class.
    page1->Add()->SetName("zz9");
    EXPECT_THROW(pages().GetPage(1), plat::ClassNotFoundError);
    EXPECT_NE(pages().GetPage(0), nullptr);
}

TEST_F(PreviewPagesTest, AnchorsFindTheLastMatchIgnoringCase) {
    Load(Fixture("small_report.xml"));
    // Anchor pages count from 1, so 3 means the page at index 2, and an unknown name falls back to
    // the first page.
    EXPECT_EQ(pages().GetAnchorPage("a1"), 3);
    EXPECT_EQ(pages().GetAnchorPage("nowhere"), 1);
}

TEST_F(PreviewPagesTest, PageEditing) {
    Load(Fixture("small_report.xml"));
    pages().AddEmptyPage(1);
    ASSERT_EQ(pages().Count(), 4);
    // The new element refers to source page 0 and has no children, so it yields that page's setup
    // without its objects. Pages from index 1 onward move up by one until DeletePage removes it.
    EXPECT_EQ(pages().PagesElement()->Items(1)->Name(), "page0");
    EXPECT_EQ(pages().GetPage(1)->ObjectCount(), 0);
    pages().DeletePage(1);
    EXPECT_EQ(pages().Count(), 3);

    TvlmReportPage* p0 = pages().GetPage(0);
    // This changes the built object only; the document still has the old text until ModifyPage
    // writes the page into it.
    static_cast<TvlmMemoView*>(p0->FindObject("Memo1"))->Memo.SetText("edited");
    pages().ModifyPage(0, *p0);  // p0 is freed by the edit
    std::string xml;
    {
        plat::MemoryStream out;
        pages().Document().SaveToStream(out);
        xml = out.Data();
    }
    // A page built from its source page copies the source's properties, not its name.
    size_t at = xml.find("<previewpages><TvlmReportPage Name=\"\" PaperWidth=");
    ASSERT_NE(at, std::string::npos) << xml;
    EXPECT_NE(xml.find("Memo.Text=\"edited\"", at), std::string::npos);
    // The page has to be fetched again, as p0 no longer points to a live object.
    EXPECT_EQ(static_cast<TvlmMemoView*>(pages().GetPage(0)->FindObject("Memo1"))->Memo.Lines[0], "edited");

    Load(
        "<?xml "
        "version=\"1.0\"?><preparedreport><previewpages><TvlmReportPage/></previewpages></preparedreport>");
    pages().DeletePage(0);
    // The only page cannot be deleted: the call leaves the count at 1.
    EXPECT_EQ(pages().Count(), 1);
    Load("<?xml version=\"1.0\"?><preparedreport/>");
    pages().AddEmptyPage(0);
    // With no pages at all, AddEmptyPage adds nothing.
    EXPECT_EQ(pages().Count(), 0);
}

TEST_F(PreviewPagesTest, CacheKeepsFiftyPagesAndRebuildsTheOldest) {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    for (int i = 0; i < 60; ++i) xml += "<TvlmReportPage Name=\"P" + std::to_string(i) + "\"/>";
    Load(xml + "</previewpages></preparedreport>");
    // A mark that a page rebuilt from the file does not have tells a cached page from a
    // rebuilt one (addresses cannot: a freed page's memory may be reused).
    pages().GetPage(0)->SetTop(123);
    // The mark is still there, so the second request returned the same cached object.
    EXPECT_EQ(pages().GetPage(0)->Top(), 123);
    // Pages 1 to 50 together with page 0 make 51, one more than the cache keeps, so the oldest has
    // to go.
    for (int i = 1; i <= 50; ++i) pages().GetPage(i)->SetTop(7);
    // Fifty later pages pushed page 0 out: it is built again, unmarked.
    TvlmReportPage* again = pages().GetPage(0);
    EXPECT_EQ(again->Name(), "P0");
    EXPECT_EQ(again->Top(), 0);
    // The latest pages are still the cached objects.
    EXPECT_EQ(pages().GetPage(50)->Top(), 7);
    // Rebuilding page 0 needed a place too, and it must not have cost one of the most recently
    // built pages.
    EXPECT_EQ(pages().GetPage(49)->Top(), 7);
}

TEST_F(PreviewPagesTest, CorruptCompressedFileLeavesTheContainerEmptyWithAnError) {
    Load(Fixture("small_report.xml"));
    std::string packed = Saved();
    // Changes four bits of a byte in the middle. The gzip signature stays intact, so the data is
    // still taken for a compressed file and fails while being unpacked.
    packed[packed.size() / 2] ^= 0x55;
    Load(packed);
    // The three pages loaded earlier are gone too; a failed load does not bring them back.
    EXPECT_EQ(pages().Count(), 0);
    ASSERT_EQ(report_.Errors().size(), 1u);
    EXPECT_EQ(report_.Errors()[0], "Stream decompress error");
}

TEST_F(PreviewPagesTest, SaveToFileReplacesOnlyWhenComplete) {
    Load(Fixture("small_report.xml"));
    std::string target = (dir_ / "report.vl3").string();
    // An existing target makes the save replace a file and not just create one.
    plat::WriteWholeFile(target, "old contents");
    pages().SaveToFile(target);
    TvlmReport back;
    back.PreviewPages().LoadFromFile(target, true);
    EXPECT_EQ(back.PreviewPages().Count(), 3);
    // Only the target remains: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    EXPECT_THROW(pages().SaveToFile((dir_ / "missing-folder" / "x.vl3").string()), plat::FileError);
    // The second argument chooses how a missing file is reported: false returns false, true throws
    // FileError.
    EXPECT_FALSE(pages().LoadFromFile((dir_ / "absent.vl3").string(), false));
    EXPECT_EQ(pages().Count(), 3);  // a missing file leaves the container alone
    EXPECT_THROW(pages().LoadFromFile((dir_ / "absent.vl3").string(), true), plat::FileError);
}

// Keeps a compressor registered for the whole test program, as the viewer does.
static TvlmGZipCompressor g_compressor;
