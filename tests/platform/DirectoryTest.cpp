// Folders as the walks read them: opened without following links, read whole, sorted by name
// bytes, pseudo file systems empty, paths of any length.
#include "platform/Directory.h"

#include "platform/FileFind.h"
#include "platform/LongPath.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Names in the order ReadFolderEntries returned them, for comparison with an order the test sorts
// itself.
std::vector<std::string> NamesOf(const std::vector<CFolderEntry>& entries) {
    std::vector<std::string> names;
    for (const CFolderEntry& entry : entries)
        names.push_back(entry.strName);
    return names;
}

// Makes dir/deep/<nLevels nested folders of strComponent> relative to each other (no single
// path call could reach them) with a file "x.txt" holding strContent at the bottom; returns
// the relative path below dir.
std::string MakeNested(const CTempDir& dir, const std::string& strComponent, int nLevels,
                       const std::string& strContent) {
    // Each level is made and opened relative to the previous folder's descriptor, so no call is
    // handed more than one component, however deep the chain grows.
    CFileDescriptor fd(open(dir.MakeDir("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string strRelative = "deep";
    for (int i = 0; i < nLevels; ++i) {
        EXPECT_EQ(mkdirat(fd.Get(), strComponent.c_str(), 0700), 0);
        // Assigning moves fd down to the level just made, which the next pass builds on.
        fd = CFileDescriptor(openat(fd.Get(), strComponent.c_str(), O_RDONLY | O_DIRECTORY));
        strRelative += "/" + strComponent;
    }
    // The file is created relative to the bottom folder's descriptor, so no long path is ever
    // formed.
    CFileDescriptor file(openat(fd.Get(), "x.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    EXPECT_EQ(write(file.Get(), strContent.data(), strContent.size()),
              static_cast<ssize_t>(strContent.size()));
    // With 20 levels of 250 bytes the relative path is about 20 × 251 + 4 = 5024 bytes, past
    // Linux's PATH_MAX of 4096.
    return strRelative;
}

std::string ReadAll(const CFileDescriptor& fd) {
    std::string strContent;
    char buffer[256];
    ssize_t nRead = 0;
    // The loop stops at end of file (0) or on an error (negative) and returns whatever has been
    // read so far.
    while ((nRead = read(fd.Get(), buffer, sizeof buffer)) > 0)
        strContent.append(buffer, static_cast<std::size_t>(nRead));
    return strContent;
}

TEST(Directory, EntriesComeInByteOrderOfTheirNamesWhateverOrderTheyWereMadeIn) {
    CTempDir dir;
    // Made in an order unlike the sorted one; bytes above 0x7F sort after ASCII, capitals
    // before small letters, digits by bytes, not by value.
    const std::vector<std::string> made = {"b",  "\xFF", "B",   "a.b", "10",      "\x01x",
                                           "ab", "9",    "a-b", "a",   "\xC3\xA9"};
    for (std::size_t i = 0; i < made.size(); ++i) {
        // Every third name (indexes 0, 3, 6, 9, that is "b", "a.b", "ab", "a") becomes a folder,
        // so files and folders are mixed in the listing.
        if (i % 3 == 0)
            dir.MakeDir(made[i]);
        else
            dir.WriteFile(made[i], "x");
    }
    CFileDescriptor fd = OpenWalkRoot(dir.Path());
    ASSERT_TRUE(fd);
    std::vector<CFolderEntry> entries;
    ASSERT_TRUE(ReadFolderEntries(fd.Get(), entries));
    std::vector<std::string> expected = made;
    // The listing is expected to include "." and "..", sorted in among the other names.
    expected.push_back(".");
    expected.push_back("..");
    // Sorted as unsigned bytes this gives "\x01x", ".", "..", "10", "9", "B", "a", "a-b", "a.b",
    // "ab", "b", "\xC3\xA9", "\xFF"; the cast matters because plain char may be signed, which
    // would put bytes above 0x7F first.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    });
    EXPECT_EQ(NamesOf(entries), expected);
    for (const CFolderEntry& entry : entries) {
        SCOPED_TRACE(entry.strName);
        // The dot entries are left out of the identity check.
        if (entry.strName == "." || entry.strName == "..")
            continue;
        // Every file and folder carries the identity a question by its path gives.
        CFileIdentity byPath;
        ASSERT_TRUE(FileIdentityOf(dir / entry.strName, byPath));
        EXPECT_EQ(entry.identity, byPath);
    }
}

TEST(Directory, OnlyRegularFilesAndRealFoldersAreFilesAndFolders) {
    CTempDir dir;
    dir.WriteFile("plain", "x");
    dir.MakeDir("sub");
    ASSERT_EQ(symlink("plain", (dir / "filelink").c_str()), 0);
    ASSERT_EQ(symlink("sub", (dir / "dirlink").c_str()), 0);
    // A dangling link must list as Other too, though it has no target at all.
    ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A Unix socket bound to a path leaves a socket entry in the folder.
    CFileDescriptor sock(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string strSocket = dir / "sock";
    // The path has to fit in sun_path; the address was zero-filled, so copy, which adds no
    // terminator, still leaves the path terminated.
    ASSERT_LT(strSocket.size(), sizeof address.sun_path);
    strSocket.copy(address.sun_path, strSocket.size());
    ASSERT_EQ(bind(sock.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    CFileDescriptor fd = OpenWalkRoot(dir.Path());
    std::vector<CFolderEntry> entries;
    ASSERT_TRUE(ReadFolderEntries(fd.Get(), entries));
    struct Case {
        const char* pszName;
        EEntryKind kind;
    };
    // Links list as Other even when they point at a real file or folder, so a link is never taken
    // for its target.
    const Case cases[] = {{"plain", EEntryKind::File},     {"sub", EEntryKind::Directory},
                          {"filelink", EEntryKind::Other}, {"dirlink", EEntryKind::Other},
                          {"dangling", EEntryKind::Other}, {"fifo", EEntryKind::Other},
                          {"sock", EEntryKind::Other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const CFolderEntry& e) { return e.strName == c.pszName; });
        ASSERT_NE(it, entries.end());
        EXPECT_EQ(it->kind, c.kind);
        // An identity is known exactly for regular files and real folders.
        EXPECT_EQ(it->identity.IsKnown(), c.kind != EEntryKind::Other);
    }
}

TEST(Directory, PseudoFileSystemsReadAsEmptyAndStoredOnesDoNot) {
    CTempDir dir;
    dir.WriteFile("f", "x");
    struct Case {
        std::string strFolder;
        bool bHoldsFiles;
    };
    // /proc and /proc/self are always checked; the folders below are added only when statfs
    // reports the type number the test compares, so a system without them skips those cases.
    std::vector<Case> cases = {{"/proc", false}, {"/proc/self", false}, {dir.Path(), true}};
    struct statfs fs {};
    if (statfs("/sys", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0x62656572)
        cases.push_back({"/sys", false});
    if (statfs("/sys/fs/cgroup", &fs) == 0 &&
        (static_cast<unsigned long>(fs.f_type) == 0x63677270 ||
         static_cast<unsigned long>(fs.f_type) == 0x27e0eb))
        cases.push_back({"/sys/fs/cgroup", false});
    // tmpfs holds files users made.
    if (statfs("/dev/shm", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == 0x01021994)
        cases.push_back({"/dev/shm", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strFolder);
        CFileDescriptor fd = OpenWalkRoot(c.strFolder);
        ASSERT_TRUE(fd);
        // A folder that holds no stored files still reads without error, only as empty.
        EXPECT_EQ(HoldsStoredFiles(fd.Get()), c.bHoldsFiles);
        std::vector<CFolderEntry> entries;
        EXPECT_TRUE(ReadFolderEntries(fd.Get(), entries));
        EXPECT_EQ(entries.empty(), !c.bHoldsFiles);
    }
}

TEST(Directory, FoldersBeneathARootAreOpenedWithoutFollowingAnyLink) {
    CTempDir dir;
    dir.WriteFile("a/b/c/inside", "x");
    dir.WriteFile("elsewhere/c/inside", "y");
    dir.WriteFile("a/file", "z");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "a/link").c_str()), 0);
    ASSERT_EQ(symlink("b", (dir / "a/rel").c_str()), 0);
    // Twenty levels of 250-byte names put the bottom folder beyond PATH_MAX.
    const std::string strDeep = MakeNested(dir, std::string(250, 'q'), 20, "deep");
    ASSERT_GT((dir / strDeep).size(), static_cast<std::size_t>(PATH_MAX));
    struct Case {
        std::string strRelative;
        // The folder expected, or "" when the open must fail.
        std::string strExpected;
    };
    // "" opens the root itself and doubled or trailing slashes are accepted; a link anywhere in
    // the path, absolute or relative, fails the open even though its target exists, as does a file
    // or a missing component.
    const Case cases[] = {
        {"", dir.Path()}, {"a/b/c", dir / "a/b/c"}, {"a//b/", dir / "a/b"},
        {"a/link", ""},   {"a/link/c", ""},         {"a/rel/c", ""},
        {"a/file", ""},   {"a/missing", ""},        {strDeep, "deep"},
    };
    CFileDescriptor root = OpenWalkRoot(dir.Path());
    ASSERT_TRUE(root);
    // Whole-path opening and opening one component at a time must agree on every case.
    for (const bool bComponentWise : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.strRelative.substr(0, 40) + (bComponentWise ? " by component" : ""));
            CFileDescriptor fd = OpenFolderBeneath(root.Get(), c.strRelative, bComponentWise);
            EXPECT_EQ(fd.IsOpen(), !c.strExpected.empty());
            // The deep folder is checked below through the file inside it rather than by its path,
            // which is longer than PATH_MAX.
            if (!fd || c.strExpected == "deep")
                continue;
            CFileIdentity opened;
            CFileIdentity expected;
            ASSERT_TRUE(FileIdentityOfDescriptor(fd.Get(), opened));
            ASSERT_TRUE(FileIdentityOf(c.strExpected, expected));
            // SameFileAs compares the opened folder with the one at the expected path.
            EXPECT_TRUE(opened.SameFileAs(expected));
        }
        // The deep folder is the one holding the file made there.
        CFileDescriptor deep = OpenFolderBeneath(root.Get(), strDeep, bComponentWise);
        ASSERT_TRUE(deep);
        CFileDescriptor file(openat(deep.Get(), "x.txt", O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(ReadAll(file), "deep");
    }
}

TEST(LongPath, OpensPathsOfAnyLengthAsOneOpenWould) {
    CTempDir dir;
    // Thirty levels of 200-byte names give a file path of over 6000 bytes.
    const std::string strDeep = MakeNested(dir, std::string(200, 'r'), 30, "bottom");
    const std::string strFile = dir / (strDeep + "/x.txt");
    ASSERT_GT(strFile.size(), static_cast<std::size_t>(PATH_MAX));
    dir.WriteFile("short", "near");
    struct Case {
        std::string strPath;
        // Expected content, or "" with nErrno when the open must fail.
        std::string strContent;
        int nErrno;
    };
    const Case cases[] = {
        {dir / "short", "near", 0},
        {strFile, "bottom", 0},
        {dir / (strDeep + "/missing"), "", ENOENT},
        {dir / (strDeep + "/x.txt/below"), "", ENOTDIR},
        {dir / (std::string(300, 's') + "/x"), "", ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            c.strPath.substr(c.strPath.size() - std::min<std::size_t>(40, c.strPath.size())));
        // errno is cleared first so that a value left over from earlier cannot match the expected
        // code.
        errno = 0;
        CFileDescriptor fd = OpenAtAnyLength(AT_FDCWD, c.strPath.c_str(), O_RDONLY);
        if (c.strContent.empty()) {
            EXPECT_FALSE(fd);
            EXPECT_EQ(errno, c.nErrno);
        } else {
            ASSERT_TRUE(fd) << errno;
            EXPECT_EQ(ReadAll(fd), c.strContent);
        }
    }
}

// A subfolder replaced after its parent was read, before the walk enters it.
TEST(FileFind, SubfolderSwappedAfterItsParentWasReadIsNeverEntered) {
    struct Case {
        const char* pszWhat;
        // What takes the place of "sub" (which is moved to "sub.old").
        void (*fnSwap)(const CTempDir& dir);
    };
    const Case cases[] = {
        {"a link to a folder outside",
         [](const CTempDir& dir) {
             ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/sub").c_str()), 0);
         }},
        {"another real folder",
         [](const CTempDir& dir) {
             // The real "outside" folder is moved into sub's place, so "sub" is again a real
             // folder, but a different one.
             ASSERT_EQ(rename((dir / "outside").c_str(), (dir / "tree/sub").c_str()), 0);
         }},
        {"a file", [](const CTempDir& dir) { dir.WriteFile("tree/sub", "now a file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTempDir dir;
        dir.WriteFile("tree/sub/inside", "x");
        dir.WriteFile("outside/secret", "y");
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile(dir / "tree"));
        bool bMore = true;
        bool bMet = false;
        // Steps the finder until its current entry is "sub".
        while (bMore && !bMet) {
            bMore = finder.FindNextFile();
            bMet = finder.GetFileName() == "sub";
        }
        ASSERT_TRUE(bMet);
        ASSERT_TRUE(finder.IsDirectory());
        // "sub" is moved away only after the parent's listing has been read, then replaced by one
        // of the cases.
        ASSERT_EQ(rename((dir / "tree/sub").c_str(), (dir / "tree/sub.old").c_str()), 0);
        c.fnSwap(dir);
        CFileFind subfolder;
        // Every replacement is refused, and a refused subfolder then yields no entries.
        EXPECT_FALSE(subfolder.FindSubfolder(finder));
        EXPECT_FALSE(subfolder.FindNextFile());
    }
}

// The walk holds only its root open while it descends: a tree deeper than the descriptor
// limit is walked whole.
TEST(FileFind, DepthCostsNoDescriptors) {
    CTempDir dir;
    // 300 nested folders named "d", far more than the descriptor limit set below.
    const std::string strDeep = MakeNested(dir, "d", 300, "x");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // A soft limit of 64 descriptors would run out long before 300 levels if each level held one
    // open.
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // One finder for "deep", one for each of the 300 levels, and one spare that the bottom level
    // never uses.
    std::vector<CFileFind> levels(302);
    bool bFound = levels[0].FindFile(dir / "deep");
    std::size_t nLevel = 0;
    std::string strFoundAt;
    while (bFound) {
        CFileFind& finder = levels[nLevel];
        bool bMore = true;
        bFound = false;
        while (bMore && !bFound) {
            bMore = finder.FindNextFile();
            if (finder.IsFile())
                strFoundAt = finder.GetFilePath();
            // Dots are skipped so that "." and ".." are never entered; finding a real subfolder
            // moves the walk down a level.
            if (finder.IsDirectory() && !finder.IsDots())
                bFound = levels[nLevel + 1].FindSubfolder(finder);
        }
        ++nLevel;
    }
    // The saved limit is restored before the checks, whatever the walk did.
    setrlimit(RLIMIT_NOFILE, &saved);
    // The count is 301: "deep" plus its 300 nested folders, after which the bottom folder finds no
    // subfolder and the loop ends.
    EXPECT_EQ(nLevel, 301u);
    EXPECT_EQ(strFoundAt, dir / (strDeep + "/x.txt"));
}

} // namespace
