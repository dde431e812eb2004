#pragma once

#include "parsing/page_layout.h"
#include "retrieval/fetch_options.h"

#include <QString>

#include <vector>

// The values a reader may change: the two novel-site hosts and the home page. Tests hand the window
// their own, pointed at a loopback server.
struct ReaderSettings {
    QString firstSiteHost = QStringLiteral("book.zongheng.com");
    QString secondSiteHost = QStringLiteral("huayu.zongheng.com");
    QString homePage = QStringLiteral("http://www.zongheng.com/");
    MIYXMLHTTP::FetchOptions fetch;
    // The sites the reader can read: the built-in layouts, then the reader's own.
    std::vector<Module1::PageLayout> layouts{Module1::BuiltInLayouts().begin(), Module1::BuiltInLayouts().end()};
};

// The compiled-in defaults, overridden by the INI file in the user's configuration folder.
ReaderSettings LoadReaderSettings();

// The folder reader.ini is in (or goes in), found as QSettings finds it through QStandardPaths' config
// location, so that the two always agree.
QString ReaderConfigFolder();
