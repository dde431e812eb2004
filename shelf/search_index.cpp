/*
 * Keeps the full-text index in step with the kept chapter texts. The two bounds in search_state
 * split the text ids: Step indexes those from indexed_below up to pending_below, while the
 * schema's triggers look after the rest, so entries and bounds must change in one transaction.
 * Index and search share one folding, which SQL reaches as reader_fold. Tidy merges segments in
 * small portions, and Restart empties the index and puts all present texts back in Step's range.
 */
#include "shelf/search_index.h"

#include "parsing/folded_text.h"
#include "retrieval/utf.h"
#include "shelf/database.h"
#include "shelf/store.h"

#include <sqlite3.h>

#include <string>

namespace Shelf {

namespace {

void Fold(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    // Asked after sqlite3_value_text, so that it counts the bytes of the UTF-8 form. A NULL
    // argument gives a null pointer and 0 bytes, and folds as empty text.
    const int bytes = sqlite3_value_bytes(arguments[0]);
    const std::string folded = MIYXMLHTTP::ToUtf8(
        Module1::FoldForSearch(MIYXMLHTTP::FromUtf8(std::string_view(text == nullptr ? "" : text, bytes))));
    // SQLITE_TRANSIENT has SQLite copy the result, since folded is gone once this function
    // returns.
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

void RegisterSearchFolding(sqlite3* db) {
    sqlite3_create_function_v2(db, "reader_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &Fold, nullptr, nullptr, nullptr);
}

bool IsIndexDamage(int sqliteCode) { return sqliteCode == SQLITE_CORRUPT_VTAB; }

SearchIndexing::Progress SearchIndexing::Now() {
    Statement count(store_.Connection(), R"sql(
SELECT (SELECT count(*) FROM chapter_text WHERE id < s.indexed_below AND id < s.pending_below),
       (SELECT count(*) FROM chapter_text WHERE id < s.pending_below)
FROM search_state s)sql");
    Progress progress;
    if (count.Step()) {
        progress.indexed = count.Int(0);
        progress.total = count.Int(1);
    }
    return progress;
}

SearchIndexing::Progress SearchIndexing::Step(int chapters) {
    const Database& db = store_.Connection();
    {
        Transaction change(db);
        Statement next(db, R"sql(
SELECT t.id, t.text FROM chapter_text t, search_state s
WHERE t.id >= s.indexed_below AND t.id < s.pending_below ORDER BY t.id LIMIT ?)sql");
        next.Bind(1, static_cast<std::int64_t>(chapters));
        Statement add(db, "INSERT INTO chapter_search (rowid, body) VALUES (?, reader_fold(?))");
        // Stays -1 when the range holds no more texts.
        std::int64_t last = -1;
        while (next.Step()) {
            last = next.Int(0);
            add.Bind(1, last).Bind(2, next.Text(1)).Run();
            add.Reset();
        }
        next.Reset();
        // The bound moves just past the last id read, so gaps left by deleted texts cost nothing:
        // with ids 3, 7 and 8 and a limit of 2, the first step indexes 3 and 7 and sets
        // indexed_below to 8.
        if (last >= 0) {
            Statement done(db, "UPDATE search_state SET indexed_below = ?");
            done.Bind(1, last + 1).Run();
        } else {
            db.Execute("UPDATE search_state SET indexed_below = pending_below");
        }
        change.Commit();
    }
    return Now();
}

bool SearchIndexing::Tidy(int pages) {
    const Database& db = store_.Connection();
    Transaction change(db);
    const sqlite3_int64 before = sqlite3_total_changes64(db.Get());
    Statement merge(db, "INSERT INTO chapter_search (chapter_search, rank) VALUES ('merge', ?)");
    merge.Bind(1, static_cast<std::int64_t>(pages)).Run();
    // The merge itself counts as one change; a merge that found nothing to do makes no more.
    const bool merged = sqlite3_total_changes64(db.Get()) - before > 1;
    change.Commit();
    return merged;
}

void SearchIndexing::Restart() {
    const Database& db = store_.Connection();
    Transaction change(db);
    db.Execute("INSERT INTO chapter_search (chapter_search) VALUES ('delete-all')");
    // With 40 as the highest id, pending_below becomes 41: texts up to 40 wait for Step, and a new
    // text 41 is indexed by its trigger. Were the bounds left as they were, the triggers would ask
    // the emptied index to delete entries it no longer has.
    db.Execute("UPDATE search_state SET indexed_below = 0, "
               "pending_below = (SELECT coalesce(max(id), 0) + 1 FROM chapter_text)");
    change.Commit();
}

} // namespace Shelf
