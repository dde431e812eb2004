#pragma once

#include "parsing/failure.h"
#include "retrieval/fetch_options.h"

#include <curl/curl.h>

#include <string>

namespace MIYXMLHTTP {

// The settings every GET of the reader shares: only http and https (also across redirects), redirects
// followed, any compression libcurl can decode, the reader's User-Agent and connect time-out, no signals.
// The caller sets the address, the headers, the error buffer and the callbacks.
void ConfigureGet(CURL* easy, const FetchOptions& options);

// What a reader is told about a transfer that ended with this code, after an answer with this HTTP
// status (0 when none came); stalled when nothing arrived for too long.
const char* TransferFailureText(CURLcode code, long responseCode, bool stalled);

struct TransferResult;

// A failed transfer in one line, for a list of them (a download's missing chapters).
std::string TransferFailureLine(const TransferResult& result, const FetchOptions& options);

// The failure a page fetch reports for a failed transfer of the address asked for (UTF-8): what
// happened, where, and libcurl's own words.
Failure PageFailure(const TransferResult& result, const std::string& asked, const FetchOptions& options);

} // namespace MIYXMLHTTP
