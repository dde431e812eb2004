#include "curl_easy_setup.h"

#include "curl_library.h"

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

const char* TransferFailureText(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "不支持这种网址，只能打开 http 或 https 开头的网址";
    case CURLE_URL_MALFORMAT:
        return "网址格式不正确";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "找不到代理服务器";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "找不到该网站，请检查网址和网络连接";
    case CURLE_COULDNT_CONNECT:
        return "无法连接到网站服务器";
    case CURLE_OPERATION_TIMEDOUT:
        return "网站长时间没有响应，连接已超时";
    case CURLE_SSL_CONNECT_ERROR:
        return "无法建立安全连接";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "网站的安全证书无法验证";
    case CURLE_TOO_MANY_REDIRECTS:
        return "网页跳转次数过多";
    case CURLE_BAD_CONTENT_ENCODING:
        return "网页的压缩数据已损坏";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        return "连接中断，网页没有完整下载";
    default:
        return "网页下载失败";
    }
}

} // namespace MIYXMLHTTP
