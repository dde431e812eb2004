/*
 * Drives the reader's window as a user would, by typed addresses, catalogue picks and chapter
 * picks, and checks the lists, captions, text pane and reported failures afterwards. Each test
 * gets a fresh loopback server, with good, failing, redirected and held pages, and a window whose
 * first site host points at it. An open returns only when it has finished, so checks can follow it
 * directly. To act during an open, a test arms a timer or a held page beforehand, and the second
 * action then runs nested inside the first.
 */
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/paint_counter.h"
#include "tests/support/test_text.h"
#include "tests/support/window_harness.h"
#include "window/widgets/twips.h"

#include <QDeadlineTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace SamplePages;

constexpr int BigIndexEntries = 100000;

// A chapter page of the book_con layout whose body is exactly the markup given.
std::string WithBody(int chapter, const std::string& body) {
    // The page is built without a watermark, and the body goes in right behind the opening tag, so
    // that exact tag has to occur in the layout.
    std::string page = BookConChapterPage(chapter, 0, "");
    const std::string open = "<div class=\"book_con\">";
    return page.insert(page.find(open) + open.size(), body);
}

// Qt keeps sibling widgets in stacking order, the later child on top, so comparing positions among
// the form's children tells which frame covers the other. Both frames must be direct children of
// the form, as indexOf gives -1 for anything else.
bool ChapterListInFront(const Form1& form) {
    const QObjectList& stack = form.children();
    return stack.indexOf(form.Frame4) > stack.indexOf(form.Frame5);
}

// Copies the rows in order, so that one comparison checks the count, the order and the text
// together.
QStringList Entries(const StoreList* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries.append(list->text(i));
    }
    return entries;
}

// Builds everything anew for each test. The window is given its settings at the start, so the
// server has to be running before the window is made.
class Reading : public testing::Test {
protected:
    void SetUp() override {
        server_.Serve("/index/table120.html", TableIndexPage(120, "/c/"));
        server_.Serve("/index/list3.html", ListIndexPage(3, "/l/"));
        server_.Serve("/index/both.html", ReadFixture("index_both.html"));
        server_.Serve("/index/none.html", "<html><body>别的网站</body></html>");
        // This has the markup of a list index but nothing in the list, unlike none.html, which has
        // no index markup at all.
        server_.Serve(
            "/index/list-empty.html",
            "<script src=\"Flashget_base64.js\"></script><div class=\"book_chapter chapter_newwidth\"><ul></ul>");
        // The catalogue's first two rows lead to these two pages. Nothing is served for the third,
        // which a test uses as a pick that fails.
        server_.Serve("/showchapter/91736.html", TableIndexPage(5, "/c/"));
        server_.Serve("/showchapter/230648.html", ListIndexPage(2, "/m/"));
        server_.Serve("/c/1.html", BookConChapterPage(1, 6, "水印"));
        server_.Serve("/c/2.html", BookConChapterPage(2, 6, "水印"));
        // Sent as GBK bytes, so the expected text appears only if the reader decodes the page.
        server_.Serve("/l/1.html", GbkBytes(ContentChapterPage(1, 3, "gbk")));
        server_.Serve("/l/2.html", "<html>什么都没有</html>");
        // Long enough to fill over many of the pump's half-millisecond turns, however fast the machine:
        // the tests that act mid-fill act from a timer, which a turn of the loop runs.
        server_.Serve("/index/big.html", TableIndexPage(BigIndexEntries, "/held/"));
        server_.Serve("/index/two-held.html", TableIndexPage(2, "/held/"));
        // Held back until the test lets them go, so that a newer action can come while these load.
        heldIndex_ = &server_.ServeHeld("/index/held.html", TableIndexPage(50, "/held/"));
        // Only the first of the two held chapters waits; the second answers at once and can finish
        // while the first is still loading.
        heldChapter_ = &server_.ServeHeld("/held/1.html", BookConChapterPage(1, 3, "水印"));
        server_.Serve("/held/2.html", BookConChapterPage(2, 3, "水印"));
        server_.server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/dir/index.html");
        });
        // With an empty prefix the links are bare names such as 1.html, whose meaning depends on
        // the address the index was finally read from.
        server_.Serve("/dir/index.html", TableIndexPage(2, ""));
        server_.Serve("/dir/1.html", BookConChapterPage(1, 3, "水印"));
        // Chapters that fail: error statuses over pages that look like chapters, and pages with no text.
        server_.Serve("/index/failing.html", TableIndexPage(7, "/e/"));
        // The one good chapter of this index, opened before each failing one so that the pane
        // holds text that must then vanish.
        server_.Serve("/e/1.html", BookConChapterPage(1, 3, "水印"));
        server_.Serve("/e/2.html", BookConChapterPage(2, 3, "水印"), "text/html", 404);
        server_.Serve("/e/3.html", BookConChapterPage(3, 3, "水印"), "text/html", 500);
        server_.Serve("/e/4.html", "<html><form>请先登录</form></html>");
        server_.Serve("/e/5.html", WithBody(5, "\t\t\t\n\t"));
        server_.Serve("/e/6.html", WithBody(6, "<p>\u3000\u3000</p><p>&nbsp;&#160;</p>\r\n"));
        server_.Serve("/e/7.html", WithBody(7, ""));
        server_.Serve("/index/404.html", TableIndexPage(3, "/c/"), "text/html", 404);
        server_.Start();
        ReaderSettings settings = WindowHarness::TestSettings();
        // Catalogue picks build their addresses from this host, so they reach the loopback server
        // and not a public site.
        settings.Set(Setting::FirstSiteHost, QStringLiteral("127.0.0.1:%1").arg(server_.Port()));
        form_ = &harness_.Start(settings);
    }

    // Takes the same way as a user, through the address entry and the button. It returns when the
    // open has ended, or has been overtaken by a newer one.
    void Read(const std::string& path) {
        form_->Text2->setText(Q(server_.Url(path)));
        form_->Command2->click();
    }

    QString Url(const std::string& path) { return Q(server_.Url(path)); }

    LoopbackServer server_;
    Latch* heldIndex_ = nullptr;
    Latch* heldChapter_ = nullptr;
    WindowHarness harness_;
    Form1* form_ = nullptr;
};

