/*
 * Loads the qtbase translation matching the system locale, with Chinese standing in for the C
 * locale, and installs it only if loading succeeds; otherwise Qt's texts stay untranslated.
 */
#include "window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallQtTranslations(QCoreApplication& application) {
    // A C locale says nothing of a language; the reader speaks Chinese.
    const QLocale system = QLocale::system();
    const QLocale language = system.language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : system;
    auto* qt = new QTranslator(&application);
    if (qt->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        // Not installed, so it is freed now rather than with the application.
        delete qt;
    }
}
