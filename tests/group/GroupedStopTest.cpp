// Stopping the grouped engine while it reads: what it has not decided is left out, and no file
// is called unreadable for having been cut short.
#include "engine/CompareMethod.h"
#include "group/GroupedSearch.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

class GroupedStop : public testing::TestWithParam<int> {};

TEST_P(GroupedStop, LeavesCutFilesUndecidedNotUnreadable) {
    CTempDir dir;
    // Two equal files of 4 GiB, whole reads of seconds each.
    for (const char* pszName : {"one", "two"}) {
        const std::string strPath = dir.WriteFile(pszName, "");
        ASSERT_EQ(truncate(strPath.c_str(), std::int64_t{4} << 30), 0);
    }
    CGroupedProgress progress;
    // Stop once reading has begun. However late the stop comes, the result is either the
    // whole group or nothing, and never an unreadable file.
    std::thread stopper([&progress] {
        while (progress.nToRead.load() == 0 && !progress.bStop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        progress.bStop = true;
    });
    const CGroupedResult result = RunGroupedSearch(dir.Path(), false, GetParam(), progress);
    progress.bStop = true;
    stopper.join();
    EXPECT_EQ(result.nUnreadable, 0u);
    EXPECT_FALSE(result.bIncomplete);
    EXPECT_LE(result.groups.DuplicateCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Methods, GroupedStop,
                         testing::Values(METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5));

} // namespace
