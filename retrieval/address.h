#pragma once

#include <memory>
#include <string>
#include <string_view>

struct Curl_URL; // libcurl's parsed address, CURLU

namespace MIYXMLHTTP {

// An absolute http or https address, parsed once and handed to libcurl as parsed.
class WebAddress {
public:
    struct Release {
        void operator()(Curl_URL* url) const;
    };

    // UTF-8, exactly as given: for failure descriptions.
    const std::string& Text() const { return text_; }
    Curl_URL* Handle() const { return handle_.get(); }
    // The host as libcurl read it, without user or port; an IPv6 literal keeps its brackets.
    std::string Host() const;
    // The port the address names, empty when it names none.
    std::string Port() const;

private:
    WebAddress(std::string text, std::unique_ptr<Curl_URL, Release> handle)
        : text_(std::move(text)), handle_(std::move(handle)) {}
    friend WebAddress CheckedWebAddress(std::u16string_view address);

    std::string text_;
    std::unique_ptr<Curl_URL, Release> handle_;
};

// The address parsed, refused with a Failure unless it is an absolute http or https address.
// Nothing is trimmed or rewritten.
WebAddress CheckedWebAddress(std::u16string_view address);

// The host of an absolute http or https address as a site's layout names hosts: as libcurl reads it
// (without user or port; an IPv6 literal keeps its brackets; a name in other scripts stays as written),
// its Latin letters in lower case. Empty for anything that is no such address.
std::u16string HostOf(std::u16string_view address);

// A chapter address as the page wrote it, made absolute against the address of its index page.
// An address that is already absolute comes back as written; one that cannot be resolved too, so
// that fetching it reports the fault.
std::u16string ResolveAddress(std::u16string_view indexAddress, std::u16string_view chapterAddress);

// The same for every entry of one index page: the page's address is parsed once, not once an entry.
class AddressResolver {
public:
    explicit AddressResolver(std::u16string_view indexAddress);
    std::u16string Resolve(std::u16string_view chapterAddress) const;

private:
    std::unique_ptr<Curl_URL, WebAddress::Release> base_;  // nullptr when the index address does not parse
    std::unique_ptr<Curl_URL, WebAddress::Release> probe_; // tells an absolute address from a relative one
};

// Whether a chapter address as the page wrote it, resolved as ResolveAddress does and without its
// fragment, is `page` (absolute, without fragment). Written addresses that cannot end in page's last
// path segment are told apart without being resolved, so that a long chapter list is searched fast.
bool ResolvesTo(std::u16string_view indexAddress, std::u16string_view chapterAddress, std::u16string_view page);

} // namespace MIYXMLHTTP
