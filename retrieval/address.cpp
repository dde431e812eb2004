/*
 * Turns addresses given as UTF-16 text into libcurl URL handles and reads hosts, ports and
 * absolute addresses back out of them. WebUrl is the gate for a usable web address:
 * CheckedWebAddress answers its null with the Failure that Refuse words, while HostOf answers it
 * with an empty text. AddressResolver keeps the index address parsed and applies relative
 * addresses to copies of it. Handles, and the strings libcurl hands out, are held by unique_ptr
 * types that release them through Curl().
 */
#include "retrieval/address.h"

#include "parsing/failure.h"
#include "retrieval/curl_library.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/utf.h"

#include <algorithm>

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
    // utf8[200] exists because the size is above 200. With three-byte characters, the 67th fills
    // bytes 198 to 200, so cut steps back from 200 to 198 and 66 whole characters remain.
    std::size_t cut = Limit;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
        --cut; // never split a character
    }
    return std::string(utf8.substr(0, cut)) + "……";
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWithWebScheme(std::string_view utf8) { return utf8.starts_with("http://") || utf8.starts_with("https://"); }

// The address is not trimmed, so a reader who pasted spaces along with it hears that they are the fault.
[[noreturn]] void Refuse(std::string_view addressUtf8) {
    std::string_view trimmed = addressUtf8;
    while (!trimmed.empty() && IsSpace(trimmed.front())) {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && IsSpace(trimmed.back())) {
        trimmed.remove_suffix(1);
    }
    // The general reason stands unless one of the two cases below fits. "example.com:8080/1.html"
    // keeps it too, because a colon may just as well end some other scheme.
    std::string reason = "这个地址不是可以打开的网址：只能打开以 http:// 或 https:// 开头的网页地址。";
    if (trimmed.size() != addressUtf8.size() && StartsWithWebScheme(trimmed)) {
        reason = "网址前后有空格：请删去网址开头和结尾的空格，再点“阅读”。";
    } else if (!trimmed.empty() && trimmed.find_first_of(": \t") == std::string_view::npos) {
        // "book.example.com/showchapter/1.html": an address, only without its scheme.
        reason = "网址缺少开头的 http:// 或 https://：请在网址前面加上 http://，再点“阅读”。";
    }
    throw Failure(FailureNumber::UnsupportedAddress, reason + "\n地址：“" + Shortened(addressUtf8) + "”");
}

bool Parses(CURLU* url, const std::string& utf8) {
    // A null handle, which libcurl gives when it is out of memory, counts as an address that does
    // not parse.
    return url != nullptr && Curl().url_set(url, CURLUPART_URL, utf8.c_str(), 0) == CURLUE_OK;
}

// Empty when the address has no such part.
std::string Part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (Curl().url_get(url, part, &raw, 0) != CURLUE_OK) {
        return {};
    }
    // libcurl allocated this string, so the guard must free it; the return value is copied out
    // before that happens.
    const CurlText text(raw);
    return text.get();
}

// The address parsed, or nothing unless it is an absolute http or https address.
Url WebUrl(const std::string& utf8) {
    Url url = NewUrl();
    if (!Parses(url.get(), utf8)) {
        return nullptr;
    }
    const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
    return scheme == "http" || scheme == "https" ? std::move(url) : nullptr;
}

} // namespace

std::string WebAddress::Host() const { return Part(handle_.get(), CURLUPART_HOST); }

std::string WebAddress::Port() const { return Part(handle_.get(), CURLUPART_PORT); }

WebAddress CheckedWebAddress(std::u16string_view address) {
    std::string utf8 = ToUtf8(address);
    Url url = WebUrl(utf8);
    if (!url) {
        Refuse(utf8);
    }
    return WebAddress(std::move(utf8), std::move(url));
}

std::u16string HostOf(std::u16string_view address) {
    const Url url = WebUrl(ToUtf8(address));
    if (!url) {
        return {};
    }
    std::string host = Part(url.get(), CURLUPART_HOST);
    std::transform(host.begin(), host.end(), host.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; // the bytes of other scripts stay
    });
    return FromUtf8(host);
}

std::u16string ResolveAddress(std::u16string_view indexAddress, std::u16string_view chapterAddress) {
    return AddressResolver(indexAddress).Resolve(chapterAddress);
}

AddressResolver::AddressResolver(std::u16string_view indexAddress) : base_(NewUrl()), probe_(NewUrl()) {
    // A null base_ makes Resolve hand back every chapter address as written.
    if (!Parses(base_.get(), ToUtf8(indexAddress))) {
        base_.reset();
    }
}

std::u16string AddressResolver::Resolve(std::u16string_view chapterAddress) const {
    const std::string relative = ToUtf8(chapterAddress);
    if (base_ == nullptr || Parses(probe_.get(), relative)) {
        return std::u16string(chapterAddress);
    }
    // Setting a relative address on a handle that already holds one replaces it with the resolved
    // result. Working on a copy keeps base_ at the index address for the next entry.
    const Url url(Curl().url_dup(base_.get()));
    if (!Parses(url.get(), relative)) {
        return std::u16string(chapterAddress);
    }
    const std::string resolved = Part(url.get(), CURLUPART_URL);
    return resolved.empty() ? std::u16string(chapterAddress) : FromUtf8(resolved);
}

bool ResolvesTo(std::u16string_view indexAddress, std::u16string_view chapterAddress, std::u16string_view page) {
    const std::u16string_view written = chapterAddress.substr(0, chapterAddress.find(u'#'));
    // Resolving keeps the last segment and the query as written, unless it is a dot segment or empty.
    const std::size_t slash = written.rfind(u'/');
    const std::u16string_view last = slash == std::u16string_view::npos ? written : written.substr(slash + 1);
    // For a page ending in "/15.html", "6.html" is turned away here. "5.html" passes as a mere
    // suffix, and the full comparison below rejects it.
    if (!last.empty() && last != u"." && last != u".." && !page.ends_with(last)) {
        return false;
    }
    const std::u16string resolved = ResolveAddress(indexAddress, written);
    return std::u16string_view(resolved).substr(0, resolved.find(u'#')) == page;
}

} // namespace MIYXMLHTTP
