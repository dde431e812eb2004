#include "shelf/schema.h"

#include "shelf/database.h"

#include <array>
#include <string>

namespace Shelf {

namespace {

// Step i takes a file from version i to version i + 1. A step once released is never changed: a
// later change to the layout is a step of its own.
constexpr std::array Steps = {
    // 0 -> 1: the shelf.
    // Times are milliseconds since 1970 (UTC). A book taken over from the old cache folders is known
    // only by its folder's name until it is opened again, so index_address may be NULL until then.
    // chapter_text has an integer key of its own, so that a full-text index over its texts can name
    // its rows (an external-content FTS5 table with content_rowid = id, kept by triggers); a chapter
    // kept again at its position is an update of its row, which keeps the key.
    R"sql(
CREATE TABLE book (
    id INTEGER PRIMARY KEY,
    index_address TEXT UNIQUE,
    cache_folder TEXT UNIQUE,
    title TEXT NOT NULL DEFAULT '',
    layout TEXT NOT NULL DEFAULT '',
    shelved INTEGER NOT NULL DEFAULT 0,
    last_read INTEGER,
    last_checked INTEGER
);
CREATE TABLE chapter (
    book_id INTEGER NOT NULL REFERENCES book (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    address TEXT NOT NULL,
    PRIMARY KEY (book_id, position)
) WITHOUT ROWID;
CREATE TABLE index_page (
    book_id INTEGER NOT NULL REFERENCES book (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    address TEXT NOT NULL,
    etag TEXT NOT NULL DEFAULT '',
    last_modified TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (book_id, position)
) WITHOUT ROWID;
CREATE TABLE chapter_text (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES book (id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    address TEXT NOT NULL,
    text TEXT NOT NULL,
    fetched_at INTEGER NOT NULL,
    suspect INTEGER NOT NULL DEFAULT 0,
    suspect_reason TEXT NOT NULL DEFAULT '',
    UNIQUE (book_id, position)
);
CREATE TABLE reading_position (
    book_id INTEGER PRIMARY KEY REFERENCES book (id) ON DELETE CASCADE,
    chapter_address TEXT NOT NULL,
    chapter_title TEXT NOT NULL,
    chapter_position INTEGER NOT NULL,
    first_character INTEGER NOT NULL,
    saved_at INTEGER NOT NULL
);
CREATE INDEX book_by_last_read ON book (shelved, last_read);
)sql",
    // 1 -> 2: the full-text index over the kept texts, of their folded form (reader_fold, registered on
    // every connection). Trigrams need no word splitting, which Chinese would. The index holds no copy
    // of the texts and no positions: every hit is confirmed in the text itself. Its segments are merged
    // in small steps between the window's turns (SearchIndexing::Tidy) rather than by the keep that
    // happens to fill a level. Texts kept before it existed, ids from indexed_below to pending_below,
    // are indexed in the background; the triggers keep every other text's entry in the transaction that
    // keeps it.
    R"sql(
CREATE VIRTUAL TABLE chapter_search USING fts5 (body, content = '', tokenize = 'trigram', detail = 'none',
                                                 columnsize = 0);
INSERT INTO chapter_search (chapter_search, rank) VALUES ('automerge', 0);
INSERT INTO chapter_search (chapter_search, rank) VALUES ('crisismerge', 200);
CREATE TABLE search_state (
    only INTEGER PRIMARY KEY CHECK (only = 1),
    indexed_below INTEGER NOT NULL,
    pending_below INTEGER NOT NULL
);
INSERT INTO search_state VALUES (1, 0, (SELECT coalesce(max(id), 0) + 1 FROM chapter_text));
CREATE TRIGGER chapter_text_indexed AFTER INSERT ON chapter_text
WHEN new.id < (SELECT indexed_below FROM search_state) OR new.id >= (SELECT pending_below FROM search_state)
BEGIN
    INSERT INTO chapter_search (rowid, body) VALUES (new.id, reader_fold(new.text));
END;
CREATE TRIGGER chapter_text_unindexed AFTER DELETE ON chapter_text
WHEN old.id < (SELECT indexed_below FROM search_state) OR old.id >= (SELECT pending_below FROM search_state)
BEGIN
    INSERT INTO chapter_search (chapter_search, rowid, body) VALUES ('delete', old.id, reader_fold(old.text));
END;
CREATE TRIGGER chapter_text_reindexed AFTER UPDATE OF text ON chapter_text
WHEN old.id < (SELECT indexed_below FROM search_state) OR old.id >= (SELECT pending_below FROM search_state)
BEGIN
    INSERT INTO chapter_search (chapter_search, rowid, body) VALUES ('delete', old.id, reader_fold(old.text));
    INSERT INTO chapter_search (rowid, body) VALUES (new.id, reader_fold(new.text));
END;
)sql",
    // 2 -> 3: how many entries of a book's index were left out of its list because their address was
    // listed already, for its row on the shelf; chapters found by their address, as reading and the
    // kept texts that follow their chapters find them.
    R"sql(
ALTER TABLE book ADD COLUMN merged_doubles INTEGER NOT NULL DEFAULT 0;
CREATE INDEX chapter_by_address ON chapter (book_id, address);
)sql",
};

} // namespace

int LatestSchemaVersion() { return static_cast<int>(Steps.size()); }

void MigrateSchema(const Database& db, int from, int version) {
    for (int step = from; step < version; ++step) {
        db.Execute(Steps[static_cast<std::size_t>(step)]);
    }
    db.Execute(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

} // namespace Shelf
