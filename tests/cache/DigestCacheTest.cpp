// The digest cache on its own: an entry is found only under exactly its key; a file that is
// damaged, foreign or of another version is set aside with one warning and never trusted; a
// cache that cannot be made is off with one warning; two processes share one file; a process
// killed in the middle of a write leaves no wrong entry.
#include "cache/DigestCache.h"

#include "tests/support/TempDir.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t NS_PER_DAY = 86'400'000'000'000;
// A fixed time for the runs: day 20000 since the epoch.
constexpr std::int64_t NOW_NS = 20000 * NS_PER_DAY;

CDigestKey KeyOf(std::uint64_t n) {
    return CDigestKey{0xF5F5F5F5F5F5F5F5ull,
                      2049,
                      1000 + n,
                      static_cast<std::int64_t>(n * 7),
                      1'700'000'000'000'000'000 + static_cast<std::int64_t>(n),
                      1'700'000'000'500'000'000 + static_cast<std::int64_t>(n)};
}

// Digests made from the key's number, so that any entry read back can be checked.
CCachedDigests DigestsOf(std::uint64_t n) {
    CCachedDigests digests;
    std::array<unsigned char, 16> md5{};
    for (std::size_t i = 0; i < md5.size(); ++i)
        md5[i] = static_cast<unsigned char>(n * 31 + i);
    digests.md5 = md5;
    digests.nCrc = static_cast<std::uint32_t>(n * 2654435761u);
    if (n % 2 == 0)
        digests.nFirstBlock = n * 0x9E3779B97F4A7C15ull;
    return digests;
}

bool SameDigests(const CCachedDigests& a, const CCachedDigests& b) {
    return a.md5 == b.md5 && a.nCrc == b.nCrc && a.nFirstBlock == b.nFirstBlock;
}

void StoreRange(CDigestCache& cache, std::uint64_t nFirst, std::uint64_t nCount) {
    std::vector<std::pair<CDigestKey, CCachedDigests>> entries;
    for (std::uint64_t n = nFirst; n < nFirst + nCount; ++n)
        entries.emplace_back(KeyOf(n), DigestsOf(n));
    cache.Store(entries);
}

CCachedDigests Find(CDigestCache& cache, const CDigestKey& key) {
    return cache.Lookup({key}).front();
}

