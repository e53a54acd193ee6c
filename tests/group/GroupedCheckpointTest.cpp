// A front end's checkpoint: the grouped engine calls it between files and within long reads,
// so a pause or a stop takes hold in the middle of a large file, and it hands each decided
// group over in walk order.
#include "engine/CompareMethod.h"
#include "group/GroupedSearch.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t FILE_BYTES = std::int64_t{256} << 20;

class GroupedCheckpoint : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Two equal sparse files of 256 MiB, and a third of another size.
        for (const char* pszName : {"b", "a", "c"}) {
            const std::string strPath = m_dir.WriteFile(pszName, "");
            ASSERT_EQ(truncate(strPath.c_str(), FILE_BYTES + (pszName[0] == 'c' ? 1 : 0)), 0);
        }
    }
    CTempDir m_dir;
};

TEST_P(GroupedCheckpoint, AskedWithinReadsAndAStopThereEndsTheRun) {
    // Run to the end: every read of 256 MiB asks the checkpoint many times.
    {
        CGroupedProgress progress;
        std::atomic<int> nCalls{0};
        progress.fnCheckpoint = [&nCalls] { ++nCalls; };
        std::mutex mutex;
        std::vector<std::vector<CString>> reported;
        std::vector<CFileIdentity> identities;
        progress.fnGroup = [&](const CGroupedFile& rep,
                               const std::vector<CGroupedFile>& duplicates) {
            std::lock_guard lock(mutex);
            std::vector<CString> group{rep.strPath};
            identities.push_back(rep.identity);
            for (const CGroupedFile& duplicate : duplicates) {
                group.push_back(duplicate.strPath);
                identities.push_back(duplicate.identity);
            }
            reported.push_back(group);
        };
        const CGroupedResult result = RunGroupedSearch(m_dir.Path(), false, GetParam(), progress);
        EXPECT_GE(nCalls.load(), 2 * FILE_BYTES / (std::int64_t{4} << 20));
        EXPECT_EQ(result.groups.DuplicateCount(), 1u);
        // The group as the front end saw it: the first in walk order stands first.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], (std::vector<CString>{m_dir / "a", m_dir / "b"}));
        // Each with the file the walk saw, which is the file at that path now.
        for (std::size_t i = 0; i < identities.size(); ++i) {
            CFileIdentity now;
            ASSERT_TRUE(FileIdentityOf(reported[0][i], now));
            EXPECT_EQ(identities[i], now) << reported[0][i];
        }
    }
    // Stopped from the checkpoint once reading is well under way: the run ends with nothing
    // decided, long before it could have read everything.
    {
        CGroupedProgress progress;
        std::atomic<int> nCalls{0};
        progress.fnCheckpoint = [&] {
            if (++nCalls == 20)
                progress.bStop = true;
        };
        bool bReported = false;
        progress.fnGroup = [&](const CGroupedFile&, const std::vector<CGroupedFile>&) {
            bReported = true;
        };
        const CGroupedResult result = RunGroupedSearch(m_dir.Path(), false, GetParam(), progress);
        EXPECT_LT(nCalls.load(), 40);
        EXPECT_EQ(result.groups.DuplicateCount(), 0u);
        EXPECT_FALSE(bReported);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, GroupedCheckpoint,
                         testing::Values(METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5));

} // namespace
