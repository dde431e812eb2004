#include "retrieval/address.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using MIYXMLHTTP::ResolveAddress;

namespace {

TEST(ResolveAddress, RelativeChapterAddressesFollowTheIndexPage) {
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

TEST_P(AddressHost, IsTheHostAloneAndThePortAsWritten) {
    const MIYXMLHTTP::WebAddress address = MIYXMLHTTP::CheckedWebAddress(GetParam().address);
    EXPECT_EQ(address.Host(), GetParam().host);
    EXPECT_EQ(address.Port(), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressHost,
                         testing::Values(HostCase{"plain", u"http://book.example/1.html", "book.example", ""},
                                         HostCase{"portNamed", u"http://127.0.0.1:8808/1.html", "127.0.0.1", "8808"},
                                         HostCase{"userIsNoPartOfTheHost", u"https://reader:pw@book.example:8443?a=b@c",
                                                  "book.example", "8443"},
                                         HostCase{"ipv6KeepsItsBrackets", u"http://[::1]:81/x", "[::1]", "81"},
                                         HostCase{"atInThePathIsNoUser", u"http://book.example/a@b:1", "book.example",
                                                  ""}),
                         [](const testing::TestParamInfo<HostCase>& row) { return std::string(row.param.name); });

} // namespace
