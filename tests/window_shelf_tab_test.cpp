#include "shelf/store_opening.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"
#include "window/shelf/reading_place.h"
#include "window/shelf/shelf_tab.h"
#include "window/shelf/shelf_update.h"
#include "window/shelf_search_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace SamplePages;

// A site of one book of three chapters, and a reader whose shelf file outlives its window, so that a
// second window is the same reader started again.
class ShelfTabTest : public testing::Test {
protected:
    void SetUp() override {
        std::string index = TableIndexPage(3, "/c/");
        index.replace(index.find("<head>"), 6, "<head><title>山海书</title>");
        server_.Serve("/book/index.html", index);
        // The same book with a "latest chapters" block at the top: chapters 3 and 2, listed again below.
        std::string doubled = index;
        const std::string latest = "<tr> <td class=\"chapterBean\"><a href=\"/c/3.html\" title=\"新\">" +
                                   ChapterTitle(3) + "</a></td> <td class=\"chapterBean\"><a href=\"/c/2.html\" " +
                                   "title=\"新\">" + ChapterTitle(2) + "</a></td></tr>\n";
        doubled.insert(doubled.find("<tr>"), latest);
        server_.Serve("/double/index.html", doubled);
        for (int n = 1; n <= 3; ++n) {
            server_.Serve("/c/" + std::to_string(n) + ".html", BookConChapterPage(n, 80, "水印"));
        }
        server_.Start();
    }

    Form1& StartWindow() {
        harness_ = std::make_unique<WindowHarness>();
        harness_->shelfFile = shelfFolder_.filePath(QStringLiteral("shelf.sqlite3")).toStdString();
        return harness_->Start();
    }

    Form1& StartWindowWithBook() {
        Form1& form = StartWindow();
        form.Text2->setText(Q(server_.Url("/book/index.html")));
        form.Command2->click();
        EXPECT_EQ(form.List1->count(), 3);
        return form;
    }

    static void ClickRow(QAbstractItemView* list, int row, Qt::MouseButton button = Qt::LeftButton) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), button, {}, rect.center());
    }

    // Reads chapter 2 and scrolls into it, then leaves by the exit button; the first character in view.
    int64_t ReadIntoSecondChapterAndLeave() {
        Form1& form = StartWindowWithBook();
        ClickRow(form.List1, 1);
        EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(2, 1))));
        form.Text4->setFocus();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(form.Text4, Qt::Key_PageDown);
        }
        EXPECT_GT(form.Text4->verticalScrollBar()->value(), 0);
        const int64_t first = TopPlace(form);

        QTest::mouseClick(form.Label11, Qt::LeftButton);
        return first;
    }

    // A line of the reading pane, from 0.
    static QString Line(Form1& form, int n) {
        return form.Text4->toPlainText().section(QLatin1Char('\n'), n, n).trimmed();
    }

    // The place of the first character in view, as the shelf counts it.
    static int64_t TopPlace(Form1& form) {
        return PlaceOf(form.Text4->toPlainText(), form.Text4->cursorForPosition(QPoint(0, 0)).position());
    }

    // The kept place is in the first line in view: where the lines wrap depends on the text shown, the
    // fetched page's or the kept paragraphs'.
    static void ExpectPlaceInTopLine(Form1& form, int64_t place) {
        const int secondLine = form.Text4->fontMetrics().lineSpacing() + 2;
        const QString shown = form.Text4->toPlainText();
        EXPECT_LE(TopPlace(form), place);
        EXPECT_GT(PlaceOf(shown, form.Text4->cursorForPosition(QPoint(0, secondLine)).position()), place);
    }

    // The row's context menu, as a right click on it opens it.
    QMenu* RowMenu(Form1& form, int row) {
        const QRect rect = form.List5->visualRect(form.List5->model()->index(row, 0));
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                                form.List5->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(form.List5->viewport(), &event);
        QMenu* menu = ShelfTab::Of(form).RowMenu();
        EXPECT_TRUE(menu->isVisible());
        return menu;
    }

    static void ClickAction(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        ADD_FAILURE() << "no action " << text.toStdString();
    }

    // The book's kept list as if the site had listed only its first `chapters` when it was kept.
    static void KeepFirstChapters(Shelf::Store& store, std::size_t chapters) {
        const Shelf::BookId book = store.Books().at(0).id;
        std::vector<Shelf::ListedChapter> list = store.ChapterList(book);
        list.resize(chapters);
        store.KeepChapterList(book, list);
    }

    LoopbackServer server_;
    QTemporaryDir shelfFolder_;
    std::unique_ptr<WindowHarness> harness_;
};

