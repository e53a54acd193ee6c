#include "platform/FileTransfer.h"

#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool Exists(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0;
}

// Binary content with NUL bytes, larger than one copy buffer.
std::string SampleContent() {
    std::string str;
    for (int i = 0; i < 200000; ++i)
        str += static_cast<char>(i * 7 % 256);
    return str;
}

enum class EOp { Copy, Move };

int Transfer(EOp op, const std::string& strSource, const std::string& strTarget) {
    return op == EOp::Copy ? CopyFileNoReplace(strSource, strTarget)
                           : MoveFileNoReplace(strSource, strTarget);
}

class TransferCases : public testing::TestWithParam<EOp> {};

TEST_P(TransferCases, TransfersContentExactly) {
    CTempDir dir;
    const std::string strContent = SampleContent();
    const std::string strSource = dir.WriteFile("src/file.bin", strContent);
    dir.MakeDir("dest");
    ASSERT_EQ(Transfer(GetParam(), strSource, dir / "dest/file.bin"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "dest/file.bin"), strContent);
    EXPECT_EQ(Exists(strSource), GetParam() == EOp::Copy);
}

TEST_P(TransferCases, NeverOverwritesAndReportsWhy) {
    CTempDir dir;
    const std::string strSource = dir.WriteFile("src/file.txt", "new");
    const std::string strTarget = dir.WriteFile("dest/file.txt", "old");
    EXPECT_EQ(Transfer(GetParam(), strSource, strTarget), EEXIST);
    EXPECT_EQ(ReadFileBytes(strTarget), "old");
    EXPECT_EQ(ReadFileBytes(strSource), "new");
    // A file onto itself is the same case.
    EXPECT_EQ(Transfer(GetParam(), strSource, strSource), EEXIST);
    EXPECT_EQ(ReadFileBytes(strSource), "new");
    // A dangling link in the target's place is not written through.
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dest/link.txt").c_str()), 0);
    EXPECT_EQ(Transfer(GetParam(), strSource, dir / "dest/link.txt"), EEXIST);
    EXPECT_FALSE(Exists(dir / "nowhere"));
}

TEST_P(TransferCases, MissingSourceOrFolderFailsCleanly) {
    CTempDir dir;
    const std::string strSource = dir.WriteFile("src/file.txt", "x");
    EXPECT_EQ(Transfer(GetParam(), dir / "src/gone.txt", dir / "t.txt"), ENOENT);
    EXPECT_FALSE(Exists(dir / "t.txt"));
    EXPECT_EQ(Transfer(GetParam(), strSource, dir / "no/such/folder/t.txt"), ENOENT);
    EXPECT_TRUE(Exists(strSource));
}

TEST_P(TransferCases, WorksAcrossFileSystems) {
    CTempDir dir;
    const char* pszOther = "/dev/shm";
    struct stat here {};
    struct stat there {};
    if (stat(pszOther, &there) != 0 || stat(dir.Path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev || access(pszOther, W_OK) != 0)
        GTEST_SKIP() << "no second writable file system on this machine";
    const std::string strContent = SampleContent();
    const std::string strSource = dir.WriteFile("file.bin", strContent);
    const std::string strTarget =
        std::string(pszOther) + "/twinsift-transfer-" + std::to_string(getpid()) + ".bin";
    ASSERT_EQ(Transfer(GetParam(), strSource, strTarget), 0);
    EXPECT_EQ(ReadFileBytes(strTarget), strContent);
    EXPECT_EQ(Exists(strSource), GetParam() == EOp::Copy);
    // Back again onto a name that exists: refused, nothing changed.
    const std::string strBack = dir.WriteFile("back.bin", "keep");
    EXPECT_EQ(Transfer(GetParam(), strTarget, strBack), EEXIST);
    EXPECT_EQ(ReadFileBytes(strBack), "keep");
    unlink(strTarget.c_str());
}

INSTANTIATE_TEST_SUITE_P(Both, TransferCases, testing::Values(EOp::Copy, EOp::Move),
                         [](const auto& info) {
                             return info.param == EOp::Copy ? "Copy" : "Move";
                         });

// Runs in a child whose files may not grow past 4 KiB, so that every write past it fails.
[[noreturn]] void CopyUnderFileSizeLimit(const std::string& strSource,
                                         const std::string& strTarget) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int nError = CopyFileNoReplace(strSource, strTarget);
    _exit(nError == EFBIG && !Exists(strTarget) ? 0 : 1);
}