TEST_F(Reading, ReadButtonFillsBothListsInPageOrder) {
    Read("/index/table120.html");
    ASSERT_EQ(form_->List1->count(), 120);
    ASSERT_EQ(form_->List2->count(), 120);
    EXPECT_EQ(form_->List1->text(0), Q(ChapterTitle(1)));
    EXPECT_EQ(form_->List1->text(119), Q(ChapterTitle(120)));
    EXPECT_EQ(form_->List2->text(0), QStringLiteral("/c/1.html"));
    EXPECT_EQ(form_->List2->text(119), QStringLiteral("/c/120.html"));
    EXPECT_EQ(form_->Label13->text(), QStringLiteral("120"));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章120条"));
    // After a typed address the loading caption is what stands here, even with the list full; a
    // catalogue pick shows the novel's name in its place.
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("正在加载章节列表 请稍候。。。"));
    EXPECT_TRUE(ChapterListInFront(*form_));
    EXPECT_TRUE(harness_.failures.isEmpty());
}

TEST_F(Reading, PagesThatYieldNoEntryAskTheReaderToWait) {
    // Both pages arrive without an error, so the trouble is told in the status line and the count
    // is 0.
    for (const char* path : {"/index/none.html", "/index/list-empty.html"}) {
        Read(path);
        EXPECT_EQ(form_->List1->count(), 0) << path;
        EXPECT_EQ(form_->Label13->text(), QStringLiteral("0")) << path;
        EXPECT_EQ(form_->Label2->text(), QStringLiteral("章节列表  您输入的网址无法解析请等待更新。")) << path;
    }
}

TEST_F(Reading, PageWithBothSignaturesListsTableEntriesFirst) {
    Read("/index/both.html");
    EXPECT_EQ(Entries(form_->List2),
              (QStringList{QStringLiteral("t1.html"), QStringLiteral("l1.html"), QStringLiteral("l2.html")}));
    EXPECT_EQ(form_->Label13->text(), QStringLiteral("3"));
}

