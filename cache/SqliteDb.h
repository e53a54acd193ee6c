// The one owner of an SQLite connection and of each prepared statement: a statement is
// finalized and the connection closed when its owner goes, whatever path is taken out.
#pragma once

#include "platform/ByteString.h"

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class CSqliteStatement {
public:
    CSqliteStatement() = default;
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;
    ~CSqliteStatement();

    // Prepares pszSql on the connection; the SQLite result code.
    int Prepare(sqlite3* pDb, const char* pszSql);
    sqlite3_stmt* Get() const { return m_pStmt; }
    explicit operator bool() const { return m_pStmt != nullptr; }
    // Resets the statement for another run and clears its bindings.
    void Reset();
    void Finalize();

private:
    sqlite3_stmt* m_pStmt = nullptr;
};

class CSqliteDb {
public:
    CSqliteDb() = default;
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;
    ~CSqliteDb() { Close(); }

    // Opens (or makes) the database file for reading and writing; the SQLite result code.
    // The connection is left open on failure too, so that its message can be read; Close
    // ends it.
    int Open(const CString& strPath);
    void Close();
    sqlite3* Get() const { return m_pDb; }
    bool IsOpen() const { return m_pDb != nullptr; }
    // Runs statements that return no rows; the SQLite result code.
    int Exec(const char* pszSql);
    // The first column of the first row of a query that returns one number, or nDefault when
    // it returns none; nResult gets the SQLite result code.
    std::int64_t QueryNumber(const char* pszSql, std::int64_t nDefault, int& nResult);
    // The connection's last error message.
    const char* Message() const;

private:
    sqlite3* m_pDb = nullptr;
};
