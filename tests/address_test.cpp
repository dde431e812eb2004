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

} // namespace
