/*
 * Keeps books, their chapter lists and index pages, chapter texts and reading positions over one
 * SQLite connection. The public writers open a Transaction, and the helpers they share, such as
 * FindBookIn, AddBook and AddChapters, open none and count on the caller's. Statements are
 * prepared once for their SQL and reused. A text belongs to a chapter by position and address
 * together, so KeepFoundList moves the texts after it rewrites a list. Commits reach WalCommitted,
 * which decides when the log is copied into the file.
 */
#include "shelf/store.h"

#include "parsing/failure.h"
#include "shelf/database.h"
#include "shelf/schema.h"
#include "shelf/search_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Shelf {

namespace {

Moment SystemNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Keeps a time that was never set apart from a stored 0.
std::optional<Moment> OptionalInt(Statement& statement, int column) {
    if (statement.IsNull(column)) {
        return std::nullopt;
    }
    return statement.Int(column);
}

// SQLite's own threshold for copying the log into the file. A commit that must stay quick leaves that
// to the next change, unless the log has grown this far: a reader who only reads still has it copied.
constexpr int CheckpointPages = 1000;
constexpr int LateCheckpointPages = 10000;

} // namespace

Store::Store(std::unique_ptr<Database> db, bool keeps) : clock(SystemNow), db_(std::move(db)), keeps_(keeps) {
    sqlite3_wal_hook(db_->Get(), &Store::WalCommitted, this); // in place of SQLite's automatic checkpoint
}

// The statements go before the connection they were prepared on.
Store::~Store() {
    // The hook holds this object's address, so it is taken off before the object goes.
    sqlite3_wal_hook(db_->Get(), nullptr, nullptr);
    statements_.clear();
}

