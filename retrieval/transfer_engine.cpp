#include "retrieval/transfer_engine.h"

#include "parsing/failure.h"
#include "retrieval/curl_easy_setup.h"
#include "retrieval/curl_library.h"
#include "retrieval/failure_numbers.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace MIYXMLHTTP {

struct TransferEngine::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    Done done;
    TransferResult result;
    std::size_t maxBodyBytes = 0;
    curl_slist* headers = nullptr; // a conditional request's, freed with the handle
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (self->result.body.size() + bytes > self->maxBodyBytes) {
            self->tooLarge = true;
            return 0; // aborts the transfer
        }
        self->result.body.append(data, bytes);
        return bytes;
    }

    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A redirect's headers belong to the response before.
            self->result.retryAfter.clear();
            self->result.validators = {};
        } else if (const auto value = HeaderValue(line, "retry-after:")) {
            self->result.retryAfter = *value;
        } else if (const auto value = HeaderValue(line, "etag:")) {
            self->result.validators.etag = *value;
        } else if (const auto value = HeaderValue(line, "last-modified:")) {
            self->result.validators.lastModified = *value;
        }
        return size * count;
    }

    // The value of a header line with this name (lower case, with its colon), trimmed.
    static std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
        if (line.size() <= name.size() || !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            return std::nullopt;
        }
        std::string_view value = line.substr(name.size());
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!value.empty() && blank(value.front())) {
            value.remove_prefix(1);
        }
        while (!value.empty() && blank(value.back())) {
            value.remove_suffix(1);
        }
        return value;
    }

    void Release(const CurlLibrary& curl) {
        curl.easy_cleanup(easy);
        easy = nullptr;
        curl.slist_free_all(headers);
        headers = nullptr;
    }
};

TransferEngine::TransferEngine(TransferEventLoop& loop, FetchOptions options)
    : loop_(loop), options_(std::move(options)),
      pacing_({[] { return Clock::now(); },
               [this](std::chrono::milliseconds delay, Wake wake) { return After(delay, std::move(wake)); },
               [this](Id wake) { CancelWake(wake); }},
              options_.pacing) {}

TransferEngine::~TransferEngine() {
    if (multi_ == nullptr) {
        return; // never used: libcurl may not even be loaded
    }
    const CurlLibrary& curl = Curl();
    for (auto& [id, transfer] : transfers_) {
        curl.multi_remove_handle(multi_, transfer->easy);
        transfer->Release(curl);
    }
    curl.multi_cleanup(multi_);
}

TransferEngine::Id TransferEngine::Start(const std::string& address, Done done) {
    return Start(address, std::move(done), PageValidators{});
}

TransferEngine::Id TransferEngine::Start(const std::string& address, Done done, const PageValidators& unlessStill) {
    const CurlLibrary& curl = Curl();
    if (multi_ == nullptr) {
        multi_ = curl.multi_init();
        if (multi_ == nullptr) {
            throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
        }
        curl.multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &TransferEngine::OnSocket);
        curl.multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl.multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &TransferEngine::OnTimer);
        curl.multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->id = ++lastId_;
    transfer->done = std::move(done);
    transfer->maxBodyBytes = options_.maxBodyBytes;
    transfer->easy = curl.easy_init();
    if (transfer->easy == nullptr) {
        throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
    }
    CURL* e = transfer->easy;
    ConfigureGet(e, options_);
    curl.easy_setopt(e, CURLOPT_URL, address.c_str());
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, transfer->error);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, transfer.get());
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::Header);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, transfer.get());
    curl.easy_setopt(e, CURLOPT_PRIVATE, transfer.get());
    if (!unlessStill.etag.empty()) {
        transfer->headers = curl.slist_append(transfer->headers, ("If-None-Match: " + unlessStill.etag).c_str());
    }
    if (!unlessStill.lastModified.empty()) {
        transfer->headers =
            curl.slist_append(transfer->headers, ("If-Modified-Since: " + unlessStill.lastModified).c_str());
    }
    if (transfer->headers != nullptr) {
        curl.easy_setopt(e, CURLOPT_HTTPHEADER, transfer->headers);
    }
    // Nothing received for this long ends the transfer, as for a single page.
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, (options_.stallMs + 999) / 1000));
    if (curl.multi_add_handle(multi_, e) != CURLM_OK) {
        transfer->Release(curl);
        throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
    }
    const Id id = transfer->id;
    transfers_.emplace(id, std::move(transfer));
    return id;
}

void TransferEngine::Cancel(Id transfer) {
    const auto found = transfers_.find(transfer);
    if (found == transfers_.end()) {
        return;
    }
    const CurlLibrary& curl = Curl();
    curl.multi_remove_handle(multi_, found->second->easy);
    found->second->Release(curl);
    transfers_.erase(found);
}

