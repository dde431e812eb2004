/*
 * Gathers the faults found in layout files into one message, a fault to a line, and hands it to
 * the caller's show function along with the folder to look in.
 */
#include "window/site_layouts.h"

#include "window/reader_settings.h"
#include "window/text_conversion.h"

#include <QDir>
#include <QStringList>

QString SiteLayoutsFolder() { return ReaderConfigFolder() + QStringLiteral("/layouts"); }

void ReportLayoutFaults(const std::vector<std::u16string>& faults,
                        const std::function<void(QWidget*, const QString&)>& show, QWidget* parent) {
    if (faults.empty()) {
        return;
    }
    QStringList lines;
    for (const std::u16string& fault : faults) {
        lines.append(ToQString(fault));
    }
    // The path is written with the platform's own separators.
    show(parent, QStringLiteral("站点规则文件有误，这些文件没有载入（其余的已经载入）：\n\n") +
                     lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n规则文件所在的文件夹：") +
                     QDir::toNativeSeparators(SiteLayoutsFolder()));
}
