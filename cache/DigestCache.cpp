#include "cache/DigestCache.h"

#include "platform/EntryLink.h"
#include "platform/FileDescriptor.h"
#include "platform/PathSeparator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <thread>
#include <tuple>

namespace {

// "Twsd" in the file's header: a file without it is no digest cache.
constexpr std::int64_t APPLICATION_ID = 0x54777364;
// The layout of the entries; a file of another layout is set aside, never converted.
constexpr std::int64_t LAYOUT_VERSION = 1;
// Waits at most this long for another run's write before giving up (and reading the files).
constexpr int BUSY_TIMEOUT_MS = 5000;
// The pause before opening again a cache that another run holds locked.
constexpr int BUSY_RETRY_MS = 20;
// Entries written per transaction.
constexpr std::size_t STORE_BATCH = 20000;
constexpr std::int64_t NS_PER_DAY = 86'400'000'000'000;

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS digests("
    "fs INTEGER NOT NULL, dev INTEGER NOT NULL, ino INTEGER NOT NULL,"
    "size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL,"
    "seen INTEGER NOT NULL, first_block INTEGER, md5 BLOB, crc INTEGER,"
    "check_value INTEGER NOT NULL,"
    "PRIMARY KEY(fs, dev, ino)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS state(name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// FNV-1a over the fields of an entry: a stored entry whose fields no longer give its check
// value was damaged after it was written.
class CCheckValue {
public:
    void Add(std::uint64_t nValue) {
        for (int i = 0; i < 8; ++i)
            AddByte(static_cast<unsigned char>(nValue >> (8 * i)));
    }
    void AddByte(unsigned char nByte) {
        m_nHash ^= nByte;
        m_nHash *= 0x100000001B3ull;
    }
    std::int64_t Value() const { return static_cast<std::int64_t>(m_nHash); }

private:
    std::uint64_t m_nHash = 0xCBF29CE484222325ull;
};

std::int64_t CheckValueOf(const CDigestKey& key, const CCachedDigests& digests) {
    CCheckValue check;
    check.Add(key.nFileSystem);
    check.Add(key.nDevice);
    check.Add(key.nInode);
    check.Add(static_cast<std::uint64_t>(key.nSize));
    check.Add(static_cast<std::uint64_t>(key.nModifiedNs));
    check.Add(static_cast<std::uint64_t>(key.nChangedNs));
    check.AddByte(static_cast<unsigned char>((digests.nFirstBlock ? 1 : 0) | (digests.md5 ? 2 : 0) |
                                             (digests.nCrc ? 4 : 0)));
    check.Add(digests.nFirstBlock.value_or(0));
    if (digests.md5)
        for (const unsigned char nByte : *digests.md5)
            check.AddByte(nByte);
    check.Add(digests.nCrc.value_or(0));
    return check.Value();
}

std::int64_t AsStored(std::uint64_t nValue) {
    return static_cast<std::int64_t>(nValue);
}

// The columns of an entry, in the order InsertSql names them.
constexpr int ENTRY_COLUMNS = 11;
// Entries written by one statement.
constexpr std::size_t ROWS_PER_INSERT = 32;

// An insert of nRows entries, each replacing what was stored for its file.
std::string InsertSql(std::size_t nRows) {
    std::string strSql = "INSERT OR REPLACE INTO digests(fs, dev, ino, size, mtime, ctime, seen, "
                         "first_block, md5, crc, check_value) VALUES";
    for (std::size_t nRow = 0; nRow < nRows; ++nRow)
        strSql += nRow == 0 ? "(?,?,?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?,?,?)";
    return strSql;
}

// Binds an entry to the columns of one row of an insert, from parameter nFirst + 1 on; a
// missing digest is bound as NULL.
void BindEntry(sqlite3_stmt* pStmt, int nFirst, const CDigestKey& key,
               const CCachedDigests& digests, std::int64_t nToday) {
    sqlite3_bind_int64(pStmt, nFirst + 1, AsStored(key.nFileSystem));
    sqlite3_bind_int64(pStmt, nFirst + 2, AsStored(key.nDevice));
    sqlite3_bind_int64(pStmt, nFirst + 3, AsStored(key.nInode));
    sqlite3_bind_int64(pStmt, nFirst + 4, key.nSize);
    sqlite3_bind_int64(pStmt, nFirst + 5, key.nModifiedNs);
    sqlite3_bind_int64(pStmt, nFirst + 6, key.nChangedNs);
    sqlite3_bind_int64(pStmt, nFirst + 7, nToday);
    if (digests.nFirstBlock)
        sqlite3_bind_int64(pStmt, nFirst + 8, AsStored(*digests.nFirstBlock));
    else
        sqlite3_bind_null(pStmt, nFirst + 8);
    if (digests.md5)
        sqlite3_bind_blob(pStmt, nFirst + 9, digests.md5->data(),
                          static_cast<int>(digests.md5->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(pStmt, nFirst + 9);
    if (digests.nCrc)
        sqlite3_bind_int64(pStmt, nFirst + 10, *digests.nCrc);
    else
        sqlite3_bind_null(pStmt, nFirst + 10);
    sqlite3_bind_int64(pStmt, nFirst + 11, CheckValueOf(key, digests));
}

// The columns EntryAt reads, in its order; the rows of the file in key order.
#define ENTRY_COLUMNS_SQL                                                                          \
    "SELECT fs, dev, ino, size, mtime, ctime, seen, first_block, md5, crc, check_value "           \
    "FROM digests "
constexpr const char* SELECT_ALL_SQL = ENTRY_COLUMNS_SQL "ORDER BY fs, dev, ino";
// The entries of one device from an inode on, in inode order.
constexpr const char* SELECT_FROM_SQL =
    ENTRY_COLUMNS_SQL "WHERE fs=?1 AND dev=?2 AND ino>=?3 ORDER BY fs, dev, ino";
#undef ENTRY_COLUMNS_SQL

// The entry a statement of ENTRY_COLUMNS_SQL stands on, checked against its check value.
CStoredEntry EntryAt(sqlite3_stmt* pStmt) {
    CStoredEntry entry;
    entry.key.nFileSystem = static_cast<std::uint64_t>(sqlite3_column_int64(pStmt, 0));
    entry.key.nDevice = static_cast<std::uint64_t>(sqlite3_column_int64(pStmt, 1));
    entry.key.nInode = static_cast<std::uint64_t>(sqlite3_column_int64(pStmt, 2));
    entry.key.nSize = sqlite3_column_int64(pStmt, 3);
    entry.key.nModifiedNs = sqlite3_column_int64(pStmt, 4);
    entry.key.nChangedNs = sqlite3_column_int64(pStmt, 5);
    entry.nSeen = sqlite3_column_int64(pStmt, 6);
    if (sqlite3_column_type(pStmt, 7) == SQLITE_INTEGER)
        entry.digests.nFirstBlock = static_cast<std::uint64_t>(sqlite3_column_int64(pStmt, 7));
    if (sqlite3_column_type(pStmt, 8) == SQLITE_BLOB) {
        std::array<unsigned char, 16> md5{};
        if (sqlite3_column_bytes(pStmt, 8) == static_cast<int>(md5.size())) {
            std::memcpy(md5.data(), sqlite3_column_blob(pStmt, 8), md5.size());
            entry.digests.md5 = md5;
        } else {
            entry.bDamaged = true;
        }
    }
    if (sqlite3_column_type(pStmt, 9) == SQLITE_INTEGER)
        entry.digests.nCrc = static_cast<std::uint32_t>(sqlite3_column_int64(pStmt, 9));
    if (sqlite3_column_int64(pStmt, 10) != CheckValueOf(entry.key, entry.digests))
        entry.bDamaged = true;
    return entry;
}

// The order of the entries in the file: by file system, device and inode, as SQLite orders
// the stored (signed) numbers.
auto StoredOrder(const CDigestKey& key) {
    return std::tuple(AsStored(key.nFileSystem), AsStored(key.nDevice), AsStored(key.nInode));
}

bool IsCorruption(int nResult) {
    const int nPrimary = nResult & 0xff;
    return nPrimary == SQLITE_CORRUPT || nPrimary == SQLITE_NOTADB || nPrimary == SQLITE_FORMAT;
}

// Runs a transaction's statements; commits or rolls back.
class CTransaction {
public:
    CTransaction(CSqliteDb& db, bool bWrite)
        : m_db(db), m_nResult(db.Exec(bWrite ? "BEGIN IMMEDIATE" : "BEGIN")) {}
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    ~CTransaction() {
        if (m_nResult == SQLITE_OK && !m_bDone)
            m_db.Exec("ROLLBACK");
    }
    int Begun() const { return m_nResult; }
    int Commit() {
        m_bDone = true;
        const int nResult = m_db.Exec("COMMIT");
        if (nResult != SQLITE_OK)
            m_db.Exec("ROLLBACK");
        return nResult;
    }

private:
    CSqliteDb& m_db;
    int m_nResult;
    bool m_bDone = false;
};

} // namespace

CDigestCache::CDigestCache(const CString& strPath, std::int64_t nNowNs, EOpenWhen when)
    : m_strPath(strPath), m_nNowNs(nNowNs) {
    if (when == EOpenWhen::Now)
        Open();
}

void CDigestCache::Open() {
    if (std::exchange(m_bOpenTried, true))
        return;
    OpenOrRenew();
    if (IsOn())
        Prune();
}

std::int64_t CDigestCache::Today() const {
    return m_nNowNs / NS_PER_DAY;
}

void CDigestCache::OpenOrRenew() {
    if (m_strPath.empty()) {
        m_warnings.push_back("the digest cache cannot be used (no home folder is known); files "
                             "are read as without it");
        return;
    }
    std::string strWhy;
    // Tries again while another run holds a lock that SQLite does not wait for, up to the time
    // it waits for any lock.
    auto fnOpen = [&] {
        EOpen outcome = OpenOnce(strWhy);
        for (int nWaitedMs = 0; outcome == EOpen::Busy && nWaitedMs < BUSY_TIMEOUT_MS;
             nWaitedMs += BUSY_RETRY_MS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(BUSY_RETRY_MS));
            outcome = OpenOnce(strWhy);
        }
        return outcome;
    };
    EOpen outcome = fnOpen();
    if (outcome == EOpen::Unusable) {
        SetAside(strWhy, true);
        outcome = fnOpen();
    }
    if (outcome == EOpen::Ok)
        return;
    m_stmtFind.Finalize();
    m_db.Close();
    m_warnings.push_back("the digest cache " + m_strPath + " cannot be used (" + strWhy +
                         "); files are read as without it");
}

CDigestCache::EOpen CDigestCache::OpenOnce(std::string& strWhy) {
    CString strFolder;
    CString strName;
    SplitPath(m_strPath, strFolder, strName);
    if (const int nError = MakeFolderPath(strFolder); nError != 0) {
        strWhy = std::strerror(nError);
        return EOpen::NoAccess;
    }
    const int nResult = m_db.Open(m_strPath);
    if (nResult != SQLITE_OK) {
        strWhy = m_db.Message();
        m_db.Close();
        return IsCorruption(nResult) ? EOpen::Unusable : EOpen::NoAccess;
    }
    const EOpen outcome = Prepare(strWhy);
    if (outcome != EOpen::Ok) {
        m_stmtFind.Finalize();
        m_db.Close();
    }
    return outcome;
}

CDigestCache::EOpen CDigestCache::Prepare(std::string& strWhy) {
    auto fnFailed = [&](int nResult) {
        strWhy = m_db.Message();
        // Only a file found damaged is set aside: a busy or unreachable one is left alone.
        if (IsCorruption(nResult))
            return EOpen::Unusable;
        const int nPrimary = nResult & 0xff;
        return nPrimary == SQLITE_BUSY || nPrimary == SQLITE_LOCKED ? EOpen::Busy : EOpen::NoAccess;
    };
    sqlite3_busy_timeout(m_db.Get(), BUSY_TIMEOUT_MS);
    int nResult = SQLITE_OK;
    // Larger pages for a new file (an existing one keeps its own): fewer pages to split and
    // to write per entry. Room in memory for the pages of a whole batch of entries.
    m_db.Exec("PRAGMA page_size=16384; PRAGMA cache_size=-16384");
    // Nothing is forced to the disk, not even when the WAL is copied into the file: a commit in
    // WAL mode is never lost to a crash of the program (the system holds what was written), and
    // a crash of the system can lose the last commits or leave pages of different ages, which
    // costs nothing but reading again: every entry carries the check value of its key and
    // digests, so an entry is either one this program stored for exactly that key, or damaged
    // (and then the file is set aside), and a file whose pages do not fit together is corrupt
    // to SQLite and set aside likewise.
    if (nResult = m_db.Exec("PRAGMA synchronous=OFF"); nResult != SQLITE_OK)
        return fnFailed(nResult);
    if (sqlite3_db_readonly(m_db.Get(), "main") == 1) {
        strWhy = "the file is read-only";
        return EOpen::NoAccess;
    }
    // The mode is kept in the file: set once, every later connection finds it.
    CSqliteStatement stmtMode;
    nResult = stmtMode.Prepare(m_db.Get(), "PRAGMA journal_mode=WAL");
    if (nResult == SQLITE_OK)
        nResult = sqlite3_step(stmtMode.Get());
    if (nResult != SQLITE_ROW)
        return fnFailed(nResult);
    const unsigned char* pszMode = sqlite3_column_text(stmtMode.Get(), 0);
    if (!pszMode || std::strcmp(reinterpret_cast<const char*>(pszMode), "wal") != 0) {
        strWhy = "it cannot be put in WAL mode";
        return EOpen::NoAccess;
    }
    stmtMode.Finalize();

    // Made or checked in one write transaction, so that two runs that start at once agree.
    CTransaction transaction(m_db, true);
    if (transaction.Begun() != SQLITE_OK)
        return fnFailed(transaction.Begun());
    const std::int64_t nId = m_db.QueryNumber("PRAGMA application_id", 0, nResult);
    if (nResult != SQLITE_OK)
        return fnFailed(nResult);
    const std::int64_t nVersion = m_db.QueryNumber("PRAGMA user_version", 0, nResult);
    if (nResult != SQLITE_OK)
        return fnFailed(nResult);
    const std::int64_t nTables = m_db.QueryNumber("SELECT count(*) FROM sqlite_schema", 0, nResult);
    if (nResult != SQLITE_OK)
        return fnFailed(nResult);
    if (nId == 0 && nVersion == 0 && nTables == 0) {
        // A new file.
        const std::string strMake = std::string(SCHEMA) +
                                    "PRAGMA application_id=" + std::to_string(APPLICATION_ID) +
                                    ";PRAGMA user_version=" + std::to_string(LAYOUT_VERSION) + ";";
        if (nResult = m_db.Exec(strMake.c_str()); nResult != SQLITE_OK)
            return fnFailed(nResult);
    } else if (nId != APPLICATION_ID) {
        strWhy = "it is not a digest cache";
        return EOpen::Unusable;
    } else if (nVersion != LAYOUT_VERSION) {
        strWhy = "it was made by another version";
        return EOpen::Unusable;
    }
    if (nResult = transaction.Commit(); nResult != SQLITE_OK)
        return fnFailed(nResult);
    nResult = m_stmtFind.Prepare(m_db.Get(), SELECT_FROM_SQL);
    if (nResult != SQLITE_OK)
        return fnFailed(nResult);
    return EOpen::Ok;
}

void CDigestCache::SetAside(const std::string& strWhy, bool bRenew) {
    m_stmtFind.Finalize();
    m_db.Close();
    const CString strAside = m_strPath + ".bad";
    // The WAL goes with its file: applied to a new file, its pages would corrupt it.
    RenameOverAt(CURRENT_FOLDER_FD, m_strPath, strAside);
    RenameOverAt(CURRENT_FOLDER_FD, m_strPath + "-wal", strAside + "-wal");
    UnlinkEntryAt(CURRENT_FOLDER_FD, m_strPath + "-shm");
    m_warnings.push_back("the digest cache " + m_strPath + " could not be used (" + strWhy +
                         "); it was set aside as " + strAside +
                         (bRenew ? " and a new one started" : " and a new one is made next time"));
}

void CDigestCache::OnFailure(int nResult, const char* pszDoing) {
    if (IsCorruption(nResult)) {
        SetAside(std::string(m_db.Message()) + " while " + pszDoing, false);
        return;
    }
    // Another run held the file for longer than the wait: this step goes without the cache
    // (lookups miss and the files are read; entries not written are made by a later run), and
    // the next step tries again.
    if (const int nPrimary = nResult & 0xff; nPrimary == SQLITE_BUSY || nPrimary == SQLITE_LOCKED)
        return;
    // Full, or an error of the system: this run goes on without the cache.
    m_warnings.push_back("the digest cache " + m_strPath + " failed while " + pszDoing + " (" +
                         m_db.Message() + "); files are read as without it");
    m_stmtFind.Finalize();
    m_db.Close();
}

void CDigestCache::Prune() {
    int nResult = SQLITE_OK;
    const std::int64_t nLast =
        m_db.QueryNumber("SELECT value FROM state WHERE name='pruned'", -1, nResult);
    if (nResult != SQLITE_OK) {
        OnFailure(nResult, "reading");
        return;
    }
    if (nLast >= Today())
        return;
    CTransaction transaction(m_db, true);
    if (transaction.Begun() != SQLITE_OK)
        return; // another run is writing: a later run prunes
    const std::string strPrune = "DELETE FROM digests WHERE seen<" +
                                 std::to_string(Today() - KEEP_DAYS) +
                                 ";INSERT OR REPLACE INTO state(name, value) VALUES('pruned'," +
                                 std::to_string(Today()) + ");";
    if (nResult = m_db.Exec(strPrune.c_str()); nResult != SQLITE_OK) {
        // Another run is writing: a later run prunes.
        if ((nResult & 0xff) != SQLITE_BUSY)
            OnFailure(nResult, "dropping old entries");
        return;
    }
    if (nResult = transaction.Commit(); nResult != SQLITE_OK && IsCorruption(nResult))
        OnFailure(nResult, "dropping old entries");
}

void CDigestCache::Preload(const std::atomic<bool>& bStop, std::size_t nMaxEntries) {
    m_preloaded = {};
    m_bPreloadedAll = false;
    // A walk that ended first has no time for a count of the entries, let alone a reading.
    if (!IsOn() || bStop.load(std::memory_order_relaxed))
        return;
    CTransaction transaction(m_db, false);
    if (transaction.Begun() != SQLITE_OK) {
        OnFailure(transaction.Begun(), "reading");
        return;
    }
    // Room for them at once: growing the list would hold it twice for a while.
    int nResult = SQLITE_OK;
    const std::int64_t nCount = m_db.QueryNumber("SELECT count(*) FROM digests", 0, nResult);
    if (bStop.load(std::memory_order_relaxed))
        return;
    CSqliteStatement stmtAll;
    if (nResult == SQLITE_OK)
        nResult = stmtAll.Prepare(m_db.Get(), SELECT_ALL_SQL);
    try {
        if (nResult == SQLITE_OK)
            m_preloaded.reserve(
                std::min(static_cast<std::size_t>(std::max<std::int64_t>(nCount, 0)), nMaxEntries));
        while (nResult == SQLITE_OK && m_preloaded.size() < nMaxEntries &&
               !bStop.load(std::memory_order_relaxed)) {
            const int nStep = sqlite3_step(stmtAll.Get());
            if (nStep == SQLITE_DONE) {
                m_bPreloadedAll = true;
                break;
            }
            if (nStep != SQLITE_ROW)
                nResult = nStep;
            else
                m_preloaded.push_back(EntryAt(stmtAll.Get()));
        }
    } catch (const std::bad_alloc&) {
        // No room for them all: Lookup asks the file about the keys beyond those read.
        m_bPreloadedAll = false;
    }
    stmtAll.Finalize();
    if (nResult != SQLITE_OK) {
        m_preloaded = {};
        m_bPreloadedAll = false;
        OnFailure(nResult, "reading");
        return;
    }
    transaction.Commit();
}

bool CDigestCache::Preloaded(const CDigestKey& key) const {
    return m_bPreloadedAll ||
           (!m_preloaded.empty() && StoredOrder(key) <= StoredOrder(m_preloaded.back().key));
}

std::vector<CCachedDigests> CDigestCache::Lookup(const std::vector<CDigestKey>& keys) {
    std::vector<CCachedDigests> found(keys.size());
    // Off, nothing asked, or every entry read ahead and none there (a new cache).
    if (!IsOn() || keys.empty() || (m_bPreloadedAll && m_preloaded.empty())) {
        m_preloaded = {};
        m_bPreloadedAll = false;
        return found;
    }
    // In the order of the entries in the file, so that the entries of many files are read in
    // one pass where they lie close together, and sought afresh only across a gap.
    std::vector<std::pair<decltype(StoredOrder(keys.front())), std::size_t>> byOrder;
    byOrder.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        byOrder.emplace_back(StoredOrder(keys[i]), i);
    std::sort(byOrder.begin(), byOrder.end());

    CTransaction transaction(m_db, false);
    if (transaction.Begun() != SQLITE_OK) {
        OnFailure(transaction.Begun(), "reading");
        m_preloaded = {};
        return found;
    }
    sqlite3_stmt* pFind = m_stmtFind.Get();
    // The row the statement stands on, if any: its inode.
    bool bRow = false;
    std::int64_t nRowInode = 0;
    int nResult = SQLITE_OK;
    auto fnStep = [&] {
        nResult = sqlite3_step(pFind);
        bRow = nResult == SQLITE_ROW;
        if (bRow)
            nRowInode = sqlite3_column_int64(pFind, 2);
        return bRow || nResult == SQLITE_DONE;
    };
    auto fnSeek = [&](const CDigestKey& key) {
        m_stmtFind.Reset();
        sqlite3_bind_int64(pFind, 1, AsStored(key.nFileSystem));
        sqlite3_bind_int64(pFind, 2, AsStored(key.nDevice));
        sqlite3_bind_int64(pFind, 3, AsStored(key.nInode));
        return fnStep();
    };
    auto fnFail = [&](const std::string& strWhy) {
        m_stmtFind.Reset();
        m_preloaded = {};
        m_bPreloadedAll = false;
        if (strWhy.empty())
            OnFailure(nResult, "reading");
        else
            SetAside(strWhy, false);
        return std::vector<CCachedDigests>(keys.size());
    };
    // The preloaded entries from the last one met on.
    auto itPreloaded = m_preloaded.cbegin();
    const CDigestKey* pGroup = nullptr;
    for (const auto& [keyOrder, nKey] : byOrder) {
        const CDigestKey& key = keys[nKey];
        CStoredEntry entry;
        if (Preloaded(key)) {
            // Both in key order: one pass over the preloaded entries serves all keys.
            while (itPreloaded != m_preloaded.cend() && StoredOrder(itPreloaded->key) < keyOrder)
                ++itPreloaded;
            if (itPreloaded == m_preloaded.cend() || StoredOrder(itPreloaded->key) != keyOrder)
                continue;
            entry = *itPreloaded;
        } else {
            const auto nInode = AsStored(key.nInode);
            if (!pGroup || pGroup->nFileSystem != key.nFileSystem ||
                pGroup->nDevice != key.nDevice) {
                pGroup = &key;
                if (!fnSeek(key))
                    return fnFail({});
            } else {
                // Rows of files not asked about are stepped over, up to a gap worth a new seek.
                constexpr int RESEEK_AFTER = 16;
                for (int nSkipped = 0; bRow && nRowInode < nInode; ++nSkipped) {
                    if (!(nSkipped < RESEEK_AFTER ? fnStep() : fnSeek(key)))
                        return fnFail({});
                }
            }
            if (!bRow || nRowInode != nInode)
                continue;
            entry = EntryAt(pFind);
        }
        // Anything of the key that differs: the entry is of another file, or of this file
        // before it changed.
        if (entry.key != key)
            continue;
        if (entry.bDamaged)
            return fnFail("an entry is damaged");
        if (entry.nSeen < Today())
            m_seen.push_back(key);
        found[nKey] = entry.digests;
    }
    m_stmtFind.Reset();
    m_preloaded = {};
    m_bPreloadedAll = false;
    transaction.Commit();
    return found;
}

void CDigestCache::Store(const std::vector<std::pair<CDigestKey, CCachedDigests>>& entries) {
    if (!IsOn() || (entries.empty() && m_seen.empty()))
        return;
    // Many rows a statement: a statement's run costs more than a row's values.
    CSqliteStatement stmtPutMany;
    CSqliteStatement stmtPutOne;
    CSqliteStatement stmtSeen;
    int nResult = stmtPutMany.Prepare(m_db.Get(), InsertSql(ROWS_PER_INSERT).c_str());
    if (nResult == SQLITE_OK)
        nResult = stmtPutOne.Prepare(m_db.Get(), InsertSql(1).c_str());
    if (nResult == SQLITE_OK)
        nResult = stmtSeen.Prepare(m_db.Get(), "UPDATE digests SET seen=?4 WHERE fs=?1 AND dev=?2 "
                                               "AND ino=?3 AND seen<?4");
    if (nResult != SQLITE_OK) {
        OnFailure(nResult, "writing");
        return;
    }
    auto fnRun = [&](CSqliteStatement& stmt) {
        nResult = sqlite3_step(stmt.Get());
        sqlite3_reset(stmt.Get());
        return nResult == SQLITE_DONE;
    };
    // Rows nStart to nEnd of the entries, then of the files seen again, in one transaction.
    auto fnWrite = [&](std::size_t nStart, std::size_t nEnd) {
        for (std::size_t i = nStart; i < nEnd;) {
            if (i < entries.size()) {
                const std::size_t nRows =
                    std::min(entries.size(), nEnd) - i >= ROWS_PER_INSERT ? ROWS_PER_INSERT : 1;
                CSqliteStatement& stmt = nRows == 1 ? stmtPutOne : stmtPutMany;
                for (std::size_t nRow = 0; nRow < nRows; ++nRow)
                    BindEntry(stmt.Get(), static_cast<int>(nRow * ENTRY_COLUMNS),
                              entries[i + nRow].first, entries[i + nRow].second, Today());
                if (!fnRun(stmt))
                    return false;
                i += nRows;
                continue;
            }
            const CDigestKey& key = m_seen[i - entries.size()];
            sqlite3_stmt* pSeen = stmtSeen.Get();
            sqlite3_bind_int64(pSeen, 1, AsStored(key.nFileSystem));
            sqlite3_bind_int64(pSeen, 2, AsStored(key.nDevice));
            sqlite3_bind_int64(pSeen, 3, AsStored(key.nInode));
            sqlite3_bind_int64(pSeen, 4, Today());
            if (!fnRun(stmtSeen))
                return false;
            ++i;
        }
        return true;
    };
    const std::size_t nTotal = entries.size() + m_seen.size();
    for (std::size_t nStart = 0; nStart < nTotal; nStart += STORE_BATCH) {
        CTransaction transaction(m_db, true);
        if (transaction.Begun() != SQLITE_OK) {
            // Busy for longer than the time-out: the entries are made again on a later run.
            if (IsCorruption(transaction.Begun()))
                OnFailure(transaction.Begun(), "writing");
            return;
        }
        if (!fnWrite(nStart, std::min(nTotal, nStart + STORE_BATCH))) {
            OnFailure(nResult, "writing");
            return;
        }
        if (nResult = transaction.Commit(); nResult != SQLITE_OK) {
            if (IsCorruption(nResult))
                OnFailure(nResult, "writing");
            return;
        }
    }
    m_seen.clear();
}

std::vector<std::string> CDigestCache::TakeWarnings() {
    return std::exchange(m_warnings, {});
}
