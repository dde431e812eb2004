/*
 * Fetches pages over loopback connections and checks the decoded text, the final address and the
 * way failures are reported. LoopbackServer serves ordinary routes, registered before Start, while
 * RawServer writes bytes of its own straight to a socket. The charset tables skip the network and
 * hand bodies to ChooseCharset and DecodeBody directly. The callback given to FetchPageText is
 * polled during the transfer, and tests use it to release an answer, block for a while or give the
 * page up.
 */
#include "retrieval/charset.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/fetch_page_text.h"
#include "tests/support/failure_of.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace MIYXMLHTTP;

namespace {

// The callback never gives the page up, so a missing page is a failed expectation. It is not
// fatal: the caller gets empty text and its own comparison still runs.
std::u16string FetchOrFail(const std::u16string& address, const FetchOptions& options = {}) {
    TransferEngine engine(options);
    auto page = FetchPageText(engine, address, [] { return true; });
    EXPECT_TRUE(page.has_value());
    return page ? page->text : u"";
}

// What fetching the address failed with; number 0 when it did not fail.
Caught FetchFailure(const std::u16string& address, const FetchOptions& options = {}) {
    return FailureOf([&] {
        TransferEngine engine(options);
        FetchPageText(engine, address, [] { return true; });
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
// The whole text the fixture must decode to, so an edit to gbk_page.html needs the same edit here.
const std::string GbkText =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
    "<body>第一章 风起云涌</body></html>";
// The GBK bytes of 中文 read as GBK, and the same bytes misread as UTF-8 would not be valid.
const std::string GbkChinese = "\xD6\xD0\xCE\xC4";
// Valid UTF-8 for 你好, and just as valid GBK for 浣犲ソ.
const std::string Utf8NiHao = "\xE4\xBD\xA0\xE5\xA5\xBD";
// Characters plain GBK lacks: a four-byte GB18030 sequence (U+20000) and a two-byte code GBK leaves
// unassigned (U+4DAE).
const std::string Gb18030Only = "\x95\x32\x82\x36\xFE\x9F";

TEST_P(CharsetChoice, DecodesAsExpected) {
    const CharsetCase& c = GetParam();
    EXPECT_EQ(U8(DecodeBody(c.body, ChooseCharset(c.body, c.contentType))), c.expectedUtf8);
}

// A page's own utf-8 declaration outweighs a gbk header, while a gb18030 header outweighs
// undeclared bytes being valid UTF-8. In the row with C3 28 and E4 B8, C3 lacks its second byte
// and becomes one U+FFFD with 28 kept as a bracket, and the cut-short E4 B8 becomes one more
// before z. In the last row 81 30 is followed by <, so 81 is replaced and 30 stays as 0. Literals
// are split after an escape where the next character is a hex digit, which the escape would
// swallow.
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
        CharsetCase{"gbkDeclaredDecodesAsGb18030", "<meta charset=\"GBK\">" + Gb18030Only, "",
                    "<meta charset=\"GBK\">\xF0\xA0\x80\x80\xE4\xB6\xAE"},
        CharsetCase{"gb2312HeaderDecodesAsGb18030", Gb18030Only, "text/html; charset=GB2312",
                    "\xF0\xA0\x80\x80\xE4\xB6\xAE"},
        CharsetCase{"undeclaredNonUtf8DecodesAsGb18030", "<p>" + Gb18030Only + "</p>", "",
                    "<p>\xF0\xA0\x80\x80\xE4\xB6\xAE</p>"},
        CharsetCase{"gbkCodesOnceInPrivateUseGiveTheirCharacters", "<meta charset=gbk>\xA6\xD9\xFE\x59", "",
                    "<meta charset=gbk>\xEF\xB8\x90\xE9\xBE\xB4"},
        CharsetCase{"declaredGbkWinsOverValidUtf8", "<meta charset=gbk>" + Utf8NiHao, "", "<meta charset=gbk>浣犲ソ"},
        CharsetCase{"headerGb18030WinsOverValidUtf8", Utf8NiHao, "text/html; charset=gb18030", "浣犲ソ"},
        CharsetCase{"otherLabelBeginningWithGbkIsNoDeclaration", "<meta charset=gbkx>" + Utf8NiHao, "",
                    "<meta charset=gbkx>你好"},
        CharsetCase{"nothingDeclared", "<p>" + GbkChinese + "</p>", "", "<p>中文</p>"},
        CharsetCase{"pureAsciiUndeclared", "<p>plain</p>", "", "<p>plain</p>"},
        CharsetCase{"headerGbkOverPageUtf8", "<meta charset=utf-8>中文", "text/html; charset=gbk",
                    "<meta charset=utf-8>中文"},
        CharsetCase{"invalidUtf8GivesReplacementAndRest",
                    "<meta charset=utf-8>a\xC3\x28"
                    "b\xE4\xB8z",
                    "", "<meta charset=utf-8>a\xEF\xBF\xBD(b\xEF\xBF\xBDz"},
        CharsetCase{"invalidGbkGivesReplacementAndRestAndTheEuroSign",
                    "<p>\xD6\xD0\xFF\x80"
                    "end\x81\x30</p>",
                    "",
                    "<p>中\xEF\xBF\xBD\xE2\x82\xAC"
                    "end\xEF\xBF\xBD"
                    "0</p>"}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

// The declaration is sought 16 bytes at a time: found wherever it stands against those steps and the
// page's end, in any letter case, and not taken from words that merely begin like it.
TEST(CharsetDeclarationSearch, FindsTheDeclarationAtEveryOffsetAndIgnoresLookalikes) {
    for (const std::string declaration : {"charset=gbk", "CHARSET=GBK", "ChArSeT = \"gb2312"}) {
        for (std::size_t at = 0; at <= 40; ++at) {
            // The filler words are exactly 16 bytes long, so the declaration starts at offset at +
            // 16, and their opening cha and lone c are false starts the search must pass over.
            const std::string body = std::string(at, 'x') + "chapter class=c " + declaration;
            // Here the declaration ends the page. The cut removes every x while at is 16 or less,
            // so the start stays at offset 16; with at = 40, 24 of them remain and it starts at
            // 40.
            EXPECT_EQ(ChooseCharset(body.substr(std::min(at, std::size_t{16})), ""), Charset::Gb18030)
                << declaration << " at " << at;
            EXPECT_EQ(ChooseCharset(body + std::string(40 - at, 'y'), ""), Charset::Gb18030)
                << declaration << " at " << at;
        }
    }
    EXPECT_EQ(ChooseCharset("chapter chart charsets=gbk charse=gbk 中文", ""), Charset::Utf8)
        << "no declaration: valid UTF-8 is read as UTF-8";
}

// The one way the response header reaches the choice: through the fetcher.
TEST(FetchPageText, ContentTypeHeaderChoosesTheCharset) {
    LoopbackServer server;
    // The bytes are valid UTF-8 and the page declares nothing, so without the header they would
    // read as 你好. The expected text appears only if the header's charset is used.
    server.Serve("/p", Utf8NiHao, "text/html; charset=GBK");
    server.Start();
    EXPECT_EQ(U8(FetchOrFail(server.Address("/p"))), "浣犲ソ");
}

TEST(FetchPageText, EmptyBodyGivesEmptyText) {
    LoopbackServer server;
    server.Serve("/empty", "");
    server.Start();
    // FetchOrFail also gives empty text when there is no page, so its inner expectation is what
    // tells an empty page from an abandoned fetch.
    EXPECT_EQ(FetchOrFail(server.Address("/empty")), u"");
}

// An HTTP error status is not a failure of the fetch: the body is decoded and handed back like any
// other.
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
    TransferEngine engine;
    const auto page = FetchPageText(engine, server.Address("/slow"), [&] {
        ++pumps;
        // The server answers only once this callback releases it, so the fetch can succeed only if
        // polling goes on while no data comes. Every poll from 300 ms on calls Release, not just
        // the first.
        if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(300)) {
            answer.Release();
        }
        return true;
    });
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->text, u"<p>slow</p>");
    EXPECT_GE(pumps, 10); // one poll every 10 ms at most
}

TEST(FetchPageText, PumpThatNoLongerWantsThePageAbandonsItEarly) {
    LoopbackServer server;
    const Latch& answer = server.ServeHeld("/slow", "<p>slow</p>", "text/html");
    server.Start();
    int pumps = 0;
    TransferEngine engine;
    // The first four polls return true and the fifth false. Giving up yields no page, and the
    // count of exactly 5 shows that the callback is not called again after its refusal.
    const auto page = FetchPageText(engine, server.Address("/slow"), [&] { return ++pumps < 5; });
    EXPECT_FALSE(page.has_value());
    EXPECT_EQ(pumps, 5);
    EXPECT_TRUE(answer.IsHolding()) << "the fetch gave up while the server still held its answer";
}

TEST(FetchPageText, HandsBackTheAddressAfterRedirects) {
    LoopbackServer server;
    server.server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/dir/index.html");
    });
    server.Serve("/dir/index.html", "<p>index</p>");
    server.Start();
    TransferEngine engine;
    const auto page = FetchPageText(engine, server.Address("/moved"), [] { return true; });
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->text, u"<p>index</p>");
    EXPECT_EQ(page->address, server.Address("/dir/index.html"));
}

