#include "window/reader_settings.h"

#include <QFileInfo>
#include <QSettings>

ReaderSettings LoadReaderSettings() {
    ReaderSettings settings;
    const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mozhou"),
                           QStringLiteral("reader"));
    settings.firstSiteHost = stored.value(QStringLiteral("sites/first"), settings.firstSiteHost).toString();
    settings.secondSiteHost = stored.value(QStringLiteral("sites/second"), settings.secondSiteHost).toString();
    settings.homePage = stored.value(QStringLiteral("homePage"), settings.homePage).toString();
    return settings;
}

QString ReaderConfigFolder() {
    const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mozhou"),
                           QStringLiteral("reader"));
    return QFileInfo(stored.fileName()).absolutePath();
}
