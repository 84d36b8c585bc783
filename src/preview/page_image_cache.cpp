#include "preview/page_image_cache.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "preview/night_view.h"
#include "preview/page_list.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "storage/resources.h"

namespace {

// A sheet larger than this is drawn at the largest size that fits: a page of hostile size
// at a high zoom must not ask for gigabytes.
constexpr double kMaxImagePixels = 40e6;

size_t Bytes(const plat::Bitmap& b) {
    return static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height()) * 4;
}

// A page whose drawing failed: a white sheet that says so, so that the user sees which page
// is missing instead of an empty one. A sheet too large to allocate now is kept small.
plat::Bitmap FailedSheet(int32_t width, int32_t height, const std::string& message) {
    plat::Bitmap sheet(1, 1, 0xFFFFFFFF);
    try {
        sheet = plat::Bitmap(width, height, 0xFFFFFFFF);
    } catch (const std::exception&) {
        sheet = plat::Bitmap(std::min(width, 800), std::min(height, 1100), 0xFFFFFFFF);
    }
    try {
        std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
        canvas->font.name = "Arial";
        canvas->font.height = -std::clamp(sheet.Width() / 40, 8, 24);
        canvas->font.color = 0x0000C0;
        const std::u32string text = plat::AnsiToUnicode(message).substr(0, 1000);
        const plat::Rect clip{4, 4, sheet.Width() - 4, sheet.Height() - 4};
        // Broken into lines as wide as the sheet, wherever the width runs out.
        const std::vector<int32_t> advances = canvas->CharAdvances(text);
        const int32_t lineHeight = std::max(1, canvas->GetTextMetrics().height);
        const int64_t room = std::max(1, sheet.Width() - 16);
        int32_t y = 8;
        for (size_t start = 0; start < text.size() && y < sheet.Height(); y += lineHeight) {
            size_t end = start;
            int64_t width = 0;
            while (end < text.size() && (end == start || width + advances[end] <= room))
                width += advances[end++];
            canvas->TextOut(8, y, std::u32string_view(text).substr(start, end - start), nullptr, &clip,
                            plat::kTextClipped);
            start = end;
        }
    } catch (const std::exception&) {
        // Without a font or memory to say it, the blank sheet has to do.
    }
    return sheet;
}

}  // namespace

plat::Bitmap TvlmPageImageCache::Render(TvlmPreviewPages& pages, int index, double zoom, double pixelRatio) {
    std::pair<int, int> size{TvlmPageList::kDefaultWidth, TvlmPageList::kDefaultHeight};
    try {
        size = pages.PageSize(index);
    } catch (const std::exception&) {
        // A page that cannot even be measured draws at the default size, and its drawing
        // below says why.
    }
    double scale = zoom * pixelRatio;
    double w = std::max(1.0, size.first * scale), h = std::max(1.0, size.second * scale);
    if (w * h > kMaxImagePixels) {
        double shrink = std::sqrt(kMaxImagePixels / (w * h));
        scale *= shrink;
        w = std::max(1.0, w * shrink);
        h = std::max(1.0, h * shrink);
    }
    const int32_t width = static_cast<int32_t>(RoundPixels(w)), height = static_cast<int32_t>(RoundPixels(h));
    // Whatever a page's drawing raises (a page that cannot be built, memory that runs out
    // while pictures decode) stays with that page: the window and its other reports go on.
    std::string problem;
    try {
        plat::Bitmap sheet(width, height, 0xFFFFFFFF);
        std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
        pages.DrawPage(index, *canvas, scale, scale, 0, 0);
        canvas.reset();
        return sheet;
    } catch (const std::bad_alloc&) {
        problem = vlmGet("pvOutOfMemory");
    } catch (const std::exception& e) {
        problem = e.what();
    } catch (...) {
        problem = vlmGet("pvUnknownError");
    }
    std::string message = vlmGet("pvPageNotDrawn");
    if (size_t at = message.find("%d"); at != std::string::npos)
        message.replace(at, 2, std::to_string(index + 1));
    message += problem;
    if (TvlmReport* report = pages.Report()) report->AddError(message);
    return FailedSheet(width, height, message);
}

void TvlmPageImageCache::SetNight(bool night) {
    if (night == night_) return;
    night_ = night;
    Clear();
}

void TvlmPageImageCache::SetScreen(int width, int height, double pixelRatio) {
    const double ratio = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1;
    const double device = std::max(0, width) * ratio * std::max(0, height) * ratio * 4;
    screenBytes_ = static_cast<size_t>(std::min(device, static_cast<double>(budget_)));
}

size_t TvlmPageImageCache::Budget() const {
    if (screenBytes_ == 0) return budget_;
    return std::min(budget_, std::max(kScreensKept * screenBytes_, kImagesKept * lastImageBytes_));
}

long long TvlmPageImageCache::ZoomKey(double zoom, double pixelRatio) {
    return std::llround(zoom * pixelRatio * 1e6);
}

bool TvlmPageImageCache::Has(int index, double zoom, double pixelRatio) const {
    const long long key = ZoomKey(zoom, pixelRatio);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.index == index && e.zoomKey == key; });
}

const plat::Bitmap* TvlmPageImageCache::Get(TvlmPreviewPages& pages, int index, double zoom,
                                            double pixelRatio) {
    long long key = ZoomKey(zoom, pixelRatio);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->index == index && it->zoomKey == key) {
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front().image;
        }
    }
    plat::Bitmap image = Render(pages, index, zoom, pixelRatio);
    if (night_) ApplyNightView(image);
    // Another zoom is not coming back soon: images at the old one only take room.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->zoomKey != key) {
            used_ -= Bytes(it->image);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    lastImageBytes_ = Bytes(image);
    used_ += lastImageBytes_;
    entries_.push_front({index, key, std::move(image)});
    // Always keep the image just made, even when it alone exceeds the budget.
    const size_t budget = Budget();
    while (used_ > budget && entries_.size() > 1) {
        used_ -= Bytes(entries_.back().image);
        entries_.pop_back();
    }
    return &entries_.front().image;
}

void TvlmPageImageCache::Clear() {
    entries_.clear();
    used_ = 0;
}