TEST(FileTransfer, FailedCopyLeavesNoHalfWrittenTarget) {
    CTempDir dir;
    const std::string strSource = dir.WriteFile("big.bin", SampleContent());
    const std::string strTarget = dir / "copy.bin";
    EXPECT_EXIT(CopyUnderFileSizeLimit(strSource, strTarget), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(Exists(strTarget));
}

TEST(FileTransfer, DeleteRemovesOnlyFilesAndSaysWhyNot) {
    CTempDir dir;
    const std::string strFile = dir.WriteFile("f.txt", "x");
    dir.MakeDir("folder");
    EXPECT_EQ(DeleteFileAt(strFile), 0);
    EXPECT_FALSE(Exists(strFile));
    EXPECT_EQ(DeleteFileAt(strFile), ENOENT);
    EXPECT_EQ(DeleteFileAt(dir / "folder"), EISDIR);
    EXPECT_TRUE(Exists(dir / "folder"));
}

// A sparse file: nLength bytes long, with data only in the given ranges (offset, bytes).
void MakeSparse(const std::string& strPath, off_t nLength,
                std::initializer_list<std::pair<off_t, std::size_t>> data) {
    const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, nLength), 0);
    for (const auto& [nOffset, nBytes] : data) {
        std::string strChunk(nBytes, '\0');
        for (std::size_t i = 0; i < nBytes; ++i)
            strChunk[i] = static_cast<char>('a' + (nOffset / 4096 + i) % 26);
        ASSERT_EQ(pwrite(fd, strChunk.data(), nBytes, nOffset), static_cast<ssize_t>(nBytes));
    }
    ASSERT_EQ(close(fd), 0);
}

int g_nProgressPipe = -1;

// The copy's progress hook in the child: tell the parent the copy is under way, then wait to
// be killed.
void PauseAfterFirstPiece(std::int64_t) {
    const char ch = 'x';
    if (write(g_nProgressPipe, &ch, 1) != 1)
        _exit(3);
    for (;;)
        pause();
}

// Both ways a copy is written before it gets its name: an unnamed file, or a hidden temporary
// name where the file system cannot make an unnamed file.
class CopyWayTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetCopyByTemporaryName(GetParam()); }
    void TearDown() override { SetCopyByTemporaryName(false); }
};

// The names in a folder, hidden ones included.
std::vector<std::string> NamesIn(const std::string& strFolder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(strFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(CopyWayTest, CopiesCompletelyAndLeavesNoTemporaryFile) {
    CTempDir dir;
    const std::string strContent = SampleContent();
    const std::string strSource = dir.WriteFile("src/file.bin", strContent);
    const std::string strDest = dir.MakeDir("dest");
    ASSERT_EQ(CopyFileNoReplace(strSource, strDest + "/file.bin"), 0);
    EXPECT_EQ(ReadFileBytes(strDest + "/file.bin"), strContent);
    dir.WriteFile("dest/taken.bin", "keep");
    EXPECT_EQ(CopyFileNoReplace(strSource, strDest + "/taken.bin"), EEXIST);
    EXPECT_EQ(ReadFileBytes(strDest + "/taken.bin"), "keep");
    EXPECT_EQ(NamesIn(strDest), (std::vector<std::string>{"file.bin", "taken.bin"}));
}

// Runs in a child whose files may not grow past 4 KiB; returns through its exit status
// whether the copy failed for that reason and left the folder as it was.
[[noreturn]] void CopyUnderLimitLeavingNothing(const std::string& strSource,
                                               const std::string& strDest) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int nError = CopyFileNoReplace(strSource, strDest + "/copy.bin");
    _exit(nError == EFBIG && NamesIn(strDest).empty() ? 0 : 1);
}

TEST_P(CopyWayTest, FailedCopyLeavesNothingBehind) {
    CTempDir dir;
    const std::string strSource = dir.WriteFile("big.bin", SampleContent());
    const std::string strDest = dir.MakeDir("dest");
    EXPECT_EXIT(CopyUnderLimitLeavingNothing(strSource, strDest), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(NamesIn(strDest).empty());
}

TEST_P(CopyWayTest, CopyKilledPartWayLeavesNoFileUnderTheFinalName) {
    CTempDir dir;
    const std::string strSource = dir / "big.bin";
    MakeSparse(strSource, off_t{256} << 20, {{0, 24 << 20}, {off_t{200} << 20, 1 << 20}});
    const std::string strDest = dir.MakeDir("dest");
    const std::string strTarget = strDest + "/big.bin";
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        g_nProgressPipe = pipeFds[1];
        SetCopyProgressHook(&PauseAfterFirstPiece);
        CopyFileNoReplace(strSource, strTarget);
        _exit(2); // the hook never lets the copy finish
    }
    close(pipeFds[1]);
    char ch = 0;
    const ssize_t nRead = read(pipeFds[0], &ch, 1);
    close(pipeFds[0]);
    // The copy has written its first piece and is held there.
    EXPECT_EQ(nRead, 1);
    EXPECT_FALSE(Exists(strTarget));
    kill(pid, SIGKILL);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL);
    // Nothing under the final name. An unnamed file leaves nothing at all; a hidden
    // temporary file is all a kill can leave in the other way.
    EXPECT_FALSE(Exists(strTarget));
    const std::vector<std::string> names = NamesIn(strDest);
    if (GetParam()) {
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(".twinsift-copy-", 0), 0u) << names[0];
        unlink((strDest + "/" + names[0]).c_str());
    } else {
        EXPECT_TRUE(names.empty());
    }
    // The same copy, left alone, completes, holes and all.
    ASSERT_EQ(CopyFileNoReplace(strSource, strTarget), 0);
    struct stat st {};
    ASSERT_EQ(stat(strTarget.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t{256} << 20);
    EXPECT_LT(st.st_blocks * 512, 32 << 20);
}