// SQLite calls this after a commit to the log, with the log's length in pages. At 1200 pages an
// ordinary commit copies the log into the file, while a reading position's commit, made with
// checkpointLater_ set, leaves it until 10000.
int Store::WalCommitted(void* store, sqlite3* db, const char* name, int pages) {
    // The checkpoint syncs the log and the file, some milliseconds on a disk; a busy reader only delays it.
    if (pages >= (static_cast<const Store*>(store)->checkpointLater_ ? LateCheckpointPages : CheckpointPages)) {
        // A passive checkpoint waits for no reader or writer. What it could not copy stays in the
        // log for a later commit to try again, so its result is not looked at.
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    // The commit has already happened; an error returned here would be reported by the statement
    // that made it.
    return SQLITE_OK;
}

std::unique_ptr<Store> Store::InMemory() {
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The triggers on chapter_text call reader_fold, so the connection must know it before the
    // first text is kept.
    RegisterSearchFolding(handle);
    auto db = std::make_unique<Database>(handle, "（内存）");
    if (code != SQLITE_OK) {
        db->Fail(code);
    }
    db->Execute("PRAGMA foreign_keys = ON");
    Transaction change(*db);
    MigrateSchema(*db, 0, LatestSchemaVersion());
    change.Commit();
    return std::make_unique<Store>(std::move(db), false);
}

const std::string& Store::File() const { return db_->File(); }

// The statement lives behind a pointer, so the reference stays good when later calls add to the
// cache. Two uses of the same SQL share one statement, so one must be finished before the other
// begins. If preparing throws, the entry stays null and the next call tries again.
Statement& Store::Prepared(const char* sql) {
    std::unique_ptr<Statement>& statement = statements_[sql];
    if (statement == nullptr) {
        statement = std::make_unique<Statement>(*db_, sql);
    }
    return *statement;
}

// Looks for the address first, then for a book taken over from a cache folder whose address is not
// known yet, and gives that book the address. It may therefore write, and runs inside the caller's
// transaction.
std::optional<BookId> Store::FindBookIn(std::string_view indexAddress) {
    {
        Query find(Prepared("SELECT id FROM book WHERE index_address = ?"));
        if (find->Bind(1, indexAddress).Step()) {
            return find->Int(0);
        }
    }
    const std::string folder = CacheFolderName(indexAddress);
    std::optional<BookId> id;
    {
        // Only a row without an address can be claimed, so a book already known by another address
        // is never renamed by a matching folder name.
        Query find(Prepared("SELECT id FROM book WHERE index_address IS NULL AND cache_folder = ?"));
        if (find->Bind(1, folder).Step()) {
            id = find->Int(0);
        }
    }
    if (id) {
        Query claim(Prepared("UPDATE book SET index_address = ? WHERE id = ?"));
        claim->Bind(1, indexAddress).Bind(2, *id).Run();
    }
    return id;
}

// Named by its old cache folder too, so that chapters taken over later from that folder join it.
BookId Store::AddBook(std::string_view indexAddress) {
    const std::string folder = CacheFolderName(indexAddress);
    // Both columns are UNIQUE, so the callers try FindBookIn first, in the same transaction;
    // adding a known address would fail. The row starts with shelved at 0, which keeps it out of
    // Books until Shelve.
    Query add(Prepared("INSERT INTO book (index_address, cache_folder) VALUES (?, ?)"));
    add->Bind(1, indexAddress).Bind(2, folder).Run();
    // Read directly after the insert, before another insert on this connection can replace the
    // value.
    return sqlite3_last_insert_rowid(db_->Get());
}

std::optional<BookId> Store::FindBook(std::string_view indexAddress) {
    {
        // Most books are known by their address: no write lock for those.
        Query find(Prepared("SELECT id FROM book WHERE index_address = ?"));
        if (find->Bind(1, indexAddress).Step()) {
            return find->Int(0);
        }
    }
    // The address was not found, but a taken-over book may be waiting for it. The whole lookup is
    // repeated inside the transaction because another connection may have written in between.
    Transaction change(*db_);
    const std::optional<BookId> id = FindBookIn(indexAddress);
    change.Commit();
    return id;
}

BookId Store::BookFor(std::string_view indexAddress) {
    Transaction change(*db_);
    std::optional<BookId> id = FindBookIn(indexAddress);
    if (!id) {
        id = AddBook(indexAddress);
    }
    change.Commit();
    return *id;
}

// Finds or adds the book and marks it shelved in one transaction. A book that was known already
// keeps its id, and with it its list, texts and reading position. Setting last_read to now brings
// it to the front of Books.
BookId Store::Shelve(const BookRecord& book) {
    Transaction change(*db_);
    std::optional<BookId> id = FindBookIn(book.indexAddress);
    if (!id) {
        id = AddBook(book.indexAddress);
    }
    Query update(Prepared("UPDATE book SET title = ?, layout = ?, shelved = 1, last_read = ? WHERE id = ?"));
    update->Bind(1, book.title).Bind(2, book.layout).Bind(3, clock()).Bind(4, *id).Run();
    change.Commit();
    return *id;
}

// In the ordering, last_read IS NULL is 0 for a book with a time and 1 for one without, so times
// of 500, NULL and 900 come out as 900, 500, NULL. Equal times fall back to the higher id.
std::vector<ShelfBook> Store::Books() {
    // The list's last position is its length, and the key finds it without reading the list.
    Query books(Prepared(R"sql(
SELECT b.id, b.index_address, b.title, b.layout, b.last_read, b.last_checked,
       (SELECT max(c.position) FROM chapter c WHERE c.book_id = b.id),
       r.chapter_address, r.chapter_title, r.chapter_position, r.first_character, b.merged_doubles
FROM book b LEFT JOIN reading_position r ON r.book_id = b.id
WHERE b.shelved = 1
ORDER BY b.last_read IS NULL, b.last_read DESC, b.id DESC)sql"));
    std::vector<ShelfBook> shelf;
    while (books->Step()) {
        ShelfBook& book = shelf.emplace_back();
        book.id = books->Int(0);
        book.record = {std::string(books->Text(1)), std::string(books->Text(2)), std::string(books->Text(3))};
        book.lastRead = OptionalInt(*books, 4);
        book.lastChecked = OptionalInt(*books, 5);
        book.chapters = static_cast<int32_t>(books->Int(6));
        // chapter_address is NOT NULL in its own table, so NULL here means that the left join
        // found no reading position for the book.
        if (!books->IsNull(7)) {
            book.position = ReadingPosition{std::string(books->Text(7)), std::string(books->Text(8)),
                                            static_cast<int32_t>(books->Int(9)), books->Int(10)};
        }
        book.mergedDoubles = static_cast<int32_t>(books->Int(11));
    }
    return shelf;
}

// The foreign keys cascade from this one row to the book's list, index pages, texts and reading
// position. The deleted texts fire their trigger, which takes their entries out of the search
// index.
void Store::RemoveBook(BookId book) {
    Transaction change(*db_);
    Query remove(Prepared("DELETE FROM book WHERE id = ?"));
    remove->Bind(1, book).Run();
    change.Commit();
}

// Replaces the list but leaves the texts at their positions, unlike KeepFoundList.
void Store::KeepChapterList(BookId book, const std::vector<ListedChapter>& chapters) {
    Transaction change(*db_);
    WriteChapterList(book, chapters);
    change.Commit();
}

void Store::WriteChapterList(BookId book, const std::vector<ListedChapter>& chapters) {
    {
        Query clear(Prepared("DELETE FROM chapter WHERE book_id = ?"));
        clear->Bind(1, book).Run();
    }
    AddChapters(book, chapters, 1);
}

// Writes the chapters from position `from` on, counted from 1; a `from` of 0 would wrap around.
// With 122 chapters and `from` at 121, i runs over 120 and 121 and the rows get positions 121 and
// 122. A `from` one past the end writes nothing.
void Store::AddChapters(BookId book, const std::vector<ListedChapter>& chapters, std::size_t from) {
    Statement& add = Prepared("INSERT INTO chapter (book_id, position, title, address) VALUES (?, ?, ?, ?)");
    for (std::size_t i = from - 1; i < chapters.size(); ++i) {
        Query row(add);
        row->Bind(1, book).Bind(2, static_cast<std::int64_t>(i + 1));
        row->Bind(3, chapters[i].title).Bind(4, chapters[i].address).Run();
    }
}

std::vector<ListedChapter> Store::ChapterList(BookId book) {
    std::vector<ListedChapter> chapters;
    ReadChapterList(book, [&chapters](std::string_view title, std::string_view address) {
        chapters.push_back({std::string(title), std::string(address)});
    });
    return chapters;
}

// The views point into the current row and last only until the next Step, so a callback that keeps
// them must copy, as ChapterList does. The callback must not call this method again on the same
// store, since both calls would drive the one cached statement.
void Store::ReadChapterList(BookId book,
                            const std::function<void(std::string_view title, std::string_view address)>& each) {
    Query list(Prepared("SELECT title, address FROM chapter WHERE book_id = ? ORDER BY position"));
    list->Bind(1, book);
    while (list->Step()) {
        each(list->Text(0), list->Text(1));
    }
}

void Store::KeepIndexPages(BookId book, const std::vector<IndexPage>& pages) {
    Transaction change(*db_);
    WriteIndexPages(book, pages);
    change.Commit();
}

void Store::WriteIndexPages(BookId book, const std::vector<IndexPage>& pages) {
    {
        Query clear(Prepared("DELETE FROM index_page WHERE book_id = ?"));
        clear->Bind(1, book).Run();
    }
    // Positions count from 1 in the order given, and IndexPages reads them back in that order.
    Statement& add =
        Prepared("INSERT INTO index_page (book_id, position, address, etag, last_modified) VALUES (?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Query row(add);
        row->Bind(1, book).Bind(2, static_cast<std::int64_t>(i + 1)).Bind(3, pages[i].address);
        row->Bind(4, pages[i].etag).Bind(5, pages[i].lastModified).Run();
    }
}

std::vector<IndexPage> Store::IndexPages(BookId book) {
    Query list(Prepared("SELECT address, etag, last_modified FROM index_page WHERE book_id = ? ORDER BY position"));
    list->Bind(1, book);
    std::vector<IndexPage> pages;
    while (list->Step()) {
        pages.push_back({std::string(list->Text(0)), std::string(list->Text(1)), std::string(list->Text(2))});
    }
    return pages;
}

void Store::MarkChecked(BookId book) {
    Transaction change(*db_);
    Query mark(Prepared("UPDATE book SET last_checked = ? WHERE id = ?"));
    mark->Bind(1, clock()).Bind(2, book).Run();
    change.Commit();
}

void Store::KeepFoundList(BookId book, const std::vector<ListedChapter>& chapters, const std::vector<IndexPage>& pages,
                          std::optional<int32_t> mergedDoubles) {
    Transaction change(*db_);
    const std::vector<ListedChapter> kept = ChapterList(book);
    // True when the kept list is the beginning of the found one, as when new chapters were added
    // at the end. The sizes are compared first because std::equal reads as many found chapters as
    // there are kept ones. An empty kept list counts as grown too.
    const bool grown =
        kept.size() <= chapters.size() &&
        std::equal(kept.begin(), kept.end(), chapters.begin(), [](const ListedChapter& a, const ListedChapter& b) {
            return a.address == b.address && a.title == b.title;
        });
    if (grown) {
        // Only the new rows are written: with 120 kept and 122 found, positions 121 and 122. No
        // listed chapter changed its place, so no text is moved.
        AddChapters(book, chapters, kept.size() + 1);
    } else {
        WriteChapterList(book, chapters);
        // Comes after the new list is written, because the moves compare the texts with the
        // chapter table as it now stands.
        MoveTextsToTheirChapters(book);
    }
    WriteIndexPages(book, pages);
    Query mark(Prepared("UPDATE book SET last_checked = ?, merged_doubles = coalesce(?, merged_doubles) WHERE id = ?"));
    mark->Bind(1, clock());
    if (mergedDoubles) {
        mark->Bind(2, *mergedDoubles);
    } else {
        // NULL makes the coalesce keep the count already stored. It is bound explicitly because
        // resetting an SQLite statement leaves its earlier bindings in place.
        mark->BindNull(2);
    }
    mark->Bind(3, book).Run();
    change.Commit();
}

// If a list A, B, C becomes X, A, B, C, the texts at 1, 2 and 3 go first to -2, -3 and -4 and then
// to 2, 3 and 4. Moving A straight to 2 would break UNIQUE (book_id, position) while B is still
// there. The text with id 7, if its address is gone, is set aside at -1000000007, which the turn
// back to positive leaves alone.
void Store::MoveTextsToTheirChapters(BookId book) {
    // Texts are found by position and address: a text whose chapter moved follows it, by way of
    // negative positions so that no two rows ever share one. Only the rows that move are written.
    // A text whose address the list no longer holds is set aside at a position below -1,000,000,000,
    // never deleted: a list read while its site was in trouble can lack half the book, and the next
    // whole list finds those texts again.
    const char* const moves[] = {
        R"sql(UPDATE chapter_text SET position = -1000000000 - id WHERE book_id = ?1 AND position > 0
              AND NOT EXISTS (SELECT 1 FROM chapter c WHERE c.book_id = ?1 AND c.address = chapter_text.address))sql",
        // One text for each address: the one in its place, else the earliest.
        R"sql(DELETE FROM chapter_text AS t WHERE book_id = ?1
              AND NOT EXISTS (SELECT 1 FROM chapter c WHERE c.book_id = ?1 AND c.position = t.position
                              AND c.address = t.address)
              AND EXISTS (SELECT 1 FROM chapter_text o WHERE o.book_id = ?1 AND o.address = t.address
                          AND o.position <> t.position
                          AND (o.position < t.position OR EXISTS (SELECT 1 FROM chapter c WHERE c.book_id = ?1
                               AND c.position = o.position AND c.address = o.address))))sql",
        R"sql(UPDATE chapter_text SET position = -(SELECT min(c.position) FROM chapter c
                                                WHERE c.book_id = ?1 AND c.address = chapter_text.address)
              WHERE book_id = ?1 AND NOT EXISTS (SELECT 1 FROM chapter c WHERE c.book_id = ?1
                                                 AND c.position = chapter_text.position
                                                 AND c.address = chapter_text.address)
              AND EXISTS (SELECT 1 FROM chapter c WHERE c.book_id = ?1 AND c.address = chapter_text.address))sql",
        R"sql(UPDATE chapter_text SET position = -position WHERE book_id = ?1 AND position < 0
              AND position > -1000000000)sql",
        R"sql(UPDATE reading_position SET chapter_position = (SELECT min(c.position) FROM chapter c
                   WHERE c.book_id = ?1 AND c.address = reading_position.chapter_address)
              WHERE book_id = ?1 AND EXISTS (SELECT 1 FROM chapter c WHERE c.book_id = ?1
                                             AND c.address = reading_position.chapter_address))sql",
    };
    // The order matters. Doubles go before the moves, since two texts of one address would be sent
    // to the same position, and all moves to negative positions are done before any is turned
    // back. The moves touch position and not text, so the trigger that reindexes a changed text
    // does not run.
    for (const char* sql : moves) {
        Query move(Prepared(sql));
        move->Bind(1, book).Run();
    }
}

