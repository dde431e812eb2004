// Searching the shelf from the window: Ctrl+Shift+F, typing, Enter, results as they come, and a click
// on a result that opens its chapter at the hit.
#include "shelf/database.h"
#include "shelf/schema.h"
#include "shelf/store_opening.h"
#include "tests/shelf_test_folder.h"
#include "tests/support/window_harness.h"
#include "window/find_bar.h"
#include "window/search_upkeep.h"
#include "window/shelf/reader_shelf.h"
#include "window/shelf_search_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Drives the shelf search through the real window with simulated keys and clicks, then reads back
// what the widgets show. The fixture starts a window and fills its store with one book of two kept
// chapters, so the expected hits are known before a query is sent. Both searches wait for the run
// to finish before reading the status or results. The last test stands apart: it writes a store at
// schema version 1 first, then starts a window on that file and measures how the event loop fares
// during indexing.
class SearchingTheShelf : public testing::Test {
protected:
    void SetUp() override {
        form_ = &harness_.Start();
        Shelf::Store& store = ReaderShelf::Of(*form_).Store();
        Shelf::Moment now = 0;
        // Counts 1, 2, 3 on successive calls, so times do not depend on the real clock. The
        // counter is captured by value because the clock outlives this method's local.
        store.clock = [now]() mutable { return ++now; };
        const Shelf::BookId book = store.Shelve({"http://a.test/", "远山", ""});
        store.KeepChapterList(book, {{"第1章 出发", "http://a.test/1"}, {"第2章 山路", "http://a.test/2"}});
        store.KeepChapterText(book, 1, "http://a.test/1", "第1章 出发\r\n\r\n　　清晨，少年背起行囊。");
        store.KeepChapterText(book, 2, "http://a.test/2",
                              "第2章 山路\r\n\r\n　　山路很长。\r\n　　少年走了一天，少年累了。");
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
    }

    WindowHarness harness_;
    Form1* form_ = nullptr;
};

TEST_F(SearchingTheShelf, aResultClickedOpensItsChapterAtTheHit) {
    QTest::keyClick(form_, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* window = form_->findChild<ShelfSearchWindow*>(QStringLiteral("ShelfSearchWindow"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible()) << "Ctrl+Shift+F opens the search";
    // QTest::keyClicks sends only Latin characters, so the Chinese query arrives as an input
    // method's commit.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("少年"));
    QApplication::sendEvent(window->Entry(), &typed);
    QTest::keyClick(window->Entry(), Qt::Key_Return);
    QTRY_VERIFY(!window->Running());
    // 少年 stands once in chapter 1 and twice in chapter 2: 1 + 2 = 3 hits in 2 chapters.
    EXPECT_EQ(window->Status()->text(), QStringLiteral("找到 3 处，在 2 章中 · 只搜索已保存的章节"));
    ASSERT_EQ(window->Results()->count(), 3);
    // The excerpt shows the run of line breaks after the heading as one space, and keeps the two
    // wide spaces of the indent.
    EXPECT_EQ(window->Results()->item(0)->text(),
              QStringLiteral("远山 · 第1章 出发 · …第1章 出发 　　清晨，少年背起行囊。…"));
    EXPECT_TRUE(window->Results()->item(2)->text().startsWith(QStringLiteral("远山 · 第2章 山路 · …")));

    // The click below goes to viewport coordinates, so the row must be scrolled into view first.
    window->Results()->scrollToItem(window->Results()->item(2));
    QTest::mouseClick(window->Results()->viewport(), Qt::LeftButton, {},
                      window->Results()->visualItemRect(window->Results()->item(2)).center());
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("本文章节内容标题：第2章 山路"));
    EXPECT_TRUE(form_->Text4->toPlainText().contains(QStringLiteral("少年走了一天")));
    const QTextCursor selected = form_->Text4->textCursor();
    EXPECT_EQ(selected.selectedText(), QStringLiteral("少年"));
    EXPECT_EQ(selected.selectionStart(), form_->Text4->toPlainText().lastIndexOf(QStringLiteral("少年")))
        << "the second hit of the chapter, not its first";
    EXPECT_EQ(form_->Text5->text(), QStringLiteral("http://a.test/2"));
}

TEST_F(SearchingTheShelf, queriesOfOperatorsAndNothingFoundSaySo) {
    QTest::keyClick(form_, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* window = form_->findChild<ShelfSearchWindow*>(QStringLiteral("ShelfSearchWindow"));
    // Quotes, AND, NEAR and * have meaning in a full-text MATCH expression; typed here, they must
    // end in an ordinary "nothing found".
    QTest::keyClicks(window->Entry(), QStringLiteral("\"a\" AND NEAR*"));
    QTest::keyClick(window->Entry(), Qt::Key_Return);
    QTRY_VERIFY(!window->Running());
    EXPECT_EQ(window->Status()->text(), QStringLiteral("没有找到 · 只搜索已保存的章节"));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// A store kept before the index existed is indexed from the event loop, a few chapters a turn, while
// the window goes on taking its turns.
TEST(SearchUpkeepOfAnOldStore, indexesEveryTextAndTheWindowStaysLive) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        Shelf::Database db(raw, file.string());
        // Stopping at version 1 leaves chapter texts with no index, and the plain INSERTs below go
        // past the store's own methods.
        Shelf::MigrateSchema(db, 0, 1);
        db.Execute("INSERT INTO book (id, index_address, title, shelved) VALUES (1, 'http://a/', '旧书', 1)");
        const std::string text = std::string(3000, 'x');
        for (int i = 1; i <= 60; ++i) {
            Shelf::Statement keep(db, "INSERT INTO chapter_text (book_id, position, address, text, fetched_at) "
                                      "VALUES (1, ?, 'http://a/', ?, 0)");
            keep.Bind(1, i).Bind(2, "第" + std::to_string(i) + "章 山中旧事 " + text).Run();
        }
    }
    WindowHarness harness;
    // Set before Start, so that the window opens the prepared file.
    harness.shelfFile = file;
    Form1& form = harness.Start();
    auto* upkeep = form.findChild<SearchUpkeep*>();
    ASSERT_NE(upkeep, nullptr);
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    // A turn that blocks the event loop delays the next 5 ms tick, so the longest gap between
    // ticks shows the longest block.
    ticker.callOnTimeout([&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(5);
    // Waiting runs the event loop that both the indexing and the ticker need. Requiring a total of
    // 60 keeps an earlier, smaller count from ending the wait.
    QTRY_VERIFY_WITH_TIMEOUT(upkeep->Progress().total == 60 && upkeep->Progress().Complete(), 20000);
    ticker.stop();
    EXPECT_LT(longestGapMs, 200) << "generous: what this catches is an index built in one go";
    // The phrase comes from the heading put into all 60 texts, so a count of 60 means none was
    // left out.
    Shelf::Statement check(ReaderShelf::Of(form).Store().Connection(),
                           "SELECT count(*) FROM chapter_search WHERE chapter_search MATCH '\"山中旧\"'");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Int(0), 60);
}

} // namespace
