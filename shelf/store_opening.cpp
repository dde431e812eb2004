/*
 * Opens the shelf file through SQLite and still returns a store when that fails, falling back to
 * one in memory. OpenStore makes one attempt, and a second only when the first finds damage and
 * SetAside has moved the file away. An attempt inspects the file before writing to it: version,
 * schema and write access come first, then the journal mode, the connection settings and the
 * migration. Its outcome travels as an OpenedAs with a reason, from which Message later words what
 * the reader is told.
 */
#include "shelf/store_opening.h"

#include "shelf/database.h"
#include "shelf/schema.h"
#include "shelf/search_index.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

namespace Shelf {

namespace {

// SQLite's answer to one statement, with the first column of its first row.
struct Answer {
    int code = SQLITE_OK;
    std::string first;
};

Answer Ask(sqlite3* db, const char* sql) {
    Answer answer;
    sqlite3_stmt* statement = nullptr;
    answer.code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (answer.code == SQLITE_OK || answer.code == SQLITE_ROW) {
        answer.code = sqlite3_step(statement);
        if (answer.code == SQLITE_ROW && answer.first.empty()) {
            if (const unsigned char* text = sqlite3_column_text(statement, 0); text != nullptr) {
                answer.first = reinterpret_cast<const char*>(text);
            }
        }
    }
    sqlite3_finalize(statement);
    if (answer.code == SQLITE_DONE) {
        answer.code = SQLITE_OK;
    }
    return answer;
}

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int code) { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }

struct Attempt {
    std::unique_ptr<Database> db;
    OpenedAs as = OpenedAs::Kept;
    std::string reason;
};

// Takes the connection over and closes it. The message is copied first, since its text belongs to
// the connection. db is null when SQLite could not even allocate one, and then the code alone
// gives the words.
Attempt Failed(sqlite3* db, int code) {
    Attempt attempt;
    attempt.reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    attempt.as = IsDamage(code) ? OpenedAs::Damaged : OpenedAs::Unwritable;
    sqlite3_close_v2(db);
    return attempt;
}

Attempt TryOpen(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return Attempt{nullptr, OpenedAs::Unwritable, error.message()};
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        return Failed(db, code);
    }
    sqlite3_extended_result_codes(db, 1);
    RegisterSearchFolding(db);
    sqlite3_busy_timeout(db, 2000);
    // Until the version is known to be one this reader writes, closing must not write a checkpoint
    // into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const Answer version = Ask(db, "PRAGMA user_version");
    if (version.code != SQLITE_OK) {
        return Failed(db, version.code);
    }
    // Counting the schema rows makes SQLite read the schema itself, so damage there shows before
    // anything is written.
    if (const Answer schema = Ask(db, "SELECT count(*) FROM sqlite_schema"); schema.code != SQLITE_OK) {
        return Failed(db, schema.code);
    }
    // A file just created answers 0, as SQLite sets no user_version of its own, and so takes the
    // whole migration.
    const int at = std::atoi(version.first.c_str());
    // Must come before the journal mode and the migration, which both write to the file.
    if (at > LatestSchemaVersion()) {
        sqlite3_close_v2(db);
        return Attempt{nullptr, OpenedAs::Newer, "版本 " + version.first};
    }
    // SQLite quietly opens a write-protected file for reading when asked for read and write, so a
    // successful open proves nothing about writing.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        return Attempt{nullptr, OpenedAs::Unwritable, "文件只读"};
    }
    // WAL: readers never wait for the writer, and a commit is one append. NORMAL syncs at checkpoints
    // only: a killed reader loses nothing committed, and only a power cut can take the last commits.
    const Answer journal = Ask(db, "PRAGMA journal_mode = WAL");
    if (journal.code != SQLITE_OK) {
        return Failed(db, journal.code);
    }
    if (journal.first != "wal") {
        sqlite3_close_v2(db);
        return Attempt{nullptr, OpenedAs::Unwritable, "无法使用预写日志（" + journal.first + "）"};
    }
    // Both settings belong to the connection, not the file. SQLite ignores foreign_keys inside a
    // transaction, so it has to be set before the migration begins one.
    for (const char* setting : {"PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON"}) {
        if (code = Ask(db, setting).code; code != SQLITE_OK) {
            return Failed(db, code);
        }
    }
    // The migration is also the proof that the file takes writes: its transaction is a write even
    // when the file is at the newest version already.
    auto database = std::make_unique<Database>(db, file.string());
    try {
        Transaction change(*database);
        MigrateSchema(*database, at, LatestSchemaVersion());
        change.Commit();
    } catch (const std::exception&) {
        // The connection is asked for its code because the exception alone does not tell damage
        // from a failed write.
        code = sqlite3_extended_errcode(db);
        Attempt attempt{nullptr, IsDamage(code) ? OpenedAs::Damaged : OpenedAs::Unwritable, sqlite3_errmsg(db)};
        return attempt;
    }
    // The version is known and the migration committed, so closing may checkpoint the log into the
    // file again.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Attempt{std::move(database), OpenedAs::Kept, {}};
}

