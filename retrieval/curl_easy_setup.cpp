#include "retrieval/curl_easy_setup.h"

#include "retrieval/curl_library.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/transfer_engine.h"

namespace MIYXMLHTTP {

void ConfigureGet(CURL* easy, const FetchOptions& options) {
    const CurlLibrary& curl = Curl();
    curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Only the web: a redirect may not lead to a local file or another protocol either.
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // every encoding this libcurl can decode
    curl.easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

// What happened, said to a reader. Addresses typed or clicked are checked before anything is sent
// (FailureNumber::UnsupportedAddress), so every code here comes from the network or the site.
const char* TransferFailureText(CURLcode code, long responseCode, bool stalled) {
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

namespace {

std::string MegabytesText(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)); }

} // namespace

std::string TransferFailureLine(const TransferResult& result, const FetchOptions& options) {
    if (result.tooLarge) {
        return "网页过大（超过 " + MegabytesText(options.maxBodyBytes) + " MB）";
    }
    std::string line = TransferFailureText(result.code, result.status, result.stalled);
    if (!result.error.empty()) {
        line += "（" + result.error + "）";
    }
    return line;
}

Failure PageFailure(const TransferResult& result, const std::string& asked, const FetchOptions& options) {
    // Where the fault arose: behind a redirect that is another address than the one asked for.
    std::string where = "\n地址：" + asked;
    if (!result.effectiveAddress.empty() && result.effectiveAddress != asked) {
        where += "\n跳转后的地址：" + result.effectiveAddress;
    }
    if (result.tooLarge) {
        return Failure(FailureNumber::PageTooLarge,
                       "网页过大，无法打开（超过 " + MegabytesText(options.maxBodyBytes) + " MB）" + where);
    }
    std::string detail = Curl().easy_strerror(result.code);
    if (result.stalled) {
        detail += "：" + std::to_string((options.stallMs + 999) / 1000) + " 秒内没有收到任何数据";
    }
    if (!result.error.empty()) {
        detail += "：" + result.error;
    }
    return Failure(FailureNumber::HttpClientBase + static_cast<int32_t>(result.code),
                   TransferFailureText(result.code, result.status, result.stalled) + where + "\n技术信息：" + detail);
}

} // namespace MIYXMLHTTP
