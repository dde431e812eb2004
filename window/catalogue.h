#pragma once

#include <QString>
#include <QStringList>

struct ReaderSettings;

// The built-in catalogue: titles and the addresses of their chapter-index pages, in the same order.
struct Catalogue {
    QStringList titles;
    QStringList addresses;
};

Catalogue BuiltInCatalogue(const ReaderSettings& settings);
