/*
 * Passes the static class descriptors of the report's bands, pages, views and helper objects to a
 * class registry in one call. Each Class() call yields the address of a descriptor, and the loop
 * hands them over one by one in list order. TvlmComponent, TvlmReportComponent, TvlmView and
 * TvlmStretcheable are absent from the list, so this function does not register those bases.
 */
#include "objects/bands.h"
#include "objects/class_info.h"
#include "objects/dmp_objects.h"
#include "objects/frame.h"
#include "objects/graphic_views.h"
#include "objects/memo.h"
#include "objects/page.h"
#include "objects/style_item.h"
#include "storage/report.h"

// The persistent classes element tags resolve to: those of the component unit, then the
// dot-matrix ones.
void RegisterStandardClasses(TClassRegistry& r) {
    // The loop variable is a pointer because an initializer list cannot hold references. A new
    // class needs its own entry here for this function to register it.
    for (const TClassInfo* c : {
             &TvlmChild::Class(),          &TvlmColumnFooter::Class(),  &TvlmColumnHeader::Class(),
             &TvlmCustomMemoView::Class(), &TvlmMasterData::Class(),    &TvlmDetailData::Class(),
             &TvlmSubdetailData::Class(),  &TvlmDataBand4::Class(),     &TvlmDataBand5::Class(),
             &TvlmDataBand6::Class(),      &TvlmDialogPage::Class(),    &TvlmFooter::Class(),
             &TvlmFrame::Class(),          &TvlmGroupFooter::Class(),   &TvlmGroupHeader::Class(),
             &TvlmHeader::Class(),         &TvlmHighlight::Class(),     &TvlmLineView::Class(),
             &TvlmMemoView::Class(),       &TvlmOverlay::Class(),       &TvlmPageFooter::Class(),
             &TvlmPageHeader::Class(),     &TvlmPictureView::Class(),   &TvlmReport::Class(),
             &TvlmReportPage::Class(),     &TvlmReportSummary::Class(), &TvlmReportTitle::Class(),
             &TvlmShapeView::Class(),      &TvlmSubreport::Class(),     &TvlmSysMemoView::Class(),
             &TvlmStyleItem::Class(),      &TvlmNullBand::Class(),      &TvlmCustomLineView::Class(),
             &TvlmDMPPage::Class(),        &TvlmDMPMemoView::Class(),   &TvlmDMPLineView::Class(),
         })
        r.Register(*c);
}
