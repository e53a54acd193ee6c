// The checks that stand before every removing or transferring action, on fixture trees: what
// each hostile change between search and action makes the action refuse, and that a refusal
// touches nothing.
#include "actions/VerifiedAction.h"

#include "engine/CompareMethod.h"
#include "platform/ErrorCodes.h"
#include "platform/Trash.h"
#include "tests/support/BtrfsImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool Exists(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0;
}

CActionFile Recorded(const std::string& strPath) {
    CActionFile file{strPath, {}};
    EXPECT_TRUE(FileIdentityOf(strPath, file.identity)) << strPath;
    return file;
}

// Sets a file's modification time to a fixed moment, so a rewrite of the same size shows.
void SetModified(const std::string& strPath, time_t nSeconds) {
    const timespec times[2] = {{nSeconds, 0}, {nSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), times, 0), 0);
}

// A group as the search saw it: tree/keep.txt (the copy that stays) and tree/sub/dup.txt (the
// file acted on), equal; and outside/sub/dup.txt, a file the search never looked at.
struct CGroupFixture {
    CTempDir dir;
    std::string strKeep = dir.WriteFile("tree/keep.txt", "same bytes");
    std::string strDup = dir.WriteFile("tree/sub/dup.txt", "same bytes");
    std::string strOutside = dir.WriteFile("outside/sub/dup.txt", "same bytes");
    CActionRequest request;

    CGroupFixture() {
        SetModified(strDup, 1'000'000);
        request.file = Recorded(strDup);
        request.others = {Recorded(strKeep)};
        request.nMethod = METHOD_BYTES;
    }
};

struct CRemovalCase {
    const char* pszName;
    // Changes the tree (or the request) between the search and the action.
    std::function<void(CGroupFixture&)> fnChange;
    EActionCheck expected;
};

const CRemovalCase REMOVAL_CASES[] = {
    {"Unchanged", [](CGroupFixture&) {}, EActionCheck::Passed},
    {"NameMethodNeedsNoEqualCopy",
     [](CGroupFixture& f) {
         unlink(f.strKeep.c_str());
         f.request.nMethod = METHOD_NAME;
     },
     EActionCheck::Passed},
    {"FileRewrittenSameSize",
     [](CGroupFixture& f) {
         f.dir.WriteFile("tree/sub/dup.txt", "SAME BYTES");
         SetModified(f.strDup, 2'000'000);
     },
     EActionCheck::FileChanged},
    {"FileReplacedByAnother",
     [](CGroupFixture& f) {
         // Same bytes, size and time: only the inode tells it is another file.
         const std::string strNew = f.dir.WriteFile("tree/sub/new.txt", "same bytes");
         SetModified(strNew, 1'000'000);
         rename(strNew.c_str(), f.strDup.c_str());
     },
     EActionCheck::FileChanged},
    {"FileReplacedByALink",
     [](CGroupFixture& f) {
         unlink(f.strDup.c_str());
         symlink(f.strOutside.c_str(), f.strDup.c_str());
     },
     EActionCheck::FileChanged},
    {"IdentityNeverRecorded", [](CGroupFixture& f) { f.request.file.identity = {}; },
     EActionCheck::FileChanged},
    {"FileGone", [](CGroupFixture& f) { unlink(f.strDup.c_str()); }, EActionCheck::FileGone},
    {"FolderGone",
     [](CGroupFixture& f) {
         unlink(f.strDup.c_str());
         rmdir((f.dir / "tree/sub").c_str());
     },
     EActionCheck::FileGone},
    {"ParentFolderSwappedForALink",
     [](CGroupFixture& f) {
         rename((f.dir / "tree/sub").c_str(), (f.dir / "tree/old").c_str());
         symlink((f.dir / "outside/sub").c_str(), (f.dir / "tree/sub").c_str());
     },
     EActionCheck::PathChanged},
    {"HigherFolderSwappedForALink",
     [](CGroupFixture& f) {
         rename((f.dir / "tree").c_str(), (f.dir / "old").c_str());
         symlink((f.dir / "outside").c_str(), (f.dir / "tree").c_str());
     },
     EActionCheck::PathChanged},
    {"OtherCopyGone", [](CGroupFixture& f) { unlink(f.strKeep.c_str()); },
     EActionCheck::NoOtherCopy},
    {"OtherCopyChanged", [](CGroupFixture& f) { f.dir.WriteFile("tree/keep.txt", "same bytez"); },
     EActionCheck::NoOtherCopy},
    {"OtherCopyIsTheSameFile",
     [](CGroupFixture& f) {
         unlink(f.strKeep.c_str());
         link(f.strDup.c_str(), f.strKeep.c_str());
     },
     EActionCheck::NoOtherCopy},
    {"OtherCopyOnlyThroughALink",
     [](CGroupFixture& f) {
         unlink(f.strKeep.c_str());
         symlink(f.strOutside.c_str(), f.strKeep.c_str());
     },
     EActionCheck::NoOtherCopy},
    {"NoOtherEntryAtAll", [](CGroupFixture& f) { f.request.others.clear(); },
     EActionCheck::NoOtherCopy},
    {"FirstOtherGoneSecondHolds",
     [](CGroupFixture& f) {
         f.request.others.insert(f.request.others.begin(), CActionFile{f.dir / "tree/none", {}});
     },
     EActionCheck::Passed},
};

