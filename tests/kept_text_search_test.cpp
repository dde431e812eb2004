// Searching the kept chapter texts: the matching rules through the store's index and its scan, a store
// kept before the index existed, and a damaged index.
#include "parsing/failure.h"
#include "retrieval/utf.h"
#include "shelf/database.h"
#include "shelf/kept_text_search.h"
#include "shelf/schema.h"
#include "shelf/search_index.h"
#include "shelf/store_opening.h"
#include "tests/shelf_test_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

using namespace Shelf;

struct Found {
    std::vector<KeptTextHit> hits;
    bool usedIndex = false;
    bool indexWasDamaged = false;
};

Found Search(Store& store, std::u16string_view query, std::optional<BookId> book = std::nullopt) {
    KeptTextSearch search(store, query, book);
    Found found;
    // The small step makes a search resume, so hits must neither repeat nor get lost between
    // calls. The flags are read after the last call, since damage may be met on the way.
    while (search.Continue(found.hits, 2)) {
    }
    found.usedIndex = search.UsesIndex();
    found.indexWasDamaged = search.IndexWasDamaged();
    EXPECT_EQ(search.Hits(), static_cast<std::int64_t>(found.hits.size()));
    return found;
}

// "书名 第N章 [start,end)" for each hit: enough to say which hit was found where.
std::vector<std::string> Described(const Found& found) {
    std::vector<std::string> rows;
    for (const KeptTextHit& hit : found.hits) {
        // Start and end count UTF-16 units of the chapter text, with the end exclusive.
        rows.push_back(hit.bookTitle + " " + std::to_string(hit.position) + " [" + std::to_string(hit.start) + "," +
                       std::to_string(hit.end) + ")");
    }
    return rows;
}

class KeptTexts : public testing::Test {
protected:
    void SetUp() override {
        StoreOpening opening = OpenStore(folder_.Path() / "shelf.sqlite3");
        ASSERT_EQ(opening.as, OpenedAs::Kept);
        store_ = std::move(opening.store);
        // Each reading is later than the one before, so the book shelved second counts as the more
        // recent without any waiting.
        store_->clock = [this] { return ++now_; };
        older_ = store_->Shelve({"http://a.test/", "甲书", ""});
        newer_ = store_->Shelve({"http://b.test/", "乙书", ""}); // read last: first on the shelf
        store_->KeepChapterList(newer_, {{"第1章 开端", "http://b.test/1"}, {"第2章 转折", "http://b.test/2"}});
        // Chapter 2 is kept before chapter 1, so results in list order cannot come from the order
        // of keeping.
        store_->KeepChapterText(newer_, 2, "http://b.test/2", "少年走进ＡＢＣ书店。\r\n他说：“Hello World”。");
        // The line break takes two units, so 天地玄黄 is found at [0,6): six units for four
        // characters.
        store_->KeepChapterText(newer_, 1, "http://b.test/1", "天地\r\n玄黄，少年的路。");
        // Holds signs and words that SQLite's full-text queries read as operators, so a query
        // passed on as it stands could fail or match something else. This book gets no chapter
        // list, which leaves its hits without a chapter title.
        store_->KeepChapterText(older_, 1, "http://a.test/1", "他写下 \"a\" AND b* ^c NEAR(x) 的字样，少年看着。");
    }

    // Declared first and therefore destroyed last, after the store that has its file in this
    // folder.
    TestFolder folder_;
    std::unique_ptr<Store> store_;
    Moment now_ = 0;
    BookId older_ = 0;
    BookId newer_ = 0;
};

struct Rule {
    const char* name;
    std::u16string query;
    bool usesIndex;
    std::vector<std::string> hits;
};

class KeptTextRules : public KeptTexts, public testing::WithParamInterface<Rule> {};

TEST_P(KeptTextRules, findEveryHitInShelfAndListOrder) {
    const Rule& rule = GetParam();
    const Found found = Search(*store_, rule.query);
    EXPECT_EQ(found.usedIndex, rule.usesIndex);
    EXPECT_EQ(Described(found), rule.hits);
}

