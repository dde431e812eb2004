#pragma once

#include "retrieval/fetch_options.h"

#include <curl/curl.h>

namespace MIYXMLHTTP {

// The settings every GET of the reader shares: only http and https (also across redirects), redirects
// followed, any compression libcurl can decode, the reader's User-Agent and connect time-out, no signals.
// The caller sets the address, the headers, the error buffer and the callbacks.
void ConfigureGet(CURL* easy, const FetchOptions& options);

// What a reader is told about a transfer that ended with this code, after an answer with this HTTP
// status (0 when none came); stalled when nothing arrived for too long.
const char* TransferFailureText(CURLcode code, long responseCode, bool stalled);

} // namespace MIYXMLHTTP
