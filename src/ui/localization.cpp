/*
 * Looks up window texts in the resource table and converts between Qt strings, ANSI bytes and file
 * system names.
 */
#include "ui/localization.h"

#include <QFile>

#include "platform/codepage.h"
#include "storage/resources.h"

// The first matching line wins. The '=' must follow the key directly, so "A.Cap" does not match
// "A.Caption=x"; the size test comes first so that this index exists.
QString LocalText(std::string_view windowClass, std::string_view componentProperty, const QString& fallback) {
    for (const std::string& line : TvlmResources::Instance().LocalizationLines(windowClass)) {
        if (line.size() > componentProperty.size() &&
            line.compare(0, componentProperty.size(), componentProperty) == 0 &&
            line[componentProperty.size()] == '=')
            return QString::fromUtf8(line.substr(componentProperty.size() + 1));
    }
    return fallback;
}

QString ResText(std::string_view key) {
    return QString::fromStdString(TvlmResources::Instance().GetUtf8(key));
}

QString FromAnsi(std::string_view ansi) {
    return QString::fromStdString(plat::AnsiToUtf8(ansi));
}

std::string ToAnsi(const QString& text) {
    return plat::Utf8ToAnsi(text.toStdString());
}

std::string ToPath(const QString& fileName) {
    QByteArray bytes = QFile::encodeName(fileName);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