TEST_F(Reading, CataloguePickOpensTheNovelsIndex) {
    // Changing the current row from code counts as a pick: it fills in the address and opens the
    // index without the button.
    form_->List3->setCurrentRow(0);
    EXPECT_EQ(form_->Text2->text(), Url("/showchapter/91736.html"));
    EXPECT_EQ(form_->List1->count(), 5);
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("正在阅读： 异能禁区 ‖ 共5章"));
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("文章名称：异能禁区"));
    EXPECT_EQ(form_->TextA->text(),
              QStringLiteral("< 实际网页地址：") + Url("/showchapter/91736.html") + QStringLiteral(" >"));
    EXPECT_TRUE(ChapterListInFront(*form_));

    form_->List3->setCurrentRow(1); // a second pick replaces the first novel's chapters
    EXPECT_EQ(Entries(form_->List2), (QStringList{QStringLiteral("/m/1.html"), QStringLiteral("/m/2.html")}));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("正在阅读： 末世黑暗纪 ‖ 共2章"));

    form_->Command2->click(); // the same index again, rebuilt, not doubled
    EXPECT_EQ(form_->List1->count(), 2);
    // Opened through the button, the index gets the general count and no longer the novel's name,
    // although the address is the same.
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章2条"));
}

TEST_F(Reading, OpeningAChapterOfEachLayoutShowsItsText) {
    Read("/index/table120.html");
    form_->List1->setCurrentRow(0);
    EXPECT_EQ(form_->Text5->text(), Url("/c/1.html")) << "the relative address is resolved";
    EXPECT_EQ(form_->TextA->text(), QStringLiteral("< 实际网页地址：") + Url("/c/1.html") + QStringLiteral(" >"));
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("本文章节内容标题：") + Q(ChapterTitle(1)));
    const QString bookCon = form_->Text4->toPlainText();
    EXPECT_TRUE(bookCon.startsWith(QStringLiteral("\n") + Q(ChapterTitle(1)) + QStringLiteral("\n")))
        << bookCon.toStdString();
    EXPECT_TRUE(bookCon.contains(Q(Paragraph(1, 6))));
    // The watermark was put into the served page, so its absence shows that the reader took it
    // out.
    EXPECT_FALSE(bookCon.contains(QStringLiteral("水印")));
    EXPECT_FALSE(bookCon.contains(QStringLiteral("<p>")));

    Read("/index/list3.html");
    // Row 0 was also current under the index before. Picking it works again because refilling the
    // list dropped the selection; setting an unchanged row would open nothing.
    form_->List1->setCurrentRow(0);
    // An exact comparison: one line break before the title, one between paragraphs and none at the
    // end.
    EXPECT_EQ(form_->Text4->toPlainText(), QStringLiteral("\n") + Q(ChapterTitle(1)) + QStringLiteral("\n") +
                                               Q(Paragraph(1, 1) + "\n" + Paragraph(1, 2) + "\n" + Paragraph(1, 3)));
}

// A chapter that failed is never shown as success: not in the title line, nor by the text of the chapter
// read before it still standing in the pane.
TEST_F(Reading, AChapterThatFailsSaysWhyInTheMessageThePaneAndTheTitleLine) {
    // Rows count from 0 and pages from 1, so row 3 opens /e/4.html. The expected message starts
    // with its number, then a blank line, then the reason.
    struct Case {
        int row;
        const char* fault;
        const char* said;
    };
    const Case cases[] = {
        {1, "404 over a chapter page", "错误 1903\n\n网站返回错误 HTTP 404"},
        {2, "500 over a chapter page", "错误 1903\n\n网站返回错误 HTTP 500"},
        {3, "a login page", "错误 1913\n\n这个网页里找不到章节正文"},
        {4, "a body of tabs and line breaks", "错误 1913\n\n这个网页里找不到章节正文"},
        {5, "a body of ideographic and no-break spaces", "错误 1913\n\n这个网页里找不到章节正文"},
        {6, "an empty body", "错误 1913\n\n这个网页里找不到章节正文"},
    };
    Read("/index/failing.html");
    ASSERT_EQ(form_->List1->count(), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Going back to the good chapter puts known text in the pane and makes the next pick a
        // change of row, whatever the case before it left selected.
        form_->List1->setCurrentRow(0);
        ASSERT_TRUE(form_->Text4->toPlainText().contains(Q(Paragraph(1, 1))));
        // Emptied after the good chapter, so the single failure expected below belongs to this
        // case.
        harness_.failures.clear();
        form_->List1->setCurrentRow(c.row);
        ASSERT_EQ(harness_.failures.size(), 1);
        EXPECT_TRUE(harness_.failures[0].startsWith(Q(c.said))) << harness_.failures[0].toStdString();
        const QString title = Q(ChapterTitle(c.row + 1));
        EXPECT_EQ(form_->Label3->text(), QStringLiteral("本文章节内容标题：") + title + QStringLiteral("（未能打开）"));
        const QString pane = form_->Text4->toPlainText();
        EXPECT_FALSE(pane.contains(Q(Paragraph(1, 1)))) << "the chapter before is gone";
        // Splitting at line breaks, section 2 onward skips the number and the blank line, leaving
        // for example 网站返回错误 HTTP 404. The pane must hold the reason; whether it repeats the
        // number is not checked.
        EXPECT_TRUE(pane.contains(title) && pane.contains(Q(c.said).section(u'\n', 2))) << pane.toStdString();
        const std::string path = "/e/" + std::to_string(c.row + 1) + ".html";
        EXPECT_EQ(form_->TextA->text(), QStringLiteral("< 实际网页地址：") + Url(path) + QStringLiteral(" >"));
    }
}

