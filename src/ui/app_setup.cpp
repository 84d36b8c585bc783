/*
 * Gives the application object its identity, dialog texts, locale and font. SetUpViewerApplication
 * drives the other two functions and passes ChooseUiFont the installed families and current point
 * size, so that choice depends on its arguments alone. The result of loading the translations is
 * not checked there, so start-up goes on without them.
 */
#include "ui/app_setup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/localization.h"
#include "ui/toolbar_icons.h"

namespace {

// Faces drawn for screen text, best first; the last is the one the project installs.
const char* const kUiFaces[] = {"Noto Sans CJK TC",   "Noto Sans TC",      "Source Han Sans TC",
                                "Source Han Sans TW", "WenQuanYi Zen Hei", "AR PL UMing TW"};

}  // namespace

QFont ChooseUiFont(const QStringList& installedFamilies, double pointSize) {
    // Holds when no candidate matches: with only "DejaVu Sans" installed, the loop ends and the
    // last entry stays.
    QString face = kUiFaces[std::size(kUiFaces) - 1];
    for (const char* candidate : kUiFaces) {
        if (installedFamilies.contains(QString::fromUtf8(candidate), Qt::CaseInsensitive)) {
            face = QString::fromUtf8(candidate);
            break;
        }
    }
    QFont font(face);
    font.setFamilies({face});
    // QFont reports -1 as the point size of a font sized in pixels; such a value is not passed on.
    if (pointSize > 0) font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

bool InstallToolkitTranslations(QApplication& app) {
    // The viewer speaks Traditional Chinese in every locale, and so do the toolkit's dialogs.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char* name : {"qtbase_zh_TW", "qt_zh_TW"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromUtf8(name), folder)) {
            QCoreApplication::installTranslator(translator);
            any = true;
        } else {
            // An unloaded translator would otherwise stay with the application as its child until
            // exit.
            delete translator;
        }
    }
    return any;
}

void SetUpViewerApplication(QApplication& app) {
    QApplication::setApplicationName("vl3view");
    QApplication::setDesktopFileName("vl3view");
    QApplication::setWindowIcon(AppIcon());
    InstallToolkitTranslations(app);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    QApplication::setFont(ChooseUiFont(QFontDatabase::families(), QApplication::font().pointSizeF()));
}
