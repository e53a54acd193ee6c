// twinsift-cli with its digest cache: the same groups with and without it, one warning for a
// cache that cannot be used, and the cache left alone with --no-cache.
#include "cache/DigestCache.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A tree with same-size files that are equal, differ early, and differ in the last byte only.
void WriteTree(const CTempDir& dir) {
    const std::string strBlock(9000, 'k');
    dir.WriteFile("a", strBlock);
    dir.WriteFile("sub/a-copy", strBlock);
    dir.WriteFile("sub/last-byte", strBlock.substr(1) + "K");
    // Built by appending: "K" + a temporary draws GCC 12's false -Wrestrict at -O3 (bug
    // 105329).
    std::string strFirstByte = "K";
    strFirstByte += std::string_view(strBlock).substr(1);
    dir.WriteFile("first-byte", strFirstByte);
    dir.WriteFile("sub/first-byte-copy", strFirstByte);
    dir.WriteFile("small1", "hello");
    dir.WriteFile("small2", "hello");
}

GroupSet Groups(const CChildResult& result) {
    return AsGroupSet(ParseTextGroups(result.strOut));
}

std::size_t CountOf(const std::string& strText, const std::string& strPart) {
    std::size_t nCount = 0;
    for (std::size_t nAt = strText.find(strPart); nAt != std::string::npos;
         nAt = strText.find(strPart, nAt + 1))
        ++nCount;
    return nCount;
}

TEST(CliCache, GivesTheGroupsOfNoCacheForEveryMethod) {
    CTempDir dir;
    CTempDir cacheDir;
    WriteTree(dir);
    const std::string strCache = cacheDir / "digests.sqlite";
    // Files changed within the settle time are not stored: wait it out once, so that the second
    // runs below take their digests from the cache.
    std::this_thread::sleep_for(std::chrono::nanoseconds(CDigestCache::SETTLE_NS) +
                                std::chrono::milliseconds(200));
    for (const char* pszMethod : {"md5", "crc", "bytes"}) {
        const CChildResult without =
            RunCliBinary({"-r", "-q", "-m", pszMethod, "--no-cache", dir.Path()});
        ASSERT_EQ(without.nStatus, 0) << without.strErr;
        EXPECT_EQ(Groups(without).size(), 3u) << pszMethod;
        for (int nRun = 0; nRun < 2; ++nRun) {
            const CChildResult with =
                RunCliBinary({"-r", "-q", "-m", pszMethod, "--cache", strCache, dir.Path()});
            ASSERT_EQ(with.nStatus, 0) << with.strErr;
            EXPECT_EQ(with.strErr.find("Warning"), std::string::npos) << with.strErr;
            EXPECT_EQ(Groups(with), Groups(without)) << pszMethod << " run " << nRun;
        }
    }
    struct stat st {};
    ASSERT_EQ(stat(strCache.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
}

TEST(CliCache, NoCacheLeavesTheCacheFileUnmade) {
    CTempDir dir;
    WriteTree(dir);
    const std::string strCache = dir / "never/digests.sqlite";
    const CChildResult result =
        RunCliBinary({"-r", "-q", "-m", "md5", "--no-cache", "--cache", strCache, dir.Path()});
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_NE(access((dir / "never").c_str(), F_OK), 0);
}

TEST(CliCache, ADamagedCacheIsSetAsideWithOneWarning) {
    CTempDir dir;
    CTempDir cacheDir;
    WriteTree(dir);
    const std::string strCache = cacheDir.WriteFile("digests.sqlite", std::string(5000, '?'));
    const CChildResult without = RunCliBinary({"-r", "-q", "-m", "md5", "--no-cache", dir.Path()});
    const CChildResult with =
        RunCliBinary({"-r", "-q", "-m", "md5", "--cache", strCache, dir.Path()});
    ASSERT_EQ(with.nStatus, 0) << with.strErr;
    EXPECT_EQ(Groups(with), Groups(without));
    EXPECT_EQ(CountOf(with.strErr, "Warning: the digest cache"), 1u) << with.strErr;
    EXPECT_EQ(ReadFileBytes(strCache + ".bad"), std::string(5000, '?'));
    // The new cache is used without a word.
    const CChildResult again =
        RunCliBinary({"-r", "-q", "-m", "md5", "--cache", strCache, dir.Path()});
    EXPECT_EQ(again.strErr.find("Warning"), std::string::npos) << again.strErr;
}

// XDG_CACHE_HOME under a regular file: no cache folder can be made there, for root too.
TEST(CliCache, WithoutAPlaceForTheCacheSearchesWithOneWarning) {
    CTempDir dir;
    CTempDir home;
    WriteTree(dir);
    home.WriteFile("file", "not a folder");
    const char* pszOld = std::getenv("XDG_CACHE_HOME");
    const std::string strOld = pszOld ? pszOld : "";
    setenv("XDG_CACHE_HOME", (home / "file/cache").c_str(), 1);
    const CChildResult with = RunCliBinary({"-r", "-q", "-m", "crc", dir.Path()});
    if (pszOld)
        setenv("XDG_CACHE_HOME", strOld.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    const CChildResult without = RunCliBinary({"-r", "-q", "-m", "crc", "--no-cache", dir.Path()});
    ASSERT_EQ(with.nStatus, 0) << with.strErr;
    EXPECT_EQ(Groups(with), Groups(without));
    EXPECT_EQ(CountOf(with.strErr, "Warning: the digest cache"), 1u) << with.strErr;
    EXPECT_NE(with.strErr.find("cannot be used"), std::string::npos) << with.strErr;
}

// The cache's folder is the program's own output: a search of a tree that holds it never
// finds the cache file, not even beside a copy of it, by either engine (the index engine is
// the window's ordinary search).
TEST(CliCache, TheCacheFolderIsNeverSearched) {
    CTempDir dir;
    WriteTree(dir);
    const char* pszOld = std::getenv("XDG_CACHE_HOME");
    const std::string strOld = pszOld ? pszOld : "";
    setenv("XDG_CACHE_HOME", (dir / ".cache").c_str(), 1);
    const CChildResult first = RunCliBinary({"-r", "-q", "-m", "md5", dir.Path()});
    const std::string strCache = dir / ".cache/twinsift/digests.sqlite";
    dir.WriteFile("copy-of-cache", ReadFileBytes(strCache));
    std::vector<CChildResult> again;
    for (const char* pszEngine : {"grouped", "index"})
        again.push_back(
            RunCliBinary({"-r", "-q", "-m", "bytes", "--engine", pszEngine, dir.Path()}));
    if (pszOld)
        setenv("XDG_CACHE_HOME", strOld.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(first.nStatus, 0) << first.strErr;
    EXPECT_FALSE(ReadFileBytes(strCache).empty());
    for (const CChildResult& run : again) {
        ASSERT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(run.strOut.find(".cache"), std::string::npos) << run.strOut;
        EXPECT_EQ(Groups(run).size(), 3u) << run.strOut;
    }
}

} // namespace
