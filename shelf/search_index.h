#pragma once

#include <cstdint>

struct sqlite3;

namespace Shelf {

class Store;

// The folding the full-text index is built with, as SQL's reader_fold(text): the search's own folding
// (case, width, no line breaks), so that a trigram of the index is a trigram of what a search sees.
// Every connection that may keep a chapter text needs it, for the triggers that keep the index.
void RegisterSearchFolding(sqlite3* db);

// Whether an SQLite fault is the full-text index's own damage, which a new index mends: the kept texts
// themselves are whole.
bool IsIndexDamage(int sqliteCode);

// Brings the index up to the texts a store kept before it had one, a few chapters at a time, each
// step one transaction, so that the window takes its turns in between. A store whose index is
// complete has nothing to do.
class SearchIndexing {
public:
    explicit SearchIndexing(Store& store) : store_(store) {}

    struct Progress {
        std::int64_t indexed = 0; // of the texts kept before the index existed
        std::int64_t total = 0;
        bool Complete() const { return indexed >= total; }
    };
    Progress Now();
    // Indexes up to `chapters` more texts.
    Progress Step(int chapters);
    // Empties the index and starts it again from the first text: what a damaged index gets.
    void Restart();

private:
    Store& store_;
};

} // namespace Shelf
