// The grouped engine's reading stages, with many files read at once and each block asked for
// from a whole family before it is compared: the groups are exactly the families of files
// with equal bytes, wherever in the file two of them differ and however large the family.
#include "engine/CompareMethod.h"
#include "group/GroupedSearch.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using PathGroups = std::vector<std::vector<std::string>>;

// Sizes around the first block compared (4 KiB), the smallest later block (16 KiB) and the
// largest (256 KiB), and offsets where two files of each size differ: the first byte, both
// sides of each block boundary that falls inside the file, and the last byte.
std::vector<std::size_t> DifferenceOffsets(std::size_t nSize) {
    std::vector<std::size_t> offsets = {0, nSize - 1};
    for (const std::size_t nBoundary :
         {std::size_t{4096}, std::size_t{4096 + (16 << 10)}, std::size_t{4096 + (256 << 10)}})
        if (nBoundary < nSize) {
            offsets.push_back(nBoundary - 1);
            offsets.push_back(nBoundary);
        }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

std::string Pattern(std::size_t nSize, unsigned nSeed) {
    std::string str(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        str[i] = static_cast<char>((i * 131 + nSeed * 7 + (i >> 12)) & 0xFF);
    return str;
}

// For every size: a base file with two copies and, for every offset, a file that differs from
// the base there, written twice; and one family of 70 files of one size (more than are read
// side by side at once) in three contents, with files that differ only in their last byte.
void WriteFixture(const CTempDir& dir) {
    for (const std::size_t nSize :
         {std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
          std::size_t{4096 + (16 << 10) + 1}, std::size_t{4096 + (256 << 10) + 3}}) {
        const std::string strFolder = NumberedName("size", nSize) + "/";
        const std::string strBase = Pattern(nSize, 1);
        for (int nCopy = 0; nCopy < 3; ++nCopy)
            dir.WriteFile(strFolder + NumberedName("base", nCopy), strBase);
        for (const std::size_t nOffset : DifferenceOffsets(nSize)) {
            std::string strOther = strBase;
            strOther[nOffset] = static_cast<char>(~strOther[nOffset]);
            for (int nCopy = 0; nCopy < 2; ++nCopy)
                dir.WriteFile(strFolder + NumberedName("at", nOffset) + NumberedName("_", nCopy),
                              strOther);
        }
    }
    for (int i = 0; i < 70; ++i) {
        std::string strContent = Pattern(5000, 2);
        strContent.back() = static_cast<char>('a' + i % 3);
        dir.WriteFile(NumberedName("many/f", i), strContent);
    }
}

// The families of files with equal bytes, read back by the test itself: each sorted, and the
// families sorted.
PathGroups EqualContentFamilies(const CTempDir& dir) {
    std::map<std::string, std::vector<std::string>> byContent;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        if (entry.is_regular_file())
            byContent[ReadFileBytes(entry.path().string())].push_back(entry.path().string());
    PathGroups families;
    for (auto& [strContent, paths] : byContent) {
        if (paths.size() < 2)
            continue;
        std::sort(paths.begin(), paths.end());
        families.push_back(paths);
    }
    std::sort(families.begin(), families.end());
    return families;
}

PathGroups FoundFamilies(const CGroupedResult& result) {
    PathGroups families;
    for (const CDuplicateGroup& group : result.groups.Groups()) {
        std::vector<std::string> paths = {group.strRepresentative};
        paths.insert(paths.end(), group.duplicates.begin(), group.duplicates.end());
        std::sort(paths.begin(), paths.end());
        families.push_back(paths);
    }
    std::sort(families.begin(), families.end());
    return families;
}

// Whether the first page of the open file is in the system's cache, asked with mincore so
// that asking starts no read (a read that will not wait may still start one).
bool FirstPageCached(int fd) {
    void* pMapped = mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
    if (pMapped == MAP_FAILED)
        return true;
    unsigned char vec = 0;
    const bool bCached = mincore(pMapped, 1, &vec) != 0 || (vec & 1) != 0;
    munmap(pMapped, 1);
    return bCached;
}

// Writes every file under the folder back and drops it from the system's cache, so that the
// search finds its files on storage, as on a first run; false when some file stays cached (a
// file system kept in memory, as tmpfs).
bool DropFromCache(const CTempDir& dir) {
    bool bAllDropped = true;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (!entry.is_regular_file())
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        bAllDropped = bAllDropped && !FirstPageCached(fd);
        close(fd);
    }
    return bAllDropped;
}

// The method, and whether the files are first dropped from the cache: a search over cached
// files reads on as many threads as cores, one over files on storage on many more.
class SideBySideRead : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SideBySideRead, GroupsAreExactlyTheFilesWithEqualBytes) {
    const auto [nMethod, bFromStorage] = GetParam();
    CTempDir dir;
    WriteFixture(dir);
    const PathGroups expected = EqualContentFamilies(dir);
    // The fixture holds families of every kind: a copy of each base and each variant.
    ASSERT_GE(expected.size(), 30u);
    if (bFromStorage && !DropFromCache(dir))
        GTEST_SKIP() << "the temporary folder's file system keeps its files in memory";

    CGroupedProgress progress;
    const CGroupedResult result = RunGroupedSearch(dir.Path(), true, nMethod, progress);
    EXPECT_EQ(result.nUnreadable, 0u);
    EXPECT_FALSE(result.bIncomplete);
    EXPECT_EQ(FoundFamilies(result), expected);
    // Every file that had to be read was read, once per stage that read it.
    EXPECT_EQ(progress.nRead.load(), progress.nToRead.load());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, SideBySideRead,
    testing::Combine(testing::Values(METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5), testing::Bool()));

} // namespace
