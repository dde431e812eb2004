#pragma once

#include "retrieval/download_options.h"

// The download settings of reader.ini ([download] connectionsPerHost, pacingMinMs, pacingMaxMs,
// retries), over the compiled-in defaults.
MIYXMLHTTP::DownloadOptions LoadDownloadOptions();
