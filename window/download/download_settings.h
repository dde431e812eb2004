#pragma once

#include "retrieval/download_options.h"

struct ReaderSettings;

// The download settings of reader.ini as the download engine takes them.
MIYXMLHTTP::DownloadOptions DownloadOptionsFrom(const ReaderSettings& settings);