enum class EAction { Delete, Trash, Move };

std::string CaseName(EAction action, const CRemovalCase& c) {
    const char* const pszActions[] = {"Delete", "Trash", "Move"};
    return std::string(pszActions[static_cast<int>(action)]) + "_" + c.pszName;
}

class RemovalTest : public testing::TestWithParam<std::tuple<EAction, CRemovalCase>> {};

TEST_P(RemovalTest, ActsOnlyWhenEveryCheckHolds) {
    const auto& [action, c] = GetParam();
    CGroupFixture f;
    const std::string strTrash = f.dir / "Trash";
    const std::string strTarget = f.dir.MakeDir("dest") + "/moved.txt";
    c.fnChange(f);
    const std::string strBefore = ReadFileBytes(f.strDup);
    CActionResult result;
    switch (action) {
    case EAction::Delete:
        result = VerifiedDelete(f.request);
        break;
    case EAction::Trash:
        result = VerifiedTrash(f.request, strTrash);
        break;
    case EAction::Move:
        result = VerifiedMove(f.request, strTarget);
        break;
    }
    EXPECT_EQ(result.check, c.expected);
    // The file the search never looked at is never touched.
    EXPECT_EQ(ReadFileBytes(f.strOutside), "same bytes");
    if (c.expected == EActionCheck::Passed) {
        EXPECT_EQ(result.nError, 0);
        EXPECT_TRUE(result.Succeeded());
        EXPECT_FALSE(Exists(f.strDup));
        EXPECT_EQ(Exists(strTarget), action == EAction::Move);
        EXPECT_EQ(Exists(strTrash + "/files/dup.txt"), action == EAction::Trash);
    } else {
        EXPECT_FALSE(result.Succeeded());
        EXPECT_FALSE(ActionResultText(result, "deleted").empty());
        EXPECT_EQ(ReadFileBytes(f.strDup), strBefore);
        EXPECT_FALSE(Exists(strTarget));
        EXPECT_FALSE(Exists(strTrash));
        // Whatever the old folder holds is left alone too.
        if (Exists(f.dir / "tree/old/dup.txt")) {
            EXPECT_EQ(ReadFileBytes(f.dir / "tree/old/dup.txt"), "same bytes");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalTest,
    testing::Combine(testing::Values(EAction::Delete, EAction::Trash, EAction::Move),
                     testing::ValuesIn(REMOVAL_CASES)),
    [](const auto& info) { return CaseName(std::get<0>(info.param), std::get<1>(info.param)); });

TEST(VerifiedCopy, CopiesOnlyTheFileTheSearchSaw) {
    struct Case {
        const char* pszName;
        std::function<void(CGroupFixture&)> fnChange;
        EActionCheck expected;
    };
    const Case cases[] = {
        {"Unchanged", [](CGroupFixture&) {}, EActionCheck::Passed},
        // A copy removes nothing: the other entries do not matter.
        {"OtherCopyGone", [](CGroupFixture& f) { unlink(f.strKeep.c_str()); },
         EActionCheck::Passed},
        {"FileRewritten",
         [](CGroupFixture& f) {
             f.dir.WriteFile("tree/sub/dup.txt", "other");
             SetModified(f.strDup, 2'000'000);
         },
         EActionCheck::FileChanged},
        {"ParentFolderSwappedForALink",
         [](CGroupFixture& f) {
             rename((f.dir / "tree/sub").c_str(), (f.dir / "tree/old").c_str());
             symlink((f.dir / "outside/sub").c_str(), (f.dir / "tree/sub").c_str());
         },
         EActionCheck::PathChanged},
        {"FileGone", [](CGroupFixture& f) { unlink(f.strDup.c_str()); }, EActionCheck::FileGone},
    };
    for (const Case& c : cases) {
        CGroupFixture f;
        const std::string strTarget = f.dir.MakeDir("dest") + "/copy.txt";
        c.fnChange(f);
        const CActionResult result = VerifiedCopy(f.request.file, strTarget);
        EXPECT_EQ(result.check, c.expected) << c.pszName;
        if (c.expected == EActionCheck::Passed) {
            EXPECT_EQ(result.nError, 0) << c.pszName;
            EXPECT_EQ(ReadFileBytes(strTarget), "same bytes") << c.pszName;
            EXPECT_TRUE(Exists(f.strDup)) << c.pszName;
        } else {
            EXPECT_FALSE(Exists(strTarget)) << c.pszName;
        }
    }
}

TEST(VerifiedActions, FailuresAfterTheChecksSayWhy) {
    CGroupFixture f;
    const std::string strTaken = f.dir.WriteFile("dest/dup.txt", "already here");
    for (const CActionResult& result :
         {VerifiedCopy(f.request.file, strTaken), VerifiedMove(f.request, strTaken)}) {
        EXPECT_EQ(result.check, EActionCheck::Passed);
        EXPECT_EQ(result.nError, EEXIST);
        EXPECT_NE(ActionResultText(result, "moved").find("could not be moved"), std::string::npos);
    }
    EXPECT_EQ(ReadFileBytes(strTaken), "already here");
    EXPECT_TRUE(Exists(f.strDup));
    EXPECT_EQ(VerifiedCopy(f.request.file, f.dir / "no/such/folder/x").nError, ENOENT);
}

// The names in a folder, sorted: a link made under a temporary name must leave none behind.
std::vector<std::string> NamesIn(const std::string& strFolder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(strFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ino_t InodeOf(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(VerifiedLink, ReplacesTheFileOnlyWhenEveryCheckHolds) {
    for (const CRemovalCase& c : REMOVAL_CASES) {
        SCOPED_TRACE(c.pszName);
        const std::string strName = c.pszName;
        // A link is made to the kept file (the first other) alone, whatever the method says.
        const EActionCheck expected =
            strName == "NameMethodNeedsNoEqualCopy" || strName == "FirstOtherGoneSecondHolds"
                ? EActionCheck::NoOtherCopy
                : c.expected;
        CGroupFixture f;
        c.fnChange(f);
        const std::string strBefore = ReadFileBytes(f.strDup);
        const ino_t nBefore = InodeOf(f.strDup);
        const ino_t nKept = InodeOf(f.strKeep);
        const bool bHadSub = Exists(f.dir / "tree/sub");
        const std::vector<std::string> namesBefore =
            bHadSub ? NamesIn(f.dir / "tree/sub") : std::vector<std::string>{};

        const CActionResult result = VerifiedLink(f.request);
        EXPECT_EQ(result.check, expected);
        EXPECT_EQ(ReadFileBytes(f.strOutside), "same bytes");
        if (bHadSub) {
            EXPECT_EQ(NamesIn(f.dir / "tree/sub"), namesBefore);
        }
        if (expected == EActionCheck::Passed) {
            EXPECT_TRUE(result.Succeeded());
            EXPECT_EQ(InodeOf(f.strDup), nKept);
            EXPECT_EQ(ReadFileBytes(f.strDup), "same bytes");
        } else {
            EXPECT_FALSE(result.Succeeded());
            EXPECT_EQ(InodeOf(f.strDup), nBefore);
            EXPECT_EQ(ReadFileBytes(f.strDup), strBefore);
        }
    }
}

TEST(VerifiedLink, RefusesAcrossFileSystemsAndLeavesNoName) {
    CTmpfsMount tmpfs;
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.SkipReason();
    CGroupFixture f;
    const std::string strKept = tmpfs.Path() + "/keep.txt";
    {
        std::FILE* pFile = std::fopen(strKept.c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fputs("same bytes", pFile);
        std::fclose(pFile);
    }
    f.request.others = {Recorded(strKept)};
    const ino_t nBefore = InodeOf(f.strDup);
    const CActionResult result = VerifiedLink(f.request);
    EXPECT_EQ(result.check, EActionCheck::Passed);
    EXPECT_EQ(result.nError, EXDEV);
    EXPECT_EQ(InodeOf(f.strDup), nBefore);
    EXPECT_EQ(NamesIn(f.dir / "tree/sub"), std::vector<std::string>{"dup.txt"});
    EXPECT_NE(ActionResultText(result, "linked").find("linked"), std::string::npos);
}

TEST(VerifiedReflink, ChecksBeforeTheKernelIsAsked) {
    // Every refusal comes before the file system is asked; where it is asked, a file system
    // that cannot share storage (the usual temporary folder) says so and nothing changes. What
    // a success leaves is checked on a file system that can share storage, below.
    for (const CRemovalCase& c : REMOVAL_CASES) {
        SCOPED_TRACE(c.pszName);
        const std::string strName = c.pszName;
        const EActionCheck expected =
            strName == "NameMethodNeedsNoEqualCopy" || strName == "FirstOtherGoneSecondHolds"
                ? EActionCheck::NoOtherCopy
                : c.expected;
        CGroupFixture f;
        c.fnChange(f);
        const std::string strBefore = ReadFileBytes(f.strDup);
        const ino_t nBefore = InodeOf(f.strDup);
        const CActionResult result = VerifiedReflink(f.request);
        EXPECT_EQ(result.check, expected);
        if (expected == EActionCheck::Passed) {
            EXPECT_TRUE(result.nError == 0 || result.nError == EOPNOTSUPP ||
                        result.nError == EINVAL)
                << result.nError;
        }
        EXPECT_EQ(InodeOf(f.strDup), nBefore);
        EXPECT_EQ(ReadFileBytes(f.strDup), strBefore);
    }
}

void WriteBytes(const std::string& strPath, const std::string& strContent) {
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << strPath;
    const std::size_t nWritten = std::fwrite(strContent.data(), 1, strContent.size(), pFile);
    const int nClosed = std::fclose(pFile);
    ASSERT_EQ(nWritten, strContent.size()) << strPath;
    ASSERT_EQ(nClosed, 0) << strPath;
}

// Where the file system can share storage, a reflink that passes its checks leaves the file
// with the kept file's storage, byte for byte; a pair that differs anywhere is refused by the
// kernel's own comparison and keeps what it had.
TEST(VerifiedReflink, SharesStorageOnBtrfsOnlyWhenEveryByteIsEqual) {
    // Room for every case's files at once.
    CBtrfsImage btrfs(std::int64_t{512} << 20);
    if (!btrfs.IsMounted())
        GTEST_SKIP() << btrfs.SkipReason();
    // Past what Btrfs keeps inline beside its metadata, with a tail that fills no whole block.
    constexpr std::size_t SMALL_BYTES = 64 * 1024 + 100;
    // The most the kernel is asked to share at once, and more than that.
    constexpr std::size_t REQUEST_BYTES = 16 * 1024 * 1024;
    constexpr std::size_t LARGE_BYTES = REQUEST_BYTES + 1024 * 1024 + 100;
    constexpr std::size_t EQUAL = std::string::npos;
    struct Case {
        const char* pszName;
        std::size_t nSize;
        // The byte in which the file differs from the kept file, or EQUAL.
        std::size_t nDiffersAt;
    };
    const Case cases[] = {
        {"Equal", SMALL_BYTES, EQUAL},
        {"EqualBeyondOneRequest", LARGE_BYTES, EQUAL},
        {"FirstByteDiffers", SMALL_BYTES, 0},
        {"MiddleByteDiffers", SMALL_BYTES, SMALL_BYTES / 2},
        {"LastByteDiffers", SMALL_BYTES, SMALL_BYTES - 1},
        {"LastByteDiffersBeyondOneRequest", LARGE_BYTES, LARGE_BYTES - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string strFolder = btrfs.Path() + "/" + c.pszName;
        ASSERT_EQ(mkdir(strFolder.c_str(), 0755), 0);
        std::string strKeptBytes(c.nSize, '\0');
        for (std::size_t i = 0; i < strKeptBytes.size(); ++i)
            strKeptBytes[i] = static_cast<char>((i * 7919) >> 5);
        std::string strFileBytes = strKeptBytes;
        if (c.nDiffersAt != EQUAL)
            strFileBytes[c.nDiffersAt] = static_cast<char>(strFileBytes[c.nDiffersAt] ^ 0x5A);
        const std::string strKept = strFolder + "/keep.bin";
        const std::string strFile = strFolder + "/dup.bin";
        ASSERT_NO_FATAL_FAILURE(WriteBytes(strKept, strKeptBytes));
        ASSERT_NO_FATAL_FAILURE(WriteBytes(strFile, strFileBytes));
        // Written apart, the two start with storage of their own.
        const std::vector<CFileExtent> keptBefore = FileExtents(strKept);
        const std::vector<CFileExtent> fileBefore = FileExtents(strFile);
        ASSERT_FALSE(keptBefore.empty());
        ASSERT_FALSE(fileBefore.empty());
        ASSERT_FALSE(AllExtentsShared(strFile));
        ASSERT_NE(fileBefore, keptBefore);

        CActionRequest request;
        request.file = Recorded(strFile);
        request.others = {Recorded(strKept)};
        request.nMethod = METHOD_BYTES;
        const ino_t nBefore = InodeOf(strFile);
        const CActionResult result = VerifiedReflink(request);

        EXPECT_EQ(InodeOf(strFile), nBefore);
        // Compared whole, not printed: the contents run to MiB.
        EXPECT_TRUE(ReadFileBytes(strFile) == strFileBytes);
        EXPECT_TRUE(ReadFileBytes(strKept) == strKeptBytes);
        if (c.nDiffersAt == EQUAL) {
            EXPECT_EQ(result.check, EActionCheck::Passed);
            EXPECT_EQ(result.nError, 0) << ErrnoText(result.nError);
            EXPECT_TRUE(result.Succeeded());
            // Every byte of the file now lies where the same byte of the kept file does.
            EXPECT_EQ(FileExtents(strFile), FileExtents(strKept));
            EXPECT_TRUE(AllExtentsShared(strFile));
            EXPECT_TRUE(AllExtentsShared(strKept));
        } else {
            EXPECT_EQ(result.check, EActionCheck::NoOtherCopy);
            EXPECT_FALSE(result.Succeeded());
            EXPECT_NE(FileExtents(strFile), FileExtents(strKept));
            // Within one request nothing is shared at all (past it, the requests before the
            // one that differs may have shared equal ranges: the bytes stay the same).
            if (c.nSize <= REQUEST_BYTES) {
                EXPECT_EQ(FileExtents(strFile), fileBefore);
            }
        }
    }
}

// Each action of a file, for the tests of what happens between the last check and the act.
struct CActCase {
    const char* pszName;
    std::function<CActionResult(CGroupFixture&)> fnAct;
    // Where the action would put the file: its trash or target (none for delete and link).
    const char* pszPlace;
};

const CActCase ACT_CASES[] = {
    {"delete", [](CGroupFixture& f) { return VerifiedDelete(f.request); }, nullptr},
    {"trash", [](CGroupFixture& f) { return VerifiedTrash(f.request, f.dir / "Trash"); }, "Trash"},
    {"move",
     [](CGroupFixture& f) { return VerifiedMove(f.request, f.dir / "dest/moved.txt", true); },
     "dest"},
    {"link", [](CGroupFixture& f) { return VerifiedLink(f.request); }, nullptr},
};

// Clears the hook when a test ends, whatever happens.
struct CHookScope {
    explicit CHookScope(std::function<void(const CString&)> fnHook) {
        SetBeforeActHook(std::move(fnHook));
    }
    CHookScope(const CHookScope&) = delete;
    CHookScope& operator=(const CHookScope&) = delete;
    ~CHookScope() { SetBeforeActHook({}); }
};

TEST(VerifiedActions, AFileSwappedInAfterTheChecksIsNeverActedOn) {
    // The checked file is moved away and a stranger of the same size takes its name between
    // the last check and the act: the act finds out and leaves both alone.
    for (const CActCase& c : ACT_CASES) {
        SCOPED_TRACE(c.pszName);
        CGroupFixture f;
        const std::string strAway = f.dir / "tree/sub/away.txt";
        const ino_t nKept = InodeOf(f.strKeep);
        int nCalls = 0;
        const CHookScope hook([&](const CString& strPath) {
            ++nCalls;
            EXPECT_EQ(strPath, f.strDup);
            ASSERT_EQ(rename(f.strDup.c_str(), strAway.c_str()), 0);
            f.dir.WriteFile("tree/sub/dup.txt", "stranger!!");
        });
        const CActionResult result = c.fnAct(f);
        EXPECT_EQ(nCalls, 1);
        EXPECT_EQ(result.check, EActionCheck::FileChanged);
        EXPECT_EQ(ReadFileBytes(f.strDup), "stranger!!");
        EXPECT_EQ(ReadFileBytes(strAway), "same bytes");
        EXPECT_EQ(InodeOf(f.strKeep), nKept);
        // No private name is left behind, and nothing went to the trash or the target.
        EXPECT_EQ(NamesIn(f.dir / "tree/sub"), (std::vector<std::string>{"away.txt", "dup.txt"}));
        if (c.pszPlace) {
            EXPECT_FALSE(Exists(f.dir / c.pszPlace));
        }
    }
}

TEST(VerifiedActions, TheCopyThatStaysTakenAwayBeforeTheActPutsTheFileBack) {
    // Another run (keeping this file, removing the other) sets the copy that stays aside
    // right after this run checked it: this run must find it gone and leave its file, so one
    // copy remains whichever way the two runs interleave.
    for (const CActCase& c : ACT_CASES) {
        SCOPED_TRACE(c.pszName);
        CGroupFixture f;
        const std::string strAside = f.dir / "tree/.keep.txt.elsewhere";
        const ino_t nDup = InodeOf(f.strDup);
        const CHookScope hook(
            [&](const CString&) { ASSERT_EQ(rename(f.strKeep.c_str(), strAside.c_str()), 0); });
        const CActionResult result = c.fnAct(f);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(InodeOf(f.strDup), nDup);
        EXPECT_EQ(ReadFileBytes(f.strDup), "same bytes");
        EXPECT_EQ(NamesIn(f.dir / "tree/sub"), (std::vector<std::string>{"dup.txt"}));
        if (c.pszPlace) {
            EXPECT_FALSE(Exists(f.dir / c.pszPlace));
        }
    }
}

TEST(VerifiedActions, AnActThatFailsAfterTheChecksPutsTheFileBack) {
    // The trash and the move target are files, not folders: the file was already set aside
    // when the act fails, and it must stand under its own name again.
    const CActCase cases[] = {
        {"trash", [](CGroupFixture& f) { return VerifiedTrash(f.request, f.dir / "Trash"); },
         "Trash"},
        {"move",
         [](CGroupFixture& f) {
             return VerifiedMove(f.request, f.dir / "dest/sub/moved.txt", true);
         },
         "dest"},
    };
    for (const CActCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CGroupFixture f;
        f.dir.WriteFile(c.pszPlace, "not a folder");
        const ino_t nDup = InodeOf(f.strDup);
        const CActionResult result = c.fnAct(f);
        EXPECT_EQ(result.check, EActionCheck::Passed);
        EXPECT_NE(result.nError, 0);
        EXPECT_EQ(InodeOf(f.strDup), nDup);
        EXPECT_EQ(NamesIn(f.dir / "tree/sub"), (std::vector<std::string>{"dup.txt"}));
        EXPECT_EQ(ReadFileBytes(f.dir / c.pszPlace), "not a folder");
    }
}

TEST(VerifiedLink, AKeptFileWrittenToAfterTheComparisonIsNotLinkedTo) {
    // The kept file is rewritten between the comparison and the link: the duplicate would be
    // the last copy of the bytes compared, so it stays as it was.
    CGroupFixture f;
    const ino_t nDup = InodeOf(f.strDup);
    const CHookScope hook([&](const CString&) {
        f.dir.WriteFile("tree/keep.txt", "SAME BYTES");
        SetModified(f.strKeep, 3'000'000);
    });
    const CActionResult result = VerifiedLink(f.request);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(InodeOf(f.strDup), nDup);
    EXPECT_EQ(ReadFileBytes(f.strDup), "same bytes");
    EXPECT_EQ(NamesIn(f.dir / "tree/sub"), (std::vector<std::string>{"dup.txt"}));
}

} // namespace
