#include "parsing/failure.h"
#include "shelf/database.h"
#include "shelf/failure_numbers.h"
#include "shelf/kept_text_search.h"
#include "shelf/schema.h"
#include "shelf/store_opening.h"
#include "tests/shelf_test_folder.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace Shelf;

std::unique_ptr<Store> OpenKept(const std::filesystem::path& file) {
    StoreOpening opening = OpenStore(file);
    EXPECT_EQ(opening.as, OpenedAs::Kept) << opening.Message();
    EXPECT_TRUE(opening.store->Keeps());
    return std::move(opening.store);
}

// A plain SQLite connection beside the store, to look at the file as it is.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        db_ = std::make_unique<Database>(db, file.string());
    }
    std::string One(const char* sql) {
        Statement statement(*db_, sql);
        return statement.Step() ? std::string(statement.Text(0)) : std::string();
    }
    const Database& Db() const { return *db_; }

private:
    std::unique_ptr<Database> db_;
};

TEST(ShelfStore, everythingKeptOfABookIsThereAfterReopening) {
    TestFolder folder;
    const auto file = folder.Path() / "data" / "shelf.sqlite3";
    Moment now = 1000;
    {
        auto store = OpenKept(file);
        store->clock = [&now] { return now; };
        const BookId older = store->Shelve({"http://a.test/1/", "甲书", "内置 / 纵横"});
        now = 2000;
        const BookId book = store->Shelve({"http://b.test/2/", "乙书", "sample.json"});
        store->KeepChapterList(book,
                               {{"第1章 开端", "http://b.test/2/1.html"}, {"第2章 转折", "http://b.test/2/2.html"}});
        store->KeepIndexPages(
            book, {{"http://b.test/2/", "\"e1\"", "Sat, 19 Dec 2026 10:00:00 GMT"}, {"http://b.test/2/p2", "", ""}});
        store->KeepChapterText(book, 2, "http://b.test/2/2.html", "第二章的正文。", true, "过短");
        now = 3000;
        store->KeepReadingPosition(older, {"http://a.test/1/9.html", "第9章", 9, 120});
        store->MarkChecked(book);
    }
    auto store = OpenKept(file);
    const std::vector<ShelfBook> books = store->Books();
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].record.title, "甲书") << "the book read last comes first";
    ASSERT_TRUE(books[0].position);
    EXPECT_EQ(books[0].position->chapterTitle, "第9章");
    EXPECT_EQ(books[0].position->firstCharacter, 120);
    EXPECT_EQ(books[0].lastRead, 3000);
    const ShelfBook& b = books[1];
    EXPECT_EQ(b.record.indexAddress, "http://b.test/2/");
    EXPECT_EQ(b.record.layout, "sample.json");
    EXPECT_EQ(b.chapters, 2);
    EXPECT_EQ(b.lastChecked, 3000);
    EXPECT_FALSE(b.position);
    const std::vector<ListedChapter> list = store->ChapterList(b.id);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].title, "第2章 转折");
    EXPECT_EQ(store->IndexPages(b.id)[0].etag, "\"e1\"");
    EXPECT_EQ(store->IndexPages(b.id)[0].lastModified, "Sat, 19 Dec 2026 10:00:00 GMT");
    const std::optional<KeptText> text = store->ChapterText(b.id, 2, "http://b.test/2/2.html");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "第二章的正文。");
    EXPECT_EQ(text->fetchedAt, 2000);
    EXPECT_TRUE(text->suspect);
    EXPECT_EQ(text->suspectReason, "过短");
    EXPECT_EQ(RawFile(file).One("PRAGMA journal_mode"), "wal");
}

// The log is copied into the file as it grows, so that it stays bounded: after SQLite's own 1,000 pages
// for a download's keeping, and at the latest after 10,000 for a reader who only reads, whose saves of
// the place leave the copying to the next other change.
TEST(ShelfStore, theLogStaysBoundedWhetherTheReaderDownloadsOrOnlyReads) {
    struct Case {
        const char* what;
        int changes;
        std::int64_t boundPages;
        std::function<void(Store&, BookId, int)> change;
    };
    const std::string text(6000, 'x');
    const Case cases[] = {
        {"chapters kept", 2500, 1000,
         [&text](Store& store, BookId book, int n) {
             store.KeepChapterText(book, n % 2000 + 1, "http://a.test/" + std::to_string(n) + ".html", text);
         }},
        {"places kept", 7000, 10000,
         [](Store& store, BookId book, int n) {
             store.KeepReadingPosition(book, {"http://a.test/1.html", "第1章", 1, n});
         }},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        const auto file = folder.Path() / "shelf.sqlite3";
        auto store = OpenKept(file);
        const BookId book = store->Shelve({"http://a.test/", "甲书", ""});
        std::uintmax_t largest = 0;
        for (int n = 0; n < c.changes; ++n) {
            c.change(*store, book, n);
            largest = std::max(largest, std::filesystem::file_size(file.string() + "-wal"));
        }
        const std::int64_t pageBytes = std::stoll(RawFile(file).One("PRAGMA page_size"));
        // One change's pages beyond the bound, and each page's frame header.
        EXPECT_LT(largest, static_cast<std::uintmax_t>((c.boundPages + 50) * (pageBytes + 24))) << c.what;
    }
}

