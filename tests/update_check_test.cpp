/*
 * Runs the shelf's update check against a test site on a local server and compares the outcome,
 * the requests made and what the store holds afterwards. Shelve brings store and site into
 * agreement, a test then changes the site, and Check drives the update to its end on the poll
 * loop. Changes to book 1's index belong after Shelve, which sets that book's pages itself. Tests
 * with several books, or with calls during a running check, build their own UpdateCheck.
 */
#include "shelf/update_check.h"

#include "shelf/store.h"
#include "sites/layout_file.h"
#include "tests/support/index_site.h"
#include "tests/support/poll_transfer_loop.h"

#include <numeric>

#include <gtest/gtest.h>

namespace {

using Shelf::BookCheck;
using Shelf::CheckState;
using Shelf::ListedChapter;

// Both ends are included: Range(201, 204) holds four numbers. The size is computed unsigned, so
// last must not be less than first - 1.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers(static_cast<std::size_t>(last - first + 1));
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Start();
        layouts_.push_back(*Sites::ReadLayoutFile(u"test.json", IndexSiteLayout).layout);
        store_ = Shelf::Store::InMemory();
        // No pauses between requests and a short base for retries, so that cases with several
        // requests stay quick.
        options_.pauseMinMs = options_.pauseMaxMs = 0;
        options_.retryBaseMs = 10;
    }

    // Book 1 on the shelf with these chapters, listed over index pages of `perPage` chapters each, its
    // pages kept with the site's validators for them; the site lists the same.
    Shelf::BookId Shelve(int chapters, int perPage = 0) {
        // A perPage of 0 puts all chapters on one page. Shelve(200, 10) makes 20 pages beginning
        // at 1, 11 and so on to 191; the min cuts a last page that is not full.
        std::vector<std::vector<int>> pages;
        for (int first = 1; first <= chapters; first += perPage == 0 ? chapters : perPage) {
            pages.push_back(Range(first, std::min(chapters, first + (perPage == 0 ? chapters : perPage) - 1)));
        }
        site_.SetPages(1, pages);
        const Shelf::BookId book = store_->Shelve({site_.IndexAddress(1), "远山", "test.json"});
        store_->KeepChapterList(book, Listed(Range(1, chapters)));
        std::vector<Shelf::IndexPage> kept;
        for (std::size_t page = 1; page <= pages.size(); ++page) {
            // The tag is read after SetPages, so it belongs to the index the site now serves, and
            // a check without further changes finds nothing new.
            kept.push_back({site_.IndexAddress(1, static_cast<int>(page)), site_.ETag(1), ""});
        }
        store_->KeepIndexPages(book, kept);
        return book;
    }

    // An address follows from the chapter's number and not from its place in the list, so a
    // chapter that moves keeps its address.
    std::vector<ListedChapter> Listed(const std::vector<int>& numbers) {
        std::vector<ListedChapter> list;
        for (const int n : numbers) {
            list.push_back({IndexSite::ChapterTitle(n), site_.ChapterAddress(1, n)});
        }
        return list;
    }

    // Checks the shelf to the end and gives the first book's outcome.
    BookCheck Check() {
        // The check lives only for this call, so the outcome and the summary are copied out before
        // it goes. EXPECT_TRUE is used because gtest's ASSERT macros cannot stand in a function
        // that returns a value.
        Shelf::UpdateCheck check(*store_, loop_.Engine(), layouts_, options_);
        check.Start();
        EXPECT_TRUE(loop_.RunUntil([&] { return !check.Running(); }));
        summary_ = Shelf::CheckSummaryText(check.Books());
        return check.Books().at(0);
    }

    // The order of these members matters: site_ is built on server_, and destruction in reverse
    // takes the loop and its engine down before the store and the server.
    LoopbackServer server_;
    IndexSite site_{server_};
    std::vector<Sites::PageLayout> layouts_;
    std::unique_ptr<Shelf::Store> store_;
    Shelf::UpdateCheckOptions options_;
    PollTransferLoop loop_;
    std::string summary_;
};

