#include "window/site_layouts.h"

#include "window/layout_file.h"
#include "window/reader_settings.h"

#include <QDir>
#include <QFile>

std::vector<Module1::PageLayout> BuiltInSiteLayouts() {
    const auto builtIn = Module1::BuiltInLayouts();
    return {builtIn.begin(), builtIn.end()};
}

SiteLayouts ReadSiteLayouts(const QString& folder) {
    SiteLayouts site{BuiltInSiteLayouts(), {}};
    const QDir dir(folder);
    // Sorted by name as the reader sees names, so that "10-" comes after "9-" only if written "09-".
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            site.faults.append(QStringLiteral("%1：无法读取这个文件（%2）").arg(name, file.errorString()));
            continue;
        }
        LayoutFileResult result = ReadLayoutFile(name, file.readAll());
        site.faults.append(result.faults);
        if (result.layout) {
            site.layouts.push_back(std::move(*result.layout));
        }
    }
    return site;
}

QString SiteLayoutsFolder() { return ReaderConfigFolder() + QStringLiteral("/layouts"); }

void ReportLayoutFaults(const QStringList& faults, const std::function<void(QWidget*, const QString&)>& show,
                        QWidget* parent) {
    if (faults.isEmpty()) {
        return;
    }
    show(parent, QStringLiteral("站点规则文件有误，这些文件没有载入（其余的已经载入）：\n\n") +
                     faults.join(QLatin1Char('\n')) + QStringLiteral("\n\n规则文件所在的文件夹：") +
                     QDir::toNativeSeparators(SiteLayoutsFolder()));
}
