#include "window/download/download_settings.h"

#include <QSettings>

MIYXMLHTTP::DownloadOptions LoadDownloadOptions() {
    MIYXMLHTTP::DownloadOptions options;
    const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mozhou"),
                           QStringLiteral("reader"));
    const auto number = [&stored](const char* key, int fallback, int least, int most) {
        bool ok = false;
        const int value = stored.value(QLatin1String(key), fallback).toInt(&ok);
        return ok ? std::clamp(value, least, most) : fallback;
    };
    options.limits.connections = number("download/connectionsPerHost", options.limits.connections, 1, 32);
    options.limits.pacingMinMs = number("download/pacingMinMs", options.limits.pacingMinMs, 0, 60'000);
    options.limits.pacingMaxMs =
        number("download/pacingMaxMs", options.limits.pacingMaxMs, options.limits.pacingMinMs, 60'000);
    options.retries = number("download/retries", options.retries, 0, 10);
    return options;
}
