/*
 * Runs the shelf's update check in a real window against an index site on a loopback server. The
 * site serves book 2 with one chapter more than StartWindow stores, and that difference is what a
 * check has to find. The tests start a check by key, by CheckIfDue or by CheckAll, wait for the
 * finished signal, and only then read the results from LastCheck and the shelf rows. The last two
 * tests run several cases on one harness, so they drop the window and its shelf file before each
 * case.
 */
#include "sites/layout_file.h"
#include "tests/support/index_site.h"
#include "tests/support/window_harness.h"
#include "window/shelf/shelf_update.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ShelfUpdateWindow : public testing::Test {
protected:
    void SetUp() override {
        server_.Start();
        for (int b = 1; b <= 3; ++b) {
            // Books 1 and 3 serve the same three chapters that StartWindow stores; book 2 serves 4
            // against 3 stored, which gives "新1章".
            site_.SetChapters(b, b == 2 ? 4 : 3); // book 2 has a new chapter
        }
    }

    // A window whose shelf holds `books` books of three chapters each.
    Form1& StartWindow(bool checkAtStart = true, int books = 3) {
        ReaderSettings settings = WindowHarness::TestSettings();
        harness_.layouts.push_back(*Sites::ReadLayoutFile(u"test.json", IndexSiteLayout).layout);
        settings.Set(Setting::CheckShelfAtStart, checkAtStart);
        Form1& form = harness_.Start(std::move(settings));
        Shelf::Store& store = ReaderShelf::Of(form).Store();
        for (int b = 1; b <= books; ++b) {
            // The titles 书1, 书2 and so on are what the tests later tell books and rows apart by.
            const Shelf::BookId book = store.Shelve({site_.IndexAddress(b), "书" + std::to_string(b), ""});
            std::vector<Shelf::ListedChapter> list;
            for (int n = 1; n <= 3; ++n) {
                list.push_back({IndexSite::ChapterTitle(n), site_.ChapterAddress(b, n)});
            }
            store.KeepChapterList(book, list);
        }
        return form;
    }

    LoopbackServer server_;
    IndexSite site_{server_};
    WindowHarness harness_;
};

TEST_F(ShelfUpdateWindow, F5ChecksTheShelfWithProgressInTheStatusLine) {
    // With book 3 refused, one run covers three outcomes: book 1 unchanged, book 2 grown, book 3
    // unreadable.
    site_.SetAnswer(3, 503);
    Form1& form = StartWindow();
    ShelfUpdate& update = ShelfUpdate::Of(form);
    QStringList captions;
    QStringList checking; // rows as they stood while their book was being checked
    QObject::connect(&update, &ShelfUpdate::bookChecked, &form, [&](const Shelf::BookCheck& book, int, int) {
        captions.append(form.Label2->Caption());
        for (int row = 0; row < form.List5->count(); ++row) {
            // Rows are found by title, not by index, because the shelf lists the books in another
            // order than they were shelved.
            if (book.state == Shelf::CheckState::Checking &&
                form.List5->item(row)->text().startsWith(QString::fromStdString(book.title))) {
                checking.append(form.List5->item(row)->text());
            }
        }
    });
    // The spy has to exist before F5 is pressed, as it records only signals sent after its
    // construction.
    QSignalSpy finished(&update, &ShelfUpdate::finished);
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(captions.contains(QStringLiteral("检查更新：1/3"))) << captions.join(u' ').toStdString();
    EXPECT_EQ(form.Label2->Caption(), QStringLiteral("书架：3本，1本有新章节，1本无法检查"));
    const Shelf::UpdateCheck& check = *update.LastCheck();
    ASSERT_EQ(check.Books().size(), 3u);
    for (const Shelf::BookCheck& book : check.Books()) {
        EXPECT_EQ(Shelf::CheckRowText(book), book.title == "书2" ? "新1章"
                                             : book.title == "书3" ? "目录暂时无法读取：网站暂时拒绝访问（HTTP 503）"
                                                                   : "");
    }
    // While the check runs the row still gives the stored count of 3; the count of 4 appears only
    // with the result, below.
    EXPECT_TRUE(checking.contains(QStringLiteral("书2 · 共3章 · 正在检查更新"))) << checking.join(u' ').toStdString();
    // Each row says what its book's check found.
    QStringList rows;
    for (int row = 0; row < form.List5->count(); ++row) {
        rows.append(form.List5->item(row)->text());
    }
    // The book shelved last comes first. Book 3 keeps its stored count beside the reason its index
    // could not be read.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("书3 · 共3章 · 目录暂时无法读取：网站暂时拒绝访问（HTTP 503）"),
                                 QStringLiteral("书2 · 共4章 · 新1章"), QStringLiteral("书1 · 共3章")}));
}

