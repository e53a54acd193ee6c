// Read advice is advice only: whatever range it names, reading goes on from where it was and
// gives the file's bytes, and on a pipe it changes nothing; asking whether a byte is cached
// moves nothing either.
#include "platform/ReadAdvice.h"

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

TEST(ReadAdvice, LeavesThePositionAndTheBytesAsTheyWere) {
    CTempDir dir;
    std::string strContent(10000, '\0');
    for (std::size_t i = 0; i < strContent.size(); ++i)
        strContent[i] = static_cast<char>(i * 31 % 251);
    const std::string strPath = dir.WriteFile("file", strContent);
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char head[100];
    ASSERT_EQ(read(fd, head, sizeof head), 100);

    // Within the file, across its end, wholly past it, empty and negative ranges.
    const struct {
        std::int64_t nOffset;
        std::int64_t nLength;
    } ranges[] = {{0, 10000}, {100, 5000}, {9000, 100000}, {20000, 10}, {0, 0}, {50, -1}, {-5, 10}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::to_string(range.nOffset) + "+" + std::to_string(range.nLength));
        AdviseWillNeed(fd, range.nOffset, range.nLength);
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 100);
    }
    AdviseSequential(fd);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 100);

    std::string strRest(strContent.size(), '\0');
    ASSERT_EQ(read(fd, strRest.data(), strRest.size()), 9900);
    strRest.resize(9900);
    EXPECT_EQ(strRest, strContent.substr(100));
    close(fd);
}

TEST(ReadAdvice, ACachedFileIsToldCachedWithoutMovingItsPosition) {
    CTempDir dir;
    const std::string strPath = dir.WriteFile("file", std::string(8192, 'x'));
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Just written and read whole: in the cache.
    std::string strContent(8192, '\0');
    ASSERT_EQ(read(fd, strContent.data(), strContent.size()), 8192);
    ASSERT_EQ(lseek(fd, 10, SEEK_SET), 10);
    for (const std::int64_t nOffset :
         {std::int64_t{0}, std::int64_t{8191}, std::int64_t{8192}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(nOffset);
        EXPECT_TRUE(CachedAt(fd, nOffset));
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 10);
    }
    close(fd);
}

TEST(ReadAdvice, ChangesNothingOnAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    AdviseWillNeed(fds[0], 0, 4096);
    AdviseSequential(fds[0]);
    // Not a file: never said to be cached, and its bytes are not read.
    EXPECT_FALSE(CachedAt(fds[0], 0));
    // The bytes already in the pipe are still there, in order.
    char buffer[2] = {};
    ASSERT_EQ(read(fds[0], buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    close(fds[0]);
    close(fds[1]);
}

} // namespace
