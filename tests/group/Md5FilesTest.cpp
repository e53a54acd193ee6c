/*
 * Checks that HashFilesInLanes, which claims file indexes from a shared counter and hashes several
 * files at once, gives each file the same digest FileMd5 gives when it reads that file alone. The
 * job supplies the file count, a reference per index and the size the walk saw for it. The outcome
 * vector is expected to hold 1 for a hashed file, 2 for a file whose size no longer matches, and 0
 * for a file left undecided because the stop flag was set.
 */
#include "group/Md5Files.h"

#include "engine/Md5Lanes.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>

namespace {

// Files of sizes around the block, padding and buffer boundaries, more of them than there are
// lanes, so that lanes end and take new files at different times.
TEST(Md5Files, LaneDigestsEqualTheScalarDigests) {
    CTempDir dir;
    // A fixed seed makes the contents, and so any failure, repeat from run to run.
    std::mt19937 random(5);
    // 55 and 56 straddle the point where MD5's padding and length no longer fit in the last
    // 64-byte block, and 119 and 120 do the same one block further on; 0 hashes no data at all.
    const std::size_t sizes[] = {0,   1,    55,    56,    63,     64,         65,    119, 120,
                                 127, 128,  4095,  4096,  65535,  65536,      65537, 100, 3,
                                 200, 1000, 70000, 64000, 131072, 131072 + 7, 300000};
    std::vector<std::string> paths;
    std::vector<std::int64_t> fileSizes;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string strContent(sizes[i], '\0');
        for (char& ch : strContent)
            ch = static_cast<char>(random() & 0xFF);
        paths.push_back(dir.WriteFile(std::string("f") + std::to_string(i), strContent));
        fileSizes.push_back(static_cast<std::int64_t>(sizes[i]));
    }
    // One file whose size is no longer what the walk saw.
    paths.push_back(dir.WriteFile("changed", "12345"));
    // The file holds 5 bytes but is recorded as 4, so its size disagrees with what the walk saw.
    fileSizes.push_back(4);

    CMd5Job job;
    job.nCount = paths.size();
    // With AT_FDCWD the path is resolved just as a plain open would resolve it.
    job.fnRef = [&](std::size_t i) { return CFileRef{AT_FDCWD, paths[i]}; };
    job.fnSize = [&](std::size_t i) { return fileSizes[i]; };
    // Lanes take their next file index from this counter; starting at 0 hands out every file.
    std::atomic<std::size_t> nNext{0};
    std::atomic<bool> bStop{false};
    std::vector<CMd5Digest> digests(paths.size());
    std::vector<char> outcome(paths.size(), 0);
    std::size_t nDone = 0;
    // The callback runs once per finished file; the count below shows that the changed file is
    // reported too.
    HashFilesInLanes(job, nNext, CReadStop(bStop), digests, outcome,
                     [&nDone](std::size_t) { ++nDone; });

    EXPECT_EQ(nDone, paths.size());
    CAlignedBuffer buffer(4096);
    // The bound i + 1 leaves out the last, changed file, which has no digest to compare.
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        ASSERT_EQ(outcome[i], 1);
        CMd5Digest expected{};
        ASSERT_TRUE(FileMd5(CFileRef{AT_FDCWD, paths[i]}, fileSizes[i], buffer, expected));
        EXPECT_EQ(digests[i], expected);
    }
    EXPECT_EQ(outcome.back(), 2);
}

TEST(Md5Files, StopLeavesFilesUndecided) {
    CTempDir dir;
    const std::string strPath = dir.WriteFile("f", "abc");
    CMd5Job job;
    // All three indexes name the same small file, and the stop flag is already set before the
    // call.
    job.nCount = 3;
    job.fnRef = [&](std::size_t) { return CFileRef{AT_FDCWD, strPath}; };
    job.fnSize = [](std::size_t) { return std::int64_t{3}; };
    std::atomic<std::size_t> nNext{0};
    std::atomic<bool> bStop{true};
    std::vector<CMd5Digest> digests(3);
    std::vector<char> outcome(3, 0);
    HashFilesInLanes(job, nNext, CReadStop(bStop), digests, outcome, [](std::size_t) {});
    // A stop set before any work leaves every outcome at its starting 0, neither hashed nor marked
    // changed.
    EXPECT_EQ(outcome, std::vector<char>(3, 0));
}

} // namespace
