#include "failure_of.h"
#include "fetch_failure.h"
#include "fetch_page_text.h"
#include "loopback_server.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace MIYXMLHTTP;

namespace {

std::u16string FetchOrFail(const std::u16string& address, const FetchOptions& options = {}) {
    auto page = FetchPageText(
        address, [] { return true; }, options);
    EXPECT_TRUE(page.has_value());
    return page.value_or(u"");
}

// What fetching the address failed with; number 0 when it did not fail.
Caught FetchFailure(const std::u16string& address, const FetchOptions& options = {}) {
    return FailureOf([&] {
        FetchPageText(
            address, [] { return true; }, options);
    });
}

TEST(FetchPageText, EveryRequestCarriesIfModifiedSinceZero) {
    LoopbackServer server;
    server.Serve("/a", "<html>a</html>");
    server.Start();
    FetchOrFail(server.Address("/a"));
    FetchOrFail(server.Address("/a"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& headers : requests) {
        EXPECT_EQ(headers.count("If-Modified-Since"), 1u);
        EXPECT_EQ(headers.find("If-Modified-Since")->second, "0");
    }
}

struct CharsetCase {
    const char* name;
    std::string body;
    std::string contentType;
    std::string expectedUtf8; // the decoded page, written as UTF-8
};

class CharsetChoice : public testing::TestWithParam<CharsetCase> {};

const std::string Gbk = ReadFixture("gbk_page.html");
const std::string GbkText =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
    "<body>第一章 风起云涌</body></html>";
// The GBK bytes of 中文 read as GBK, and the same bytes misread as UTF-8 would not be valid.
const std::string GbkChinese = "\xD6\xD0\xCE\xC4";

TEST_P(CharsetChoice, DecodesAsExpected) {
    const CharsetCase& c = GetParam();
    LoopbackServer server;
    server.Serve("/p", c.body, c.contentType);
    server.Start();
    EXPECT_EQ(U8(FetchOrFail(server.Address("/p"))), c.expectedUtf8);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CharsetChoice,
    testing::Values(
        CharsetCase{"metaCharsetUtf8", "<meta content=\"text/html; charset=utf-8\">中文", "",
                    "<meta content=\"text/html; charset=utf-8\">中文"},
        CharsetCase{"capitalsUtf8", "<META CONTENT=\"text/html; CHARSET=UTF-8\">中文", "",
                    "<META CONTENT=\"text/html; CHARSET=UTF-8\">中文"},
        CharsetCase{"declarationInVisibleText", "<p>write charset=utf-8 here</p>\xE4\xB8\xAD" + GbkChinese, "",
                    "<p>write charset=utf-8 here</p>中\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        CharsetCase{"quotedValue", "<meta charset=\"utf-8\">中文", "", "<meta charset=\"utf-8\">中文"},
        CharsetCase{"singleQuotedAndSpaced", "<meta charset = 'UTF-8'>中文", "", "<meta charset = 'UTF-8'>中文"},
        CharsetCase{"utf8WithoutHyphen", "<meta charset=utf8>中文", "", "<meta charset=utf8>中文"},
        CharsetCase{"responseHeaderUtf8", "<p>" + std::string("中文") + "\xFF</p>", "text/html; charset=UTF-8",
                    "<p>中文\xEF\xBF\xBD</p>"},
        CharsetCase{"byteOrderMarkDropped", "\xEF\xBB\xBF<p>中文\xFF</p>", "", "<p>中文\xEF\xBF\xBD</p>"},
        CharsetCase{"undeclaredValidUtf8", "<p>中文</p>", "", "<p>中文</p>"},
        CharsetCase{"fourByteUtf8", "<meta charset=utf-8>\xF0\x9F\x93\x96 书", "",
                    "<meta charset=utf-8>\xF0\x9F\x93\x96 书"},
        CharsetCase{"gb2312Declared", Gbk, "", GbkText},
        CharsetCase{"gbkDeclared", "<meta charset=gbk>" + GbkChinese, "", "<meta charset=gbk>中文"},
        CharsetCase{"nothingDeclared", "<p>" + GbkChinese + "</p>", "", "<p>中文</p>"},
        CharsetCase{"pureAsciiUndeclared", "<p>plain</p>", "", "<p>plain</p>"},
        CharsetCase{"headerGbkOverPageUtf8", "<meta charset=utf-8>中文", "text/html; charset=gbk",
                    "<meta charset=utf-8>中文"},
        CharsetCase{"invalidUtf8GivesReplacementAndRest",
                    "<meta charset=utf-8>a\xC3\x28"
                    "b\xE4\xB8z",
                    "", "<meta charset=utf-8>a\xEF\xBF\xBD(b\xEF\xBF\xBDz"},
        CharsetCase{"invalidGbkGivesReplacementAndRest",
                    "<p>\xD6\xD0\xFF\x80"
                    "end</p>",
                    "",
                    "<p>中\xEF\xBF\xBD\xE2\x82\xAC"
                    "end</p>"}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST(FetchPageText, EmptyBodyGivesEmptyText) {
    LoopbackServer server;
    server.Serve("/empty", "");
    server.Start();
    EXPECT_EQ(FetchOrFail(server.Address("/empty")), u"");
}

TEST(FetchPageText, ErrorStatusBodyIsReturnedAsPage) {
    LoopbackServer server;
    server.Serve("/missing", "<html><body>404 没有找到</body></html>", "text/html; charset=utf-8", 404);
    server.Start();
    EXPECT_EQ(U8(FetchOrFail(server.Address("/missing"))), "<html><body>404 没有找到</body></html>");
}

TEST(FetchPageText, CompressedBodyIsDecoded) {
    LoopbackServer server;
    const std::string page = "<html>" + std::string(5000, 'x') + "中文</html>";
    server.Serve("/big", page, "text/html; charset=utf-8");
    server.Start();
    EXPECT_EQ(U8(FetchOrFail(server.Address("/big"))), page);
}

TEST(FetchPageText, PumpRunsWhileAResponseIsHeldBack) {
    LoopbackServer server;
    Latch& answer = server.ServeHeld("/slow", "<p>slow</p>", "text/html");
    server.Start();
    int pumps = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto page = FetchPageText(server.Address("/slow"), [&] {
        ++pumps;
        if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(300)) {
            answer.Release();
        }
        return true;
    });
    EXPECT_EQ(page, std::optional<std::u16string>(u"<p>slow</p>"));
    EXPECT_GE(pumps, 10); // one poll every 10 ms at most
}

TEST(FetchPageText, PumpThatNoLongerWantsThePageAbandonsItEarly) {
    LoopbackServer server;
    const Latch& answer = server.ServeHeld("/slow", "<p>slow</p>", "text/html");
    server.Start();
    int pumps = 0;
    const auto page = FetchPageText(server.Address("/slow"), [&] { return ++pumps < 5; });
    EXPECT_FALSE(page.has_value());
    EXPECT_EQ(pumps, 5);
    EXPECT_TRUE(answer.IsHolding()) << "the fetch gave up while the server still held its answer";
}

struct FailureCase {
    const char* name;
    std::string path; // served by the misbehaving server; empty: the address below as it stands
    std::u16string address;
    int32_t number;
};

class FetchFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(FetchFailures, EachFailureHasItsNumberAndAChineseDescription) {
    const FailureCase& c = GetParam();
    LoopbackServer server;
    server.ServeCut("/cut", std::string(100, 'a'), 1000);
    server.ServeStalled("/stall", std::string(100, 'a'), 1000);
    server.server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });
    server.server.Get("/loop",
                      [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
    server.server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(3000, 'x'), "text/html");
    });
    server.Start();
    FetchOptions options;
    options.stallMs = 1000;
    options.maxBodyBytes = 2000;
    std::u16string address = c.address;
    if (!c.path.empty()) {
        address = server.Address(c.path);
    } else if (address.find(u"PORT") != std::u16string::npos) {
        address.replace(address.find(u"PORT"), 4, U16(std::to_string(server.Port())));
    }
    const Caught failure = FetchFailure(address, options);
    EXPECT_EQ(failure.number, c.number);
    // A reader-facing description: it begins in Chinese.
    ASSERT_FALSE(failure.description.empty());
    EXPECT_GE(static_cast<unsigned char>(failure.description[0]), 0xE4u) << failure.description;
    if (c.number == FetchFailureNumber::UnsupportedAddress) {
        EXPECT_TRUE(server.Paths().empty()) << "a refused address must not reach the server";
    }
}