// Prefers `near` when the address is listed there, which matters if a list holds an address twice:
// listed at 4 and 9, it gives 9 for a `near` of 9 and 4 for a `near` of 7. An address not listed
// at all gives `near` back, so the result does not prove that the chapter is listed.
int32_t Store::ListedPosition(BookId book, std::string_view address, int32_t near) {
    {
        Query there(Prepared("SELECT 1 FROM chapter WHERE book_id = ? AND position = ? AND address = ?"));
        if (there->Bind(1, book).Bind(2, near).Bind(3, address).Step()) {
            return near;
        }
    }
    Query first(Prepared("SELECT min(position) FROM chapter WHERE book_id = ? AND address = ?"));
    // min() yields a row even when nothing matches, with NULL in it, so the step alone does not
    // tell whether the address was found.
    if (first->Bind(1, book).Bind(2, address).Step() && !first->IsNull(0)) {
        return static_cast<int32_t>(first->Int(0));
    }
    return near;
}

// The join needs both position and address to match the list, which leaves out texts set aside and
// texts whose place now belongs to another chapter.
std::vector<SuspectChapter> Store::SuspectChapters(BookId book) {
    Query find(Prepared(R"sql(
SELECT c.position, c.title, c.address FROM chapter_text t
JOIN chapter c ON c.book_id = t.book_id AND c.position = t.position AND c.address = t.address
WHERE t.book_id = ? AND t.suspect = 1 ORDER BY c.position)sql"));
    find->Bind(1, book);
    std::vector<SuspectChapter> chapters;
    while (find->Step()) {
        chapters.push_back(
            {static_cast<int32_t>(find->Int(0)), std::string(find->Text(1)), std::string(find->Text(2))});
    }
    return chapters;
}

void Store::KeepChapterText(BookId book, int32_t position, std::string_view address, std::string_view text,
                            bool suspect, std::string_view suspectReason) {
    // One whole attempt with its own transaction, so that it can be run a second time from the
    // start.
    const auto keep = [&] {
        Transaction change(*db_);
        Query keep(Prepared(R"sql(
INSERT INTO chapter_text (book_id, position, address, text, fetched_at, suspect, suspect_reason)
VALUES (?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (book_id, position) DO UPDATE SET address = excluded.address, text = excluded.text,
    fetched_at = excluded.fetched_at, suspect = excluded.suspect, suspect_reason = excluded.suspect_reason)sql"));
        keep->Bind(1, book).Bind(2, position).Bind(3, address).Bind(4, text).Bind(5, clock());
        keep->Bind(6, suspect ? 1 : 0).Bind(7, suspectReason).Run();
        change.Commit();
    };
    try {
        keep();
    } catch (const Failure&) {
        // A damaged search index must not cost the text: the index is begun anew, which leaves every
        // kept text to be indexed again, and the text is kept.
        if (!IsIndexDamage(db_->LastFailureCode())) {
            throw;
        }
        // After this, a text that gets a new id is at or above pending_below and is indexed by its
        // trigger at once, while one kept again under its old id waits for SearchIndexing::Step. A
        // failure of the second attempt goes to the caller.
        SearchIndexing(*this).Restart();
        keep();
    }
}

// Both position and address must match, so after a list has changed, a position does not hand out
// the text of the chapter that used to be there.
std::optional<KeptText> Store::ChapterText(BookId book, int32_t position, std::string_view address) {
    Query find(Prepared("SELECT text, fetched_at, suspect, suspect_reason FROM chapter_text "
                        "WHERE book_id = ? AND position = ? AND address = ?"));
    if (!find->Bind(1, book).Bind(2, position).Bind(3, address).Step()) {
        return std::nullopt;
    }
    return KeptText{std::string(find->Text(0)), find->Int(1), find->Int(2) != 0, std::string(find->Text(3))};
}

bool Store::HasChapterText(BookId book, int32_t position, std::string_view address) {
    Query find(Prepared("SELECT 1 FROM chapter_text WHERE book_id = ? AND position = ? AND address = ?"));
    return find->Bind(1, book).Bind(2, position).Bind(3, address).Step();
}

// When there is no such text, `into` and `suspectReason` are left as they were.
bool Store::ReadChapterText(BookId book, int32_t position, std::string_view address, std::string& into,
                            std::string* suspectReason) {
    Query find(Prepared("SELECT text, suspect, suspect_reason FROM chapter_text "
                        "WHERE book_id = ? AND position = ? AND address = ?"));
    if (!find->Bind(1, book).Bind(2, position).Bind(3, address).Step()) {
        return false;
    }
    into.assign(find->Text(0));
    if (suspectReason != nullptr) {
        // Emptied for a text that is not suspect, so no reason from an earlier call remains in the
        // caller's string.
        suspectReason->assign(find->Int(1) != 0 ? find->Text(2) : std::string_view());
    }
    return true;
}

// Takes the texts set aside as well, as it asks for no position. The book, its list and its
// reading position stay.
void Store::RemoveChapterTexts(BookId book) {
    Transaction change(*db_);
    Query remove(Prepared("DELETE FROM chapter_text WHERE book_id = ?"));
    remove->Bind(1, book).Run();
    change.Commit();
}

void Store::KeepReadingPosition(BookId book, const ReadingPosition& position) {
    // Saved on the event loop while reading, so its commit leaves the checkpoint to the next other change.
    struct Later {
        bool& later;
        explicit Later(bool& flag) : later(flag) { later = true; }
        // Runs when an exception leaves the method too, so later commits do not go on putting off
        // the checkpoint.
        ~Later() { later = false; }
    } quick(checkpointLater_);
    // Declared after `quick` and so destroyed before it: the flag is still set when the commit
    // calls WalCommitted.
    Transaction change(*db_);
    // Taken once, so that saved_at and the book's last_read agree.
    const Moment now = clock();
    {
        // book_id is the table's primary key, so the new row replaces the book's earlier one.
        Query keep(Prepared(R"sql(
INSERT OR REPLACE INTO reading_position
    (book_id, chapter_address, chapter_title, chapter_position, first_character, saved_at)
VALUES (?, ?, ?, ?, ?, ?))sql"));
        keep->Bind(1, book).Bind(2, position.chapterAddress).Bind(3, position.chapterTitle);
        keep->Bind(4, position.chapterPosition).Bind(5, position.firstCharacter).Bind(6, now).Run();
    }
    Query read(Prepared("UPDATE book SET last_read = ? WHERE id = ?"));
    read->Bind(1, now).Bind(2, book).Run();
    change.Commit();
}

std::optional<ReadingPosition> Store::ReadingPositionOf(BookId book) {
    Query find(Prepared("SELECT chapter_address, chapter_title, chapter_position, first_character "
                        "FROM reading_position WHERE book_id = ?"));
    if (!find->Bind(1, book).Step()) {
        return std::nullopt;
    }
    return ReadingPosition{std::string(find->Text(0)), std::string(find->Text(1)), static_cast<int32_t>(find->Int(2)),
                           find->Int(3)};
}

void Store::KeepTakenOverChapters(std::string_view cacheFolder, const std::vector<TakenOverChapter>& chapters) {
    Transaction change(*db_);
    std::optional<BookId> id;
    {
        // This also finds a book already known by its address, because AddBook stores the folder
        // name with it.
        Query find(Prepared("SELECT id FROM book WHERE cache_folder = ?"));
        if (find->Bind(1, cacheFolder).Step()) {
            id = find->Int(0);
        }
    }
    if (!id) {
        // The new row has no address and is not shelved. When its address is first looked up,
        // FindBookIn computes the same folder name and claims the row, and these texts with it.
        Query add(Prepared("INSERT INTO book (cache_folder) VALUES (?)"));
        add->Bind(1, cacheFolder).Run();
        id = sqlite3_last_insert_rowid(db_->Get());
    }
    // A text already kept at a position wins over the one from the folder, so taking the same
    // folder over again adds nothing twice.
    Statement& keep =
        Prepared("INSERT INTO chapter_text (book_id, position, address, text, fetched_at, suspect, suspect_reason) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (book_id, position) DO NOTHING");
    const Moment now = clock();
    for (const TakenOverChapter& chapter : chapters) {
        Query row(keep);
        row->Bind(1, *id).Bind(2, chapter.position).Bind(3, chapter.address).Bind(4, chapter.text).Bind(5, now);
        // A chapter counts as suspect exactly when it comes with a reason.
        row->Bind(6, chapter.suspectReason.empty() ? 0 : 1).Bind(7, chapter.suspectReason).Run();
    }
    change.Commit();
}

// FNV-1a: the name the folder cache gave a book's folder, the same on every run and every build.
std::string CacheFolderName(std::string_view indexAddress) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : indexAddress) {
        // Through unsigned char, because a signed one would spread the sign of a byte above 127
        // over the upper bits and give another name on some platforms.
        hash ^= static_cast<unsigned char>(c);
        // The product wraps modulo 2^64, which unsigned arithmetic guarantees and the hash depends
        // on.
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits and the closing zero. Short values are padded with zeros, so the names
    // all have the same length; an empty address gives cbf29ce484222325.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

} // namespace Shelf