// Headers after 0.5 s and the body 0.5 s later: with a stall limit of 0.7 s neither wait is a stall,
// as long as the header bytes count as data received.
TEST(FetchPageText, HeaderBytesKeepASlowTransferAlive) {
    LoopbackServer server;
    server.server.Get("/slow-parts", [](const httplib::Request&, httplib::Response& response) {
        // cpp-httplib sends the headers only after the handler returns, so this sleep delays the
        // headers and the one below delays the body.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The provider is called repeatedly with the number of bytes written so far: at 0 it waits
        // and writes 11 bytes, at 11 it ends the body.
        response.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                sink.write("<p>late</p>", 11);
            } else {
                sink.done();
            }
            return true;
        });
    });
    server.Start();
    FetchOptions options;
    // Each silence lasts about 500 ms. If header bytes did not count, the two would add up to 1000
    // ms and pass this limit.
    options.stallMs = 700;
    EXPECT_EQ(FetchOrFail(server.Address("/slow-parts"), options), u"<p>late</p>");
}

// A server on a loopback port that answers its first connection with bytes of its own choosing:
// what cpp-httplib would never send.
class RawServer {
public:
    // Once the constructor returns, the socket listens, so a client may connect even if the thread
    // has not reached accept yet. The callback runs on that thread, so whatever it captures by
    // reference must outlive this object.
    explicit RawServer(std::function<void(int connection)> answer) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname then reads back.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, answer = std::move(answer)] {
            const int connection = accept(listener_, nullptr, nullptr);
            // The request is read although nobody looks at it: closing a socket with unread data
            // can reset the connection and lose the answer before the client has read it.
            char request[4096];
            (void)!read(connection, request, sizeof request); // one small GET
            answer(connection);
            close(connection);
        });
    }
    // The thread ends only after it has accepted and answered one connection, so each RawServer
    // must be connected to, or join waits without end. The listener is closed last because accept
    // uses it until then.
    ~RawServer() {
        thread_.join();
        close(listener_);
    }

    std::u16string Address() const { return U16("http://127.0.0.1:" + std::to_string(port_) + "/"); }

    static void Send(int connection, std::string_view bytes) { (void)!write(connection, bytes.data(), bytes.size()); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A nested handler (a message box the reader leaves open) keeps the window from polling for longer
// than the stall limit, while the site goes on: that is no stall. Either the answer ends while the
// box is open (the end of a body without length is the server closing the connection, which brings
// no byte of its own), or its rest comes once the box has closed.
std::optional<FetchedPage> FetchAcrossALongNestedHandler(bool answerEndsDuringIt) {
    // These and the flag stand before the server because its destructor joins the thread that uses
    // them; destroyed the other way round, the thread could touch what is already gone.
    std::promise<void> boxOpen, boxClosed;
    std::shared_future<void> boxOpened = boxOpen.get_future().share(), boxWasClosed = boxClosed.get_future().share();
    std::atomic<bool> firstPartSent = false;
    RawServer server([&](int connection) {
        // With no Content-Length the client cannot tell that the body is over until the connection
        // closes.
        RawServer::Send(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<p>first");
        firstPartSent = true;
        (answerEndsDuringIt ? boxOpened : boxWasClosed).wait();
        // When the answer ends during the box, this part and the close both fall within the 600 ms
        // of sleep. Otherwise they come only after it, and the client has had 600 ms without data.
        RawServer::Send(connection, " rest</p>");
    });
    FetchOptions options;
    // Half the time the box stays open, so a stall clock that kept running meanwhile would run
    // out.
    options.stallMs = 300;
    int pollsSinceFirstPart = 0;
    TransferEngine engine(options);
    // The count rises only on polls that find the flag set, since && stops before the increment
    // otherwise. It equals 2 once, so the box opens once; a second set_value on a promise would
    // throw.
    return FetchPageText(engine, server.Address(), [&] {
        // The poll after the one that saw the first part sent has read it; then the box opens.
        if (firstPartSent && ++pollsSinceFirstPart == 2) {
            boxOpen.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(600)); // the reader reads the message
            boxClosed.set_value();
        }
        return true;
    });
}

TEST(FetchPageText, TransferCompletedDuringALongNestedHandlerIsNoTimeOut) {
    // After the box, more than 300 ms have gone and the end of the body is waiting. It must be
    // read, not reported as a time-out.
    const auto page = FetchAcrossALongNestedHandler(true);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->text, u"<p>first rest</p>");
}

