// The grouped engine with the digest cache: whatever changed between two runs, a run with the
// cache gives exactly the groups of a run without it, and a run over an unchanged tree takes
// its digests from the cache instead of reading.
#include "cache/DigestCache.h"
#include "engine/CompareMethod.h"
#include "group/DigestLookup.h"
#include "group/GroupedSearch.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A short settle time, so that fixtures need not wait the real one; the tests wait longer
// than it after every change, so that changed files are looked up (and must then miss).
constexpr std::int64_t TEST_SETTLE_NS = 20'000'000;
constexpr auto PAST_SETTLE = std::chrono::milliseconds(60);
constexpr std::size_t FILE_BYTES = 20000;

using GroupSet = std::set<std::set<std::string>>;

struct CRun {
    GroupSet groups;
    std::int64_t nToRead = 0;
};

// One run over strFolder; with strCache, using a cache opened on it for this run alone, as the
// front ends open it: by the run, while it walks.
CRun Search(const std::string& strFolder, int nMethod, const std::string& strCache = {}) {
    std::unique_ptr<CDigestCache> pCache;
    if (!strCache.empty()) {
        pCache = std::make_unique<CDigestCache>(strCache, CDigestCache::ClockNowNs(),
                                                CDigestCache::EOpenWhen::Later);
        pCache->SetSettleNs(TEST_SETTLE_NS);
    }
    CGroupedProgress progress;
    const CGroupedResult result =
        RunGroupedSearch(strFolder, true, nMethod, progress, false, pCache.get());
    if (pCache) {
        EXPECT_TRUE(pCache->IsOn());
        EXPECT_TRUE(pCache->TakeWarnings().empty());
    }
    CRun run;
    for (const CDuplicateGroup& group : result.groups.Groups()) {
        std::set<std::string> files(group.duplicates.begin(), group.duplicates.end());
        files.insert(group.strRepresentative);
        run.groups.insert(files);
    }
    run.nToRead = progress.nToRead.load();
    return run;
}

std::string Bytes(char chFill, char chLast = 0) {
    std::string strBytes(FILE_BYTES, chFill);
    if (chLast)
        strBytes.back() = chLast;
    return strBytes;
}

void WriteAt(const std::string& strPath, const std::string& strBytes) {
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strBytes;
    ASSERT_TRUE(file.good());
}