TEST(ShelfStore, aPositionHandsBackOnlyTheTextOfTheAddressItWasFetchedFrom) {
    auto store = Store::InMemory();
    const BookId book = store->BookFor("http://a.test/");
    store->KeepChapterText(book, 3, "http://a.test/3.html", "旧的第三章");
    EXPECT_FALSE(store->HasChapterText(book, 3, "http://a.test/new-3.html")) << "a chapter put in before it";
    EXPECT_FALSE(store->HasChapterText(book, 4, "http://a.test/3.html"));
    store->KeepChapterText(book, 3, "http://a.test/new-3.html", "新的第三章");
    std::string buffer;
    ASSERT_TRUE(store->ReadChapterText(book, 3, "http://a.test/new-3.html", buffer));
    EXPECT_EQ(buffer, "新的第三章");
    EXPECT_FALSE(store->HasChapterText(book, 3, "http://a.test/3.html")) << "kept in place of the old one";
    EXPECT_TRUE(store->Books().empty()) << "a downloaded book is not on the shelf by that alone";
}

// An index read while its site failed on a later page lists a part of the book: the texts of the
// chapters it lacks are not lost, and follow their addresses when a whole list comes back.
TEST(ShelfStore, aListThatLacksChaptersLosesNoneOfTheirTexts) {
    auto store = Store::InMemory();
    const BookId book = store->Shelve({"http://a.test/", "甲书", ""});
    const auto address = [](int n) { return "http://a.test/" + std::to_string(n) + ".html"; };
    std::vector<ListedChapter> whole;
    for (int n = 1; n <= 40; ++n) {
        whole.push_back({"第" + std::to_string(n) + "章", address(n)});
    }
    store->KeepFoundList(book, whole, {}, 0);
    for (int n = 1; n <= 40; ++n) {
        store->KeepChapterText(book, n, address(n), "正文" + std::to_string(n));
    }
    const std::vector<ListedChapter> firstPage(whole.begin(), whole.begin() + 10);
    store->KeepFoundList(book, firstPage, {}, 0);
    EXPECT_EQ(store->ChapterList(book).size(), 10U);
    EXPECT_TRUE(store->HasChapterText(book, 10, address(10)));
    {
        KeptTextSearch search(*store, u"正文3", book);
        std::vector<KeptTextHit> hits;
        while (search.Continue(hits, 100)) {
        }
        ASSERT_EQ(hits.size(), 1U) << "a text set aside is not a hit of the book's search";
        EXPECT_EQ(hits[0].position, 3);
    }

    // The whole list again, with one chapter moved to the front: every text is found at its place.
    std::vector<ListedChapter> again = whole;
    std::rotate(again.begin(), again.begin() + 29, again.begin() + 30);
    store->KeepFoundList(book, again, {}, 0);
    for (int position = 1; position <= 40; ++position) {
        const ListedChapter& chapter = again[static_cast<std::size_t>(position - 1)];
        std::string text;
        ASSERT_TRUE(store->ReadChapterText(book, position, chapter.address, text)) << chapter.title;
        EXPECT_EQ("正文" + chapter.title.substr(3, chapter.title.size() - 6), text);
    }
}

TEST(ShelfStore, removingABookRemovesEverythingKeptOfIt) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    {
        auto store = OpenKept(file);
        const BookId gone = store->Shelve({"http://a.test/", "甲", ""});
        const BookId stays = store->Shelve({"http://b.test/", "乙", ""});
        for (const BookId book : {gone, stays}) {
            store->KeepChapterList(book, {{"一", "http://x.test/1"}});
            store->KeepIndexPages(book, {{"http://x.test/", "", ""}});
            store->KeepChapterText(book, 1, "http://x.test/1", "正文");
            store->KeepReadingPosition(book, {"http://x.test/1", "一", 1, 0});
        }
        store->RemoveBook(gone);
    }
    RawFile raw(file);
    for (const char* table : {"chapter", "index_page", "chapter_text", "reading_position"}) {
        EXPECT_EQ(raw.One(("SELECT count(*) FROM " + std::string(table)).c_str()), "1") << table;
    }
    EXPECT_EQ(raw.One("SELECT title FROM book"), "乙");
}

