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

    // What a step of the window's indexing takes: some 15 ms of work between two of its turns.
    static constexpr int StepChapters = 3;
    static constexpr int TidyPages = 80;

    struct Progress {
        std::int64_t indexed = 0; // of the texts kept before the index existed
        std::int64_t total = 0;
        bool Complete() const { return indexed >= total; }
    };
    Progress Now();
    // Indexes up to `chapters` more texts.
    Progress Step(int chapters);
    // Merges some of the index's segments, writing about `pages` of its leaves, in one transaction:
    // every text kept adds a segment, and a search reads each. Run between the window's turns while it
    // answers true, which is while there is merging to do; the index never merges at once all that
    // piled up, which would hold the window for seconds.
    bool Tidy(int pages = TidyPages);
    // Empties the index and starts it again from the first text: what a damaged index gets.
    void Restart();

private:
    Store& store_;
};

} // namespace Shelf