TEST(FetchPageText, TimeInANestedHandlerDoesNotCountTowardsAStall) {
    const auto page = FetchAcrossALongNestedHandler(false);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->text, u"<p>first rest</p>");
}

// A server that answers with something other than HTTP, as a mail or chat service on a web port
// would.
TEST(FetchPageText, AnswerThatIsNoHttpSaysTheSiteSentNoWebPage) {
    RawServer server([](int connection) { RawServer::Send(connection, "SSH-2.0-OpenSSH_9.2\r\n"); });
    const Caught failure = FetchFailure(server.Address());
    // A refused redirect to a file address has this same number, so the description has to tell
    // the two apart, and the checks below look at its wording.
    EXPECT_EQ(failure.number, FailureNumber::HttpClientBase + 1);
    EXPECT_NE(failure.description.find("网站的回应不是网页"), std::string::npos) << failure.description;
    EXPECT_EQ(failure.description.find("只能打开"), std::string::npos)
        << "the address is not at fault: " << failure.description;
}

struct FailureCase {
    const char* name;
    std::string path; // served by the misbehaving server; empty: the address below as it stands
    std::u16string address;
    int32_t number;
    std::string says; // what the description must tell the reader happened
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
        // The table is built before the server has a port, so its rows write PORT where the number
        // goes; the first one is replaced.
        address.replace(address.find(u"PORT"), 4, U16(std::to_string(server.Port())));
    }
    const Caught failure = FetchFailure(address, options);
    EXPECT_EQ(failure.number, c.number);
    // A reader-facing description: it begins in Chinese and says what happened.
    ASSERT_FALSE(failure.description.empty());
    // Common Chinese characters, from U+4E00 on, begin with byte E4 or higher in UTF-8, so a
    // message that starts in ASCII fails. The cast keeps the byte from turning negative where char
    // is signed.
    EXPECT_GE(static_cast<unsigned char>(failure.description[0]), 0xE4u) << failure.description;
    EXPECT_NE(failure.description.find(c.says), std::string::npos) << failure.description;
    // The refusal must come before any request. A refused redirect has another number, since there
    // the first request has rightly reached the server.
    if (c.number == FailureNumber::UnsupportedAddress) {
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

// Transfer failures are HttpClientBase plus a number, while refused addresses and oversized pages
// have numbers of their own. A row with a path ignores its address. Spaces round an address are
// not trimmed but refused, with a description of their own.
INSTANTIATE_TEST_SUITE_P(
    Faults, FetchFailures,
    testing::Values(
        FailureCase{"connectionDroppedMidBody", "/cut", u"", FailureNumber::HttpClientBase + 18, "连接中断"},
        FailureCase{"stalledTransferTimesOut", "/stall", u"", FailureNumber::HttpClientBase + 28,
                    "长时间没有发来任何数据"},
        FailureCase{"redirectToFileIsRefused", "/to-file", u"", FailureNumber::HttpClientBase + 1, "网站把网页转到了"},
        FailureCase{"redirectLoopStops", "/loop", u"", FailureNumber::HttpClientBase + 47, "跳转次数过多"},
        FailureCase{"pageOverTheSizeLimit", "/huge", u"", FailureNumber::PageTooLarge, "网页过大"},
        FailureCase{"nothingListening", "", ClosedPortAddress(), FailureNumber::HttpClientBase + 7, "无法连接"},
        FailureCase{"httpsToAPlainServer", "", u"https://127.0.0.1:PORT/", FailureNumber::HttpClientBase + 35,
                    "安全连接"},
        FailureCase{"emptyAddress", "", u"", FailureNumber::UnsupportedAddress, "不是可以打开的网址"},
        FailureCase{"blanksOnly", "", u"    ", FailureNumber::UnsupportedAddress, "不是可以打开的网址"},
        FailureCase{"fileAddress", "", u"file:///etc/passwd", FailureNumber::UnsupportedAddress, "不是可以打开的网址"},
        FailureCase{"javascriptAddress", "", u"javascript:alert(1)", FailureNumber::UnsupportedAddress,
                    "不是可以打开的网址"},
        FailureCase{"addressWithoutScheme", "", u"book.example/showchapter/1.html", FailureNumber::UnsupportedAddress,
                    "网址缺少开头的 http://"},
        FailureCase{"addressWithSpacesAround", "", u" http://127.0.0.1:PORT/ ", FailureNumber::UnsupportedAddress,
                    "网址前后有空格"},
        FailureCase{"addressWithLineBreak", "", u"http://127.0.0.1:PORT/a\r\nX-Injected: 1",
                    FailureNumber::UnsupportedAddress, "不是可以打开的网址"},
        FailureCase{"addressWithLineFeedAlone", "", u"http://127.0.0.1:PORT/a\nb", FailureNumber::UnsupportedAddress,
                    "不是可以打开的网址"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(FetchPageText, RefusedAddressSendsNoRequest) {
    LoopbackServer server;
    server.Serve("/a", "a");
    server.Start();
    // Both addresses name the port of the running server, so a request let through would have
    // somewhere to arrive.
    FetchFailure(U16("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a"));
    FetchFailure(U16("http://127.0.0.1:" + std::to_string(server.Port()) + "/a b"));
    EXPECT_TRUE(server.Paths().empty());
}

} // namespace