// A port that was free a moment ago and has no listener now.
std::u16string ClosedPortAddress() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return U16("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FetchFailures,
    testing::Values(
        FailureCase{"connectionDroppedMidBody", "/cut", u"", FetchFailureNumber::ClientBase + 18},
        FailureCase{"stalledTransferTimesOut", "/stall", u"", FetchFailureNumber::ClientBase + 28},
        FailureCase{"redirectToFileIsRefused", "/to-file", u"", FetchFailureNumber::ClientBase + 1},
        FailureCase{"redirectLoopStops", "/loop", u"", FetchFailureNumber::ClientBase + 47},
        FailureCase{"pageOverTheSizeLimit", "/huge", u"", FetchFailureNumber::PageTooLarge},
        FailureCase{"nothingListening", "", ClosedPortAddress(), FetchFailureNumber::ClientBase + 7},
        FailureCase{"httpsToAPlainServer", "", u"https://127.0.0.1:PORT/", FetchFailureNumber::ClientBase + 35},
        FailureCase{"emptyAddress", "", u"", FetchFailureNumber::UnsupportedAddress},
        FailureCase{"blanksOnly", "", u"    ", FetchFailureNumber::UnsupportedAddress},
        FailureCase{"fileAddress", "", u"file:///etc/passwd", FetchFailureNumber::UnsupportedAddress},
        FailureCase{"javascriptAddress", "", u"javascript:alert(1)", FetchFailureNumber::UnsupportedAddress},
        FailureCase{"addressWithoutScheme", "", u"book.example/showchapter/1.html",
                    FetchFailureNumber::UnsupportedAddress},
        FailureCase{"addressWithLineBreak", "", u"http://127.0.0.1:PORT/a\r\nX-Injected: 1",
                    FetchFailureNumber::UnsupportedAddress},
        FailureCase{"addressWithLineFeedAlone", "", u"http://127.0.0.1:PORT/a\nb",
                    FetchFailureNumber::UnsupportedAddress}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(FetchPageText, RefusedAddressSendsNoRequest) {
    LoopbackServer server;
    server.Serve("/a", "a");
    server.Start();
    FetchFailure(U16("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a"));
    FetchFailure(U16("http://127.0.0.1:" + std::to_string(server.Port()) + "/a b"));
    EXPECT_TRUE(server.Paths().empty());
}

} // namespace
