/*
 * Checks small platform helpers: printf-style formatting and a search for the last occurrence of a
 * byte, the mapping of errno values to Windows-style error codes, a manual-reset event, path
 * existence and folder tests, and the splitting of paths into a folder and a name or into
 * components.
 */
#include "platform/ByteString.h"
#include "platform/ErrorCodes.h"
#include "platform/ManualResetEvent.h"
#include "platform/PathExists.h"
#include "platform/PathSeparator.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(ByteString, FormatsAndFindsBytes) {
    // 1536 / 1024.0 is 1.5, which %.3f prints as 1.500.
    EXPECT_EQ(CStringFormat("%d duplicates of size %.3f KB", 2, 1536 / 1024.0),
              "2 duplicates of size 1.500 KB");
    EXPECT_EQ(CStringFormat("%s", ""), "");
    // The C string holds a, backslash, b, backslash, c, so the last backslash is at index 3; a
    // byte that is absent gives -1.
    EXPECT_EQ(ReverseFind("a\\b\\c", '\\'), 3);
    EXPECT_EQ(ReverseFind("abc", '\\'), -1);
}

TEST(ErrorCodes, MapErrnoToTheClassicCodes) {
    const std::pair<int, DWORD> cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EEXIST, ERROR_FILE_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EIO, ERROR_IO_DEVICE},
    };
    for (const auto& [nErrno, dwCode] : cases)
        EXPECT_EQ(ErrorFromErrno(nErrno), dwCode) << nErrno;
    // Only asks for some text for a known errno, not for any particular wording.
    EXPECT_NE(ErrnoText(ENOENT), "");
}

TEST(ManualResetEvent, HoldsItsStateAndReleasesEveryWaiter) {
    CEvent evt(false);
    EXPECT_FALSE(evt.IsSet());
    auto waiter1 = std::async(std::launch::async, [&] { evt.Wait(); });
    auto waiter2 = std::async(std::launch::async, [&] { evt.Wait(); });
    // The 20 ms wait must time out, which shows that Wait blocks while the event is unset.
    EXPECT_EQ(waiter1.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // One SetEvent releases both waiters, so both get calls return.
    evt.SetEvent();
    waiter1.get();
    waiter2.get();
    EXPECT_TRUE(evt.IsSet());
    evt.Wait(); // stays set
    evt.ResetEvent();
    EXPECT_FALSE(evt.IsSet());
}

TEST(PathExists, FilesAndFoldersExist) {
    CTempDir dir;
    EXPECT_TRUE(PathFileExists(dir.Path()));
    EXPECT_TRUE(PathFileExists(dir.WriteFile("f", "")));
    EXPECT_FALSE(PathFileExists(dir / "missing"));
    // An empty path never counts as existing.
    EXPECT_FALSE(PathFileExists(""));
}

TEST(PathExists, OnlyFoldersAreFolders) {
    CTempDir dir;
    const std::string strFile = dir.WriteFile("f", "");
    // The link points at the temporary folder itself; the cases below expect IsExistingFolder to
    // follow it and report a folder.
    ASSERT_EQ(symlink(dir.Path().c_str(), (dir / "link").c_str()), 0);
    const std::pair<std::string, bool> cases[] = {
        {dir.Path(), true},       {dir / "link", true}, {strFile, false},
        {dir / "missing", false}, {"", false},
    };
    for (const auto& [strPath, bFolder] : cases)
        EXPECT_EQ(IsExistingFolder(strPath), bFolder) << strPath;
}

TEST(PathSeparator, SplitsFolderAndLastName) {
    struct Case {
        const char* pszPath;
        const char* pszFolder;
        const char* pszName;
    };
    // A path without a slash gets the folder "."; a trailing slash leaves an empty name; a
    // backslash is no separator, so "a\\b" stays a single name.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"},
        {"/c.txt", "/", "c.txt"},
        {"c.txt", ".", "c.txt"},
        {"a/b/", "a/b", ""},
        {"/", "/", ""},
        {"", ".", ""},
        {"a\\b", ".", "a\\b"},
    };
    for (const Case& c : cases) {
        // The outputs start as "x" and "y", so the checks show that SplitPath overwrites both,
        // even with empty results.
        CString strFolder = "x";
        CString strName = "y";
        SplitPath(c.pszPath, strFolder, strName);
        EXPECT_EQ(strFolder, c.pszFolder) << c.pszPath;
        EXPECT_EQ(strName, c.pszName) << c.pszPath;
    }
}

TEST(PathComponents, SkipsEmptyAndDotKeepsDotDotAndBackslashes) {
    // Empty and "." components are dropped, ".." is kept as it stands rather than resolved, and a
    // backslash stays inside its component.
    const std::pair<const char*, std::vector<CString>> cases[] = {
        {"/a//./b/", {"a", "b"}},  {"a/../b", {"a", "..", "b"}}, {"/", {}}, {"", {}},
        {"a\\b/c", {"a\\b", "c"}},
    };
    for (const auto& [pszPath, expected] : cases)
        EXPECT_EQ(PathComponents(pszPath), expected) << pszPath;
}

} // namespace