// What the site answers, and what becomes of a kept list of 10 chapters on one index page.
TEST_F(UpdateCheckTest, SinglePageIndexAnswers) {
    struct Case {
        const char* name;
        // Empty leaves the site's list as Shelve set it.
        std::vector<int> listed; // the site's chapters after the change
        int status = 200;        // for every answer to the index
        bool broken = false;
        CheckState state;
        int added = 0;
        int removed = 0;
        std::vector<int> kept; // the list the store holds afterwards
        int requests = 1;
        const char* reason = "";
    };
    // In "changed in the middle" chapter 3 goes and 11 and 12 come: two added, one removed. A new
    // order alone is Updated with both counts 0. An index that shrinks from 10 to 3 chapters
    // counts as unreadable, not as seven removals, and the unreadable cases all leave the kept
    // list alone. A 503 is tried three times, a 404 once.
    const std::vector<Case> cases = {
        {"grown", Range(1, 13), 200, false, CheckState::Updated, 3, 0, Range(1, 13)},
        {"unchanged (304)", {}, 200, false, CheckState::Unchanged, 0, 0, Range(1, 10)},
        {"changed in the middle",
         {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         200,
         false,
         CheckState::Updated,
         2,
         1,
         {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"reordered", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 200, false, CheckState::Updated, 0, 0, Range(1, 10)},
        {"shrunk to a handful", {1, 2, 3}, 200, false, CheckState::Unreadable, 0, 0, Range(1, 10), 1, "只列出 3 章"},
        {"server busy (503)", {}, 503, false, CheckState::Unreadable, 0, 0, Range(1, 10), 3, "HTTP 503"},
        {"gone (404)", {}, 404, false, CheckState::Unreadable, 0, 0, Range(1, 10), 1, "HTTP 404"},
        {"no longer an index", {}, 200, true, CheckState::Unreadable, 0, 0, Range(1, 10), 1, "格式可能已经改变"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, because Check reports the first book and would otherwise give
        // an earlier case's.
        store_ = Shelf::Store::InMemory();
        const Shelf::BookId book = Shelve(10);
        if (!c.listed.empty()) {
            site_.SetPages(1, {c.listed});
        }
        if (c.broken) {
            site_.Break(1);
        }
        if (c.status != 200) {
            site_.SetAnswer(1, c.status);
        }
        const BookCheck result = Check();
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(result.removed, c.removed);
        EXPECT_EQ(result.requests, c.requests);
        // An empty reason is found in any text, so cases without one check nothing here.
        EXPECT_NE(Shelf::CheckRowText(result).find(c.reason), std::string::npos) << Shelf::CheckRowText(result);
        std::vector<ListedChapter> expected = Listed(c.kept);
        // The table lists this case in ascending order, but the store must have taken over the
        // site's order, with chapter 10 first.
        if (std::string_view(c.name) == "reordered") {
            std::reverse(expected.begin(), expected.end());
        }
        const std::vector<ListedChapter> kept = store_->ChapterList(book);
        ASSERT_EQ(kept.size(), expected.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].address, expected[i].address) << i;
            EXPECT_EQ(kept[i].title, expected[i].title) << i;
        }
        // The summary goes by added chapters and not by the state: the reordered book is Updated
        // and still counts as having nothing new.
        EXPECT_EQ(summary_, c.added > 0 ? "书架：1本，1本有新章节，0本无法检查"
                                        : (c.state == CheckState::Unreadable ? "书架：1本，0本有新章节，1本无法检查"
                                                                             : "书架：1本，0本有新章节，0本无法检查"));
        // The site outlives the case, unlike the store, so its status is put back for the next
        // one.
        site_.SetAnswer(1, 200, {}, 0);
    }
}

TEST_F(UpdateCheckTest, SendsTheKeptValidatorsAndKeepsTheNewOnes) {
    const Shelf::BookId book = Shelve(5);
    // Replaces the validators Shelve kept with ones that do not match the site's version.
    store_->KeepIndexPages(book, {{site_.IndexAddress(1), "\"old\"", "Sat, 19 Dec 2026 08:00:00 GMT"}});
    EXPECT_EQ(Check().state, CheckState::Unchanged); // the site's version is another: 200 with the same list
    const std::vector<httplib::Headers> first = server_.Requests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].find("If-None-Match")->second, "\"old\"");
    EXPECT_EQ(first[0].find("If-Modified-Since")->second, "Sat, 19 Dec 2026 08:00:00 GMT");
    ASSERT_EQ(store_->IndexPages(book).size(), 1u);
    // The list was the same, yet the new tag must be stored; otherwise the next check would send
    // the old one again.
    EXPECT_EQ(store_->IndexPages(book)[0].etag, site_.ETag(1));

    const BookCheck again = Check();
    EXPECT_EQ(again.state, CheckState::Unchanged);
    EXPECT_EQ(again.requests, 1);
    // The server's record covers both checks, so the last entry is the second check's request.
    EXPECT_EQ(server_.Requests().back().find("If-None-Match")->second, site_.ETag(1));
    EXPECT_TRUE(store_->Books()[0].lastChecked.has_value());
}