std::int64_t ModifiedNs(const std::string& strPath) {
    struct stat st {};
    EXPECT_EQ(stat(strPath.c_str(), &st), 0);
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

void SetModifiedNs(const std::string& strPath, std::int64_t nNs) {
    timespec times[2] = {{0, UTIME_OMIT}, {nNs / 1'000'000'000, nNs % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), times, 0), 0);
}

std::uint64_t InodeOf(const std::string& strPath) {
    struct stat st {};
    EXPECT_EQ(stat(strPath.c_str(), &st), 0);
    return st.st_ino;
}

// Rewrites a file in place with other bytes of the same size and puts its old modification
// time back: only its change time tells.
void RewriteKeepingTime(const std::string& strPath, const std::string& strBytes) {
    const std::int64_t nModified = ModifiedNs(strPath);
    const int fd = open(strPath.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, strBytes.data(), strBytes.size()), static_cast<ssize_t>(strBytes.size()));
    close(fd);
    SetModifiedNs(strPath, nModified);
}

// Deletes a file and makes a new one of other bytes in its place, with the old modification
// time, trying for the old inode number too (most file systems hand a freed one out again).
void ReplaceReusingInode(const CTempDir& dir, const std::string& strName,
                         const std::string& strBytes) {
    const std::string strPath = dir / strName;
    const std::uint64_t nInode = InodeOf(strPath);
    const std::int64_t nModified = ModifiedNs(strPath);
    ASSERT_EQ(unlink(strPath.c_str()), 0);
    std::vector<std::string> others;
    for (int i = 0; i < 64; ++i) {
        const std::string strTry = dir.WriteFile(NumberedName("try", i), strBytes);
        if (InodeOf(strTry) == nInode) {
            ASSERT_EQ(rename(strTry.c_str(), strPath.c_str()), 0);
            break;
        }
        others.push_back(strTry);
    }
    for (const std::string& strOther : others)
        unlink(strOther.c_str());
    if (access(strPath.c_str(), F_OK) != 0)
        dir.WriteFile(strName, strBytes);
    SetModifiedNs(strPath, nModified);
}

struct CChangeCase {
    const char* pszName;
    // The tree before the change: name and bytes.
    std::vector<std::pair<std::string, std::string>> files;
    std::function<void(const CTempDir&)> fnChange;
};

std::vector<CChangeCase> ChangeCases() {
    return {
        {"Unchanged", {{"a", Bytes('x')}, {"b", Bytes('x')}, {"c", Bytes('y')}}, {}},
        {"RewrittenOtherBytesOldTime",
         {{"a", Bytes('x')}, {"b", Bytes('x')}},
         [](const CTempDir& dir) { RewriteKeepingTime(dir / "b", Bytes('x', 'z')); }},
        {"RewrittenEqualToItsTwinOldTime",
         {{"a", Bytes('x')}, {"b", Bytes('x', 'z')}},
         [](const CTempDir& dir) { RewriteKeepingTime(dir / "b", Bytes('x')); }},
        {"ReplacedByNewFileOnSameInode",
         {{"a", Bytes('x')}, {"b", Bytes('x')}, {"c", Bytes('w')}},
         [](const CTempDir& dir) { ReplaceReusingInode(dir, "b", Bytes('x', 'q')); }},
        {"ReplacedByTwinOnSameInode",
         {{"a", Bytes('x')}, {"b", Bytes('v')}},
         [](const CTempDir& dir) { ReplaceReusingInode(dir, "b", Bytes('x')); }},
        {"GrownByOneByteOldTime",
         {{"a", Bytes('x')}, {"b", Bytes('x')}},
         [](const CTempDir& dir) {
             const std::int64_t nModified = ModifiedNs(dir / "b");
             dir.WriteFile("b", Bytes('x') + "!");
             SetModifiedNs(dir / "b", nModified);
         }},
    };
}

class DigestCacheChange : public testing::TestWithParam<std::tuple<int, std::size_t>> {};

TEST_P(DigestCacheChange, GivesTheGroupsOfARunWithoutCache) {
    const auto [nMethod, nCase] = GetParam();
    const CChangeCase change = ChangeCases()[nCase];
    CTempDir dir;
    CTempDir cacheDir;
    const std::string strCache = cacheDir / "digests.sqlite";
    const std::string strTree = dir.Path();
    for (const auto& [strName, strBytes] : change.files)
        dir.WriteFile(strName, strBytes);
    std::this_thread::sleep_for(PAST_SETTLE);
    // Every digest the cache holds, for the byte method too (which reads none whole itself).
    Search(strTree, METHOD_MD5, strCache);
    Search(strTree, METHOD_SIZE_CRC, strCache);
    if (nMethod != METHOD_BYTES) {
        // The cache is used: an unchanged tree is not read again.
        EXPECT_EQ(Search(strTree, nMethod, strCache).nToRead, 0);
    }
    if (change.fnChange)
        change.fnChange(dir);
    std::this_thread::sleep_for(PAST_SETTLE);
    const CRun withCache = Search(strTree, nMethod, strCache);
    const CRun without = Search(strTree, nMethod);
    EXPECT_EQ(withCache.groups, without.groups);
    // And again, now that the changed files are stored anew.
    EXPECT_EQ(Search(strTree, nMethod, strCache).groups, without.groups);
}

std::string ChangeCaseName(const testing::TestParamInfo<std::tuple<int, std::size_t>>& info) {
    static const char* const METHOD_NAMES[] = {"name", "crc", "bytes", "md5"};
    return std::string(METHOD_NAMES[std::get<0>(info.param)]) + "_" +
           ChangeCases()[std::get<1>(info.param)].pszName;
}

INSTANTIATE_TEST_SUITE_P(MethodsAndChanges, DigestCacheChange,
                         testing::Combine(testing::Values(METHOD_SIZE_CRC, METHOD_BYTES,
                                                          METHOD_MD5),
                                          testing::Range<std::size_t>(0, 6)),
                         ChangeCaseName);

class DigestCacheMethod : public testing::TestWithParam<int> {};

// A file system mounted anew numbers its files from the start again and often gets the device
// number the last one had: a file there with the inode number, size and modification time of
// a cached file is another file all the same.
TEST_P(DigestCacheMethod, AnotherFileSystemWithTheSameInodesIsNotTakenForTheOld) {
    CTempDir cacheDir;
    const std::string strCache = cacheDir / "digests.sqlite";
    const std::vector<std::string> names = {"a", "b", "c"};
    std::vector<std::uint64_t> inodes;
    std::vector<std::int64_t> times;
    dev_t nDevice = 0;
    {
        CTmpfsMount first;
        if (!first.IsMounted())
            GTEST_SKIP() << first.SkipReason();
        for (const std::string& strName : names)
            WriteAt(first.Path() + "/" + strName, Bytes('x'));
        std::this_thread::sleep_for(PAST_SETTLE);
        Search(first.Path(), METHOD_MD5, strCache);
        Search(first.Path(), METHOD_SIZE_CRC, strCache);
        const CRun again = Search(first.Path(), GetParam(), strCache);
        EXPECT_EQ(again.groups.size(), 1u);
        for (const std::string& strName : names) {
            inodes.push_back(InodeOf(first.Path() + "/" + strName));
            times.push_back(ModifiedNs(first.Path() + "/" + strName));
        }
        struct stat st {};
        ASSERT_EQ(stat(first.Path().c_str(), &st), 0);
        nDevice = st.st_dev;
    }
    CTmpfsMount second;
    ASSERT_TRUE(second.IsMounted()) << second.SkipReason();
    // The same names in the same order: the same inode numbers; other bytes in each.
    const char chFills[] = {'p', 'q', 'p'};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string strPath = second.Path() + "/" + names[i];
        WriteAt(strPath, Bytes(chFills[i]));
        SetModifiedNs(strPath, times[i]);
    }
    std::this_thread::sleep_for(PAST_SETTLE);
    const CRun withCache = Search(second.Path(), GetParam(), strCache);
    const CRun without = Search(second.Path(), GetParam());
    EXPECT_EQ(withCache.groups, without.groups);
    EXPECT_EQ(without.groups, (GroupSet{{second.Path() + "/a", second.Path() + "/c"}}));
    // Tells whether the case was the hard one; the groups above hold either way.
    struct stat st {};
    ASSERT_EQ(stat(second.Path().c_str(), &st), 0);
    RecordProperty("same_device", st.st_dev == nDevice ? "yes" : "no");
    RecordProperty("same_inodes", InodeOf(second.Path() + "/a") == inodes[0] ? "yes" : "no");
}

// Two runs at once over one cache file, each with its own connection, as two processes
// would: both give the groups of a run without the cache, and what they store is found
// afterwards.
TEST_P(DigestCacheMethod, TwoRunsAtOnceAgree) {
    CTempDir dir;
    CTempDir cacheDir;
    const std::string strCache = cacheDir / "digests.sqlite";
    for (int i = 0; i < 40; ++i)
        dir.WriteFile(NumberedName("f", i), Bytes(static_cast<char>('a' + i % 7)));
    std::this_thread::sleep_for(PAST_SETTLE);
    const CRun without = Search(dir.Path(), GetParam());
    ASSERT_EQ(without.groups.size(), 7u);
    CRun first;
    CRun second;
    std::thread other([&] { second = Search(dir.Path(), GetParam(), strCache); });
    first = Search(dir.Path(), GetParam(), strCache);
    other.join();
    EXPECT_EQ(first.groups, without.groups);
    EXPECT_EQ(second.groups, without.groups);
    EXPECT_EQ(Search(dir.Path(), GetParam(), strCache).groups, without.groups);
}

INSTANTIATE_TEST_SUITE_P(Methods, DigestCacheMethod,
                         testing::Values(METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5));

// More files than two batches of the writing thread, the last one part full: every digest the
// reading threads computed is stored, so the next run reads nothing.
TEST(DigestCacheBatches, EveryDigestOfARunOfManyBatchesIsStored) {
    CTempDir dir;
    CTempDir cacheDir;
    const std::string strCache = cacheDir / "digests.sqlite";
    constexpr std::size_t FILE_COUNT = 2 * CRunDigests::WRITE_BATCH + 7;
    constexpr std::size_t CONTENTS = 1000;
    for (std::size_t i = 0; i < FILE_COUNT; ++i)
        dir.WriteFile(NumberedName("f", i), NumberedName("", i % CONTENTS));
    std::this_thread::sleep_for(PAST_SETTLE);
    for (const int nMethod : {METHOD_MD5, METHOD_SIZE_CRC}) {
        const CRun without = Search(dir.Path(), nMethod);
        ASSERT_EQ(without.groups.size(), CONTENTS);
        const CRun first = Search(dir.Path(), nMethod, strCache);
        const CRun second = Search(dir.Path(), nMethod, strCache);
        EXPECT_EQ(first.groups, without.groups);
        EXPECT_EQ(first.nToRead, static_cast<std::int64_t>(FILE_COUNT));
        EXPECT_EQ(second.groups, without.groups);
        EXPECT_EQ(second.nToRead, 0) << nMethod;
    }
}

} // namespace
