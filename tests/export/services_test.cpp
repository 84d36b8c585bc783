/*
 * Checks that replacing the global services is all or nothing, and that a scoped replacement ends
 * with its block. Addresses are compared, so an equal copy would not pass.
 */
#include "export/services.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct MarkedProgress : TvlmExportProgress {};

}  // namespace

TEST(Services, AnIncompleteSetIsRefusedAndNothingIsReplaced) {
    TvlmExportProgress* before = &ExportProgress();
    TvlmServices services = HeadlessServices();
    services.exportProgress = std::make_unique<MarkedProgress>();
    // One missing service must refuse the whole set, so the valid exportProgress beside it must
    // not be installed either.
    services.textPrinting.reset();
    EXPECT_THROW(InstallServices(std::move(services)), std::logic_error);
    EXPECT_EQ(&ExportProgress(), before);
}

TEST(Services, AScopedServiceGivesThePreviousOneBack) {
    TvlmExportProgress* before = &ExportProgress();
    {
        ScopedService<TvlmExportProgress> marked(std::make_unique<MarkedProgress>());
        EXPECT_NE(dynamic_cast<MarkedProgress*>(&ExportProgress()), nullptr);
    }
    EXPECT_EQ(&ExportProgress(), before);
    EXPECT_THROW(ScopedService<TvlmExportProgress>(nullptr), std::logic_error);
    EXPECT_EQ(&ExportProgress(), before);
}