TEST_F(ShelfUpdateWindow, StartUpChecksOnlyWhenTheLastCheckIsOverAnHourOldAndAllowed) {
    struct Case {
        const char* name;
        bool allowed;
        Shelf::Moment checkedAgoMs; // 0: never checked
        bool checks;
    };
    const Case cases[] = {
        {"never checked", true, 0, true},
        {"checked two hours ago", true, 2 * ShelfUpdate::DueAfterMs, true},
        {"checked ten minutes ago", true, ShelfUpdate::DueAfterMs / 6, false},
        {"turned off", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window has to go before its shelf file is deleted, since its store works on that
        // file.
        harness_.form.reset();
        for (const char* end : {"", "-wal", "-shm"}) {
            // The two suffixes are SQLite's side files; a log left behind could carry one case's
            // state into the next. Removing a file that does not exist is no error, so the first
            // case passes here too.
            std::filesystem::remove(harness_.shelfFile.string() + end);
        }
        Form1& form = StartWindow(c.allowed);
        Shelf::Store& store = ReaderShelf::Of(form).Store();
        if (c.checkedAgoMs > 0) {
            const auto now = store.clock;
            // The lambda calls the saved copy, not store.clock, which would call itself. For the
            // ten-minute case every book is marked as checked DueAfterMs / 6 before now.
            store.clock = [&] { return now() - c.checkedAgoMs; };
            for (const Shelf::ShelfBook& book : store.Books()) {
                store.MarkChecked(book.id);
            }
            // Put back before CheckIfDue, so that age is measured against the real time, and
            // before the block ends, because the lambda refers to the local copy.
            store.clock = now;
        }
        ShelfUpdate& update = ShelfUpdate::Of(form);
        update.CheckIfDue();
        // LastCheck is null until a check has begun, so this tells at once whether one was
        // started, without waiting for it.
        EXPECT_EQ(update.LastCheck() != nullptr, c.checks);
        // A check under way is left to finish, so that the next case does not drop the window in
        // the middle of it.
        if (update.Running()) {
            QSignalSpy finished(&update, &ShelfUpdate::finished);
            ASSERT_TRUE(finished.wait(10000));
        }
    }
}

// A book kept by an index open keeps its index's pages with what the site said identifies them, so that
// its first check asks only for a changed last page and reads on from there.
TEST_F(ShelfUpdateWindow, TheFirstCheckOfABookJustKeptIsConditionalAndStartsAtItsLastPage) {
    struct Case {
        const char* name;
        int pages;       // of ten chapters each
        int addedOnLast; // chapters the last page gains after the open
        int requests;    // at most, for the check
        Shelf::CheckState state;
    };
    const Case cases[] = {
        {"single page, unchanged", 1, 0, 1, Shelf::CheckState::Unchanged},
        {"20 pages, grown on the last", 20, 3, 2, Shelf::CheckState::Updated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness_.form.reset();
        for (const char* end : {"", "-wal", "-shm"}) {
            std::filesystem::remove(harness_.shelfFile.string() + end);
        }
        std::vector<std::vector<int>> pages;
        for (int p = 0; p < c.pages; ++p) {
            pages.push_back({});
            // Page p holds chapters p * 10 + 1 to p * 10 + 10: the first page 1 to 10, the
            // twentieth 191 to 200.
            for (int n = p * 10 + 1; n <= p * 10 + 10; ++n) {
                pages.back().push_back(n);
            }
        }
        site_.SetPages(7, pages);
        // No books and no check at start: book 7 reaches the shelf only through the open below,
        // which is what stores its pages.
        Form1& form = StartWindow(false, 0);
        form.Text2->setText(Q(site_.IndexAddress(7)));
        form.Command2->click();
        ASSERT_EQ(form.List1->count(), c.pages * 10);
        const std::vector<Shelf::IndexPage> kept =
            ReaderShelf::Of(form).Store().IndexPages(ReaderShelf::Of(form).Store().Books().at(0).id);
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(c.pages));
        EXPECT_EQ(kept.back().address, site_.IndexAddress(7, c.pages));
        EXPECT_EQ(kept.back().etag, site_.ETag(7));

        for (int n = 1; n <= c.addedOnLast; ++n) {
            // With 20 pages and 3 added, the last page gains chapters 201 to 203 and then holds
            // 13.
            pages.back().push_back(c.pages * 10 + n);
        }
        if (c.addedOnLast > 0) {
            site_.SetPages(7, pages);
        }
        // The requests of the open are already logged, so asked[before] is the first one the check
        // sends.
        const std::size_t before = server_.Requests().size();
        ShelfUpdate& update = ShelfUpdate::Of(form);
        QSignalSpy finished(&update, &ShelfUpdate::finished);
        update.CheckAll();
        ASSERT_TRUE(finished.wait(10000));
        const Shelf::BookCheck& book = update.LastCheck()->Books().at(0);
        EXPECT_EQ(book.state, c.state);
        EXPECT_EQ(book.added, c.addedOnLast);
        EXPECT_LE(book.requests, c.requests);
        const std::vector<httplib::Headers> asked = server_.Requests();
        ASSERT_GT(asked.size(), before);
        const auto sent = asked[before].find("If-None-Match");
        ASSERT_NE(sent, asked[before].end()) << "the first request of the check is conditional";
        // kept was copied before the check, so it still holds the tag from the open, whatever the
        // check has stored since.
        EXPECT_EQ(sent->second, kept.back().etag);
    }
}

} // namespace