// After an index that failed, nothing of the index before stands: no count over the emptied list, no
// loading text.
TEST_F(Reading, AnIndexThatFailsSaysSoAndLeavesNoStaleCount) {
    // A full list and a count of 120 come first, so that anything left over would show.
    Read("/index/table120.html");
    ASSERT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章120条"));
    Read("/index/404.html");
    ASSERT_EQ(harness_.failures.size(), 1);
    EXPECT_TRUE(harness_.failures[0].contains(QStringLiteral("网站返回错误 HTTP 404")))
        << harness_.failures[0].toStdString();
    EXPECT_EQ(form_->List1->count(), 0) << "an error page is no index, whatever it holds";
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("章节列表  未能打开（错误 1903）"));
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("章节列表未能打开"));

    form_->Text2->setText(QStringLiteral("http://127.0.0.1:1/index.html")); // no connection at all
    form_->Command2->click();
    // Only the first digits of the number are compared, as the exact connection error may differ.
    EXPECT_TRUE(form_->Label2->text().startsWith(QStringLiteral("章节列表  未能打开（错误 10")));

    form_->List3->setCurrentRow(2); // a catalogue pick whose index is not there
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("文章名称：我的天网老婆（章节列表未能打开）"));
}

// The status line grows to the right from where it stands, but a caption too long for that room
// moves it left so that it ends inside the title box and shows whole.
TEST_F(Reading, ALongStatusLineShowsWholeInsideTheTitleBox) {
    Read("/index/none.html");
    ASSERT_EQ(form_->Label2->text(), QStringLiteral("章节列表  您输入的网址无法解析请等待更新。"));
    const QRect box = form_->Shape1->geometry();
    const QRect line = form_->Label2->geometry();
    // Three conditions together: the caption ends inside the box, is at least as wide as its text
    // needs, and has not been pushed left beyond the start of Label3.
    EXPECT_LE(line.right(), box.right());
    EXPECT_GE(line.width(), form_->Label2->sizeHint().width());
    EXPECT_GT(line.left(), form_->Label3->geometry().left());
    Read("/index/table120.html"); // a short one stands where the window's design puts it
    EXPECT_EQ(form_->Label2->x(), TwipsToPixels(12270));
}

// The index came from where /moved sent the reader, so its relative chapter addresses belong there:
// "1.html" is /dir/1.html, not /1.html.
TEST_F(Reading, ChapterAddressesResolveAgainstTheIndexReachedAfterRedirects) {
    Read("/moved");
    ASSERT_EQ(form_->List2->text(0), QStringLiteral("1.html"));
    // A real mouse click rather than setCurrentRow, because a click both changes the current row
    // and counts as a click on it.
    const QRect firstRow = form_->List1->visualRect(form_->List1->model()->index(0, 0));
    QTest::mouseClick(form_->List1->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_EQ(form_->Text5->text(), Url("/dir/1.html"));
    EXPECT_EQ(form_->TextA->text(), QStringLiteral("< 实际网页地址：") + Url("/dir/1.html") + QStringLiteral(" >"));
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(Paragraph(1, 3))));
    const auto paths = server_.Paths();
    // Those two effects of one click must lead to a single request.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/dir/1.html"), 1);
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(u'\n').toStdString();
}

TEST_F(Reading, TheSameChapterTwiceIsFetchedTwice) {
    Read("/index/table120.html");
    form_->List1->setCurrentRow(0);
    // The step to another row is needed: setting row 0 while it is current would be no change and
    // no second open. The count of 2 shows that an earlier chapter is not kept and reused.
    form_->List1->setCurrentRow(1);
    form_->List1->setCurrentRow(0);
    const auto paths = server_.Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/c/1.html"), 2);
}

