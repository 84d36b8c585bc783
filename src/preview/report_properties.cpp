#include "preview/report_properties.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "objects/memo.h"
#include "objects/page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "storage/preview_pages.h"

TvlmReportProperties TvlmReportProperties::Of(TvlmPreviewPages& pages) {
    TvlmReportProperties p;
    p.PageCount = pages.Count();
    p.PagesScanned = std::min(p.PageCount, kPagesScanned);
    // A name with its charset: the charset's language guides the face chosen for it.
    std::map<std::string, int32_t> fonts;
    for (int i = 0; i < p.PagesScanned; ++i) {
        TvlmReportPage* page = nullptr;
        try {
            page = pages.GetPage(i);
        } catch (const plat::Error&) {
            continue;  // a page that cannot be built tells nothing
        }
        if (!page) continue;
        const double w = page->PaperWidth(), h = page->PaperHeight();
        auto same = [&](const TvlmPaperUse& u) {
            return std::fabs(u.WidthMM - w) < 0.5 && std::fabs(u.HeightMM - h) < 0.5;
        };
        if (auto it = std::find_if(p.Papers.begin(), p.Papers.end(), same); it != p.Papers.end())
            ++it->Pages;
        else
            p.Papers.push_back({w, h, 1});
        for (TvlmComponent* c : page->AllObjects()) {
            if (!c->IsTextObject()) continue;
            const TFont& f = static_cast<TvlmCustomMemoView*>(c)->Font();
            fonts.emplace(f.Name(), f.Charset());
        }
    }
    for (const auto& [name, charset] : fonts) {
        TvlmFontUse use{plat::AnsiToUtf8(name), {}};
        try {
            use.DrawnAs = plat::FontFace::Get(name, false, false, charset).FamilyName();
        } catch (const plat::Error&) {
            // No font at all: the dialog shows the name without a face.
        }
        p.Fonts.push_back(std::move(use));
    }
    return p;
}
