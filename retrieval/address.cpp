#include "retrieval/address.h"

#include "parsing/failure.h"
#include "retrieval/curl_library.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/utf.h"

namespace MIYXMLHTTP {

void WebAddress::Release::operator()(Curl_URL* url) const { Curl().url_cleanup(url); }

namespace {

using Url = std::unique_ptr<CURLU, WebAddress::Release>;

Url NewUrl() { return Url(Curl().url()); }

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
    throw Failure(FailureNumber::UnsupportedAddress,
                  "这个地址不是可以打开的网址：只能打开以 http:// 或 https:// 开头的网页地址。\n地址：" +
                      Shortened(addressUtf8));
}

bool Parses(CURLU* url, const std::string& utf8) {
    return url != nullptr && Curl().url_set(url, CURLUPART_URL, utf8.c_str(), 0) == CURLUE_OK;
}

// Empty when the address has no such part.
std::string Part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (Curl().url_get(url, part, &raw, 0) != CURLUE_OK) {
        return {};
    }
    const CurlText text(raw);
    return text.get();
}

} // namespace

std::string WebAddress::Host() const { return Part(handle_.get(), CURLUPART_HOST); }

std::string WebAddress::Port() const { return Part(handle_.get(), CURLUPART_PORT); }

WebAddress CheckedWebAddress(std::u16string_view address) {
    std::string utf8 = ToUtf8(address);
    Url url = NewUrl();
    if (!Parses(url.get(), utf8)) {
        Refuse(utf8);
    }
    const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https") {
        Refuse(utf8);
    }
    return WebAddress(std::move(utf8), std::move(url));
}

std::u16string ResolveAddress(std::u16string_view indexAddress, std::u16string_view chapterAddress) {
    const std::string relative = ToUtf8(chapterAddress);
    if (Parses(NewUrl().get(), relative)) {
        return std::u16string(chapterAddress);
    }
    const Url url = NewUrl();
    if (!Parses(url.get(), ToUtf8(indexAddress)) || !Parses(url.get(), relative)) {
        return std::u16string(chapterAddress);
    }
    const std::string resolved = Part(url.get(), CURLUPART_URL);
    return resolved.empty() ? std::u16string(chapterAddress) : FromUtf8(resolved);
}

} // namespace MIYXMLHTTP