TEST_F(Reading, UnreachableAddressIsReportedAndTheWindowKeepsItsEarlierSteps) {
    const QString status = form_->Label2->text();
    form_->Text2->setText(QStringLiteral("http://127.0.0.1:1/index.html"));
    form_->Command2->click();
    ASSERT_EQ(harness_.failures.size(), 1);
    EXPECT_TRUE(harness_.failures[0].contains(QStringLiteral("无法连接"))) << harness_.failures[0].toStdString();
    // Bringing the list to the front and emptying it come before the connection is tried, so they
    // stand although the open failed.
    EXPECT_TRUE(ChapterListInFront(*form_));
    EXPECT_EQ(form_->List1->count(), 0);
    EXPECT_EQ(form_->Label13->text(), QStringLiteral("0"));
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(Reading, HintTextInTheAddressEntryIsRefusedWithoutARequest) {
    // The address entry is left as the window starts it, holding its hint text. The empty list of
    // paths proves the refusal came before anything was sent.
    form_->Command2->click();
    ASSERT_EQ(harness_.failures.size(), 1);
    EXPECT_TRUE(harness_.failures[0].contains(QStringLiteral("http://")));
    EXPECT_TRUE(server_.Paths().empty());
}

TEST_F(Reading, ASlowIndexShowsTheEmptiedListWhileItLoads) {
    // The list is filled first, so that emptying it is a change that has to be painted.
    Read("/index/table120.html");
    ASSERT_EQ(form_->List1->count(), 120);
    const PaintCounter paints(form_->List1);
    // Has to be armed before Read, which does not return until the held page has been let go. The
    // callback runs while the page waits, and returning true releases it.
    WhileHeld(form_, *heldIndex_, [&] { return paints.PaintsOfAnEmptyList() > 0; });
    Read("/index/held.html");
    EXPECT_GE(paints.PaintsOfAnEmptyList(), 1) << "the old titles stayed on screen while the new page loaded";
    EXPECT_EQ(form_->List1->count(), 50);
    EXPECT_TRUE(form_->List1->updatesEnabled());
}

TEST_F(Reading, AChapterOpenedWhileTheListFillsLeavesTheListPainting) {
    const PaintCounter paints(form_->List1);
    bool opened = false;
    QTimer watch;
    watch.callOnTimeout(form_, [&] {
        if (!opened && form_->List1->count() >= 100) { // mid-fill: the reader picks the first chapter
            // Set before the pick, because setCurrentRow returns only after the chapter has
            // loaded, and the timer can tick again in the meantime.
            opened = true;
            form_->List1->setCurrentRow(0);
        }
    });
    watch.start(0);
    int paintsWhileHeld = 0;
    int paintsWhenHeld = -1;
    WhileHeld(form_, *heldChapter_, [&] {
        // The first call notes how many paints there were when the hold began; -1 marks that this
        // has not been done yet. Only paints after that point count.
        if (paintsWhenHeld < 0) {
            paintsWhenHeld = paints.Count();
        }
        QScrollBar* scroll = form_->List1->verticalScrollBar();
        scroll->setValue(scroll->value() + 1); // the reader scrolls while the chapter loads
        paintsWhileHeld = paints.Count() - paintsWhenHeld;
        // One paint is proof enough, so the chapter is released as soon as it happens.
        return paintsWhileHeld > 0;
    });
    Read("/index/big.html");
    EXPECT_TRUE(opened);
    EXPECT_GT(paintsWhileHeld, 0) << "the list was frozen while the chapter it started loaded";
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(ChapterTitle(1))));
    EXPECT_EQ(form_->List1->count(), BigIndexEntries) << "the fill went on after the chapter";
    EXPECT_TRUE(form_->List1->updatesEnabled());
}

