/*
 * Builds the list of layouts by starting from the built-ins and appending what each file yields,
 * while faults gather in a separate list. One bad file therefore never stops the others from being
 * read.
 */
#include "sites/site_layouts.h"

#include "sites/layout_file.h"

#include <QDir>
#include <QFile>

namespace Sites {

SiteLayouts ReadSiteLayouts(const std::filesystem::path& folder) {
    SiteLayouts site;
    const QDir dir(QFile::decodeName(folder.c_str()));
    // Sorted by name as the reader sees names, so that "10-" comes after "9-" only if written "09-".
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        // A file listed as readable can still fail to open, for instance when it is removed in
        // between.
        if (!file.open(QIODevice::ReadOnly)) {
            site.faults.push_back(
                QStringLiteral("%1：无法读取这个文件（%2）").arg(name, file.errorString()).toStdU16String());
            continue;
        }
        const QByteArray bytes = file.readAll();
        // The view borrows from bytes, which must stay alive through this call.
        LayoutFileResult result = ReadLayoutFile(
            name.toStdU16String(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        site.faults.insert(site.faults.end(), result.faults.begin(), result.faults.end());
        if (result.layout) {
            site.layouts.push_back(std::move(*result.layout));
        }
    }
    return site;
}

} // namespace Sites