TEST_F(ShelfTabTest, theShelfTabShowsThePaneOverBothListsUntilAListTabOrAnIndexOpenPutsItAway) {
    Form1& form = StartWindowWithBook();
    QTest::mouseClick(form.Label8, Qt::LeftButton);
    ASSERT_TRUE(form.Frame8->isVisible());
    EXPECT_TRUE(form.Label8->Selected());
    EXPECT_FALSE(form.Label6->Selected());
    EXPECT_FALSE(form.Label7->Selected());
    EXPECT_EQ(form.Frame8->geometry(), form.Frame4->geometry());
    EXPECT_EQ(form.List5->geometry(), form.List1->geometry());
    ASSERT_EQ(form.List5->count(), 1);
    EXPECT_EQ(form.List5->item(0)->text(), QStringLiteral("山海书 · 共3章"));

    // A taller window: the pane follows the list panes.
    form.resize(form.width(), form.height() + 120);
    EXPECT_EQ(form.Frame8->geometry(), form.Frame4->geometry());
    EXPECT_EQ(form.List5->geometry(), form.List1->geometry());

    QTest::mouseClick(form.Label7, Qt::LeftButton); // the chapter list was in front already
    EXPECT_FALSE(form.Frame8->isVisible());
    EXPECT_TRUE(form.Label7->Selected());

    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(form.Frame8->isVisible());
    QTest::keyClick(&form, Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(form.Frame8->isVisible());
    EXPECT_TRUE(form.Label6->Selected());

    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    form.Command2->click();
    EXPECT_FALSE(form.Frame8->isVisible());
    EXPECT_TRUE(form.Label7->Selected());
}

// The shelf tab is one of the pane tabs: Tab or Shift+Tab into a list that the shelf pane covers shows
// that list as its tab would, and the shelf tab takes the focus out of a list it covers.
TEST_F(ShelfTabTest, theFocusNeverStandsInAListThatTheShelfPaneCovers) {
    Form1& form = StartWindow();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), form.Text4);
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* focus;
        bool shelfShown;
        PressableLabel* tab;
    };
    const Step steps[] = {
        {Qt::Key_3, Qt::ControlModifier, form.Text4, true, form.Label8},
        {Qt::Key_Tab, {}, form.List1, false, form.Label7},
        {Qt::Key_3, Qt::ControlModifier, form.List5, true, form.Label8},
        {Qt::Key_Backtab, Qt::ShiftModifier, form.List3, false, form.Label6},
        {Qt::Key_3, Qt::ControlModifier, form.List5, true, form.Label8},
        {Qt::Key_Tab, {}, form.TextA, true, form.Label8}, // past the lists: the shelf stays
    };
    int at = 0;
    for (const Step& step : steps) {
        press(step.key, step.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), step.focus)
            << "step " << at << ": focus in " << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(form.Frame8->isVisible(), step.shelfShown) << "step " << at;
        EXPECT_TRUE(step.tab->Selected()) << "step " << at;
        ++at;
    }
    EXPECT_TRUE(harness_->failures.isEmpty());
}

// With the chapter list in front already, opening a book still puts the shelf pane away: from a shelf row
// and by the Read button.
TEST_F(ShelfTabTest, anOpenPutsTheShelfAwayAlsoWhenTheChapterListWasInFront) {
    Form1& form = StartWindowWithBook();
    ASSERT_TRUE(form.Label7->Selected());
    const std::function<void()> opens[] = {
        [&] { QTest::keyClick(form.List5, Qt::Key_Return); },
        [&] { QTest::mouseClick(form.Command2, Qt::LeftButton); },
    };
    for (const auto& open : opens) {
        QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
        ASSERT_TRUE(form.Frame8->isVisible());
        form.List5->setFocus();
        open();
        EXPECT_FALSE(form.Frame8->isVisible());
        EXPECT_TRUE(form.Label7->Selected());
        EXPECT_EQ(form.List1->count(), 3);
        EXPECT_NE(QApplication::focusWidget(), form.List5);
    }
}

