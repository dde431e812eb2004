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
            site_.SetChapters(b, b == 2 ? 4 : 3); // book 2 has a new chapter
        }
    }

    Form1& StartWindow(bool checkAtStart = true) {
        ReaderSettings settings = WindowHarness::TestSettings();
        settings.layouts.push_back(*Sites::ReadLayoutFile(u"test.json", IndexSiteLayout).layout);
        settings.Set(Setting::CheckShelfAtStart, checkAtStart);
        Form1& form = harness_.Start(std::move(settings));
        Shelf::Store& store = ReaderShelf::Of(form).Store();
        for (int b = 1; b <= 3; ++b) {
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
    site_.SetAnswer(3, 503);
    Form1& form = StartWindow();
    ShelfUpdate& update = ShelfUpdate::Of(form);
    QStringList captions;
    QObject::connect(&update, &ShelfUpdate::bookChecked, &form,
                     [&](const Shelf::BookCheck&, int, int) { captions.append(form.Label2->Caption()); });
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
    // Each row says what its book's check found.
    QStringList rows;
    for (int row = 0; row < form.List5->count(); ++row) {
        rows.append(form.List5->item(row)->text());
    }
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
        harness_.form.reset();
        for (const char* end : {"", "-wal", "-shm"}) {
            std::filesystem::remove(harness_.shelfFile.string() + end);
        }
        Form1& form = StartWindow(c.allowed);
        Shelf::Store& store = ReaderShelf::Of(form).Store();
        if (c.checkedAgoMs > 0) {
            const auto now = store.clock;
            store.clock = [&] { return now() - c.checkedAgoMs; };
            for (const Shelf::ShelfBook& book : store.Books()) {
                store.MarkChecked(book.id);
            }
            store.clock = now;
        }
        ShelfUpdate& update = ShelfUpdate::Of(form);
        update.CheckIfDue();
        EXPECT_EQ(update.LastCheck() != nullptr, c.checks);
        if (update.Running()) {
            QSignalSpy finished(&update, &ShelfUpdate::finished);
            ASSERT_TRUE(finished.wait(10000));
        }
    }
}

} // namespace
