#include "retrieval/http_request.h"

#include "parsing/failure.h"
#include "retrieval/curl_easy_setup.h"
#include "retrieval/curl_library.h"
#include "retrieval/failure_numbers.h"

#include <chrono>
#include <optional>

namespace MIYXMLHTTP {

struct HttpRequest::State {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    WebAddress address;
    std::string body;
    std::size_t maxBodyBytes = 0;
    long stallMs = 0;
    std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
    // When the last wait for data ended: the time from then to the next reading was the window's.
    std::optional<std::chrono::steady_clock::time_point> waitEnded;
    bool tooLarge = false;
    bool stalled = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    char error[CURL_ERROR_SIZE] = {};

    explicit State(WebAddress a) : address(std::move(a)) {}

    // Cleans up the transfer before the address it uses goes.
    ~State() {
        if (multi == nullptr && easy == nullptr && headers == nullptr) {
            return; // libcurl never came to be used, and may not even be loaded
        }
        const CurlLibrary& curl = Curl();
        if (multi != nullptr && easy != nullptr) {
            curl.multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl.easy_cleanup(easy);
        }
        if (multi != nullptr) {
            curl.multi_cleanup(multi);
        }
        curl.slist_free_all(headers);
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<State*>(user);
        const size_t bytes = size * count;
        if (self->body.empty()) {
            // A body of announced length is refused before it arrives, or else taken in one allocation
            // instead of a copy at every doubling.
            curl_off_t announced = -1;
            if (Curl().easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                announced > 0) {
                if (static_cast<std::size_t>(announced) > self->maxBodyBytes) {
                    self->tooLarge = true;
                    return 0; // aborts the transfer
                }
                self->body.reserve(static_cast<std::size_t>(announced));
            }
        }
        if (self->body.size() + bytes > self->maxBodyBytes) {
            self->tooLarge = true;
            return 0;
        }
        self->body.append(data, bytes);
        self->lastData = std::chrono::steady_clock::now();
        return bytes;
    }

    // Header lines are data received too: a slow server that has begun to answer has not stalled.
    static size_t Header(char*, size_t size, size_t count, void* user) {
        static_cast<State*>(user)->lastData = std::chrono::steady_clock::now();
        return size * count;
    }
};

HttpRequest::HttpRequest(WebAddress address, const FetchOptions& options)
    : state_(std::make_unique<State>(std::move(address))) {
    const CurlLibrary& curl = Curl();
    State& s = *state_;
    s.maxBodyBytes = options.maxBodyBytes;
    s.stallMs = options.stallMs;
    s.multi = curl.multi_init();
    s.easy = curl.easy_init();
    s.headers = curl.slist_append(nullptr, "If-Modified-Since: 0");
    if (s.multi == nullptr || s.easy == nullptr || s.headers == nullptr) {
        throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
    }
    CURL* e = s.easy;
    ConfigureGet(e, options);
    curl.easy_setopt(e, CURLOPT_CURLU, s.address.Handle()); // parsed once, when it was checked
    curl.easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, s.error);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::Write);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::Header);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, &s);
    if (curl.multi_add_handle(s.multi, e) != CURLM_OK) {
        throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
    }
}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::Done() {
    State& s = *state_;
    if (s.done) {
        return true;
    }
    // Only time spent waiting for the site counts towards a stall: while a nested handler held the
    // window (a message box left open), nobody was listening.
    if (s.waitEnded) {
        s.lastData += std::chrono::steady_clock::now() - *s.waitEnded;
        s.waitEnded.reset();
    }
    int running = 0;
    const CURLMcode code = Curl().multi_perform(s.multi, &running);
    if (code != CURLM_OK) {
        s.done = true;
        s.result = CURLE_FAILED_INIT;
        return true;
    }
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(s.multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == s.easy) {
            s.done = true;
            s.result = message->data.result;
        }
    }
    // Only a transfer still running can stall: one that has completed is done, however long ago its
    // last byte came. The client's own low-speed check averages over seconds; a plain "nothing for
    // this long" is exact.
    if (!s.done && std::chrono::steady_clock::now() - s.lastData > std::chrono::milliseconds(s.stallMs)) {
        s.done = true;
        s.stalled = true;
        s.result = CURLE_OPERATION_TIMEDOUT;
    }
    return s.done;
}

void HttpRequest::Wait(int timeoutMs) {
    Curl().multi_poll(state_->multi, nullptr, 0, timeoutMs, nullptr);
    state_->waitEnded = std::chrono::steady_clock::now();
}

void HttpRequest::ThrowIfFailed() const {
    const State& s = *state_;
    // Where the fault arose: behind a redirect that is another address than the one asked for.
    std::string where = "\n地址：" + s.address.Text();
    if (const std::string effective = EffectiveAddress(); !effective.empty() && effective != s.address.Text()) {
        where += "\n跳转后的地址：" + effective;
    }
    if (s.tooLarge) {
        throw Failure(FailureNumber::PageTooLarge,
                      "网页过大，无法打开（超过 " + std::to_string(s.maxBodyBytes / (1024 * 1024)) + " MB）" + where);
    }
    if (s.result == CURLE_OK) {
        return;
    }
    std::string detail = Curl().easy_strerror(s.result);
    if (s.stalled) {
        detail += "：" + std::to_string((s.stallMs + 999) / 1000) + " 秒内没有收到任何数据";
    }
    if (s.error[0] != '\0') {
        detail += "：";
        detail += s.error;
    }
    long responseCode = 0;
    Curl().easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &responseCode);
    throw Failure(FailureNumber::HttpClientBase + static_cast<int32_t>(s.result),
                  TransferFailureText(s.result, responseCode, s.stalled) + where + "\n技术信息：" + detail);
}

std::string HttpRequest::TakeBody() { return std::move(state_->body); }

std::string HttpRequest::ContentType() const {
    char* type = nullptr;
    if (Curl().easy_getinfo(state_->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
        return type;
    }
    return {};
}

std::string HttpRequest::EffectiveAddress() const {
    char* address = nullptr;
    if (Curl().easy_getinfo(state_->easy, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address != nullptr) {
        return address;
    }
    return {};
}

long HttpRequest::Status() const {
    long status = 0;
    Curl().easy_getinfo(state_->easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace MIYXMLHTTP