// The damaged file and its journal move under one new name beside it, which no earlier one has.
std::filesystem::path SetAside(const std::filesystem::path& file, std::error_code& error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path target;
    // The first name tried has no number; a second file set aside within the same second gets
    // "-2", the next "-3".
    for (int n = 1;; ++n) {
        target = file;
        target += std::string(".damaged-") + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        if (!std::filesystem::exists(target)) {
            break;
        }
    }
    std::filesystem::rename(file, target, error);
    if (!error) {
        // SQLite finds a log by the database's name with "-wal" added, so the parts must take the
        // new name to stay with their database. They move only once the file itself has.
        for (const char* part : {"-wal", "-shm"}) {
            std::filesystem::path from = file, to = target;
            from += part;
            to += part;
            std::error_code ignored;
            if (std::filesystem::exists(from, ignored)) {
                std::filesystem::rename(from, to, ignored);
            }
        }
    }
    return target;
}

} // namespace

StoreOpening OpenStore(const std::filesystem::path& file) {
    StoreOpening opening;
    opening.file = file;
    Attempt attempt = TryOpen(file);
    if (attempt.as == OpenedAs::Damaged) {
        opening.reason = attempt.reason;
        std::error_code error;
        opening.setAside = SetAside(file, error);
        if (error) {
            attempt = Attempt{nullptr, OpenedAs::Unwritable, error.message()};
        } else {
            // The path is free now, so this attempt creates a new file. Its success is still
            // reported as Damaged, for the reader to learn that the old shelf was set aside.
            attempt = TryOpen(file);
            if (attempt.db != nullptr) {
                attempt.as = OpenedAs::Damaged;
            }
        }
    }
    opening.as = attempt.as;
    if (attempt.db != nullptr) {
        opening.store = std::make_unique<Store>(std::move(attempt.db), true);
    } else {
        opening.store = Store::InMemory();
        // Reached when the second attempt met damage too: no new shelf was begun, which is what
        // Damaged would announce.
        if (opening.as == OpenedAs::Damaged) {
            opening.as = OpenedAs::Unwritable;
        }
    }
    // After a successful fresh start the reason stays that of the damage; when the store ended up
    // in memory as Unwritable, the latest failure counts instead.
    if (opening.reason.empty() || opening.as == OpenedAs::Unwritable) {
        opening.reason = attempt.reason;
    }
    return opening;
}

std::string StoreOpening::Message() const {
    switch (as) {
    case OpenedAs::Kept:
        return {};
    case OpenedAs::Damaged:
        return "书架文件已损坏，无法读取（" + reason + "）。原来的文件已另存为：\n" + setAside.string() +
               "\n书架已重新开始。";
    case OpenedAs::Newer:
        return "书架文件是较新版本的墨舟保存的（" + reason + "），这个版本无法读取它，也不会改动它：\n" +
               file.string() + "\n本次阅读的书和章节不会保存。";
    case OpenedAs::Unwritable:
        break;
    }
    return "无法写入书架文件（" + reason + "）：\n" + file.string() +
           "\n阅读照常，但书架、阅读位置和读过的章节都不会保存。";
}

} // namespace Shelf