// A kept chapter marked doubtful says so above its text, as it did when fetched: opened from the shelf,
// with no request to its site, and as the kept copy shown when fetching it again fails.
TEST_F(ShelfTabTest, aKeptDoubtfulChapterShowsItsWarningLineAboveItsText) {
    ReadIntoSecondChapterAndLeave();
    {
        auto store = std::move(Shelf::OpenStore(harness_->shelfFile).store);
        const Shelf::BookId book = store->Books().at(0).id;
        const std::string address = server_.Url("/c/2.html");
        const std::optional<Shelf::KeptText> kept = store->ChapterText(book, 2, address);
        ASSERT_TRUE(kept);
        store->KeepChapterText(book, 2, address, kept->text, true, "正文过短");
    }
    const int requests = server_.RequestsFor("/c/2.html");
    Form1& form = StartWindow();
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    form.List5->setFocus();
    QTest::keyClick(form.List5, Qt::Key_Return);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), requests);
    EXPECT_EQ(Line(form, 0), QStringLiteral("【本章内容可能不完整：正文过短】"));
    EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(2, 80))));
    EXPECT_TRUE(harness_->failures.isEmpty());

    // A site that lost the chapter since: its kept copy under the failure says the same.
    LoopbackServer site;
    site.Serve("/book/index.html", TableIndexPage(3, "/c/"));
    site.Serve("/c/1.html", BookConChapterPage(1, 80, "水印"));
    site.server.set_keep_alive_max_count(1); // no connection left open for the server's stop to wait out
    site.Start();
    form.Text2->setText(Q(site.Url("/book/index.html")));
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    ASSERT_EQ(form.List1->count(), 3);
    Shelf::Store& store = ReaderShelf::Of(form).Store();
    store.KeepChapterText(store.FindBook(site.Url("/book/index.html")).value(), 2, site.Url("/c/2.html"),
                          Paragraph(2, 1), true, "与第1章相同");
    ClickRow(form.List1, 1);
    EXPECT_EQ(harness_->failures.size(), 1);
    EXPECT_TRUE(Line(form, 0).startsWith(QStringLiteral("【以下是 "))) << Line(form, 0).toStdString();
    EXPECT_EQ(Line(form, 1), QStringLiteral("【本章内容可能不完整：与第1章相同】"));
    EXPECT_EQ(Line(form, 2), Q(Paragraph(2, 1)));
}

// The book last read opens from the shelf of a window started again, at its chapter and its place,
// whether or not its site answers: its list and text come from the shelf.
class KeptBookReopened : public ShelfTabTest, public testing::WithParamInterface<bool> {};

TEST_P(KeptBookReopened, atTheChapterAndPlaceLastRead) {
    const bool siteDown = GetParam();
    {
        const int64_t first = ReadIntoSecondChapterAndLeave();
        ASSERT_GT(first, 0);
        if (siteDown) {
            server_.Stop();
        }
        Form1& form = StartWindow();
        QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
        ASSERT_EQ(form.List5->count(), 1);
        EXPECT_TRUE(form.List5->item(0)->text().startsWith(QStringLiteral("山海书 · 读到 ")))
            << form.List5->item(0)->text().toStdString();
        EXPECT_TRUE(form.List5->item(0)->text().endsWith(Q(ChapterTitle(2))));
        form.List5->setFocus();
        QTest::keyClick(form.List5, Qt::Key_Return);

        EXPECT_FALSE(form.Frame8->isVisible());
        EXPECT_TRUE(form.Label7->Selected());
        ASSERT_EQ(form.List1->count(), 3);
        EXPECT_EQ(form.List2->count(), 3);
        EXPECT_EQ(form.Label13->Caption(), QStringLiteral("3"));
        EXPECT_EQ(form.List1->SelectedRow(), 1);
        EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(2, 80))));
        ExpectPlaceInTopLine(form, first);
        EXPECT_EQ(form.Label2->Caption(), QStringLiteral("书架：显示的是保存的目录，可能不是最新的"));
        EXPECT_TRUE(harness_->failures.isEmpty()) << harness_->failures.join(QLatin1Char('\n')).toStdString();

        // The lists read as an index open left them: another chapter is fetched as ever.
        ClickRow(form.List1, 2);
        if (siteDown) {
            EXPECT_EQ(harness_->failures.size(), 1);
        } else {
            EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(3, 1))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SiteUpOrDown, KeptBookReopened, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "siteDown" : "siteUp"; });