TEST_F(UpdateCheckTest, WaitsAsLongAsRetryAfterAsks) {
    Shelve(5);
    site_.SetChapters(1, 6);
    // Only the first answer is a 429; the second request gets the real index with its sixth
    // chapter. The wait of a full second can't come from the 10 ms retry base, so it shows that
    // the header was followed.
    site_.SetAnswer(1, 429, "1", 1);
    const auto started = std::chrono::steady_clock::now();
    const BookCheck result = Check();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(result.state, CheckState::Updated);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.requests, 2);

    // A host that asks for an hour is not waited for: the book is checked next time.
    site_.SetAnswer(1, 429, "3600", 1);
    // A single request shows that no second try was made, and the reason names the wait the host
    // asked for.
    const BookCheck refused = Check();
    EXPECT_EQ(refused.state, CheckState::Unreadable);
    EXPECT_EQ(refused.requests, 1);
    EXPECT_NE(refused.reason.find("3600 秒"), std::string::npos) << refused.reason;
}

// 20 pages of 10 chapters; the last page fills up and links a 21st.
TEST_F(UpdateCheckTest, MultiPageIndexIsReadFromItsLastPage) {
    const Shelf::BookId book = Shelve(200, 10);
    std::vector<std::vector<int>> pages;
    for (int first = 1; first <= 200; first += 10) {
        pages.push_back(Range(first, first + 9));
    }
    pages.back() = Range(191, 200);
    pages.push_back(Range(201, 204));
    site_.SetPages(1, pages);
    const BookCheck result = Check();
    EXPECT_EQ(result.state, CheckState::Updated);
    EXPECT_EQ(result.added, 4);
    EXPECT_EQ(result.requests, 2);
    // The check begins at the last kept page and follows its link to the new one. Pages 1 to 19
    // are not asked for, so their chapters among the 204 come from the kept list.
    EXPECT_EQ(server_.Paths(), (std::vector<std::string>{site_.IndexPath(1, 20), site_.IndexPath(1, 21)}));
    EXPECT_EQ(store_->ChapterList(book).size(), 204u);
    EXPECT_EQ(store_->IndexPages(book).size(), 21u);
    EXPECT_EQ(store_->IndexPages(book).back().address, site_.IndexAddress(1, 21));

    // The site pages its index anew, ten pages of 21: the kept last page is gone, so from the first.
    pages.clear();
    // Pages begin at 1, 22 and so on to 190, and the tenth holds the 15 chapters left, 190 to 204.
    for (int first = 1; first <= 204; first += 21) {
        pages.push_back(Range(first, std::min(204, first + 20)));
    }
    site_.SetPages(1, pages);
    const BookCheck repaged = Check();
    EXPECT_EQ(repaged.state, CheckState::Unchanged);
    // One request for the kept page 21, which no longer exists, then the ten new pages. The
    // chapters are the same, so the book is Unchanged, while the 21 kept index pages give way to
    // ten.
    EXPECT_EQ(repaged.requests, 1 + 10);
    EXPECT_EQ(store_->ChapterList(book).size(), 204u);
    EXPECT_EQ(store_->IndexPages(book).size(), 10u);
}

// With chapter 3 gone, chapter 6 stands at position 5. Its text must be found there and no longer
// at 6, so it is moved and not copied, and the removed chapter's text goes with it. The reading
// position takes the new place but keeps its offset of 120 characters.
TEST_F(UpdateCheckTest, KeptTextsAndTheReadingPositionFollowTheirChapters) {
    const Shelf::BookId book = Shelve(10);
    store_->KeepChapterText(book, 6, site_.ChapterAddress(1, 6), "第六章的正文");
    store_->KeepChapterText(book, 3, site_.ChapterAddress(1, 3), "第三章的正文");
    store_->KeepReadingPosition(book, {site_.ChapterAddress(1, 6), "第6章", 6, 120});
    site_.SetPages(1, {{1, 2, 4, 5, 6, 7, 8, 9, 10, 11}}); // chapter 3 taken out
    EXPECT_EQ(Check().state, CheckState::Updated);
    EXPECT_EQ(store_->ChapterText(book, 5, site_.ChapterAddress(1, 6))->text, "第六章的正文");
    EXPECT_FALSE(store_->HasChapterText(book, 6, site_.ChapterAddress(1, 6)));
    EXPECT_FALSE(store_->HasChapterText(book, 3, site_.ChapterAddress(1, 3)));
    const Shelf::ReadingPosition position = *store_->ReadingPositionOf(book);
    EXPECT_EQ(position.chapterPosition, 5);
    EXPECT_EQ(position.firstCharacter, 120);
}

