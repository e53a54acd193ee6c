/*
 * Checks the open-descriptor count and the open-file limit helpers against the running process.
 * The count must follow descriptors as they are opened and closed. The limit must report a soft
 * limit set through setrlimit and, once raised, report the new value. The second test puts the
 * saved limits back at its end.
 */
#include "platform/ResourceLimits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(ResourceLimits, CountsTheDescriptorsOpenNow) {
    const std::size_t nBefore = OpenFileCount();
    // Standard input, output and error are counted, so at least three are open.
    EXPECT_GE(nBefore, 3u);
    std::vector<int> descriptors;
    for (int i = 0; i < 5; ++i) {
        descriptors.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_GE(descriptors.back(), 0);
    }
    EXPECT_EQ(OpenFileCount(), nBefore + 5);
    for (const int fd : descriptors)
        close(fd);
    EXPECT_EQ(OpenFileCount(), nBefore);
}

TEST(ResourceLimits, TellsTheSoftLimit) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // A soft limit below the hard one: told as it is, then raised to the hard one.
    const rlim_t nSoft = OpenFileCount() + 10;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max <= nSoft)
        GTEST_SKIP() << "the hard limit leaves no room below it";
    rlimit lowered = saved;
    lowered.rlim_cur = nSoft;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(OpenFileLimit(), nSoft);
    const std::size_t nRaised = RaiseOpenFileLimit();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_GT(nRaised, nSoft);
    EXPECT_EQ(OpenFileLimit(), nRaised);
    // An unlimited hard limit gives no fixed value that the raised soft limit must equal.
    if (saved.rlim_max != RLIM_INFINITY) {
        EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

} // namespace
