// GUI tests run on Qt's offscreen platform with their settings and desktop folders in a
// temporary folder, so they never touch the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "ui/qt_services.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TvlmServices services = QtServices();
    // Raw text from a test never reaches a real printer.
    services.textPrinting = std::make_unique<TvlmTextPrinting>();
    InstallViewerServices(std::move(services), QtViewerServices());
    return RUN_ALL_TESTS();
}