TEST_F(Reading, AMessageBoxShownWhileTheListFillsLeavesTheListPainting) {
    // Makes the click on the help line fail, which is what brings up a message in the middle of
    // the fill.
    harness_.browserStarts_ = false;
    const PaintCounter paints(form_->List1);
    bool clicked = false;
    QTimer watch;
    watch.callOnTimeout(form_, [&] {
        if (!clicked && form_->List1->count() >= 100) { // mid-fill: a click on the help line fails
            clicked = true;
            QTest::mouseClick(form_->Label4, Qt::LeftButton);
        }
    });
    watch.start(0);
    int paintsWhileShown = 0;
    harness_.whileFailureShown = [&] {
        const int before = paints.Count();
        // Limits the wait to two seconds, so that a list that does not paint fails the check below
        // instead of hanging the test.
        QDeadlineTimer patience(2000);
        QScrollBar* scroll = form_->List1->verticalScrollBar();
        while (paints.Count() == before && !patience.hasExpired()) {
            scroll->setValue(scroll->value() + 1); // the reader scrolls while the message is up
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        paintsWhileShown = paints.Count() - before;
    };
    Read("/index/big.html");
    ASSERT_EQ(harness_.failures.size(), 1);
    EXPECT_GT(paintsWhileShown, 0) << "the list was frozen while the message was up";
    // The fill has to go on to its end once the message is closed.
    EXPECT_EQ(form_->List1->count(), BigIndexEntries);
}

// The same server and window, for tests in which a second open starts inside the first one's
// click. The inner open finishes first, and the outer one then has to notice that it is out of
// date and change nothing.
class Superseding : public Reading {};

TEST_F(Superseding, NewerIndexOpenWinsOverASlowOne) {
    // The inner Read completes while the first index is held, and only then is the held page let
    // go. Its 50 entries arrive last and must not replace the 3 already listed.
    WhileHeld(form_, *heldIndex_, [this] {
        Read("/index/list3.html");
        return true;
    });
    Read("/index/held.html");
    EXPECT_EQ(Entries(form_->List2),
              (QStringList{QStringLiteral("/l/1.html"), QStringLiteral("/l/2.html"), QStringLiteral("/l/3.html")}));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章3条"));
    // Being overtaken is no failure, so nothing is reported for the older open.
    EXPECT_TRUE(harness_.failures.isEmpty());
}

TEST_F(Superseding, IndexOpenDuringAListFillStopsTheFill) {
    QTimer watch;
    int seenWhenInterrupted = 0;
    watch.callOnTimeout(form_, [&] {
        if (form_->List1->count() >= 100) { // the big list is on its way: open another index now
            // Stopped before the nested open, which lets timers run as well; another tick before
            // the old rows are gone would open the index a second time.
            watch.stop();
            seenWhenInterrupted = form_->List1->count();
            Read("/index/list3.html");
        }
    });
    watch.start(0);
    Read("/index/big.html");
    EXPECT_GE(seenWhenInterrupted, 100);
    // Had the outer fill gone on after the nested open returned, its rows would be added to these
    // 3.
    EXPECT_EQ(form_->List1->count(), 3);
    EXPECT_EQ(form_->List2->count(), 3);
    EXPECT_EQ(form_->Label13->text(), QStringLiteral("3"));
}

TEST_F(Superseding, NewerChapterOpenWinsOverASlowOne) {
    Read("/index/two-held.html");
    ASSERT_EQ(form_->List1->count(), 2);
    // Row 0's chapter is held, and the callback picks row 1, whose page answers at once. The first
    // chapter's text therefore comes after the second is already shown.
    WhileHeld(form_, *heldChapter_, [this] {
        form_->List1->setCurrentRow(1);
        return true;
    });
    form_->List1->setCurrentRow(0);
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(ChapterTitle(2))));
    EXPECT_FALSE(form_->Text4->toPlainText().contains(Q(ChapterTitle(1))));
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("本文章节内容标题：") + Q(ChapterTitle(2)));
    EXPECT_EQ(form_->Text5->text(), Url("/held/2.html"));
}

TEST_F(Superseding, IndexOpenDropsAChapterStillLoading) {
    Read("/index/two-held.html");
    // Taken before any chapter is opened, so the comparison below also catches a title or part of
    // the text written by the dropped one.
    const QString shown = form_->Text4->toPlainText();
    WhileHeld(form_, *heldChapter_, [this] {
        Read("/index/list3.html");
        return true;
    });
    form_->List1->setCurrentRow(0);
    EXPECT_EQ(form_->Text4->toPlainText(), shown) << "the dropped chapter writes nothing";
    EXPECT_EQ(form_->List1->count(), 3);
    // The late chapter must leave the captions alone too: the status line is still that of the
    // newer index.
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章3条"));
}

} // namespace
