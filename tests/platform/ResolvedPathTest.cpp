/*
 * Checks CResolvedPath under both ways of resolving, chosen per test through SetResolveByWalk in
 * SetUp and turned back off in TearDown. Resolve splits a path into an open parent folder
 * descriptor and a last name. A link in any earlier component is refused, but a link as the last
 * name is kept. Later calls such as IdentityNow, Unlink and OpenForReading act through that
 * descriptor, so they still reach the resolved folder after the path is changed.
 */
#include "platform/ResolvedPath.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both ways of resolving: the kernel's single call and the walk one component at a time.
class ResolvedPathTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetResolveByWalk(GetParam()); }
    // Turning the walk back off keeps one parameter's setting from carrying over into later tests.
    void TearDown() override { SetResolveByWalk(false); }
};

TEST_P(ResolvedPathTest, RefusesEveryLinkOnTheWayButNotTheLastName) {
    CTempDir dir;
    dir.WriteFile("real/sub/f.txt", "x");
    dir.WriteFile("outside/sub/f.txt", "y");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "linkdir").c_str()), 0);
    // A link to another folder placed inside the real tree is refused like a link at the top (both
    // ELOOP), wherever it sits on the way.
    ASSERT_EQ(symlink((dir / "outside/sub").c_str(), (dir / "real/swapped").c_str()), 0);
    ASSERT_EQ(symlink("f.txt", (dir / "real/sub/flink").c_str()), 0);
    struct Case {
        std::string strPath;
        int nError;
        const char* pszName;
    };
    const Case cases[] = {
        {dir / "real/sub/f.txt", 0, "f.txt"},
        {dir / "real//sub/./f.txt", 0, "f.txt"},
        {dir / "real/sub/../sub/f.txt", 0, "f.txt"},
        // A link as the last name is resolved as itself (its identity is the link's).
        {dir / "real/sub/flink", 0, "flink"},
        {dir / "linkdir/sub/f.txt", ELOOP, ""},
        {dir / "real/swapped/f.txt", ELOOP, ""},
        {dir / "real/nothere/f.txt", ENOENT, ""},
        {dir / "real/sub/f.txt/g", ENOTDIR, ""},
        {dir / "real/sub/", EINVAL, ""},
        {dir / "real/sub/.", EINVAL, ""},
        {dir / "real/sub/..", EINVAL, ""},
        {"", EINVAL, ""},
    };
    // A failed Resolve must leave an empty name and no parent descriptor; a successful one holds
    // the last component and an open parent.
    for (const Case& c : cases) {
        CResolvedPath resolved;
        EXPECT_EQ(resolved.Resolve(c.strPath), c.nError) << c.strPath;
        EXPECT_EQ(resolved.Name(), c.pszName) << c.strPath;
        EXPECT_EQ(resolved.ParentFd() >= 0, c.nError == 0) << c.strPath;
    }
}

TEST_P(ResolvedPathTest, ActsInTheFolderThatWasResolved) {
    CTempDir dir;
    const std::string strFile = dir.WriteFile("tree/sub/f.txt", "inside");
    const std::string strOutside = dir.WriteFile("outside/f.txt", "outside");
    CResolvedPath resolved;
    ASSERT_EQ(resolved.Resolve(strFile), 0);
    CFileIdentity before;
    ASSERT_TRUE(FileIdentityOf(strFile, before));
    // The folder is swapped for a link to another place after the resolution.
    ASSERT_EQ(rename((dir / "tree/sub").c_str(), (dir / "tree/moved").c_str()), 0);
    // After the rename, tree/sub is a link to outside. The held parent descriptor still points at
    // the folder now named tree/moved, so the identity matches and Unlink removes that file, not
    // outside/f.txt.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/sub").c_str()), 0);
    CFileIdentity now;
    ASSERT_EQ(resolved.IdentityNow(now), 0);
    EXPECT_EQ(now, before);
    ASSERT_EQ(resolved.Unlink(), 0);
    EXPECT_EQ(ReadFileBytes(strOutside), "outside");
    EXPECT_EQ(access((dir / "tree/moved/f.txt").c_str(), F_OK), -1);
}

TEST_P(ResolvedPathTest, RelativePathsAndReadingOnlyRegularFiles) {
    CTempDir dir;
    dir.WriteFile("f.txt", "data");
    dir.MakeDir("folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof szOld), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    struct Case {
        const char* pszPath;
        int nOpenError;
    };
    const Case cases[] = {
        {"f.txt", 0}, {"./f.txt", 0}, {"folder", EISDIR}, {"fifo", EINVAL}, {"gone", ENOENT}};
    for (const Case& c : cases) {
        CResolvedPath resolved;
        // Resolve succeeds even for "gone": only the parent must exist. The last name's absence or
        // wrong type shows up as OpenForReading's error.
        ASSERT_EQ(resolved.Resolve(c.pszPath), 0) << c.pszPath;
        CFileDescriptor fd;
        EXPECT_EQ(resolved.OpenForReading(fd), c.nOpenError) << c.pszPath;
        EXPECT_EQ(fd.IsOpen(), c.nOpenError == 0) << c.pszPath;
    }
    ASSERT_EQ(chdir(szOld), 0);
}

// Deep trees exist: a path longer than PATH_MAX is resolved all the same.
TEST_P(ResolvedPathTest, PathsLongerThanPathMax) {
    CTempDir dir;
    const std::string strPart(200, 'd');
    std::string strPath = dir.Path();
    // The tree is built with mkdirat and openat from a folder descriptor, because the full path
    // grows too long to pass to the kernel. Each level adds 201 bytes: with PATH_MAX at 4096, the
    // loop stops once the path passes 4196.
    int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    while (strPath.size() <= PATH_MAX + 100) {
        ASSERT_EQ(mkdirat(fd, strPart.c_str(), 0755), 0);
        const int nNext = openat(fd, strPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(nNext, 0);
        fd = nNext;
        strPath += "/" + strPart;
    }
    const int nFile = openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(nFile, 0);
    CFileIdentity created;
    ASSERT_TRUE(FileIdentityOfDescriptor(nFile, created));
    close(nFile);
    strPath += "/f.txt";
    CResolvedPath resolved;
    ASSERT_EQ(resolved.Resolve(strPath), 0);
    CFileIdentity now;
    ASSERT_EQ(resolved.IdentityNow(now), 0);
    EXPECT_EQ(now, created);
    EXPECT_EQ(resolved.Unlink(), 0);
    // The removal is checked relative to the deepest folder's descriptor, since the full path is
    // too long to use.
    EXPECT_NE(faccessat(fd, "f.txt", F_OK, AT_SYMLINK_NOFOLLOW), 0);
    close(fd);
}

// false runs the kernel's single call and true runs the walk, and each instance is named after its
// way.
INSTANTIATE_TEST_SUITE_P(BothWays, ResolvedPathTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "SingleCall"; });

} // namespace
