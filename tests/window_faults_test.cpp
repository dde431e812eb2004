#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/paint_counter.h"
#include "tests/support/window_harness.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A server that misbehaves in every way a stranger's server can, next to one good index.
class Faults : public testing::Test {
protected:
    void SetUp() override {
        httplib::Server& s = server_.server;
        server_.Serve("/good.html", SamplePages::ListIndexPage(3, "/c/"));
        server_.ServeCut("/cut.html", SamplePages::ListIndexPage(2, "/cut/"), 100000);
        server_.ServeStalled("/stall.html", "<html>", 100000);
        // Made before the server starts, so that only the transfer is timed, not the making.
        static const std::string huge = SamplePages::TableIndexPage(130000, "/h/"); // about 20 MB
        s.Get("/huge.html", [](const httplib::Request&, httplib::Response& response) {
            response.body = huge; // no Content-Type: the test server would spend seconds compressing it
        });
        s.Get("/loop.html", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop.html"); });
        s.Get("/to-file.html",
              [](const httplib::Request&, httplib::Response& r) { r.set_redirect("file:///etc/passwd"); });
        server_.Serve("/noise.html", std::string("\xFF\xFE\x00\x81\x30<li>\xC3", 9) + "<a href=\"x\">\x80\x80</a>");
        server_.Start();
        ReaderSettings settings = WindowHarness::TestSettings();
        settings.fetch.stallMs = 1000; // short, yet long enough for a busy machine to keep a 20 MB transfer going
        form_ = &harness_.Start(settings);
        OpenGood();
    }

    void OpenGood() {
        form_->Text2->setText(Q(server_.Url("/good.html")));
        form_->Command2->click();
        ASSERT_EQ(form_->List1->count(), 3);
    }

    LoopbackServer server_;
    WindowHarness harness_;
    Form1* form_ = nullptr;
};

struct Fault {
    const char* name;
    const char* path;
    const char16_t* message; // empty: the page is shown, no message
    bool slow;               // takes long enough that the window must handle events meanwhile
    int entries;             // chapters listed afterwards
};

class ServerFaults : public Faults, public testing::WithParamInterface<Fault> {};

TEST_P(ServerFaults, GiveAClearMessageOrADecodedPageAndTheWindowGoesOn) {
    const Fault& f = GetParam();
    int ticks = 0;
    QTimer ticker;
    ticker.callOnTimeout([&] { ++ticks; });
    ticker.start(5);
    form_->Text2->setText(Q(server_.Url(f.path)));
    form_->Command2->click();
    ticker.stop();
    const QString message = QString::fromUtf16(f.message);
    if (message.isEmpty()) {
        EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(u'\n').toStdString();
        EXPECT_EQ(form_->List1->count(), f.entries);
    } else {
        ASSERT_EQ(harness_.failures.size(), 1);
        EXPECT_TRUE(harness_.failures[0].contains(message)) << harness_.failures[0].toStdString();
        EXPECT_EQ(form_->List1->count(), 0) << "a failed open leaves no chapter of the earlier index";
    }
    EXPECT_EQ(form_->List1->count(), form_->List2->count());
    if (f.slow) {
        EXPECT_GT(ticks, 0) << "the window kept handling events";
    }
    OpenGood(); // and the reader still works
}

INSTANTIATE_TEST_SUITE_P(Server, ServerFaults,
                         testing::Values(Fault{"connectionClosedMidBody", "/cut.html", u"连接中断", false, 0},
                                         Fault{"stalledTransfer", "/stall.html", u"超时", true, 0},
                                         Fault{"twentyMegabytePage", "/huge.html", u"", true, 130000},
                                         Fault{"redirectLoop", "/loop.html", u"跳转次数过多", false, 0},
                                         Fault{"redirectToLocalFile", "/to-file.html", u"http", false, 0},
                                         Fault{"bytesThatAreNoText", "/noise.html", u"", false, 0}),
                         [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

// Which addresses are refused is the fetcher's to show, row by row; the window shows what it makes of
// a refusal, here of a novel pasted into the address entry.
TEST_F(Faults, APastedNovelIsRefusedWithAShortMessageAndNoRequest) {
    const std::size_t requestsBefore = server_.Paths().size();
    form_->Text2->setText(QString(100 * 1024, u'章'));
    form_->Command2->click();
    ASSERT_EQ(harness_.failures.size(), 1);
    EXPECT_TRUE(harness_.failures[0].contains(QStringLiteral("http://"))) << harness_.failures[0].toStdString();
    EXPECT_LT(harness_.failures[0].size(), 1000) << "a pasted novel does not flood the message";
    EXPECT_EQ(server_.Paths().size(), requestsBefore);
    EXPECT_EQ(form_->List1->count(), 0);
}

TEST_F(Faults, HundredThousandEntriesFillWhileTheWindowStaysLive) {
    LoopbackServer big;
    big.Serve("/100k.html", SamplePages::ListIndexPage(100000, "/c/"));
    big.Start();
    int ticks = 0;
    int countSeenByTicks = 0;
    QTimer ticker;
    ticker.callOnTimeout([&] {
        ++ticks;
        countSeenByTicks = std::max(countSeenByTicks, form_->List1->count());
    });
    ticker.start(5);
    form_->Text2->setText(Q(big.Url("/100k.html")));
    const PaintCounter paints(form_->List1);
    form_->Command2->click();
    ticker.stop();
    EXPECT_EQ(form_->List1->count(), 100000);
    EXPECT_EQ(form_->List2->count(), 100000);
    EXPECT_GT(ticks, 1);
    EXPECT_GT(countSeenByTicks, 0) << "the list grew while it filled";
    // On screen as well: the rows were painted more than once while the scroll range still grew.
    EXPECT_GE(paints.PaintsWhileGrowing(), 2) << "paints during the fill: " << paints.Count();
    // The view laid out every row: the last one has a place.
    form_->List1->scrollToBottom();
    EXPECT_TRUE(form_->List1->visualRect(form_->List1->model()->index(99999, 0)).isValid());
}

} // namespace
