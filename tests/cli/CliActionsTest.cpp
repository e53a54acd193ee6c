// The actions of twinsift-cli: the built program on fixture trees, and the action runner
// in-process where a file must change between the search and the action.
#include "actions/KeepRule.h"
#include "cli/ActionRunner.h"
#include "engine/CompareMethod.h"
#include "group/GroupedSearch.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/BtrfsImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

#include <array>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything an action could change under a folder: per entry its type, size, modification
// time, inode, link count and bytes.
std::string Listing(const std::string& strRoot) {
    // Keying a map by path makes the listing independent of the directory walk's order, so two
    // listings are equal exactly when every entry's line is.
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(strRoot)) {
        const std::string strPath = entry.path().string();
        struct stat st {};
        // lstat does not follow a symbolic link, so the link is listed as itself. An entry that
        // vanishes during the walk is left out.
        if (lstat(strPath.c_str(), &st) != 0)
            continue;
        std::ostringstream line;
        // The inode and the nanosecond time let a file replaced by one with identical bytes still
        // change its line.
        line << std::oct << st.st_mode << std::dec << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec
             << '.' << st.st_mtim.tv_nsec << ' ' << st.st_ino << ' ' << st.st_nlink;
        if (S_ISREG(st.st_mode))
            line << ' ' << ReadFileBytes(strPath);
        // The key is the path relative to strRoot, so listings of the same tree taken at different
        // times line up.
        entries[strPath.substr(strRoot.size())] = line.str();
    }
    std::string strListing;
    for (const auto& [strPath, strLine] : entries)
        strListing += strPath + ": " + strLine + "\n";
    return strListing;
}