// A file at each earlier version, with what that version holds, comes up to the newest version with
// all of it readable. A new version is one more row: its file as the version before made it.
struct EarlierVersion {
    const char* name;
    int version;
    const char* content; // SQL in that version's layout
    std::function<void(Store&)> check;
};

class ShelfMigration : public testing::TestWithParam<EarlierVersion> {};

TEST_P(ShelfMigration, anEarlierFileReachesTheNewestVersionWithEverythingInIt) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    {
        RawFile raw(file);
        Transaction change(raw.Db());
        MigrateSchema(raw.Db(), 0, GetParam().version);
        raw.Db().Execute(GetParam().content);
        change.Commit();
    }
    auto store = OpenKept(file);
    GetParam().check(*store);
    RawFile raw(file);
    EXPECT_EQ(raw.One("PRAGMA user_version"), std::to_string(LatestSchemaVersion()));
    EXPECT_EQ(raw.One("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(raw.One("PRAGMA foreign_key_check"), "");
}

INSTANTIATE_TEST_SUITE_P(
    EveryEarlierVersion, ShelfMigration,
    testing::Values(
        EarlierVersion{"emptyFile", 0, "", [](Store& store) { EXPECT_TRUE(store.Books().empty()); }},
        EarlierVersion{"version1", 1,
                       "INSERT INTO book (id, index_address, title, shelved, last_read) VALUES (1, 'http://a/', '书', "
                       "1, 5);"
                       "INSERT INTO chapter VALUES (1, 1, '第1章', 'http://a/1');"
                       "INSERT INTO chapter_text (book_id, position, address, text, fetched_at) "
                       "VALUES (1, 1, 'http://a/1', '正文', 5);"
                       "INSERT INTO reading_position VALUES (1, 'http://a/1', '第1章', 1, 42, 5);",
                       [](Store& store) {
                           ASSERT_EQ(store.Books().size(), 1u);
                           EXPECT_EQ(store.Books()[0].position->firstCharacter, 42);
                           EXPECT_EQ(store.ChapterList(1)[0].title, "第1章");
                           EXPECT_TRUE(store.HasChapterText(1, 1, "http://a/1"));
                       }},
        EarlierVersion{"version2", 2,
                       "INSERT INTO book (id, index_address, title, shelved) VALUES (1, 'http://a/', '书', 1);"
                       "INSERT INTO chapter VALUES (1, 1, '第1章', 'http://a/1');"
                       "INSERT INTO chapter VALUES (1, 2, '第2章', 'http://a/2');",
                       [](Store& store) {
                           ASSERT_EQ(store.Books().size(), 1u);
                           EXPECT_EQ(store.Books()[0].mergedDoubles, 0);
                           EXPECT_EQ(store.ListedPosition(1, "http://a/2", 1), 2);
                       }}),
    [](const testing::TestParamInfo<EarlierVersion>& info) { return std::string(info.param.name); });

// What the reader must say and do when its file cannot be used as it is.
struct UnusableFile {
    const char* name;
    std::function<void(const std::filesystem::path& file)> make;
    OpenedAs as;
};

std::string ValidStoreBytes(const std::filesystem::path& folder) {
    const auto file = folder / "valid.sqlite3";
    {
        auto store = OpenKept(file);
        store->Shelve({"http://a.test/", "甲", ""});
    }
    return Bytes(file);
}

class ShelfUnusableFile : public testing::TestWithParam<UnusableFile> {};

TEST_P(ShelfUnusableFile, isReportedKeptAsItWasAndTheReaderGoesOn) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    GetParam().make(file);
    const std::string before = Bytes(file);
    StoreOpening opening = OpenStore(file);
    ASSERT_EQ(opening.as, GetParam().as) << opening.Message();
    ASSERT_NE(opening.store, nullptr);

    // Whatever happened, the reader can keep things for this run.
    const BookId book = opening.store->Shelve({"http://new.test/", "新书", ""});
    opening.store->KeepChapterText(book, 1, "http://new.test/1", "正文");
    EXPECT_TRUE(opening.store->HasChapterText(book, 1, "http://new.test/1"));

    const std::string message = opening.Message();
    switch (GetParam().as) {
    case OpenedAs::Damaged:
        EXPECT_TRUE(message.starts_with("书架文件已损坏")) << message;
        EXPECT_NE(message.find(opening.setAside.string()), std::string::npos) << "says where the old file is";
        EXPECT_EQ(Bytes(opening.setAside), before) << "the damaged file is kept as it was";
        EXPECT_TRUE(opening.store->Keeps()) << "a new shelf begins in its place";
        opening.store.reset();
        EXPECT_EQ(OpenStore(file).store->Books().size(), 1u);
        break;
    case OpenedAs::Newer:
        EXPECT_NE(message.find("较新版本"), std::string::npos) << message;
        EXPECT_FALSE(opening.store->Keeps());
        opening.store.reset();
        EXPECT_EQ(Bytes(file), before) << "a newer reader's file is never written";
        break;
    default:
        FAIL();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShelfUnusableFile,
                         testing::Values(UnusableFile{"notADatabase",
                                                      [](const std::filesystem::path& file) {
                                                          std::ofstream(file, std::ios::binary)
                                                              << std::string(5000, 'x');
                                                      },
                                                      OpenedAs::Damaged},
                                         UnusableFile{"headerOverwritten",
                                                      [](const std::filesystem::path& file) {
                                                          std::string bytes = ValidStoreBytes(file.parent_path());
                                                          bytes.replace(0, 16, "damaged  header!");
                                                          std::ofstream(file, std::ios::binary) << bytes;
                                                      },
                                                      OpenedAs::Damaged},
                                         UnusableFile{"fromANewerReader",
                                                      [](const std::filesystem::path& file) {
                                                          { OpenKept(file)->Shelve({"http://a.test/", "甲", ""}); }
                                                          RawFile(file).Db().Execute(
                                                              "PRAGMA journal_mode = DELETE; PRAGMA user_version = 99");
                                                      },
                                                      OpenedAs::Newer}),
                         [](const testing::TestParamInfo<UnusableFile>& info) { return std::string(info.param.name); });

TEST(ShelfStore, aFolderThatCannotBeWrittenLeavesTheStoreInMemoryAndTheFileAsItWas) {
    TestFolder folder;
    const auto empty = folder.Path() / "empty";
    const auto withShelf = folder.Path() / "with-shelf";
    std::filesystem::create_directories(empty);
    { OpenKept(withShelf / "shelf.sqlite3")->Shelve({"http://a.test/", "甲", ""}); }
    const std::string before = Bytes(withShelf / "shelf.sqlite3");
    ::chmod(folder.Path().c_str(), 0755);
    for (const auto& f : {empty, withShelf}) {
        ::chmod(f.c_str(), 0555);
    }
    for (const auto& file : {empty / "shelf.sqlite3", withShelf / "shelf.sqlite3", empty / "more" / "shelf.sqlite3"}) {
        SCOPED_TRACE(file.string());
        StoreOpening opening = [&] {
            AsOrdinaryUser user;
            return OpenStore(file);
        }();
        EXPECT_EQ(opening.as, OpenedAs::Unwritable);
        EXPECT_NE(opening.Message().find(file.string()), std::string::npos) << opening.Message();
        EXPECT_FALSE(opening.store->Keeps());
        const BookId book = opening.store->Shelve({"http://b.test/", "乙", ""});
        opening.store->KeepReadingPosition(book, {"http://b.test/1", "一", 1, 3});
        EXPECT_EQ(opening.store->Books().size(), 1u) << "the reader works for the run";
    }
    EXPECT_FALSE(std::filesystem::exists(empty / "shelf.sqlite3"));
    EXPECT_EQ(Bytes(withShelf / "shelf.sqlite3"), before);
}

TEST(ShelfStore, aFailedWriteIsAFailureThatNamesTheFile) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    auto store = OpenKept(file);
    const BookId book = store->BookFor("http://a.test/");
    RawFile other(file);
    other.Db().Execute("BEGIN IMMEDIATE"); // another reader holds the write lock past the wait
    try {
        store->KeepChapterText(book, 1, "http://a.test/1", "正文");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), FailureNumber::ShelfFailed);
        EXPECT_NE(failure.description().find(file.string()), std::string::npos) << failure.description();
    }
    other.Db().Execute("ROLLBACK");
    store->KeepChapterText(book, 1, "http://a.test/1", "正文");
    EXPECT_TRUE(store->HasChapterText(book, 1, "http://a.test/1"));
}

} // namespace
