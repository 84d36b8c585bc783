/*
 * Turns the stored bytes of a report picture into a drawable object and keeps the decoded results
 * in one process-wide cache. SharedGraphic looks a picture up by class and file bytes; on a miss
 * it makes room, decodes through LoadGraphic and puts the result at the front of a recency list.
 * Two totals are held against the same budget: the bytes kept, and the bytes counted for the
 * current page. PicturePageScope opens and closes that page; outside one, the page total is not
 * used. One mutex guards all of this and stays locked while a picture decodes, so other callers
 * wait.
 */
#include "platform/graphic.h"

#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/metafile.h"

namespace plat {

namespace {

class RasterGraphic : public Graphic {
  public:
    explicit RasterGraphic(Bitmap image) : image_(std::move(image)) {
        // The picture is drawn at its own size onto a white off-screen bitmap first, so
        // transparent icon pixels show white and the copy is opaque.
        for (uint32_t& p : image_.Pixels()) {
            uint32_t a = p >> 24;
            if (a == 255) continue;
            // Adding 127 rounds to nearest: a black pixel with a = 128 becomes (255 * 127 + 127) /
            // 255 = 127, and a = 0 gives 255 whatever the colour.
            auto blend = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            uint32_t r = blend((p >> 16) & 255), g = blend((p >> 8) & 255), b = blend(p & 255);
            p = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    int32_t Width() const override { return image_.Width(); }
    int32_t Height() const override { return image_.Height(); }
    void Draw(Canvas& canvas, const Rect& dest) const override { canvas.StretchDraw(dest, image_); }

  private:
    Bitmap image_;
};

class MetafileGraphic : public Graphic {
  public:
    explicit MetafileGraphic(std::unique_ptr<Metafile> mf) : mf_(std::move(mf)) {}
    int32_t Width() const override { return mf_->Width(); }
    int32_t Height() const override { return mf_->Height(); }
    void Draw(Canvas& canvas, const Rect& dest) const override {
        CanvasStateScope state(canvas);
        mf_->Play(canvas, dest);
    }

  private:
    std::unique_ptr<Metafile> mf_;
};

}  // namespace

std::unique_ptr<Graphic> LoadGraphic(const std::string& graphicClass, std::string_view bytes) {
    if (graphicClass == "TBitmap") return std::make_unique<RasterGraphic>(DecodeBmp(bytes));
    if (graphicClass == "TJPEGImage") return std::make_unique<RasterGraphic>(DecodeJpeg(bytes));
    if (graphicClass == "TIcon") return std::make_unique<RasterGraphic>(DecodeIco(bytes));
    if (graphicClass == "TMetafile") return std::make_unique<MetafileGraphic>(Metafile::Parse(bytes));
    throw FormatError(Text("plUnknownPicture", {graphicClass}));
}

namespace {

struct DecodedPicture {
    std::string key;  // class, NUL, file bytes
    std::shared_ptr<const Graphic> graphic;
    size_t cost;
    uint64_t page;  // the page that last counted it
};

// The member functions expect the caller to hold lock. used is the sum of cost over entries.
struct PictureCache {
    std::mutex lock;
    std::list<DecodedPicture> entries;  // most recently used first
    // The keys are views into the entries' own key strings. List nodes do not move, so views and
    // iterators stay valid until their entry is erased.
    std::unordered_map<std::string_view, std::list<DecodedPicture>::iterator> index;
    size_t budget = kDecodedPictureBudget;
    size_t used = 0;
    int scopes = 0;
    uint64_t page = 0;  // the current page scope, 0 for none
    uint64_t pages = 0;
    size_t pageUsed = 0;

    // Drops unused pictures, oldest first, until need more bytes fit.
    void MakeRoom(size_t need) {
        for (auto it = entries.end(); it != entries.begin() && used + need > budget;) {
            --it;
            // Dropping it would free no memory, since a caller still owns it. MakeRoom can
            // therefore return with too little room.
            if (it->graphic.use_count() > 1) continue;  // being drawn right now
            used -= it->cost;
            // Must come before the list erase, which destroys the string the index key points
            // into.
            index.erase(it->key);
            it = entries.erase(it);
        }
    }
    // Counts a picture for the current page; throws when the page's pictures would not fit.
    void CountForPage(size_t cost, uint64_t& countedPage, int32_t w, int32_t h) {
        // A picture repeated on one page counts once.
        if (!page || countedPage == page) return;
        if (pageUsed + cost > budget) Refuse(w, h);
        pageUsed += cost;
        countedPage = page;
    }
    [[noreturn]] void Refuse(int64_t w, int64_t h) const {
        throw FormatError(
            Text("plPictureTooLarge", {std::to_string(w), std::to_string(h), std::to_string(budget >> 20)}));
    }
};

PictureCache& Cache() {
    static PictureCache cache;
    return cache;
}

// A 100 x 50 raster costs 20000 bytes, four per pixel; a metafile is charged its file size.
size_t CostOf(const Graphic& g, bool raster, size_t fileSize) {
    return raster ? static_cast<size_t>(g.Width()) * static_cast<size_t>(g.Height()) * 4 : fileSize;
}

}  // namespace

std::shared_ptr<const Graphic> SharedGraphic(const std::string& graphicClass, std::string_view fileBytes,
                                             int32_t width, int32_t height) {
    PictureCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    std::string key = graphicClass;
    key += '\0';
    key.append(fileBytes);
    if (auto found = c.index.find(key); found != c.index.end()) {
        auto it = found->second;
        c.CountForPage(it->cost, it->page, it->graphic->Width(), it->graphic->Height());
        c.entries.splice(c.entries.begin(), c.entries, it);
        return it->graphic;
    }
    const bool raster = graphicClass != "TMetafile";
    // Multiplied in 64 bits, because two large int32_t sizes overflow 32.
    const int64_t pixels = width > 0 && height > 0 ? int64_t{width} * height : 0;
    const size_t expected = raster && pixels > 0 ? static_cast<size_t>(pixels) * 4 : fileBytes.size();
    // Checked before MakeRoom, so a picture the page cannot take does not push others out.
    if (c.page && c.pageUsed + expected > c.budget) c.Refuse(width, height);
    c.MakeRoom(expected);
    if (c.used + expected > c.budget) c.Refuse(width, height);
    std::shared_ptr<const Graphic> g = LoadGraphic(graphicClass, fileBytes);
    const size_t cost = CostOf(*g, raster, fileBytes.size());
    uint64_t counted = 0;
    // Counted by the decoded size, which may differ from the announced one; a throw here leaves
    // the cache without the picture.
    c.CountForPage(cost, counted, g->Width(), g->Height());
    c.MakeRoom(cost);
    c.entries.push_front({std::move(key), g, cost, counted});
    // Uses the stored entry's key, as the local one has been moved from.
    c.index.emplace(c.entries.front().key, c.entries.begin());
    c.used += cost;
    return g;
}

size_t DecodedPictureBytes() {
    std::lock_guard<std::mutex> guard(Cache().lock);
    return Cache().used;
}

void SetDecodedPictureBudget(size_t bytes) {
    PictureCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.budget = bytes;
    c.MakeRoom(0);
}

PicturePageScope::PicturePageScope() {
    PictureCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.scopes++ == 0) {
        // Numbers start at 1, so 0 can mean no page, and marks left by earlier pages do not match
        // the new one.
        c.page = ++c.pages;
        c.pageUsed = 0;
    }
}

PicturePageScope::~PicturePageScope() {
    PictureCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (--c.scopes == 0) c.page = 0;
}

}  // namespace plat
