#include "address.h"

#include "charset.h"
#include "curl_library.h"
#include "failure.h"
#include "fetch_failure.h"

#include <memory>

namespace MIYXMLHTTP {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { Curl().url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
    void operator()(char* text) const { Curl().free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Long pasted text stays readable in a message box.
std::string Shortened(std::string_view utf8) {
    constexpr std::size_t Limit = 200;
    if (utf8.size() <= Limit) {
        return std::string(utf8);
    }
    std::size_t cut = Limit;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
        --cut; // never split a character
    }
    return std::string(utf8.substr(0, cut)) + "……";
}

[[noreturn]] void Refuse(std::string_view addressUtf8) {
    throw Failure(FetchFailureNumber::UnsupportedAddress,
                  "这不是可以打开的网址。请输入以 http:// 或 https:// 开头的小说目录页面地址。\n输入的内容：" +
                      Shortened(addressUtf8));
}

} // namespace

std::string CheckedWebAddress(std::u16string_view address) {
    std::string utf8 = TextToUtf8(address);
    Url url(Curl().url());
    if (!url || Curl().url_set(url.get(), CURLUPART_URL, utf8.c_str(), 0) != CURLUE_OK) {
        Refuse(utf8);
    }
    char* raw = nullptr;
    if (Curl().url_get(url.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) {
        Refuse(utf8);
    }
    const CurlText scheme(raw);
    const std::string_view name(scheme.get());
    if (name != "http" && name != "https") {
        Refuse(utf8);
    }
    return utf8;
}

std::u16string ResolveAddress(std::u16string_view indexAddress, std::u16string_view chapterAddress) {
    const std::string relative = TextToUtf8(chapterAddress);
    if (Url absolute(Curl().url());
        absolute && Curl().url_set(absolute.get(), CURLUPART_URL, relative.c_str(), 0) == CURLUE_OK) {
        return std::u16string(chapterAddress);
    }
    Url url(Curl().url());
    const std::string base = TextToUtf8(indexAddress);
    if (!url || Curl().url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        Curl().url_set(url.get(), CURLUPART_URL, relative.c_str(), 0) != CURLUE_OK) {
        return std::u16string(chapterAddress);
    }
    char* raw = nullptr;
    if (Curl().url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) {
        return std::u16string(chapterAddress);
    }
    const CurlText resolved(raw);
    return Utf8ToText(resolved.get());
}

} // namespace MIYXMLHTTP