struct CFileFacts {
    struct stat st {};
    std::string strContent;
};

CFileFacts FactsOf(const std::string& strPath) {
    CFileFacts facts;
    EXPECT_EQ(lstat(strPath.c_str(), &facts.st), 0) << strPath;
    facts.strContent = ReadFileBytes(strPath);
    return facts;
}

// Copies and moves (within one file system and across two) keep the owner, the permission
// bits, the times and the holes.
TEST(FileTransfer, KeepsOwnerModeTimesAndHoles) {
    const bool bRoot = geteuid() == 0;
    CTmpfsMount mount;
    struct Case {
        const char* pszName;
        EOp op;
        bool bOtherFileSystem;
    };
    const Case cases[] = {{"CopySameFileSystem", EOp::Copy, false},
                          {"CopyOtherFileSystem", EOp::Copy, true},
                          {"MoveOtherFileSystem", EOp::Move, true}};
    for (const Case& c : cases) {
        if (c.bOtherFileSystem && !mount.IsMounted()) {
            std::cout << "[ SKIPPED ] " << c.pszName << ": " << mount.SkipReason() << "\n";
            continue;
        }
        CTempDir dir;
        const std::string strSource = dir / "sparse.bin";
        constexpr off_t LENGTH = off_t{16} << 20;
        MakeSparse(strSource, LENGTH, {{0, 1 << 20}, {off_t{8} << 20, 4096}});
        ASSERT_EQ(chmod(strSource.c_str(), 0640), 0);
        if (bRoot) {
            ASSERT_EQ(chown(strSource.c_str(), 65534, 65534), 0);
        }
        const timespec times[2] = {{1'111'111'111, 123'456'789}, {1'222'222'222, 987'654'321}};
        ASSERT_EQ(utimensat(AT_FDCWD, strSource.c_str(), times, 0), 0);
        const CFileFacts before = FactsOf(strSource);
        const std::string strTarget =
            (c.bOtherFileSystem ? mount.Path() : dir.Path()) + "/" + c.pszName + ".bin";
        ASSERT_EQ(Transfer(c.op, strSource, strTarget), 0) << c.pszName;
        const CFileFacts after = FactsOf(strTarget);
        EXPECT_EQ(after.strContent, before.strContent) << c.pszName;
        EXPECT_EQ(after.st.st_size, LENGTH) << c.pszName;
        EXPECT_EQ(after.st.st_mode & 07777, 0640u) << c.pszName;
        EXPECT_EQ(after.st.st_mtim.tv_sec, times[1].tv_sec) << c.pszName;
        EXPECT_EQ(after.st.st_mtim.tv_nsec, times[1].tv_nsec) << c.pszName;
        if (bRoot) {
            EXPECT_EQ(after.st.st_uid, 65534u) << c.pszName;
            EXPECT_EQ(after.st.st_gid, 65534u) << c.pszName;
        }
        // 16 MiB long, a little over 1 MiB of data: the holes stayed holes.
        EXPECT_LT(after.st.st_blocks * 512, 4 << 20) << c.pszName;
        EXPECT_EQ(Exists(strSource), c.op == EOp::Copy) << c.pszName;
        unlink(strTarget.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, CopyWayTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TemporaryName" : "Unnamed"; });

} // namespace
