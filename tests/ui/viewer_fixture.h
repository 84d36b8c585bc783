// The fixture the viewer tests share: the main window shown and active, and the link report
// written to a temporary folder, ready to open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "preview/preview_model.h"
#include "ui/main_form.h"
#include "ui/preview_form.h"
#include "ui/preview_widget.h"
#include "ui_test_support.h"

class ViewerWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        links_ = WriteFile(dir_, "links.vl3", LinkReportXml());
        main_.resize(1100, 900);
        main_.show();
        main_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
        QApplication::setActiveWindow(&main_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_));
    }
    TvlmPreviewForm* Open(const QString& path) {
        TvlmPreviewForm* form = main_.OpenVL3File(path);
        QApplication::processEvents();
        return form;
    }
    static TvlmPreviewModel& ModelOf(TvlmPreviewForm* f) { return f->Preview()->Model(); }

    QTemporaryDir dir_;
    QString links_;
    TMainForm main_;
};