// Both suspect chapters are fetched again although the list has not changed. Chapter 2 now has
// real text and loses its mark; chapter 3 still gets the placeholder and keeps it, hence two
// fetched and one cleared.
TEST_F(UpdateCheckTest, SuspectChaptersAreFetchedAgain) {
    const Shelf::BookId book = Shelve(3);
    store_->KeepChapterText(book, 2, site_.ChapterAddress(1, 2), "访问太频繁", true, "短");
    store_->KeepChapterText(book, 3, site_.ChapterAddress(1, 3), "章节内容正在手打中", true, "短");
    std::string real;
    for (int i = 0; i < 12; ++i) {
        real += "　　山路弯弯，他背着行囊一步一步向上走去，远处的云雾慢慢散开。<br />";
    }
    site_.SetChapterText(1, 2, "<html><body><div id=\"content\">" + real + "</div></body></html>");
    site_.SetChapterText(1, 3, "<html><body><div id=\"content\">章节内容正在手打中</div></body></html>");
    const BookCheck result = Check();
    EXPECT_EQ(result.state, CheckState::Unchanged);
    EXPECT_EQ(result.suspectFetched, 2);
    EXPECT_EQ(result.suspectCleared, 1);
    const Shelf::KeptText now = *store_->ChapterText(book, 2, site_.ChapterAddress(1, 2));
    EXPECT_FALSE(now.suspect);
    EXPECT_NE(now.text.find("山路弯弯"), std::string::npos);
    EXPECT_TRUE(store_->ChapterText(book, 3, site_.ChapterAddress(1, 3))->suspect); // still a placeholder
    EXPECT_TRUE(store_->SuspectChapters(book).size() == 1);
}

TEST_F(UpdateCheckTest, ManyBooksOfOneHostGoTwoAtATime) {
    // The delay keeps requests open long enough to overlap; with instant answers the limit of two
    // could hold by chance.
    site_.SetDelay(std::chrono::milliseconds(20));
    for (int b = 1; b <= 8; ++b) {
        // One chapter is kept for each book below, so book 3 with two on the site is the one with
        // something new.
        site_.SetChapters(b, b == 3 ? 2 : 1);
        const Shelf::BookId book = store_->Shelve({site_.IndexAddress(b), "书" + std::to_string(b), ""});
        store_->KeepChapterList(book, {{"第1章", site_.ChapterAddress(b, 1)}});
    }
    site_.SetAnswer(5, 503);
    std::vector<std::string> progress;
    Shelf::UpdateCheck check(*store_, loop_.Engine(), layouts_, options_);
    // Set before Start, so that no change is missed. The last progress reads 8/8 although book 5
    // fails: a book that can't be read still counts as done.
    check.OnChanged(
        [&](const BookCheck&) { progress.push_back(Shelf::CheckProgressText(check.Done(), check.Total())); });
    check.Start();
    ASSERT_TRUE(loop_.RunUntil([&] { return !check.Running(); }));
    EXPECT_LE(site_.MostAtOnce(), 2);
    EXPECT_EQ(progress.back(), "检查更新：8/8");
    EXPECT_EQ(Shelf::CheckSummaryText(check.Books()), "书架：8本，1本有新章节，1本无法检查");
}

// One book checked alone, then another asked for while that check runs, then the whole shelf: each joins the
// check running, and no book is checked twice.
TEST_F(UpdateCheckTest, BooksAskedForWhileACheckRunsJoinIt) {
    site_.SetDelay(std::chrono::milliseconds(20));
    std::vector<Shelf::BookId> books;
    for (int b = 1; b <= 3; ++b) {
        site_.SetChapters(b, 2);
        books.push_back(store_->Shelve({site_.IndexAddress(b), "书" + std::to_string(b), ""}));
        store_->KeepChapterList(books.back(), {{"第1章", site_.ChapterAddress(b, 1)}});
    }
    Shelf::UpdateCheck check(*store_, loop_.Engine(), layouts_, options_);
    check.Add(books[1]);
    EXPECT_EQ(check.Total(), 1);
    check.Add(books[0]);
    check.Start();
    // Already asked for, so it adds nothing. The total of 3 is the two books added by hand and the
    // third, which Start brought in from the shelf.
    check.Add(books[1]);
    EXPECT_EQ(check.Total(), 3);
    ASSERT_TRUE(loop_.RunUntil([&] { return !check.Running(); }));
    EXPECT_EQ(check.Done(), 3);
    // One request for each book, which shows that asking twice for a book did not fetch it twice.
    EXPECT_EQ(check.Requests(), 3);
    EXPECT_EQ(Shelf::CheckSummaryText(check.Books()), "书架：3本，3本有新章节，0本无法检查");
    // Books come in the order they were asked for, not in shelf order, so the second book stands
    // first.
    EXPECT_EQ(Shelf::BookCheckText(check.Books()[0]), "书2：新1章");
}

} // namespace