TransferEngine::Id TransferEngine::After(std::chrono::milliseconds delay, Wake wake) {
    const Id id = ++lastId_;
    const Clock::time_point when = Clock::now() + delay;
    wakeTimes_.emplace(when, id);
    wakes_.emplace(id, std::make_pair(when, std::move(wake)));
    ArmTimer();
    return id;
}

void TransferEngine::CancelWake(Id wake) {
    const auto found = wakes_.find(wake);
    if (found == wakes_.end()) {
        return;
    }
    const auto [first, last] = wakeTimes_.equal_range(found->second.first);
    for (auto at = first; at != last; ++at) {
        if (at->second == wake) {
            wakeTimes_.erase(at);
            break;
        }
    }
    wakes_.erase(found);
    ArmTimer();
}

void TransferEngine::SocketReady(curl_socket_t socket, int events) {
    Act(socket, events);
    ArmTimer();
}

void TransferEngine::TimerFired() {
    if (curlTimerSet_ && Clock::now() >= curlDeadline_) {
        curlTimerSet_ = false;
        Act(CURL_SOCKET_TIMEOUT, 0);
    }
    RunDueWakes();
    ArmTimer();
}

void TransferEngine::Act(curl_socket_t socket, int events) {
    if (multi_ == nullptr) {
        return;
    }
    int running = 0;
    acting_ = true;
    Curl().multi_socket_action(multi_, socket, events, &running);
    acting_ = false;
    FinishDone();
}

void TransferEngine::FinishDone() {
    const CurlLibrary& curl = Curl();
    // Taken out first, so that a finished transfer's callback may start or cancel others.
    std::vector<std::unique_ptr<Transfer>> finished;
    int queued = 0;
    while (CURLMsg* message = curl.multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* transfer = nullptr;
        curl.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const auto found = transfers_.find(transfer->id);
        if (found == transfers_.end()) {
            continue;
        }
        TransferResult& result = transfer->result;
        result.code = message->data.result;
        curl.easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &result.status);
        char* type = nullptr;
        if (curl.easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
            result.contentType = type;
        }
        char* effective = nullptr;
        if (curl.easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
            result.effectiveAddress = effective;
        }
        if (transfer->tooLarge) {
            result.failure = "网页过大（超过 " + std::to_string(transfer->maxBodyBytes / (1024 * 1024)) + " MB）";
        } else if (result.code != CURLE_OK) {
            result.failure = TransferFailureText(result.code, result.status, result.code == CURLE_OPERATION_TIMEDOUT);
            if (transfer->error[0] != '\0') {
                result.failure += "（";
                result.failure += transfer->error;
                result.failure += "）";
            }
        }
        curl.multi_remove_handle(multi_, transfer->easy);
        transfer->Release(curl);
        finished.push_back(std::move(found->second));
        transfers_.erase(found);
    }
    for (const std::unique_ptr<Transfer>& transfer : finished) {
        transfer->done(transfer->result);
    }
}

void TransferEngine::RunDueWakes() {
    while (!wakeTimes_.empty() && wakeTimes_.begin()->first <= Clock::now()) {
        const Id id = wakeTimes_.begin()->second;
        wakeTimes_.erase(wakeTimes_.begin());
        const auto found = wakes_.find(id);
        if (found == wakes_.end()) {
            continue;
        }
        Wake wake = std::move(found->second.second);
        wakes_.erase(found);
        wake();
    }
}

void TransferEngine::ArmTimer() {
    if (acting_) {
        return; // armed once libcurl has returned
    }
    bool any = curlTimerSet_;
    Clock::time_point next = curlDeadline_;
    if (!wakeTimes_.empty() && (!any || wakeTimes_.begin()->first < next)) {
        next = wakeTimes_.begin()->first;
        any = true;
    }
    if (!any) {
        loop_.SetTimer(-1);
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    loop_.SetTimer(std::max<long>(0, static_cast<long>(wait)));
}

int TransferEngine::OnSocket(CURL*, curl_socket_t socket, int what, void* engine, void*) {
    static_cast<TransferEngine*>(engine)->loop_.WatchSocket(socket, what);
    return 0;
}

int TransferEngine::OnTimer(CURLM*, long timeoutMs, void* engine) {
    auto* self = static_cast<TransferEngine*>(engine);
    if (timeoutMs < 0) {
        self->curlTimerSet_ = false;
    } else {
        self->curlTimerSet_ = true;
        self->curlDeadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    self->ArmTimer();
    return 0;
}

} // namespace MIYXMLHTTP
