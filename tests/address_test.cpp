/*
 * Pins down how addresses are resolved, split and compared. The tests cover references resolved
 * against an index page, the host and port taken from a full address, the normalised host that
 * layouts are matched by, and the check that a written reference leads to a given page.
 */
#include "retrieval/address.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using MIYXMLHTTP::ResolveAddress;
using MIYXMLHTTP::ResolvesTo;

namespace {

TEST(ResolveAddress, RelativeChapterAddressesFollowTheIndexPage) {
    // A relative reference replaces the last segment, 91736.html, so 1.html lands in
    // /showchapter/, and ../c/2.html climbs one level further. A leading // keeps only the scheme
    // of the index.
    const std::u16string index = u"http://book.example/showchapter/91736.html";
    EXPECT_EQ(ResolveAddress(index, u"/chapter/91736/1.html"), u"http://book.example/chapter/91736/1.html");
    EXPECT_EQ(ResolveAddress(index, u"1.html"), u"http://book.example/showchapter/1.html");
    EXPECT_EQ(ResolveAddress(index, u"../c/2.html"), u"http://book.example/c/2.html");
    EXPECT_EQ(ResolveAddress(index, u"//other.example/x.html"), u"http://other.example/x.html");
    EXPECT_EQ(ResolveAddress(index, u"https://other.example/x.html"), u"https://other.example/x.html");
}

struct HostCase {
    const char* name;
    const char16_t* address;
    const char* host;
    const char* port;
};

class AddressHost : public testing::TestWithParam<HostCase> {};

// The port is compared as text and stays empty when the address names none: no default such as 80
// is filled in.
TEST_P(AddressHost, IsTheHostAloneAndThePortAsWritten) {
    const MIYXMLHTTP::WebAddress address = MIYXMLHTTP::CheckedWebAddress(GetParam().address);
    EXPECT_EQ(address.Host(), GetParam().host);
    EXPECT_EQ(address.Port(), GetParam().port);
}

// The last argument names each case after its row; GoogleTest needs these names unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressHost,
                         testing::Values(HostCase{"plain", u"http://book.example/1.html", "book.example", ""},
                                         HostCase{"portNamed", u"http://127.0.0.1:8808/1.html", "127.0.0.1", "8808"},
                                         HostCase{"userIsNoPartOfTheHost", u"https://reader:pw@book.example:8443?a=b@c",
                                                  "book.example", "8443"},
                                         HostCase{"ipv6KeepsItsBrackets", u"http://[::1]:81/x", "[::1]", "81"},
                                         HostCase{"atInThePathIsNoUser", u"http://book.example/a@b:1", "book.example",
                                                  ""}),
                         [](const testing::TestParamInfo<HostCase>& row) { return std::string(row.param.name); });

// The host a site's layout is matched against comes from the same parser as the transfer's own.
TEST(HostOf, IsLibcurlsHostInLowerCaseAndNothingForWhatIsNoWebAddress) {
    // User, port, path and query fall away, while IPv6 brackets stay. Another scheme, a missing
    // scheme or a bare path gives an empty host.
    const struct {
        const char16_t* address;
        const char16_t* host;
    } rows[] = {
        {u"http://book.example/1.html", u"book.example"},
        {u"https://reader:pw@Book.EXAMPLE:8443/x?a=b@c", u"book.example"},
        {u"HTTP://[::1]:81/x", u"[::1]"},
        {u"http://[2001:DB8::1]/x", u"[2001:db8::1]"},
        {u"http://book.example/a@b:1", u"book.example"},
        {u"http://小说.example/1.html", u"小说.example"}, // its own script, as a layout file writes it
        {u"http://book.example:8808", u"book.example"},
        {u"ftp://book.example/1.html", u""},
        {u"book.example/1.html", u""},
        {u"/chapter/1.html", u""},
        {u"", u""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(U8(MIYXMLHTTP::HostOf(row.address)), U8(row.host)) << U8(row.address);
    }
}

// The quick refusal must never refuse an address that does resolve to the page.
TEST(ResolvesTo, AgreesWithResolvingForEveryFormOfAChapterAddress) {
    const std::u16string index = u"http://book.example/showchapter/91736.html";
    // Each form resolves to the same page: x/../2.html enters x and leaves it again, and the
    // fragment #top does not count.
    for (const std::u16string_view written :
         {u"/showchapter/2.html", u"2.html", u"./2.html", u"../showchapter/2.html", u"2.html#top",
          u"http://book.example/showchapter/2.html", u"//book.example/showchapter/2.html", u"x/../2.html"}) {
        EXPECT_TRUE(ResolvesTo(index, written, u"http://book.example/showchapter/2.html")) << U8(written);
    }
    // This target ends in a slash, so it has no file name to compare.
    EXPECT_TRUE(ResolvesTo(index, u"../c/", u"http://book.example/c/"));
    // 12.html ends in the same characters as 2.html, so comparing endings alone would accept it. A
    // query makes a different address, and an empty reference resolves to the index itself.
    for (const std::u16string_view written : {u"3.html", u"/other/2.html", u"12.html", u"2.html?p=2", u""}) {
        EXPECT_FALSE(ResolvesTo(index, written, u"http://book.example/showchapter/2.html")) << U8(written);
    }
}

} // namespace
