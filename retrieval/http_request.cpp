#include "http_request.h"

#include "curl_library.h"
#include "failure.h"

#include <chrono>
#include <optional>

namespace MIYXMLHTTP {

namespace {

// What happened, said to a reader. Addresses typed or clicked are checked before anything is sent
// (FailureNumber::UnsupportedAddress), so every code here comes from the network or the site.
const char* ReaderText(CURLcode code, long responseCode, bool stalled) {
    // A fault behind a redirect answer lies in where the site sent the reader, not in the address.
    const bool redirected = responseCode >= 300 && responseCode < 400;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Without a redirect the site's answer was no HTTP at all.
        return redirected ? "网站把网页转到了一个不是网页的地址（只能打开 http 或 https 网址）"
                          : "网站的回应不是网页：服务器没有按网页协议（HTTP）回答";
    case CURLE_WEIRD_SERVER_REPLY:
        return "网站的回应不是网页：服务器的回答无法识别";
    case CURLE_URL_MALFORMAT:
        return redirected ? "网站给出的跳转地址格式不正确" : "网址格式不正确";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "找不到代理服务器，请检查代理设置";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "找不到该网站，请检查网址和网络连接";
    case CURLE_COULDNT_CONNECT:
        return "无法连接到网站服务器";
    case CURLE_OPERATION_TIMEDOUT:
        return stalled ? "下载超时：网站长时间没有发来任何数据" : "连接网站超时，网站长时间没有应答";
    case CURLE_SSL_CONNECT_ERROR:
        return "无法与网站建立安全连接（https）";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "网站的安全证书无法验证";
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return "本机的证书无法读取，不能验证网站的安全证书";
    case CURLE_TOO_MANY_REDIRECTS:
        return "网页跳转次数过多";
    case CURLE_BAD_CONTENT_ENCODING:
        return "网页的压缩数据已损坏";
    case CURLE_GOT_NOTHING:
        return "网站没有发回任何内容就断开了连接";
    case CURLE_SEND_ERROR:
        return "发送请求时连接中断";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return "连接中断，网页没有完整下载";
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return "与网站之间的 HTTP/2 连接出错";
    case CURLE_PROXY:
        return "代理服务器拒绝或无法转发请求";
    case CURLE_OUT_OF_MEMORY:
        return "内存不足，无法下载网页";
    case CURLE_WRITE_ERROR:
        return "下载的网页无法保存";
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
        return "网络组件无法完成下载";
    default:
        return "网页下载失败";
    }
}

} // namespace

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
    curl.easy_setopt(e, CURLOPT_CURLU, s.address.Handle()); // parsed once, when it was checked
    curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl.easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    // Only the web: a redirect may not lead to a local file or another protocol either.
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every encoding this libcurl can decode
    curl.easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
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
                  ReaderText(s.result, responseCode, s.stalled) + where + "\n技术信息：" + detail);
}

const std::string& HttpRequest::Body() const { return state_->body; }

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

} // namespace MIYXMLHTTP