// A chapter whose text is not kept is fetched, and shown at the place kept.
TEST_F(ShelfTabTest, aLastReadChapterWhoseTextIsGoneIsFetched) {
    const int64_t first = ReadIntoSecondChapterAndLeave();
    {
        auto store = std::move(Shelf::OpenStore(harness_->shelfFile).store);
        store->RemoveChapterTexts(store->Books().at(0).id);
    }
    Form1& form = StartWindow();
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(form.List5->count(), 1);
    const QPoint row = form.List5->visualRect(form.List5->model()->index(0, 0)).center();
    QTest::mouseClick(form.List5->viewport(), Qt::LeftButton, {}, row); // a double click's first click
    QTest::mouseDClick(form.List5->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(2, 80))));
    ExpectPlaceInTopLine(form, first);
    EXPECT_TRUE(harness_->failures.isEmpty());
}

TEST_F(ShelfTabTest, removingABookAsksFirstThenRemovesItWithItsKeptChapters) {
    ReadIntoSecondChapterAndLeave();
    Form1& form = StartWindow();
    QStringList asked;
    bool answer = false;
    ShelfTab::Of(form).confirm = [&](QWidget*, const QString& question) {
        asked.append(question);
        return answer;
    };
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(form.List5->count(), 1);

    ClickAction(RowMenu(form, 0), QStringLiteral("从书架移除"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("山海书")));
    EXPECT_EQ(form.List5->count(), 1) << "answered no";

    answer = true;
    ClickAction(RowMenu(form, 0), QStringLiteral("从书架移除"));
    EXPECT_EQ(form.List5->count(), 0);
    Shelf::Store& store = ReaderShelf::Of(form).Store();
    EXPECT_TRUE(store.Books().empty());
    const std::optional<Shelf::BookId> book = store.FindBook(server_.Url("/book/index.html"));
    EXPECT_FALSE(book && store.HasChapterText(*book, 2, server_.Url("/c/2.html")));
}

TEST_F(ShelfTabTest, theRowMenuOpensTheBookAndSearchesTheShelf) {
    ReadIntoSecondChapterAndLeave();
    Form1& form = StartWindow();
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    ClickAction(RowMenu(form, 0), QStringLiteral("打开"));
    EXPECT_EQ(form.List1->count(), 3);
    EXPECT_EQ(form.List1->SelectedRow(), 1);

    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    ClickAction(RowMenu(form, 0), QStringLiteral("搜索书架…"));
    auto* search = form.findChild<ShelfSearchWindow*>(QStringLiteral("ShelfSearchWindow"));
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
}