ino_t InodeOf(const std::string& strPath) {
    struct stat st {};
    // 0 when lstat fails, so a missing file compares as inode 0.
    return lstat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool Exists(const std::string& strPath) {
    struct stat st {};
    // A dangling symbolic link counts as existing, since lstat does not follow it.
    return lstat(strPath.c_str(), &st) == 0;
}

// A reference folder and an inbox that holds copies of two of its files and one file of its
// own.
struct CReferenceTree {
    CTempDir dir;
    std::string strRef = dir.MakeDir("ref");
    std::string strInbox = dir.MakeDir("inbox");
    // p1 and p2 are identical inside the reference folder itself. p1copy matches them, p3copy
    // matches p3, and unique matches nothing.
    std::string strP1 = dir.WriteFile("ref/p1", "photo bytes");
    std::string strP2 = dir.WriteFile("ref/p2", "photo bytes");
    std::string strP3 = dir.WriteFile("ref/sub/p3", "other bytes");
    std::string strCopy1 = dir.WriteFile("inbox/p1copy", "photo bytes");
    std::string strUnique = dir.WriteFile("inbox/unique", "unique bytes");
    std::string strCopy3 = dir.WriteFile("inbox/x/p3copy", "other bytes");
};

TEST(CliActions, OnlyTheOtherFoldersCopiesAreActedOnAndADryRunChangesNothing) {
    // One row per action; bShowsKept and bMoves decide the shape of each acted-on line.
    struct Case {
        const char* pszAction;
        // The line of each acted-on file after its path ("", " -> kept", " -> target").
        bool bShowsKept;
        bool bMoves;
    };
    const Case cases[] = {
        {"--delete", false, false},
        {"--trash", false, false},
        {"--link", true, false},
        {"--move-to", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszAction);
        // A fresh tree for each action, because the previous case's real run changed its tree.
        CReferenceTree tree;
        const std::string strOut = tree.dir / "moved";
        const std::string strXdg = tree.dir.MakeDir("xdg");
        // env sets XDG_DATA_HOME and then runs the program, so a trashed file lands under the
        // temporary xdg folder.
        std::vector<std::string> args = {"/usr/bin/env",    "XDG_DATA_HOME=" + strXdg,
                                         TWINSIFT_CLI_PATH, "-r",
                                         "--reference",     tree.strRef,
                                         tree.strInbox,     c.pszAction};
        if (c.bMoves)
            args.push_back(strOut);

        // --move-to maps to "move", and any other action not listed falls through to "link".
        const std::string strVerb = c.bMoves                                 ? "move"
                                    : std::string(c.pszAction) == "--delete" ? "delete"
                                    : std::string(c.pszAction) == "--trash"  ? "trash"
                                                                             : "link";
        // For --link the line is "link <inbox>/p1copy -> <ref>/p1". For --move-to it is "move
        // <inbox>/x/p3copy -> <moved>/x/p3copy", keeping the path under the inbox.
        auto actedLine = [&](const std::string& strFile, const std::string& strKept,
                             const std::string& strRelative) {
            std::string strLine = strVerb + " " + strFile;
            if (c.bShowsKept)
                strLine += " -> " + strKept;
            if (c.bMoves)
                strLine += " -> " + strOut + "/" + strRelative;
            return strLine + "\n";
        };
        // Only reference files are kept and only inbox copies are acted on. p2, which repeats p1
        // inside the reference folder, is never printed.
        const std::string strExpected =
            "keep " + tree.strP1 + "\n" + actedLine(tree.strCopy1, tree.strP1, "p1copy") + "keep " +
            tree.strP3 + "\n" + actedLine(tree.strCopy3, tree.strP3, "x/p3copy");

        // Listing covers inodes, times and bytes, so the dry run may not touch even a file's
        // metadata.
        const std::string strBefore = Listing(tree.dir.Path());
        std::vector<std::string> dryArgs = args;
        dryArgs.push_back("--dry-run");
        const CChildResult dry = RunChild(dryArgs);
        EXPECT_EQ(dry.nStatus, 0) << dry.strErr;
        EXPECT_EQ(dry.strOut, strExpected);
        EXPECT_EQ(Listing(tree.dir.Path()), strBefore) << "the dry run changed the tree";

        const std::string strRefBefore = ReadFileBytes(tree.strP1) + ReadFileBytes(tree.strP3);
        // Taken before the real run, so any replacement of a reference file would show as a new
        // inode.
        const ino_t nRefInodes[] = {InodeOf(tree.strP1), InodeOf(tree.strP2), InodeOf(tree.strP3)};
        const CChildResult run = RunChild(args);
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        // The dry run printed exactly what was then done.
        EXPECT_EQ(run.strOut, dry.strOut);

        // The reference folder is never touched; the inbox's own file neither.
        EXPECT_EQ(InodeOf(tree.strP1), nRefInodes[0]);
        EXPECT_EQ(InodeOf(tree.strP2), nRefInodes[1]);
        EXPECT_EQ(InodeOf(tree.strP3), nRefInodes[2]);
        EXPECT_EQ(ReadFileBytes(tree.strP1) + ReadFileBytes(tree.strP3), strRefBefore);
        EXPECT_EQ(ReadFileBytes(tree.strUnique), "unique bytes");

        const std::string strAction = c.pszAction;
        // A link makes each copy another name of its kept file, so the copies take the reference
        // inodes.
        if (strAction == "--link") {
            EXPECT_EQ(InodeOf(tree.strCopy1), nRefInodes[0]);
            EXPECT_EQ(InodeOf(tree.strCopy3), nRefInodes[2]);
            EXPECT_EQ(ReadFileBytes(tree.strCopy1), "photo bytes");
        } else {
            // Delete, trash and move all remove the copies' inbox names.
            EXPECT_FALSE(Exists(tree.strCopy1));
            EXPECT_FALSE(Exists(tree.strCopy3));
        }
        if (strAction == "--trash") {
            // A trashed file keeps its base name under Trash/files, and its .trashinfo file
            // records the path it came from.
            EXPECT_EQ(ReadFileBytes(strXdg + "/Trash/files/p1copy"), "photo bytes");
            EXPECT_EQ(ReadFileBytes(strXdg + "/Trash/files/p3copy"), "other bytes");
            EXPECT_NE(ReadFileBytes(strXdg + "/Trash/info/p1copy.trashinfo")
                          .find("Path=" + tree.strCopy1),
                      std::string::npos);
        }
        if (c.bMoves) {
            // The moved folder did not exist before the run; the move creates it and rebuilds x/
            // from the inbox.
            EXPECT_EQ(ReadFileBytes(strOut + "/p1copy"), "photo bytes");
            EXPECT_EQ(ReadFileBytes(strOut + "/x/p3copy"), "other bytes");
        }
    }
}

TEST(CliActions, LinkLeavesOneInodeAndTheSameBytesUnderEveryName) {
    CTempDir dir;
    const std::string strContent(100000, 'q');
    const std::vector<std::string> names = {dir.WriteFile("a", strContent),
                                            dir.WriteFile("b", strContent),
                                            dir.WriteFile("sub/c", strContent)};
    // Three identical files, one in a subfolder, with no reference folder.
    const CChildResult result = RunCliBinary({"-r", "--link", dir.Path()});
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    for (const std::string& strName : names) {
        SCOPED_TRACE(strName);
        struct stat st {};
        ASSERT_EQ(lstat(strName.c_str(), &st), 0);
        // Every name shares the first name's inode, and a link count of 3 means no name outside
        // these three holds it.
        EXPECT_EQ(st.st_ino, InodeOf(names.front()));
        EXPECT_EQ(st.st_nlink, 3u);
        EXPECT_EQ(ReadFileBytes(strName), strContent);
    }
    // No temporary name is left behind.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        left.push_back(entry.path().string());
    // Sorted because the walk has no fixed order; the expected order is a, b, sub, sub/c.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{names[0], names[1], dir / "sub", names[2]}));
    // A second run finds one file under three names: nothing to do.
    const CChildResult again = RunCliBinary({"-r", "--link", dir.Path()});
    EXPECT_EQ(again.nStatus, 0);
    EXPECT_EQ(again.strOut, "");
}

TEST(CliActions, MoveToAcrossFileSystemsNeverOverwrites) {
    // The target is a tmpfs mount, so a move there crosses file systems.
    CTmpfsMount target;
    if (!target.IsMounted())
        GTEST_SKIP() << target.SkipReason();
    CTempDir dir;
    const std::string strKept = dir.WriteFile("root/a", "data");
    const std::string strMoved = dir.WriteFile("root/sub/b", "data");
    const std::string strBlocked = dir.WriteFile("root/sub/c", "data");
    // sub/c already exists at the target, so moving root/sub/c there would overwrite it.
    ASSERT_EQ(mkdir((target.Path() + "/sub").c_str(), 0755), 0);
    const std::string strExisting = target.Path() + "/sub/c";
    {
        std::FILE* pFile = std::fopen(strExisting.c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fputs("existing", pFile);
        std::fclose(pFile);
    }
    const CChildResult result = RunCliBinary({"-r", "--move-to", target.Path(), dir / "root"});
    // Exit 1 when an action failed. Standard output lists only what was done, so c is absent.
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.strOut,
              "keep " + strKept + "\nmove " + strMoved + " -> " + target.Path() + "/sub/b\n");
    EXPECT_NE(result.strErr.find("failed to move " + strBlocked), std::string::npos)
        << result.strErr;
    EXPECT_NE(result.strErr.find("1 of 2 actions were not done"), std::string::npos)
        << result.strErr;
    EXPECT_EQ(ReadFileBytes(target.Path() + "/sub/b"), "data");
    EXPECT_FALSE(Exists(strMoved));
    // Both the target's existing file and the blocked source keep their bytes.
    EXPECT_EQ(ReadFileBytes(strExisting), "existing");
    EXPECT_EQ(ReadFileBytes(strBlocked), "data");
    EXPECT_EQ(ReadFileBytes(strKept), "data");
}

TEST(CliActions, RefusedRunsTouchNothing) {
    CTempDir dir;
    dir.WriteFile("a/report", "same");
    dir.WriteFile("b/report", "same");
    struct Case {
        std::vector<std::string> args;
        const char* pszWhy;
    };
    // Each case pairs the options of a refused run with text its error must contain.
    const Case cases[] = {
        {{"-m", "name", "--delete"}, "-m name"},
        {{"-m", "name", "--link", "--dry-run"}, "-m name"},
        {{"--json", "--trash"}, "--json"},
        {{"--engine", "index", "--delete"}, "grouped engine"},
    };
    // One listing serves every case, since no refused run may change the tree.
    const std::string strBefore = Listing(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // -r goes first and the folder last, around each case's own options.
        args.insert(args.begin(), "-r");
        args.push_back(dir.Path());
        const CChildResult result = RunCliBinary(args);
        // Status 2, nothing on standard output, and the reason named on standard error.
        EXPECT_EQ(result.nStatus, 2);
        EXPECT_EQ(result.strOut, "");
        EXPECT_NE(result.strErr.find(c.pszWhy), std::string::npos) << result.strErr;
        EXPECT_EQ(Listing(dir.Path()), strBefore);
    }
}

// CRC-32 (the reflected 0xEDB88320 form) and its table, for forging a collision.
struct CCrcTables {
    // forward[i] is byte i put through eight shift-and-xor steps; Register steps with it.
    std::array<std::uint32_t, 256> forward{};
    // Indexed by the top byte of a forward entry: the entry shifted left by 8, with its index.
    std::array<std::uint32_t, 256> backward{};
    CCrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t nValue = i;
            for (int k = 0; k < 8; ++k)
                nValue = (nValue & 1) ? (nValue >> 1) ^ 0xEDB88320u : nValue >> 1;
            forward[i] = nValue;
            // backward is indexed by each forward entry's top byte. Those 256 top bytes are all
            // different, so every slot is written exactly once.
            backward[nValue >> 24] = (nValue << 8) ^ i;
        }
    }
    std::uint32_t Register(const std::string& strData) const {
        // The running register starts from all ones, with none of the final inversion that Crc
        // adds.
        std::uint32_t nReg = 0xFFFFFFFFu;
        for (const char ch : strData)
            nReg = forward[(nReg ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (nReg >> 8);
        return nReg;
    }
    std::uint32_t Crc(const std::string& strData) const { return ~Register(strData); }
    // strPrefix followed by four bytes that make its CRC-32 equal nWanted.
    std::string Forge(const std::string& strPrefix, std::uint32_t nWanted) const {
        // The register after the prefix, split into four little-endian bytes, seeds the tail.
        std::uint32_t nForward = Register(strPrefix);
        std::string strTail(4, '\0');
        for (int i = 0; i < 4; ++i)
            strTail[i] = static_cast<char>((nForward >> (8 * i)) & 0xFF);
        // The walk starts from the register that a CRC of nWanted ends with and undoes the four
        // tail steps one by one. The bytes it ends on become the tail.
        std::uint32_t nBackward = ~nWanted;
        for (int i = 3; i >= 0; --i)
            nBackward = (nBackward << 8) ^ backward[nBackward >> 24] ^
                        static_cast<unsigned char>(strTail[i]);
        for (int i = 0; i < 4; ++i)
            strTail[i] = static_cast<char>((nBackward >> (8 * i)) & 0xFF);
        return strPrefix + strTail;
    }
};

TEST(CliActions, ACrc32CollisionIsNeverActedOn) {
    const CCrcTables crc;
    // 27 bytes plus XXXX; Forge's prefix is also 27 bytes plus four, so both strings are 31 bytes
    // long.
    const std::string strFirst = "the first file's own bytes.XXXX";
    const std::string strSecond = crc.Forge("other content of equal size", crc.Crc(strFirst));
    ASSERT_EQ(strSecond.size(), strFirst.size());
    ASSERT_NE(strSecond, strFirst);
    ASSERT_EQ(crc.Crc(strSecond), crc.Crc(strFirst));

    CTempDir dir;
    const std::string strA = dir.WriteFile("a", strFirst);
    const std::string strB = dir.WriteFile("b", strSecond);
    // The CRC method pairs them: that is what it compares.
    const CChildResult listed = RunCliBinary({"-m", "crc", dir.Path()});
    ASSERT_EQ(listed.nStatus, 0);
    // Each group prints one path per line, followed by a blank line.
    ASSERT_EQ(listed.strOut, strA + "\n" + strB + "\n\n");

    for (const char* pszAction : {"--delete", "--link", "--trash"}) {
        SCOPED_TRACE(pszAction);
        const std::string strBefore = Listing(dir.Path());
        const CChildResult acted =
            RunChild({"/usr/bin/env", "XDG_DATA_HOME=" + dir / "xdg", TWINSIFT_CLI_PATH, "-m",
                      "crc", pszAction, dir.Path()});
        // Exit 1 with nothing printed. b is named on standard error, and the tree, bytes included,
        // is unchanged.
        EXPECT_EQ(acted.nStatus, 1);
        EXPECT_EQ(acted.strOut, "");
        EXPECT_NE(acted.strErr.find(strB), std::string::npos) << acted.strErr;
        EXPECT_EQ(Listing(dir.Path()), strBefore);
    }
}

TEST(CliActions, ReflinkIsRefusedClearlyWhereTheFileSystemCannot) {
    CTmpfsMount tmpfs;
    if (!tmpfs.IsMounted())
        GTEST_SKIP() << tmpfs.SkipReason();
    const std::string strA = tmpfs.Path() + "/a";
    const std::string strB = tmpfs.Path() + "/b";
    for (const std::string& strPath : {strA, strB}) {
        std::FILE* pFile = std::fopen(strPath.c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fputs("shared bytes", pFile);
        std::fclose(pFile);
    }
    const std::string strBefore = Listing(tmpfs.Path());
    // tmpfs cannot share storage, so reflinking b onto a has to fail without touching either file.
    const CChildResult result = RunCliBinary({"--reflink", tmpfs.Path()});
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.strOut, "");
    EXPECT_NE(result.strErr.find("failed to reflink " + strB +
                                 ": Nothing was done: this file system cannot share storage"),
              std::string::npos)
        << result.strErr;
    // The listing includes inodes, times and bytes, so a partial attempt would show.
    EXPECT_EQ(Listing(tmpfs.Path()), strBefore);
}

TEST(CliActions, ReflinkSharesStorageOnBtrfs) {
    CBtrfsImage btrfs;
    if (!btrfs.IsMounted())
        GTEST_SKIP() << btrfs.SkipReason();
    // Larger than one request of the kernel's, with a tail that fills no whole block.
    std::string strContent(17 * 1024 * 1024 + 100, '\0');
    for (std::size_t i = 0; i < strContent.size(); ++i)
        strContent[i] = static_cast<char>((i * 7919) >> 5);
    const std::string strA = btrfs.Path() + "/a";
    const std::string strB = btrfs.Path() + "/b";
    for (const std::string& strPath : {strA, strB}) {
        std::FILE* pFile = std::fopen(strPath.c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        ASSERT_EQ(std::fwrite(strContent.data(), 1, strContent.size(), pFile), strContent.size());
        std::fclose(pFile);
    }
    // Flushes both files before their extents are inspected.
    ASSERT_TRUE(RunChild({"/bin/sync"}).nStatus == 0);
    // b shares no storage before the run, so any sharing afterwards comes from the run.
    ASSERT_FALSE(AllExtentsShared(strB));
    const struct stat before = [&] {
        struct stat st {};
        lstat(strB.c_str(), &st);
        return st;
    }();
    const CChildResult result = RunCliBinary({"--reflink", btrfs.Path()});
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_EQ(result.strOut, "keep " + strA + "\nreflink " + strB + " -> " + strA + "\n");
    // Compared whole, not printed: a failure's diff of two 17 MiB strings would exhaust memory.
    EXPECT_TRUE(ReadFileBytes(strB) == strContent);
    // A reflink keeps b as the same inode, unlike --link, which made each copy another name of its
    // kept file.
    EXPECT_EQ(InodeOf(strB), before.st_ino);
    EXPECT_TRUE(AllExtentsShared(strB));
    EXPECT_TRUE(AllExtentsShared(strA));
    // Shared with each other: every byte of one lies where the same byte of the other does.
    EXPECT_EQ(FileExtents(strB), FileExtents(strA));
}

// The search's groups of a folder, as the command line plans them.
std::vector<CPlannedGroup> PlanFolder(const std::string& strFolder) {
    CGroupedProgress progress;
    CSearchInputs inputs;
    inputs.roots.push_back({strFolder, false});
    inputs.bRecursive = true;
    const CGroupedResult result = RunGroupedSearch(inputs, METHOD_BYTES, progress);
    // With EKeepRule::First, the tests below find a0 and b0 kept.
    return PlanGroups(result.groups, EKeepRule::First, {});
}

TEST(CliActions, FilesChangedAfterTheSearchAreSkipped) {
    CTempDir dir;
    const std::string strKept = dir.WriteFile("a0", "twelve bytes");
    const std::string strGrown = dir.WriteFile("a1", "twelve bytes");
    const std::string strRewritten = dir.WriteFile("a2", "twelve bytes");
    const std::string strReplaced = dir.WriteFile("a3", "twelve bytes");
    const std::string strSteady = dir.WriteFile("a4", "twelve bytes");
    const std::string strOtherKept = dir.WriteFile("b0", "other group");
    const std::string strOtherCopy = dir.WriteFile("b1", "other group");
    const std::vector<CPlannedGroup> planned = PlanFolder(dir.Path());
    // Group a holds a0 to a4, and group b holds b0 and b1.
    ASSERT_EQ(planned.size(), 2u);

    // Between the search and the action: one file grows, one is rewritten with other bytes
    // of the same size and its old time, one is replaced by another file with the same
    // bytes, and the second group's kept file changes.
    dir.WriteFile("a1", "twelve bytes and more");
    struct stat st {};
    ASSERT_EQ(lstat(strRewritten.c_str(), &st), 0);
    dir.WriteFile("a2", "TWELVE BYTES");
    // a2's old access and modification times are put back, so only its bytes differ from what the
    // search saw.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, strRewritten.c_str(), times, 0), 0);
    // Removing and rewriting a3 makes it another file with the same bytes.
    ASSERT_EQ(unlink(strReplaced.c_str()), 0);
    dir.WriteFile("a3", "twelve bytes");
    // The kept file of group b changes, so that whole group is skipped.
    dir.WriteFile("b0", "other GROUP");

    CCliOptions options;
    options.action = EAction::Delete;
    std::ostringstream out;
    std::ostringstream err;
    const CActionTally tally = RunActions(planned, options, CCliRoots{}, "", out, err);
    // Five planned: a1 to a4 and b1. Four failed: a1, a2, a3 and the skipped b1, leaving a4 as the
    // only delete.
    EXPECT_EQ(tally.nPlanned, 5u);
    EXPECT_EQ(tally.nFailed, 4u);
    EXPECT_EQ(out.str(), "keep " + strKept + "\ndelete " + strSteady + "\n");
    // Other bytes under the old size and time pass the identity check; the byte comparison
    // with the kept file stops them.
    EXPECT_NE(err.str().find("failed to delete " + strRewritten +
                             ": Nothing was done: no other file of its group"),
              std::string::npos)
        << err.str();
    for (const std::string& strPath : {strGrown, strReplaced})
        EXPECT_NE(err.str().find("Warning: skipped " + strPath +
                                 ": Nothing was done: the file "
                                 "has been changed"),
                  std::string::npos)
            << err.str();
    EXPECT_NE(err.str().find("skipped the group of " + strOtherKept), std::string::npos)
        << err.str();
    // a4 is the only file gone; the six other files must all remain.
    EXPECT_FALSE(Exists(strSteady));
    for (const std::string& strPath :
         {strKept, strGrown, strRewritten, strReplaced, strOtherKept, strOtherCopy})
        EXPECT_TRUE(Exists(strPath)) << strPath;
}

TEST(CliActions, AStopBetweenFilesLeavesTheRestAlone) {
    CTempDir dir;
    const std::string strKept = dir.WriteFile("a0", "copy");
    const std::vector<std::string> copies = {
        dir.WriteFile("a1", "copy"), dir.WriteFile("a2", "copy"), dir.WriteFile("a3", "copy")};
    // One group: a0 is kept and a1 to a3 are its copies.
    const std::vector<CPlannedGroup> planned = PlanFolder(dir.Path());
    CCliOptions options;
    options.action = EAction::Delete;
    std::ostringstream out;
    std::ostringstream err;
    int nAsked = 0;
    // Ctrl-C arrives while the first file is acted on: it is seen before the second.
    const CActionTally tally =
        RunActions(planned, options, CCliRoots{}, "", out, err, [&nAsked] { return ++nAsked > 1; });
    EXPECT_TRUE(tally.bStopped);
    // A stop counts as no failure.
    EXPECT_EQ(tally.nFailed, 0u);
    EXPECT_EQ(out.str(), "keep " + strKept + "\ndelete " + copies[0] + "\n");
    EXPECT_FALSE(Exists(copies[0]));
    EXPECT_TRUE(Exists(copies[1]));
    EXPECT_TRUE(Exists(copies[2]));
    EXPECT_TRUE(Exists(strKept));
}

TEST(CliActions, MoveToMakesNoFolderForAChangedFile) {
    CTempDir dir;
    dir.WriteFile("root/a0", "copy");
    const std::string strChanged = dir.WriteFile("root/deep/er/a1", "copy");
    const std::vector<CPlannedGroup> planned = PlanFolder(dir / "root");
    // a1 changes after planning, so its move must be skipped.
    dir.WriteFile("root/deep/er/a1", "copy, changed");
    CCliRoots roots;
    CCliRoot root;
    root.strAbsolute = dir / "root";
    // The root gives a moved file its path under the target, as with deep/er/a1.
    roots.roots.push_back(root);
    CCliOptions options;
    options.action = EAction::MoveTo;
    options.strMoveTo = dir / "target";
    std::ostringstream out;
    std::ostringstream err;
    const CActionTally tally = RunActions(planned, options, roots, "", out, err);
    EXPECT_EQ(tally.nFailed, 1u);
    // Nothing is printed: no copy was moved, so a0's keep line does not appear either.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("Warning: skipped " + strChanged), std::string::npos) << err.str();
    // Neither the target nor its deep/er folders are created for a skipped file.
    EXPECT_FALSE(Exists(dir / "target"));
}

} // namespace
