// Decoded pictures are shared by their bytes and bounded together: a picture repeated on
// every page decodes once, and a page whose pictures cannot fit draws without the rest.
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/graphic.h"

namespace {

// Restores the process-wide budget whatever a test did with it.
struct BudgetGuard {
    explicit BudgetGuard(size_t bytes) { plat::SetDecodedPictureBudget(bytes); }
    ~BudgetGuard() { plat::SetDecodedPictureBudget(plat::kDecodedPictureBudget); }
};

std::string Bmp(int size, uint32_t color) {
    return plat::EncodeBmp24(plat::Bitmap(size, size, color));
}

}  // namespace

TEST(PictureBudget, TheSameBytesDecodeOnce) {
    const std::string bmp = Bmp(64, 0xFF336699);
    auto a = plat::SharedGraphic("TBitmap", bmp, 64, 64);
    auto b = plat::SharedGraphic("TBitmap", bmp, 64, 64);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(plat::SharedGraphic("TBitmap", Bmp(64, 0xFF000000), 64, 64).get(), a.get());
}

TEST(PictureBudget, APageTakesWhatFitsAndThePictureKeptStayWithinTheBudget) {
    const size_t onePicture = 400 * 400 * 4;
    BudgetGuard guard(onePicture * 2 + onePicture / 2);  // room for two and a half
    const std::string pictures[] = {Bmp(400, 0xFF000001), Bmp(400, 0xFF000002), Bmp(400, 0xFF000003)};
    {
        plat::PicturePageScope page;
        EXPECT_NO_THROW(plat::SharedGraphic("TBitmap", pictures[0], 400, 400));
        EXPECT_NO_THROW(plat::SharedGraphic("TBitmap", pictures[1], 400, 400));
        EXPECT_NO_THROW(plat::SharedGraphic("TBitmap", pictures[0], 400, 400));  // counted once
        try {
            plat::SharedGraphic("TBitmap", pictures[2], 400, 400);
            ADD_FAILURE() << "a third picture fitted";
        } catch (const plat::FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("400 x 400"), std::string::npos) << e.what();
        }
        // An announced size that cannot fit is refused before anything is decoded.
        EXPECT_THROW(plat::SharedGraphic("TBitmap", Bmp(8, 0xFF000004), 2000, 2000), plat::FormatError);
    }
    EXPECT_LE(plat::DecodedPictureBytes(), onePicture * 2 + onePicture / 2);
    // The next page starts afresh: older pictures make room.
    plat::PicturePageScope next;
    EXPECT_NO_THROW(plat::SharedGraphic("TBitmap", pictures[2], 400, 400));
    EXPECT_LE(plat::DecodedPictureBytes(), onePicture * 2 + onePicture / 2);
}