void Overwrite(const std::string& strPath, const std::string& strBytes, std::streamoff nAt = 0) {
    std::fstream file(strPath, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(nAt);
    file << strBytes;
    ASSERT_TRUE(file.good());
}

void Sql(const std::string& strPath, const char* pszSql) {
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(pDb, pszSql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(pDb);
    sqlite3_close(pDb);
}

TEST(DigestCache, FindsAnEntryOnlyUnderExactlyItsKey) {
    CTempDir dir;
    const std::string strPath = dir / "c/digests.sqlite";
    {
        CDigestCache cache(strPath, NOW_NS);
        ASSERT_TRUE(cache.IsOn());
        EXPECT_TRUE(cache.TakeWarnings().empty());
        StoreRange(cache, 1, 3);
    }
    CDigestCache cache(strPath, NOW_NS);
    EXPECT_TRUE(SameDigests(Find(cache, KeyOf(2)), DigestsOf(2)));
    struct CCase {
        const char* pszName;
        void (*fnChange)(CDigestKey&);
    };
    const CCase cases[] = {
        {"file system", [](CDigestKey& k) { k.nFileSystem ^= 1; }},
        {"device", [](CDigestKey& k) { ++k.nDevice; }},
        {"inode", [](CDigestKey& k) { k.nInode += 100; }},
        {"size", [](CDigestKey& k) { ++k.nSize; }},
        {"modification time", [](CDigestKey& k) { ++k.nModifiedNs; }},
        {"change time", [](CDigestKey& k) { ++k.nChangedNs; }},
        {"change time earlier", [](CDigestKey& k) { --k.nChangedNs; }},
    };
    for (const CCase& change : cases) {
        CDigestKey key = KeyOf(2);
        change.fnChange(key);
        EXPECT_FALSE(Find(cache, key).Any()) << change.pszName;
    }
    EXPECT_TRUE(cache.TakeWarnings().empty());
}

// Many keys at once, in no order, over two devices, with gaps of every width between the
// files asked about, files asked twice and files never stored: each gets its own entry, whether
// the entries were read ahead (Preload) or not, all of them or up to any entry, on the first
// device or the second, with the rest asked of the file.
TEST(DigestCache, LooksUpManyKeysInAnyOrder) {
    CTempDir dir;
    CDigestCache cache(dir / "digests.sqlite", NOW_NS);
    std::vector<std::pair<CDigestKey, CCachedDigests>> entries;
    for (std::uint64_t n = 0; n < 3000; ++n) {
        CDigestKey key = KeyOf(n);
        key.nDevice += n % 2;
        if (n % 5 != 3) // every fifth file has no entry
            entries.emplace_back(key, DigestsOf(n));
    }
    cache.Store(entries);
    std::vector<CDigestKey> keys;
    std::vector<std::uint64_t> numbers;
    for (std::uint64_t nStep : {1ull, 7ull, 40ull, 333ull})
        for (std::uint64_t n = nStep % 3; n < 3000; n += nStep) {
            // Walk the range backwards every other step width, and ask some files twice.
            const std::uint64_t nAt = nStep % 2 ? 2999 - n : n;
            numbers.push_back(nAt);
        }
    for (const std::uint64_t n : numbers) {
        CDigestKey key = KeyOf(n);
        key.nDevice += n % 2;
        keys.push_back(key);
    }
    // Entries read ahead: none asked for, none, one, part of the first device, all of it and
    // part of the second, all but the last, all, and more than there are.
    constexpr std::size_t NO_PRELOAD = 1u << 30;
    const std::size_t limits[] = {
        NO_PRELOAD, 0, 1, 700, 1500, entries.size() - 1, entries.size(), entries.size() + 1};
    const std::atomic<bool> bStop{false};
    for (const std::size_t nLimit : limits) {
        if (nLimit != NO_PRELOAD)
            cache.Preload(bStop, nLimit);
        const std::vector<CCachedDigests> found = cache.Lookup(keys);
        ASSERT_EQ(found.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (numbers[i] % 5 == 3)
                EXPECT_FALSE(found[i].Any()) << numbers[i] << " preloaded " << nLimit;
            else
                EXPECT_TRUE(SameDigests(found[i], DigestsOf(numbers[i])))
                    << numbers[i] << " preloaded " << nLimit;
        }
    }
    // A preload stopped before it began reads nothing, and the entries are still found.
    const std::atomic<bool> bStopped{true};
    cache.Preload(bStopped);
    EXPECT_TRUE(SameDigests(Find(cache, keys.back()), DigestsOf(numbers.back())));
    EXPECT_TRUE(cache.TakeWarnings().empty());
}

TEST(DigestCache, AStoredEntryReplacesTheFilesOldOne) {
    CTempDir dir;
    const std::string strPath = dir / "digests.sqlite";
    CDigestCache cache(strPath, NOW_NS);
    StoreRange(cache, 5, 1);
    CDigestKey changed = KeyOf(5);
    changed.nChangedNs += 1'000'000'000;
    cache.Store({{changed, DigestsOf(6)}});
    EXPECT_FALSE(Find(cache, KeyOf(5)).Any());
    EXPECT_TRUE(SameDigests(Find(cache, changed), DigestsOf(6)));
}

// Files that are no cache of this version, or a cache damaged after it was written.
struct CBadFile {
    const char* pszName;
    void (*fnSpoil)(const std::string& strPath);
};

const CBadFile BAD_FILES[] = {
    {"NotADatabase",
     [](const std::string& strPath) {
         std::ofstream(strPath, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
     }},
    {"HeaderOverwritten", [](const std::string& strPath) { Overwrite(strPath, "garbage!"); }},
    {"PagesOverwritten",
     [](const std::string& strPath) {
         // Every page after the first (the entries'), of the size the file's header gives.
         const std::string strFile = ReadFileBytes(strPath);
         ASSERT_GT(strFile.size(), 18u);
         const std::size_t nPage =
             static_cast<unsigned char>(strFile[16]) << 8 | static_cast<unsigned char>(strFile[17]);
         ASSERT_GT(strFile.size(), nPage);
         Overwrite(strPath, std::string(strFile.size() - nPage, '\xff'),
                   static_cast<std::streamoff>(nPage));
     }},
    {"AnotherProgramsDatabase",
     [](const std::string& strPath) {
         Sql(strPath, "PRAGMA application_id=1234; PRAGMA user_version=1;");
     }},
    {"AnotherVersion", [](const std::string& strPath) { Sql(strPath, "PRAGMA user_version=99"); }},
    {"EntryDigestChanged",
     [](const std::string& strPath) {
         Sql(strPath, "UPDATE digests SET md5=zeroblob(16) WHERE ino=1002");
     }},
    {"EveryCrcChanged",
     [](const std::string& strPath) { Sql(strPath, "UPDATE digests SET crc=crc+1"); }},
};

// A bad file, and whether its entries are read ahead (Preload) before they are looked up.
class DigestCacheBadFile : public testing::TestWithParam<std::tuple<CBadFile, bool>> {};

TEST_P(DigestCacheBadFile, IsSetAsideWithOneWarningAndNeverTrusted) {
    const auto& [badFile, bPreload] = GetParam();
    CTempDir dir;
    const std::string strPath = dir / "digests.sqlite";
    {
        CDigestCache cache(strPath, NOW_NS);
        StoreRange(cache, 1, 50);
    }
    badFile.fnSpoil(strPath);
    std::vector<std::string> warnings;
    std::vector<CDigestKey> keys;
    for (std::uint64_t n = 1; n <= 50; ++n)
        keys.push_back(KeyOf(n));
    {
        CDigestCache cache(strPath, NOW_NS);
        const std::atomic<bool> bStop{false};
        if (bPreload)
            cache.Preload(bStop);
        const std::vector<CCachedDigests> found = cache.Lookup(keys);
        // No entry of the spoiled file is taken; the damage is found on opening or on reading.
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_FALSE(found[i].Any()) << "entry " << i + 1;
        warnings = cache.TakeWarnings();
        StoreRange(cache, 1, 50);
        const std::vector<std::string> more = cache.TakeWarnings();
        warnings.insert(warnings.end(), more.begin(), more.end());
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("set aside as " + strPath + ".bad"), std::string::npos)
        << warnings.front();
    EXPECT_EQ(access((strPath + ".bad").c_str(), F_OK), 0);
    // The next run starts a new cache, or found the new one started, and trusts it.
    CDigestCache cache(strPath, NOW_NS);
    ASSERT_TRUE(cache.IsOn());
    StoreRange(cache, 1, 50);
    EXPECT_TRUE(SameDigests(Find(cache, KeyOf(7)), DigestsOf(7)));
    EXPECT_TRUE(cache.TakeWarnings().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, DigestCacheBadFile,
                         testing::Combine(testing::ValuesIn(BAD_FILES), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<CBadFile, bool>>& info) {
                             std::string strName = std::get<0>(info.param).pszName;
                             strName += std::get<1>(info.param) ? "_Preloaded" : "_Sought";
                             return strName;
                         });

// A folder that cannot be made (a file stands in its place: refused to root as well) leaves the
// cache off, with one warning; lookups miss and stores do nothing.
TEST(DigestCache, WithoutAPlaceForItIsOffWithOneWarning) {
    CTempDir dir;
    dir.WriteFile("blocked", "not a folder");
    CDigestCache cache(dir / "blocked/twinsift/digests.sqlite", NOW_NS);
    EXPECT_FALSE(cache.IsOn());
    StoreRange(cache, 1, 3);
    EXPECT_FALSE(Find(cache, KeyOf(1)).Any());
    const std::vector<std::string> warnings = cache.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("cannot be used"), std::string::npos) << warnings.front();
}

TEST(DigestCache, DropsEntriesNotSeenForNinetyDays) {
    CTempDir dir;
    const std::string strPath = dir / "digests.sqlite";
    {
        CDigestCache cache(strPath, NOW_NS);
        StoreRange(cache, 1, 2);
    }
    {
        // Seen again 60 days later: kept, and marked seen then.
        CDigestCache cache(strPath, NOW_NS + 60 * NS_PER_DAY);
        EXPECT_TRUE(Find(cache, KeyOf(1)).Any());
        cache.Store({});
    }
    // 91 days after the first run: the entry not seen since is gone, the other stays.
    CDigestCache cache(strPath, NOW_NS + 91 * NS_PER_DAY);
    EXPECT_TRUE(Find(cache, KeyOf(1)).Any());
    EXPECT_FALSE(Find(cache, KeyOf(2)).Any());
}

// Runs fnChild in a child process; its exit status (0 on success).
template <typename FnChild>
pid_t Spawn(FnChild&& fnChild) {
    const pid_t pid = fork();
    if (pid == 0) {
        const bool bOk = fnChild();
        _exit(bOk ? 0 : 1);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int nStatus = 0;
    EXPECT_EQ(waitpid(pid, &nStatus, 0), pid);
    return nStatus;
}

// Two processes store and look up at once in one file: neither sees a wrong entry or a
// warning, and everything both stored is there afterwards.
TEST(DigestCache, TwoProcessesShareOneFile) {
    CTempDir dir;
    const std::string strPath = dir / "digests.sqlite";
    auto fnWorker = [&strPath](std::uint64_t nBase) {
        return [&strPath, nBase] {
            for (std::uint64_t nRound = 0; nRound < 20; ++nRound) {
                CDigestCache cache(strPath, NOW_NS);
                if (!cache.IsOn())
                    return false;
                StoreRange(cache, nBase + nRound * 100, 100);
                // What the other process stored so far, and this one's own.
                for (std::uint64_t n = 0; n < 4000; n += 37) {
                    const CCachedDigests found = Find(cache, KeyOf(n));
                    if (found.Any() && !SameDigests(found, DigestsOf(n)))
                        return false;
                }
                if (!cache.TakeWarnings().empty())
                    return false;
            }
            return true;
        };
    };
    const pid_t first = Spawn(fnWorker(0));
    const pid_t second = Spawn(fnWorker(2000));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(first), 0);
    EXPECT_EQ(WaitFor(second), 0);
    CDigestCache cache(strPath, NOW_NS);
    for (const std::uint64_t n : {0ull, 1999ull, 2000ull, 3999ull})
        EXPECT_TRUE(SameDigests(Find(cache, KeyOf(n)), DigestsOf(n))) << n;
    EXPECT_TRUE(cache.TakeWarnings().empty());
}

// A process killed while it writes leaves the transactions it finished and nothing of the one
// it was in: every entry found is right, and the file needs no setting aside.
TEST(DigestCache, AProcessKilledWhileWritingLeavesNoWrongEntry) {
    CTempDir dir;
    const std::string strPath = dir / "digests.sqlite";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t writer = Spawn([&] {
        close(fds[0]);
        CDigestCache cache(strPath, NOW_NS);
        for (std::uint64_t nBatch = 0;; ++nBatch) {
            StoreRange(cache, (nBatch % 8) * 30000, 30000);
            // Tells the parent a transaction is in; it kills this process at some point of a
            // later one.
            if (write(fds[1], "x", 1) != 1)
                return false;
        }
    });
    ASSERT_GT(writer, 0);
    close(fds[1]);
    char ch = 0;
    ASSERT_EQ(read(fds[0], &ch, 1), 1);
    ASSERT_EQ(read(fds[0], &ch, 1), 1);
    kill(writer, SIGKILL);
    close(fds[0]);
    const int nStatus = WaitFor(writer);
    EXPECT_TRUE(WIFSIGNALED(nStatus));
    CDigestCache cache(strPath, NOW_NS);
    ASSERT_TRUE(cache.IsOn());
    std::vector<CDigestKey> keys;
    for (std::uint64_t n = 0; n < 8 * 30000; n += 13)
        keys.push_back(KeyOf(n));
    const std::vector<CCachedDigests> found = cache.Lookup(keys);
    std::size_t nFound = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!found[i].Any())
            continue;
        ++nFound;
        EXPECT_TRUE(SameDigests(found[i], DigestsOf(keys[i].nInode - 1000)));
    }
    // The first batch was committed before the first signal to the parent.
    EXPECT_GE(nFound, 30000u / 13);
    EXPECT_TRUE(cache.TakeWarnings().empty());
}

} // namespace
