#include "preview/page_image_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "platform/errors.h"
#include "preview/page_list.h"
#include "storage/preview_pages.h"

namespace {

// A sheet larger than this is drawn at the largest size that fits: a page of hostile size
// at a high zoom must not ask for gigabytes.
constexpr double kMaxImagePixels = 40e6;

size_t Bytes(const plat::Bitmap& b) {
    return static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height()) * 4;
}

}  // namespace

plat::Bitmap TvlmPageImageCache::Render(TvlmPreviewPages& pages, int index, double zoom, double pixelRatio) {
    std::pair<int, int> size{TvlmPageList::kDefaultWidth, TvlmPageList::kDefaultHeight};
    try {
        size = pages.PageSize(index);
    } catch (const plat::Error&) {
    }
    double scale = zoom * pixelRatio;
    double w = std::max(1.0, size.first * scale), h = std::max(1.0, size.second * scale);
    if (w * h > kMaxImagePixels) {
        double shrink = std::sqrt(kMaxImagePixels / (w * h));
        scale *= shrink;
        w = std::max(1.0, w * shrink);
        h = std::max(1.0, h * shrink);
    }
    plat::Bitmap sheet(static_cast<int32_t>(RoundPixels(w)), static_cast<int32_t>(RoundPixels(h)),
                       0xFFFFFFFF);
    try {
        std::unique_ptr<plat::Canvas> canvas = plat::CreateBitmapCanvas(sheet);
        pages.DrawPage(index, *canvas, scale, scale, 0, 0);
    } catch (const plat::Error&) {
        // The page itself could not be built: the sheet stays blank.
    }
    return sheet;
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

const plat::Bitmap* TvlmPageImageCache::Get(TvlmPreviewPages& pages, int index, double zoom,
                                            double pixelRatio) {
    long long key = std::llround(zoom * pixelRatio * 1e6);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->index == index && it->zoomKey == key) {
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front().image;
        }
    }
    plat::Bitmap image = Render(pages, index, zoom, pixelRatio);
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
