/*
 * Checks that ParallelFor runs its body once for every index below the count, hands each call a
 * thread number below the thread count it was given, and returns false when any body threw
 * std::bad_alloc.
 */
#include "group/ParallelFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {

TEST(ParallelFor, EveryIndexRunsOnceEvenWhenSomeRunOutOfMemory) {
    for (const std::size_t nCount : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
        SCOPED_TRACE(nCount);
        std::vector<std::atomic<int>> runs(nCount);
        std::atomic<unsigned> nHighestThread{0};
        const bool bComplete = ParallelFor(nCount, 4, [&](std::size_t i, unsigned nThread) {
            runs[i].fetch_add(1);
            unsigned nSeen = nHighestThread.load();
            // Raises nHighestThread to nThread if it is larger, retrying while another thread
            // changes it in between.
            while (nThread > nSeen && !nHighestThread.compare_exchange_weak(nSeen, nThread)) {
            }
            // Only indexes of the form 7k + 3 throw, the first being 3, so counts 0 and 1 stay
            // complete and 1000 does not.
            if (i % 7 == 3)
                throw std::bad_alloc();
        });
        // Work that ran out of memory makes the whole incomplete.
        EXPECT_EQ(bComplete, nCount <= 3);
        for (std::size_t i = 0; i < nCount; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
        EXPECT_LT(nHighestThread.load(), 4u);
    }
}

TEST(ParallelFor, CompleteWhenEveryPieceRuns) {
    std::atomic<std::size_t> nSum{0};
    EXPECT_TRUE(ParallelFor(100, 3, [&](std::size_t i, unsigned) { nSum.fetch_add(i); }));
    // 0 + 1 + … + 99 = 99 × 100 / 2 = 4950.
    EXPECT_EQ(nSum.load(), 4950u);
}

} // namespace
