// The viewer's command line (every argument is a file name, Qt reads none of them) and
// the version it shows.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "ui/main_form.h"
#include "ui_test_support.h"

namespace {

using Action = app::ViewerCommandLine::Action;

app::ViewerCommandLine Parse(std::vector<const char*> args) {
    // The parser gets a full argv with the program's name in front, so Parse({}) passes a count of
    // 1.
    args.insert(args.begin(), "vl3view");
    return app::ParseViewerCommandLine(static_cast<int>(args.size()), args.data());
}

struct ViewerRun {
    int exitCode;
    QString out, err;
};

// Runs the built viewer to its end, waiting at most 30 seconds, and reads both streams after that.
ViewerRun RunViewer(const QStringList& args) {
    QProcess p;
    p.start(VL3VIEW, args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// The first -- ends the options and is dropped; a later one is a file. So --, --help, --version,
// -- gives three files. Of two options the first decides: --version --help is Version.
TEST(ViewerCommandLine, ArgumentsAreFileNames) {
    struct Case {
        std::vector<const char*> args;
        Action action;
        std::vector<std::string> files;
    } cases[] = {
        {{}, Action::Open, {}},
        {{"a.VL3", "b.vl3"}, Action::Open, {"a.VL3", "b.vl3"}},
        // Qt's own options and anything with one dash are files.
        {{"-reverse", "-style", "fusion", "-platform", "-"},
         Action::Open,
         {"-reverse", "-style", "fusion", "-platform", "-"}},
        {{"--", "--help", "--version", "--"}, Action::Open, {"--help", "--version", "--"}},
        {{"a.vl3", "--help"}, Action::Help, {"a.vl3"}},
        {{"--version", "--help"}, Action::Version, {}},
        {{"--reverse", "a.vl3"}, Action::UsageError, {}},
    };
    for (const Case& c : cases) {
        app::ViewerCommandLine r = Parse(c.args);
        EXPECT_EQ(r.action, c.action) << (c.args.empty() ? "" : c.args[0]);
        // Other actions are judged by the action alone, so their files are not compared.
        if (c.action == Action::Open) {
            EXPECT_EQ(r.files, c.files);
        }
    }
    EXPECT_EQ(Parse({"--reverse"}).unknownOption, "--reverse");
}

TEST(ViewerCommandLine, HelpVersionAndUnknownOptionsWithoutADisplay) {
    ViewerRun help = RunViewer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: vl3view")) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty());
    ViewerRun version = RunViewer({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The whole output is compared, so the version line and its newline must be all that is
    // printed.
    EXPECT_EQ(version.out.toStdString(), std::string("vl3view ") + VL3_VERSION + "\n");
    // A wrong option ends with code 2 and speaks on standard error, leaving standard output empty.
    ViewerRun unknown = RunViewer({"--no-such-option"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("--no-such-option")) << unknown.err.toStdString();
}

// Files named like Qt's options open as reports, and Qt takes none of them: a "-platform"
// that Qt read would name a platform that does not exist and stop the program. The viewer
// lists every file it opened among the recent files in its settings.
TEST(ViewerCommandLine, FilesNamedLikeQtOptionsOpen) {
    QTemporaryDir dir;
    const QStringList names = {"-reverse", "-style", "-platform", "--help"};
    for (const QString& name : names)
        ASSERT_TRUE(QFile::copy(VL3_TEST_DATA "/small_report.xml", dir.filePath(name)));
    QProcess viewer;
    // The bare names on the command line are found relative to this folder.
    viewer.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.path());
    // Puts the settings file inside dir, where allOpened looks for it.
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    viewer.setProcessEnvironment(env);
    // The first three are files even before the --, but --help needs it in front, or it would be
    // the option.
    viewer.start(VL3VIEW, {"-reverse", "-style", "-platform", "--", "--help"});
    ASSERT_TRUE(viewer.waitForStarted());
    auto allOpened = [&] {
        QFile settings(dir.filePath("config/vl3view/settings.ini"));
        if (!settings.open(QIODevice::ReadOnly)) return false;
        const QString text = QString::fromUtf8(settings.readAll());
        for (const QString& name : names)
            if (!text.contains("sz:" + dir.filePath(name) + "\n")) return false;
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as all files are listed, the viewer has stopped, or 60 seconds are over, so an
    // early exit does not cost the full wait.
    while (!allOpened() && viewer.state() == QProcess::Running && waited.elapsed() < 60000)
        QThread::msleep(50);
    // Reads the settings once more, as the last entry may arrive just as the loop gives up.
    EXPECT_TRUE(allOpened()) << viewer.readAllStandardError().toStdString();
    EXPECT_EQ(viewer.state(), QProcess::Running);
    // The viewer stays open with its files, so it is killed, and waited for, before dir is
    // removed.
    viewer.kill();
    viewer.waitForFinished();
}

// 說明 > 關於 names the program and its version.
TEST(ViewerAbout, ShowsTheVersion) {
    TMainForm form;
    auto* about = form.findChild<QAction*>("mnuAbout");
    ASSERT_NE(about, nullptr);
    // Must exist before the trigger: the About box blocks there until the hand's timer closes it.
    ModalHand hand;
    about->trigger();
    ASSERT_EQ(hand.messages.size(), 1);
    EXPECT_TRUE(hand.messages[0].contains(QString("版本 ") + VL3_VERSION)) << hand.messages[0].toStdString();
}
