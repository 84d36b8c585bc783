// The report templates of the sample report and the fixed texts they use. Internal to the
// generator.
#pragma once

#include <memory>
#include <string>

#include "objects/bands.h"
#include "objects/dmp_objects.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"

namespace sample {

// Every Chinese text of the sample, converted once from UTF-8 to the ANSI code page.
struct Texts {
    Texts();
    std::string reportTitle;               // 中文報表
    std::string page;                      // 頁
    std::string total;                     // 合計
    std::string subtotal;                  // 小計
    std::string section;                   // 節
    std::string sectionPrefix;             // 第
    std::string remark;                    // 備註
    std::string draft;                     // 草稿
    std::string cover;                     // 封面
    std::string itemNo, itemName, amount;  // column captions
    std::string footerNote;                // two lines
    std::string subtitle;                  // three lines
    std::string dmpTitle;
    std::string dmpListing;  // outline text of the dot-matrix page
    std::string mingFont;    // 新細明體
    std::string kaiFont;     // 標楷體
    std::string products[10];
};
const Texts& T();

constexpr int32_t kChineseCharset = 136;

// Creates a child of class C under parent and returns it. Bounds are set after adoption,
// since objects on a dot-matrix page snap them to the character grid of that page.
template <class C>
C* Add(TvlmComponent& parent, const std::string& name, double l, double t, double w, double h) {
    auto owned = std::make_unique<C>();
    C* c = owned.get();
    c->SetName(name);
    parent.AddChild(std::move(owned));
    c->SetBounds(l, t, w, h);
    return c;
}

// Source page 0: the data page.
struct DataTemplate {
    TvlmReportPage page;
    TvlmPageHeader* header = nullptr;
    TvlmMemoView* title = nullptr;
    TvlmMemoView* pageNo = nullptr;
    TvlmMemoView* sectionText = nullptr;
    TvlmLineView* headerLine = nullptr;
    TvlmPictureView* logo = nullptr;
    TvlmColumnHeader* columns = nullptr;
    TvlmMasterData* row = nullptr;
    TvlmShapeView* rowBox = nullptr;
    TvlmMemoView* itemNo = nullptr;
    TvlmMemoView* itemName = nullptr;
    TvlmMemoView* amount = nullptr;
    TvlmPageFooter* footer = nullptr;
    TvlmMemoView* total = nullptr;
    TvlmMemoView* sideNote = nullptr;
    TvlmMemoView* footerNote = nullptr;
    TvlmPictureView* chart = nullptr;
};

// Source page 1: the cover.
struct CoverTemplate {
    TvlmReportPage page;
    TvlmReportTitle* titleBand = nullptr;
    TvlmMemoView* title = nullptr;
    TvlmMemoView* subtitle = nullptr;
    TvlmPictureView* photo = nullptr;
    TvlmShapeView* badge = nullptr;
    TvlmMasterData* toc = nullptr;
    TvlmMemoView* tocEntry = nullptr;
    TvlmMemoView* tocPage = nullptr;
};

// Source page 2: the dot-matrix listing.
struct DmpTemplate {
    TvlmDMPPage page;
    TvlmPageHeader* header = nullptr;
    TvlmDMPMemoView* title = nullptr;
    TvlmDMPLineView* rule = nullptr;
    TvlmMasterData* row = nullptr;
    TvlmDMPMemoView* section = nullptr;
    TvlmDMPMemoView* pages = nullptr;
    TvlmDMPMemoView* amount = nullptr;
};

void MakeDataTemplate(DataTemplate& t);
void MakeCoverTemplate(CoverTemplate& t);
void MakeDmpTemplate(DmpTemplate& t);

// Picture payloads (complete files).
std::string LogoBmp();
std::string PhotoJpeg();
// The chart of data page d: a BMP, a JPEG on every fourth page.
bool ChartIsJpeg(int d);
std::string ChartFile(int d);

}  // namespace sample
