#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace Shelf {

class Database;
class Statement;

using BookId = std::int64_t;
// Milliseconds since 1970 (UTC).
using Moment = std::int64_t;

// A book as it goes onto the shelf. Texts are UTF-8, addresses absolute.
struct BookRecord {
    std::string indexAddress; // after redirects
    std::string title;
    std::string layout; // the layout that read its index
};

// An entry of a book's chapter list as the index listed it; its position is its place in the list, from 1.
struct ListedChapter {
    std::string title;
    std::string address;
};

// A page of a book's index, with the validators its host gave, for a conditional request later.
struct IndexPage {
    std::string address;
    std::string etag;
    std::string lastModified;
};

struct KeptText {
    std::string text;
    Moment fetchedAt = 0;
    bool suspect = false;
    std::string suspectReason;
};

// Where the reader stopped: the chapter by its address, with its title and position for a list in
// which the address is no more, and the first character of it that was in view.
struct ReadingPosition {
    std::string chapterAddress;
    std::string chapterTitle;
    int32_t chapterPosition = 0;
    std::int64_t firstCharacter = 0;
};

// A chapter whose kept text was marked as possibly not the chapter, to be fetched again.
struct SuspectChapter {
    int32_t position = 0;
    std::string title;
    std::string address;
};

struct ShelfBook {
    BookId id = 0;
    BookRecord record;
    std::optional<Moment> lastRead;
    std::optional<Moment> lastChecked;
    int32_t chapters = 0;
    std::optional<ReadingPosition> position;
    int32_t mergedDoubles = 0; // entries of the index left out of the list: their address was listed already
};

// A chapter read from an old cache folder: its position in the list, the address it was fetched from,
// its paragraphs, and why it may be incomplete (empty for a chapter that looked real).
struct TakenOverChapter {
    int32_t position = 0;
    std::string address;
    std::string text;
    std::string suspectReason;
};

// What the reader keeps between runs, in one SQLite database. Every change is one transaction, so a
// reader killed at any moment leaves each change whole or not made. Throws a Failure (ShelfFailed)
// when the file cannot be read or written. Open one with OpenStore (store_opening.h).
class Store {
public:
    explicit Store(std::unique_ptr<Database> db, bool keeps);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A store that lives in memory, for a reader that can keep nothing: everything works for the run.
    static std::unique_ptr<Store> InMemory();

    // False for a store in memory: nothing outlives the run.
    bool Keeps() const { return keeps_; }
    const std::string& File() const;

    // The book of an index address, when the store knows it. A book taken over from an old cache folder
    // is found by its address here and from then on known by it.
    std::optional<BookId> FindBook(std::string_view indexAddress);
    // The book of an index address, kept from now on though not on the shelf unless shelved.
    BookId BookFor(std::string_view indexAddress);
    // Puts a book on the shelf, or updates its title and layout there.
    BookId Shelve(const BookRecord& book);
    // The books on the shelf, the most recently read first, then those never read by when they came.
    std::vector<ShelfBook> Books();
    // Removes a book with everything kept of it.
    void RemoveBook(BookId book);

    // Replaces the book's chapter list and its index pages.
    void KeepChapterList(BookId book, const std::vector<ListedChapter>& chapters);
    std::vector<ListedChapter> ChapterList(BookId book);
    // The same in one pass without a copy: each chapter's texts live until each returns.
    void ReadChapterList(BookId book,
                         const std::function<void(std::string_view title, std::string_view address)>& each);
    void KeepIndexPages(BookId book, const std::vector<IndexPage>& pages);
    std::vector<IndexPage> IndexPages(BookId book);
    void MarkChecked(BookId book);
    // What a reading of the book's index found (a check for new chapters, or the window listing the
    // book), in one transaction: the list and its index pages replace those kept, each kept text moves
    // with its chapter's address to its new position (the texts of chapters no longer listed go), the
    // reading position follows its chapter by address, and the book is marked checked. A list that only
    // grew is added to, its kept rows staying as they are. mergedDoubles: the entries left out of the
    // list because their address was listed already; nothing leaves the count kept as it was.
    void KeepFoundList(BookId book, const std::vector<ListedChapter>& chapters, const std::vector<IndexPage>& pages,
                       std::optional<int32_t> mergedDoubles);
    // The position of a listed chapter by its address: `near` when the chapter there has that address,
    // else the first that has it; `near` too when none has.
    int32_t ListedPosition(BookId book, std::string_view address, int32_t near);
    // The listed chapters whose kept text is marked suspect, in list order.
    std::vector<SuspectChapter> SuspectChapters(BookId book);

    // Keeps a chapter's text at its position, in place of what was kept there.
    void KeepChapterText(BookId book, int32_t position, std::string_view address, std::string_view text,
                         bool suspect = false, std::string_view suspectReason = {});
    // The text kept at a position, only when it was fetched from this address: a list that has changed
    // since does not hand another chapter's text to this position.
    std::optional<KeptText> ChapterText(BookId book, int32_t position, std::string_view address);
    bool HasChapterText(BookId book, int32_t position, std::string_view address);
    // The same into a buffer whose storage is reused from chapter to chapter, with the suspect mark's
    // reason when asked for (empty when not suspect); false when nothing is kept.
    bool ReadChapterText(BookId book, int32_t position, std::string_view address, std::string& into,
                         std::string* suspectReason = nullptr);
    void RemoveChapterTexts(BookId book);

    // Also the moment the book was last read.
    void KeepReadingPosition(BookId book, const ReadingPosition& position);
    std::optional<ReadingPosition> ReadingPositionOf(BookId book);

    // Keeps the chapters of an old cache folder under the book that folder was named for, in one
    // transaction; what the store holds already at a position stays.
    void KeepTakenOverChapters(std::string_view cacheFolder, const std::vector<TakenOverChapter>& chapters);

    // The connection, for the searches over what is kept (kept_text_search.h, search_index.h).
    Database& Connection() const { return *db_; }

    // What "now" is for the times the store keeps; the system clock unless a test sets it.
    std::function<Moment()> clock;

private:
    Statement& Prepared(const char* sql);
    std::optional<BookId> FindBookIn(std::string_view indexAddress);
    BookId AddBook(std::string_view indexAddress);
    // Inside a transaction of the caller's.
    void WriteChapterList(BookId book, const std::vector<ListedChapter>& chapters);
    void WriteIndexPages(BookId book, const std::vector<IndexPage>& pages);
    // Moves the kept texts and the reading position to their chapters' positions in a list just written.
    void MoveTextsToTheirChapters(BookId book);
    // The chapters from position `from` (from 1) on, into positions not held.
    void AddChapters(BookId book, const std::vector<ListedChapter>& chapters, std::size_t from);

    // After each commit: a checkpoint once the log has grown, later for a commit that must stay quick.
    static int WalCommitted(void* store, sqlite3* db, const char* name, int pages);

    std::unique_ptr<Database> db_;
    bool keeps_;
    bool checkpointLater_ = false;
    std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
};

// The name of an old cache folder: FNV-1a of the book's index address, as the folder cache named it.
std::string CacheFolderName(std::string_view indexAddress);

} // namespace Shelf
