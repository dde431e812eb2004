/*
 * Runs SQL through SQLite's C interface and turns error codes from executing, preparing and
 * stepping into one thrown Failure, built in Fail. A Statement is prepared once, then bound,
 * stepped, read and reset before it is bound again. Statements and transactions refer to their
 * Database, which must outlive them.
 */
#include "shelf/database.h"

#include "parsing/failure.h"
#include "shelf/failure_numbers.h"

#include <sqlite3.h>

namespace Shelf {

// With statements still unfinalized, close_v2 puts off the real close until the last one is
// finalized.
Database::~Database() { sqlite3_close_v2(db_); }

void Database::Execute(const char* sql) const {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        Fail(code);
    }
}

void Database::Fail(int code) const {
    lastFailure_ = code;
    const char* reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // The low byte of an extended code is its primary code: 526, SQLITE_CANTOPEN_ISDIR, gives 14,
    // SQLITE_CANTOPEN.
    const int primary = code & 0xff;
    std::string description = primary == SQLITE_FULL ? "磁盘空间不足，书架无法保存。"
                              : primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN
                                  ? "书架文件无法写入。"
                              : primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? "书架文件已损坏。"
                                                                                      : "书架文件读写出错。";
    throw Failure(FailureNumber::ShelfFailed, description + "\n文件：" + file_ + "\n原因：" + reason);
}

Statement::Statement(const Database& db, std::string_view sql) : db_(db) {
    const int code = sqlite3_prepare_v3(db.Get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
    if (code != SQLITE_OK) {
        db_.Fail(code);
    }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

// Parameters count from 1, the columns read below from 0.
Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // An empty view may have no data, which SQLite would take for NULL.
    sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

bool Statement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    db_.Fail(code);
}

void Statement::Run() {
    while (Step()) {
    }
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view Statement::Text(int column) const {
    // Asked for before the byte count, since this call may convert the value to UTF-8. The view
    // lasts only until the next Step or Reset; NULL and empty text both come out empty, and IsNull
    // tells them apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text == nullptr ? std::string_view()
                           : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

Transaction::Transaction(const Database& db) : db_(db) {
    // Immediate: the write lock is taken at the start, so that a change never fails half-way for want of it.
    db_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        // Not Execute: its throw would leave a destructor and end the program.
        sqlite3_exec(db_.Get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    db_.Execute("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    open_ = false;
}

} // namespace Shelf
