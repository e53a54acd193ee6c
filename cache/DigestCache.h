// The digest cache: what the grouped engine computed of files it read whole (the hash of the
// first block, the MD5 digest, the CRC-32), kept in one SQLite file between runs so that a
// search run again over an unchanged tree need not read it again.
//
// An entry is found only under exactly the key it was stored with: the file system (its
// reported id and the device number), the inode, the size, and the modification and change
// times in nanoseconds. The change time is set by the system on every write and every change
// of the times and cannot be set back, so a file rewritten with its old modification time
// restored, or a new file that got a deleted file's inode number, never matches an old entry.
// Every entry carries a check value of all its fields; an entry that fails it, like a file
// that SQLite finds corrupt or that is not a cache of this version, makes the whole file
// untrusted: it is set aside and a new one started.
//
// The file is in WAL mode, so that runs at once read while one writes, and a run killed in
// the middle of a write leaves the last whole transaction. A cache that cannot be had (a
// read-only home) is off: every lookup misses and nothing is stored.
//
// One thread at a time uses a CDigestCache (each run opens its own). A run opens it and reads
// its entries on a thread of its own while the walk goes on (Open, Preload), then hands it to
// the engine's thread, and later to the thread that writes the entries, never to two at once.
#pragma once

#include "cache/SqliteDb.h"
#include "platform/ByteString.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What makes an entry the entry of a file in the state it had.
struct CDigestKey {
    std::uint64_t nFileSystem = 0;
    std::uint64_t nDevice = 0;
    std::uint64_t nInode = 0;
    std::int64_t nSize = 0;
    std::int64_t nModifiedNs = 0;
    std::int64_t nChangedNs = 0;

    bool operator==(const CDigestKey&) const = default;
};

// The digests known of one file; each may be missing.
struct CCachedDigests {
    std::optional<std::uint64_t> nFirstBlock;
    std::optional<std::array<unsigned char, 16>> md5;
    std::optional<std::uint32_t> nCrc;

    bool Any() const { return nFirstBlock || md5 || nCrc; }
    // Takes every digest that other has and this has not.
    void MergeFrom(const CCachedDigests& other);
};

// An entry as it was read from the file.
struct CStoredEntry {
    CDigestKey key;
    std::int64_t nSeen = 0;
    CCachedDigests digests;
    // Its fields do not give its check value, or a column holds what it cannot hold: the entry
    // was damaged after it was written.
    bool bDamaged = false;
};

class CDigestCache {
public:
    // When the constructor opens the file: at once, or at the first call of Open (so that a
    // run can open it on another thread while it walks the tree).
    enum class EOpenWhen { Now, Later };

    // The file name in the cache folder.
    static constexpr const char* FILE_NAME = "digests.sqlite";
    // Entries of files not seen for this many days are dropped.
    static constexpr std::int64_t KEEP_DAYS = 90;
    // A file changed this recently (by its change time, against the start of the run) is not
    // stored: a file system with coarse times could give a second change within the same
    // tick the same change time, and the clocks of two machines may differ a little.
    static constexpr std::int64_t SETTLE_NS = 2'000'000'000;

    // Opens the cache at strPath, making its folder and the file as needed. nNowNs is the time
    // the run started (nanoseconds since the epoch): it stamps the entries it sees and decides
    // what is too old to keep.
    CDigestCache(const CString& strPath, std::int64_t nNowNs, EOpenWhen when = EOpenWhen::Now);
    CDigestCache(const CDigestCache&) = delete;
    CDigestCache& operator=(const CDigestCache&) = delete;
    ~CDigestCache() = default;

    // Whether the cache is in use; off, lookups miss and stores do nothing.
    bool IsOn() const { return m_db.IsOpen(); }
    const CString& Path() const { return m_strPath; }
    std::int64_t NowNs() const { return m_nNowNs; }
    // The least age of a change time for a file to be stored (SETTLE_NS unless a test sets it).
    std::int64_t SettleNs() const { return m_nSettleNs; }
    void SetSettleNs(std::int64_t nSettleNs) { m_nSettleNs = nSettleNs; }

    // Opens a cache made with EOpenWhen::Later; does nothing once it has been tried.
    void Open();
    // Entries Preload reads at most (about 120 bytes of memory each).
    static constexpr std::size_t PRELOAD_MAX_ENTRIES = 2'000'000;

    // Reads the entries into memory in the order of their keys, in one pass, so that the next
    // Lookup finds them without asking the file about each key; stops early when bStop is set
    // or nMaxEntries are read (Lookup then asks the file about the keys beyond the last entry
    // read).
    void Preload(const std::atomic<bool>& bStop, std::size_t nMaxEntries = PRELOAD_MAX_ENTRIES);

    // The digests stored under exactly each key (none where anything of the key differs). The
    // entries read by Preload serve this call only and are let go after it.
    std::vector<CCachedDigests> Lookup(const std::vector<CDigestKey>& keys);
    // Stores the entries, in transactions of a bounded size so that another run waits little;
    // an entry replaces what was stored for the same file. Entries found by Lookup are marked
    // as seen today in the same transactions. A cache that another run keeps busy too long
    // is left as it is: nothing is lost but time.
    void Store(const std::vector<std::pair<CDigestKey, CCachedDigests>>& entries);

    // What went wrong, one line each (without a line break), since the last call.
    std::vector<std::string> TakeWarnings();

    // The time of the system's clock now, in nanoseconds since the epoch (what change times
    // are told in).
    static std::int64_t ClockNowNs();

    // The cache file a user's runs share: "twinsift/digests.sqlite" in the cache home folder;
    // empty when no home is known.
    static CString DefaultPath();

private:
    // Busy: another run held a lock that SQLite does not wait for (as while it makes the file
    // or switches it to WAL); worth trying again.
    enum class EOpen { Ok, Unusable, NoAccess, Busy };
    void OpenOrRenew();
    EOpen OpenOnce(std::string& strWhy);
    EOpen Prepare(std::string& strWhy);
    // Closes the file and renames it (with its WAL) to ".bad", so that it is never read again.
    void SetAside(const std::string& strWhy, bool bRenew);
    // Drops the entries not seen for KEEP_DAYS, once a day.
    void Prune();
    // A failure of SQLite: the cache is set aside when it is corrupt, and off for this run.
    void OnFailure(int nResult, const char* pszDoing);
    std::int64_t Today() const;
    // Whether Preload read the entry of the file of key, if there is one.
    bool Preloaded(const CDigestKey& key) const;

    CString m_strPath;
    std::int64_t m_nNowNs;
    std::int64_t m_nSettleNs = SETTLE_NS;
    CSqliteDb m_db;
    CSqliteStatement m_stmtFind;
    bool m_bOpenTried = false;
    // The entries read by Preload, in key order, and whether it read them all; else those up
    // to the last one read.
    std::vector<CStoredEntry> m_preloaded;
    bool m_bPreloadedAll = false;
    // Files found by Lookup whose entry was last seen before today.
    std::vector<CDigestKey> m_seen;
    std::vector<std::string> m_warnings;
};
