/*
 * Checks that a viewer service set with a missing function is refused by an exception, and that a
 * temporary file chooser stops answering when its scope ends.
 */
#include "ui/viewer_services.h"

#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>

#include "ui/qt_services.h"

TEST(ViewerServices, AViewerSetWithoutALinkOpenerIsRefused) {
    TvlmViewerServices viewer = QtViewerServices();
    viewer.openUrl = nullptr;
    EXPECT_THROW(InstallViewerServices(HeadlessServices(), std::move(viewer)), std::logic_error);
    // The refused set must not have replaced the installed one.
    EXPECT_TRUE(ViewerServices().openUrl);
}

TEST(ViewerServices, AScopedChooserGivesThePreviousOneBack) {
    {
        ScopedFileChooser answer([](QWidget*, const TvlmFileRequest&) { return QString("answered"); });
        EXPECT_EQ(ChooseFile(nullptr, TvlmFileRequest{}), "answered");
    }
    EXPECT_TRUE(ViewerServices().chooseFile);
}
