#include "window/download/download_settings.h"

#include "window/reader_settings.h"

#include <algorithm>

MIYXMLHTTP::DownloadOptions DownloadOptionsFrom(const ReaderSettings& settings) {
    MIYXMLHTTP::DownloadOptions options;
    options.limits.connections = settings.Number(Setting::DownloadConnectionsPerHost);
    options.limits.pacingMinMs = settings.Number(Setting::DownloadPacingMinMs);
    // A range given upside down is read as the one gap its lower end names.
    options.limits.pacingMaxMs = std::max(settings.Number(Setting::DownloadPacingMaxMs), options.limits.pacingMinMs);
    options.retries = settings.Number(Setting::DownloadRetries);
    return options;
}
