/*
 * Wraps SQLite's C calls in owners of a connection and of a prepared statement, each of which
 * finalizes or closes what it holds when it is replaced, reset to another statement or destroyed.
 * QueryNumber prepares a statement of its own on the connection, steps it once, and lets it
 * finalize on return.
 */
#include "cache/SqliteDb.h"

#include <sqlite3.h>
#include <utility>

CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept
    : m_pStmt(std::exchange(other.m_pStmt, nullptr)) {}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalized before the other's is taken, or it would never be
        // released.
        Finalize();
        m_pStmt = std::exchange(other.m_pStmt, nullptr);
    }
    return *this;
}

CSqliteStatement::~CSqliteStatement() {
    Finalize();
}

int CSqliteStatement::Prepare(sqlite3* pDb, const char* pszSql) {
    Finalize();
    return sqlite3_prepare_v2(pDb, pszSql, -1, &m_pStmt, nullptr);
}

void CSqliteStatement::Reset() {
    if (!m_pStmt)
        return;
    sqlite3_reset(m_pStmt);
    // A reset alone keeps the bound values; clearing sets every parameter back to NULL for the
    // next binding.
    sqlite3_clear_bindings(m_pStmt);
}

void CSqliteStatement::Finalize() {
    if (m_pStmt)
        sqlite3_finalize(std::exchange(m_pStmt, nullptr));
}

int CSqliteDb::Open(const CString& strPath) {
    Close();
    // One connection per thread that uses it: the cache is never shared between threads.
    return sqlite3_open_v2(strPath.c_str(), &m_pDb,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
}

void CSqliteDb::Close() {
    // close_v2 closes once the last statement is finalized, should one still be open.
    if (m_pDb)
        sqlite3_close_v2(std::exchange(m_pDb, nullptr));
}

int CSqliteDb::Exec(const char* pszSql) {
    if (!m_pDb)
        return SQLITE_MISUSE;
    return sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, nullptr);
}

std::int64_t CSqliteDb::QueryNumber(const char* pszSql, std::int64_t nDefault, int& nResult) {
    CSqliteStatement stmt;
    nResult = stmt.Prepare(m_pDb, pszSql);
    if (nResult != SQLITE_OK)
        return nDefault;
    nResult = sqlite3_step(stmt.Get());
    if (nResult == SQLITE_ROW) {
        nResult = SQLITE_OK;
        return sqlite3_column_int64(stmt.Get(), 0);
    }
    // A query that yields no row still succeeds and gives nDefault, while any other code stays in
    // nResult to tell a failure.
    if (nResult == SQLITE_DONE)
        nResult = SQLITE_OK;
    return nDefault;
}

const char* CSqliteDb::Message() const {
    return m_pDb ? sqlite3_errmsg(m_pDb) : "out of memory";
}
