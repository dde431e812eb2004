#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Shelf {

// One connection to an SQLite database file, closed with its owner. Every SQLite fault is thrown as a
// Failure that names the file and says what SQLite said.
class Database {
public:
    Database(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Get() const { return db_; }
    const std::string& File() const { return file_; }
    // Runs statements that return nothing the caller reads.
    void Execute(const char* sql) const;
    [[noreturn]] void Fail(int code) const;
    // The SQLite code of the last fault thrown, so that a caller can tell a damaged index from the rest.
    int LastFailureCode() const { return lastFailure_; }

private:
    sqlite3* db_;
    std::string file_;
    mutable int lastFailure_ = 0;
};

// A prepared statement, kept for the life of the store and reset after each use.
class Statement {
public:
    Statement(const Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Texts are bound without a copy: they must live until the statement is reset.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);
    // True while there is a row to read.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();
    std::int64_t Int(int column) const;
    std::string_view Text(int column) const;
    bool IsNull(int column) const;
    void Reset();

private:
    const Database& db_;
    sqlite3_stmt* statement_ = nullptr;
};

// A statement in use: reset when the use ends, so that it holds no read lock and no bound text.
class Query {
public:
    explicit Query(Statement& statement) : statement_(statement) {}
    ~Query() { statement_.Reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Statement* operator->() { return &statement_; }
    Statement& operator*() { return statement_; }

private:
    Statement& statement_;
};

// One change, whole or not at all: committed by Commit(), rolled back when left without it.
class Transaction {
public:
    explicit Transaction(const Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    const Database& db_;
    bool open_ = true;
};

} // namespace Shelf
