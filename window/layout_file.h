#pragma once

#include "parsing/page_layout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What one layout file gave: the layout, or the faults that kept it out, each naming the file and
// the line, in Chinese.
struct LayoutFileResult {
    std::optional<Module1::PageLayout> layout;
    QStringList faults;
};

// Reads a site layout a reader wrote (UTF-8 JSON). fileName only names the file in the faults.
LayoutFileResult ReadLayoutFile(const QString& fileName, const QByteArray& bytes);