// In these rows the query's length decides usesIndex: one or two characters are scanned, three or
// more go to the index, even when nothing can match. The offsets can be counted off the texts in
// SetUp: four characters stand before ＡＢＣ书店, which gives [4,9). The surrogate row has three units
// whose middle one is no character by itself; it must end without hits and without an exception.
INSTANTIATE_TEST_SUITE_P(
    Matching, KeptTextRules,
    testing::Values(
        Rule{"twoCharactersAreScannedInShelfThenListOrder",
             u"少年",
             false,
             {"乙书 1 [7,9)", "乙书 2 [0,2)", "甲书 1 [30,32)"}},
        Rule{"oneCharacter", u"路", false, {"乙书 1 [10,11)"}},
        Rule{"halfWidthQueryFindsFullWidthText", u"abc书店", true, {"乙书 2 [4,9)"}},
        Rule{"latinCaseIsIgnored", u"hello world", true, {"乙书 2 [16,27)"}},
        Rule{"hitAcrossALineBreak", u"天地玄黄", true, {"乙书 1 [0,6)"}},
        Rule{"operatorsAndQuotesAreLiteralText", u"\"a\" AND b* ^c NEAR(", true, {"甲书 1 [4,23)"}},
        Rule{"aQuoteAndABlankAreLiteral", u"\" A", true, {"甲书 1 [6,9)"}},
        Rule{"loneSurrogateFindsNothingAndFailsNothing", std::u16string(u"少") + char16_t(0xD800) + u"年", true, {}},
        Rule{"nothingToFind", u"不存在的字", true, {}}, Rule{"emptyQuery", u"", false, {}}),
    [](const testing::TestParamInfo<Rule>& info) { return std::string(info.param.name); });

TEST_F(KeptTexts, oneBookAloneAndTheContextAroundAHit) {
    // Across both books this query has three hits; limited to the older book it has one.
    const Found found = Search(*store_, u"少年", older_);
    ASSERT_EQ(found.hits.size(), 1u);
    const KeptTextHit& hit = found.hits[0];
    EXPECT_EQ(hit.chapterTitle, "");
    // contextStart and contextEnd are offsets into the context, not into the chapter as start and
    // end are.
    EXPECT_EQ(hit.context.substr(hit.contextStart, hit.contextEnd - hit.contextStart), u"少年");

    // The last four characters of this query do stand in the text, but a hit needs the whole
    // query.
    const Found listed = Search(*store_, u"转折前的少年走进");
    EXPECT_TRUE(listed.hits.empty());
    const Found titled = Search(*store_, u"少年走进");
    ASSERT_EQ(titled.hits.size(), 1u);
    EXPECT_EQ(titled.hits[0].chapterTitle, "第2章 转折");
    // The two units of the line break become one space, so distances in the context can differ
    // from those in the chapter.
    EXPECT_EQ(titled.hits[0].context, u"少年走进ＡＢＣ书店。 他说：“Hello ") << "line breaks read as spaces";
}

TEST_F(KeptTexts, aTextKeptAgainOrRemovedLeavesTheIndex) {
    // Replaces the text at the same position and address: the old words must leave the index as
    // the new ones enter, or the search would report a text no longer kept.
    store_->KeepChapterText(newer_, 2, "http://b.test/2", "换了内容的第二章。");
    EXPECT_TRUE(Search(*store_, u"ＡＢＣ书店").hits.empty());
    EXPECT_EQ(Search(*store_, u"换了内容").hits.size(), 1u);
    store_->RemoveBook(newer_);
    EXPECT_TRUE(Search(*store_, u"换了内容").hits.empty());
    EXPECT_EQ(Search(*store_, u"少年看着").hits.size(), 1u);
}

