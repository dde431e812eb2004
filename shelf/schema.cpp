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
