#pragma once

#include "fetch_options.h"

#include <QString>

// The values a reader may change: the two novel-site hosts and the home page. Tests hand the window
// their own, pointed at a loopback server.
struct ReaderSettings {
    QString firstSiteHost = QStringLiteral("book.zongheng.com");
    QString secondSiteHost = QStringLiteral("huayu.zongheng.com");
    QString homePage = QStringLiteral("http://www.zongheng.com/");
    MIYXMLHTTP::FetchOptions fetch;
};

// The compiled-in defaults, overridden by the INI file in the user's configuration folder.
ReaderSettings LoadReaderSettings();