// A file of the version before the index: its texts are found at once, by reading them, and by the
// index once the background indexing is through.
TEST(KeptTextIndexing, aStoreKeptBeforeTheIndexIsIndexedStepByStep) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    {
        // The store would index what it keeps, so the old file is written with plain SQL on
        // version 1 of the schema. The block ends before OpenStore opens the same file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        Database db(raw, file.string());
        MigrateSchema(db, 0, 1);
        db.Execute("INSERT INTO book (id, index_address, title) VALUES (1, 'http://a/', '旧书')");
        for (int i = 1; i <= 5; ++i) {
            const std::string insert = "INSERT INTO chapter_text (book_id, position, address, text, fetched_at) "
                                       "VALUES (1, " +
                                       std::to_string(i) + ", 'http://a/" + std::to_string(i) + "', '第" +
                                       std::to_string(i) + "章：旧日的故事', 0)";
            db.Execute(insert.c_str());
        }
    }
    StoreOpening opening = OpenStore(file);
    ASSERT_EQ(opening.as, OpenedAs::Kept) << opening.Message();
    Store& store = *opening.store;
    SearchIndexing indexing(store);
    EXPECT_EQ(indexing.Now().indexed, 0);
    EXPECT_EQ(indexing.Now().total, 5);
    EXPECT_EQ(Search(store, u"旧日的").hits.size(), 5u) << "texts not indexed yet are read";

    store.KeepChapterText(1, 6, "http://a/6", "新的一章：旧日的回响"); // kept meanwhile: indexed at once
    store.KeepChapterText(1, 2, "http://a/2", "改写的第二章");         // a text not yet indexed, kept again
    SearchIndexing::Progress progress = indexing.Step(3);
    EXPECT_EQ(progress.indexed, 3);
    while (!progress.Complete()) {
        progress = indexing.Step(3);
    }
    // The total stays at the five old texts: chapter 6 was indexed as it was kept and is not part
    // of this work.
    EXPECT_EQ(progress.total, 5);
    // Chapter 2 is missing because its new text lacks the words. Chapter 6 has one more character
    // in front of them, hence [5,8) instead of [4,7).
    EXPECT_EQ(
        Described(Search(store, u"旧日的")),
        (std::vector<std::string>{"旧书 1 [4,7)", "旧书 3 [4,7)", "旧书 4 [4,7)", "旧书 5 [4,7)", "旧书 6 [5,8)"}));
    EXPECT_EQ(Search(store, u"改写的").hits.size(), 1u);
    // FTS5 takes this command as an insert into the column named after the table. It fails when
    // the index is inconsistent, which a few correct hits would not prove.
    Statement check(store.Connection(), "INSERT INTO chapter_search (chapter_search) VALUES ('integrity-check')");
    EXPECT_NO_THROW(check.Run());
}

// Damage to the index alone, met first by a search or by a text being kept: the search says so and
// still finds everything, the text is kept, and the index is whole again once rebuilt.
class DamagedIndex : public testing::TestWithParam<bool> {};

TEST_P(DamagedIndex, isBegunAgainAndNothingKeptIsLost) {
    const bool searchFirst = GetParam();
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    {
        StoreOpening opening = OpenStore(file);
        Store& store = *opening.store;
        const BookId book = store.Shelve({"http://a/", "书", ""});
        for (int i = 1; i <= 30; ++i) {
            store.KeepChapterText(book, i, "http://a/" + std::to_string(i),
                                  "第" + std::to_string(i) + "章 山高水长的故事");
        }
        // The index's segments overwritten, as a bad disk block would leave them.
        store.Connection().Execute("UPDATE chapter_search_data SET block = randomblob(length(block)) WHERE id > 10");
    }
    StoreOpening opening = OpenStore(file);
    ASSERT_EQ(opening.as, OpenedAs::Kept) << opening.Message();
    Store& store = *opening.store;
    SearchIndexing indexing(store);
    // Left out in the other variant, where KeepChapterText below is the first to meet the damage.
    if (searchFirst) {
        const Found found = Search(store, u"山高水长");
        EXPECT_TRUE(found.indexWasDamaged);
        EXPECT_EQ(found.hits.size(), 30u);
    }
    // The 1 is the id of the single book shelved above.
    store.KeepChapterText(1, 2, "http://a/2", "第2章 山高水长的新版");
    EXPECT_EQ(indexing.Now().indexed, 0) << "the index was begun anew";
    EXPECT_EQ(store.ChapterText(1, 2, "http://a/2")->text, "第2章 山高水长的新版");
    // With nothing indexed yet, the 30 texts are found by reading them; chapter 2 still has the
    // words in its new version.
    EXPECT_EQ(Search(store, u"山高水长").hits.size(), 30u);
    // The work is done in the condition, ten texts at a time, until the index is complete.
    while (!indexing.Step(10).Complete()) {
    }
    // These words stand in chapter 2's new version alone, so one hit shows that the rebuilt index
    // holds the replaced text.
    const Found again = Search(store, u"山高水长的新版");
    EXPECT_FALSE(again.indexWasDamaged);
    EXPECT_EQ(again.hits.size(), 1u);
    Statement check(store.Connection(), "INSERT INTO chapter_search (chapter_search) VALUES ('integrity-check')");
    EXPECT_NO_THROW(check.Run());
}

INSTANTIATE_TEST_SUITE_P(MetFirstBy, DamagedIndex, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "aSearch" : "keepingAText");
                         });

} // namespace