// The row menu's 检查更新 checks that one book: the status line counts it and ends with what was found, and
// the row says it.
TEST_F(ShelfTabTest, theRowMenuChecksItsBookForNewChapters) {
    Form1& form = StartWindowWithBook();
    KeepFirstChapters(ReaderShelf::Of(form).Store(), 2);
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(form.List5->item(0)->text(), QStringLiteral("山海书 · 共2章"));
    QStringList captions;
    QObject::connect(&ShelfUpdate::Of(form), &ShelfUpdate::bookChecked, &form,
                     [&](const Shelf::BookCheck&, int, int) { captions.append(form.Label2->Caption()); });
    QSignalSpy finished(&ShelfUpdate::Of(form), &ShelfUpdate::finished);
    ClickAction(RowMenu(form, 0), QStringLiteral("检查更新"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(captions.first(), QStringLiteral("检查更新：0/1"));
    EXPECT_EQ(form.Label2->Caption(), QStringLiteral("山海书：新1章"));
    EXPECT_EQ(form.List5->item(0)->text(), QStringLiteral("山海书 · 共3章 · 新1章"));
    EXPECT_TRUE(harness_->failures.isEmpty());
}

// A book opened from the shelf lists its kept chapters at once, then its index is checked and the new
// chapter goes to the end of the lists; the chapter being read stays chosen and shown.
TEST_F(ShelfTabTest, aBookOpenedFromTheShelfGetsItsNewChaptersAtTheEndOfTheList) {
    ReadIntoSecondChapterAndLeave();
    KeepFirstChapters(*Shelf::OpenStore(harness_->shelfFile).store, 2);
    Form1& form = StartWindow();
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    form.List5->setFocus();
    QTest::keyClick(form.List5, Qt::Key_Return);
    ASSERT_EQ(form.List1->count(), 2);
    EXPECT_EQ(form.Label2->Caption(), QStringLiteral("书架：显示的是保存的目录，可能不是最新的"));
    const QString shown = form.Text4->toPlainText();

    QTRY_COMPARE_WITH_TIMEOUT(form.List1->count(), 3, 10000);
    EXPECT_EQ(form.List2->count(), 3);
    EXPECT_EQ(form.Label13->Caption(), QStringLiteral("3"));
    EXPECT_EQ(form.List1->text(2), Q(ChapterTitle(3)));
    EXPECT_EQ(form.List1->SelectedRow(), 1);
    EXPECT_EQ(form.Text4->toPlainText(), shown);
    EXPECT_EQ(form.Label2->Caption(), QStringLiteral("书架：目录已更新，新1章"));

    ClickRow(form.List1, 2);
    EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(3, 1))));
    EXPECT_TRUE(harness_->failures.isEmpty()) << harness_->failures.join(QLatin1Char('\n')).toStdString();
}

// A list that holds addresses twice is kept with each once, where the main list has it, while the
// chapter list shows every entry; a chapter read from its doubled row is kept at its place in the kept
// list, and so is the reading position, so that the shelf reopens the book at that chapter, from the store.
TEST_F(ShelfTabTest, aDoubledListIsKeptWithEachAddressOnceAndReadingFollowsTheAddress) {
    {
        Form1& form = StartWindow();
        form.Text2->setText(Q(server_.Url("/double/index.html")));
        form.Command2->click();
        ASSERT_EQ(form.List1->count(), 5);
        Shelf::Store& store = ReaderShelf::Of(form).Store();
        const Shelf::BookId book = store.Books().at(0).id;
        const std::vector<Shelf::ListedChapter> kept = store.ChapterList(book);
        ASSERT_EQ(kept.size(), 3u);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(kept[static_cast<std::size_t>(n - 1)].address, server_.Url("/c/" + std::to_string(n) + ".html"));
        }

        ClickRow(form.List1, 0); // chapter 3, in the block at the top
        ASSERT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(3, 1))));
        EXPECT_TRUE(store.HasChapterText(book, 3, server_.Url("/c/3.html")));
        EXPECT_EQ(store.ReadingPositionOf(book)->chapterPosition, 3);
        QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
        EXPECT_EQ(form.List5->item(0)->text(),
                  QStringLiteral("山海书 · 读到 %1 · 合并重复2章").arg(Q(ChapterTitle(3))));
        QTest::mouseClick(form.Label11, Qt::LeftButton);
    }
    Form1& form = StartWindow();
    QTest::keyClick(&form, Qt::Key_3, Qt::ControlModifier);
    form.List5->setFocus();
    QTest::keyClick(form.List5, Qt::Key_Return);
    ASSERT_EQ(form.List1->count(), 3);
    EXPECT_EQ(form.List1->SelectedRow(), 2);
    EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(3, 80))));
    EXPECT_EQ(server_.RequestsFor("/c/3.html"), 1) << "shown from the store";
    // The check after the open finds the same list: nothing is added, the doubles least of all.
    QTRY_COMPARE_WITH_TIMEOUT(form.Label2->Caption(), QStringLiteral("书架：目录已是最新的"), 10000);
    EXPECT_EQ(form.List1->count(), 3);
    EXPECT_TRUE(harness_->failures.isEmpty()) << harness_->failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
