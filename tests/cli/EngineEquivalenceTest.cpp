// The grouped engine against the index engine: the same groups, in the same order, with the
// same representatives, for every method.
#include "cli/CliOptions.h"
#include "platform/FileDescriptor.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/JsonReader.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Nested duplicates, same-size families differing in one byte, files larger than a read
// block, same names with other contents, and non-UTF-8 names.
void MakeGeneratedTree(const CTempDir& dir, unsigned nSeed) {
    std::mt19937 random(nSeed);
    std::vector<std::string> pool;
    for (const std::size_t nSize : {1u, 100u, 4096u, 4097u, 70000u, 1100000u}) {
        std::string strBase(nSize, '\0');
        for (char& ch : strBase)
            ch = static_cast<char>(random() & 0xFF);
        pool.push_back(strBase);
        std::string strVariant = strBase;
        strVariant[nSize - 1] = static_cast<char>(strVariant[nSize - 1] ^ 1);
        pool.push_back(strVariant);
    }
    const char* const folders[] = {"", "a/", "a/b/", "a/b/c/", "d/", "\xFF\xFE/"};
    const char* const names[] = {"x", "y.txt", "z\xE9", "w"};
    for (int i = 0; i < 60; ++i) {
        const std::string strFolder = folders[random() % std::size(folders)];
        const std::string strName = names[random() % std::size(names)] + std::to_string(i % 7);
        dir.WriteFile(strFolder + strName, pool[random() % pool.size()]);
    }
}

void ExpectEnginesAgree(const std::string& strFolder, const char* pszMethod) {
    SCOPED_TRACE(pszMethod);
    const CChildResult index =
        RunCliBinary({"-r", "-m", pszMethod, "--engine", "index", strFolder});
    const CChildResult grouped =
        RunCliBinary({"-r", "-m", pszMethod, "--engine", "grouped", strFolder});
    ASSERT_EQ(index.nStatus, 0) << index.strErr;
    ASSERT_EQ(grouped.nStatus, 0) << grouped.strErr;
    EXPECT_EQ(grouped.strOut, index.strOut);
    EXPECT_EQ(grouped.strErr, index.strErr);
}

TEST(EngineEquivalence, GeneratedTreesGiveIdenticalOutput) {
    for (const unsigned nSeed : {1u, 2u, 3u}) {
        SCOPED_TRACE(nSeed);
        CTempDir dir;
        MakeGeneratedTree(dir, nSeed);
        for (const char* pszMethod : {"name", "crc", "bytes", "md5"})
            ExpectEnginesAgree(dir.Path(), pszMethod);
    }
}

TEST(EngineEquivalence, EmptyFilesGiveIdenticalOutput) {
    CTempDir dir;
    dir.WriteFile("e1", "");
    dir.WriteFile("sub/e1", "");
    dir.WriteFile("sub/e2", "");
    dir.WriteFile("one", "1");
    dir.WriteFile("sub/one", "1");
    for (const char* pszMethod : {"name", "crc", "bytes", "md5"})
        ExpectEnginesAgree(dir.Path(), pszMethod);
}

// More folders than the descriptor limit lets the grouped engine keep open: the files of the
// folders past its budget are opened by their full paths, with the same results.
TEST(EngineEquivalence, FoldersBeyondTheDescriptorBudget) {
    CTempDir dir;
    for (int i = 0; i < 150; ++i) {
        std::string strFolder = "d";
        strFolder += std::to_string(i);
        dir.WriteFile(strFolder + "/same", "shared content");
        std::string strOwn = "own ";
        strOwn += std::to_string(i);
        dir.WriteFile(strFolder + "/own", strOwn);
    }
    // 1100 descriptors leave room for fewer folders than there are.
    std::string strLimited = "ulimit -n 1100 && exec '";
    strLimited += TWINSIFT_CLI_PATH;
    strLimited += "' -r -m bytes '";
    strLimited += dir.Path();
    strLimited += "'";
    const CChildResult limited = RunChild({"/bin/sh", "-c", strLimited});
    const CChildResult index = RunCliBinary({"-r", "-m", "bytes", "--engine", "index", dir.Path()});
    ASSERT_EQ(limited.nStatus, 0) << limited.strErr;
    ASSERT_EQ(index.nStatus, 0) << index.strErr;
    EXPECT_EQ(limited.strOut, index.strOut);
    EXPECT_EQ(FirstLine(limited.strErr), "Total Duplicate files: 149\n");
}

// Families too large to read side by side: over a hundred files of one size that share their
// first 4 KiB, most of them equal, a few in small families of their own.
TEST(EngineEquivalence, LargeSameSizeFamiliesGiveIdenticalOutput) {
    CTempDir dir;
    const std::string strPrefix(4096, 'p');
    for (int i = 0; i < 140; ++i) {
        const int nVariant = i % 10 < 7 ? 0 : i % 10;
        dir.WriteFile((i % 2 ? "odd/" : "even/") + std::to_string(i),
                      strPrefix + std::string(1000, static_cast<char>('a' + nVariant)));
    }
    for (const char* pszMethod : {"bytes", "md5"})
        ExpectEnginesAgree(dir.Path(), pszMethod);
}

// Two different files of equal size that one method cannot tell apart.
struct CollisionCase {
    const char* pszWhat;
    std::string strFirst;
    std::string strSecond;
    // The methods under which the pair is a duplicate.
    std::set<std::string> equalUnder;
};

std::string FromHex(const std::string& strHex) {
    std::string strBytes;
    for (std::size_t i = 0; i + 1 < strHex.size(); i += 2)
        strBytes += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
    return strBytes;
}

std::vector<CollisionCase> CollisionCases() {
    // The first published MD5 collision: two 128-byte blocks that differ in six bytes.
    const std::string strMd5First =
        FromHex("d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f89"
                "55ad340609f4b30283e488832571415a085125e8f7cdc99fd91dbdf280373c5b"
                "d8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d248cda0"
                "e99f33420f577ee8ce54b67080a80d1ec69821bcb6a8839396f9652b6ff72a70");
    const std::string strMd5Second =
        FromHex("d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f89"
                "55ad340609f4b30283e4888325f1415a085125e8f7cdc99fd91dbd7280373c5b"
                "d8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d248cda0"
                "e99f33420f577ee8ce54b67080280d1ec69821bcb6a8839396f965ab6ff72a70");
    // CRC-32 is linear: for inputs of equal length, adding the generator polynomial
    // (0x104C11DB7, bit-reversed to 0x1DB710641 and written as five bytes) anywhere leaves the
    // CRC unchanged.
    std::string strCrcFirst = "the same CRC-32, other bytes";
    std::string strCrcSecond = strCrcFirst;
    const unsigned char polynomial[] = {0x41, 0x06, 0x71, 0xDB, 0x01};
    for (std::size_t i = 0; i < std::size(polynomial); ++i)
        strCrcSecond[7 + i] = static_cast<char>(strCrcSecond[7 + i] ^ polynomial[i]);
    return {
        {"MD5 collision", strMd5First, strMd5Second, {"md5"}},
        {"CRC-32 collision", strCrcFirst, strCrcSecond, {"crc"}},
    };
}

TEST(EngineEquivalence, CollisionsAreDuplicatesOnlyUnderTheirMethod) {
    for (const CollisionCase& c : CollisionCases()) {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_EQ(c.strFirst.size(), c.strSecond.size());
        ASSERT_NE(c.strFirst, c.strSecond);
        CTempDir dir;
        const std::string strFirst = dir.WriteFile("first", c.strFirst);
        const std::string strSecond = dir.WriteFile("second", c.strSecond);
        for (const char* pszMethod : {"crc", "bytes", "md5"}) {
            for (const char* pszEngine : {"index", "grouped"}) {
                SCOPED_TRACE(std::string(pszMethod) + std::string(" ") + pszEngine);
                const CChildResult result =
                    RunCliBinary({"-m", pszMethod, "--engine", pszEngine, dir.Path()});
                ASSERT_EQ(result.nStatus, 0) << result.strErr;
                const GroupSet expected =
                    c.equalUnder.contains(pszMethod) ? GroupSet{{strFirst, strSecond}} : GroupSet{};
                EXPECT_EQ(AsGroupSet(ParseTextGroups(result.strOut)), expected);
            }
        }
    }
}

TEST(EngineEquivalence, UnreadableFilesAreLeftOutAndCounted) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    CTempDir dir;
    dir.WriteFile("a", "same");
    dir.WriteFile("b", "same");
    const std::string strLocked = dir.WriteFile("c", "same");
    ASSERT_EQ(chmod(strLocked.c_str(), 0), 0);
    for (const char* pszMethod : {"crc", "bytes", "md5"}) {
        SCOPED_TRACE(pszMethod);
        const CChildResult result = RunCliBinary({"-m", pszMethod, dir.Path()});
        ASSERT_EQ(result.nStatus, 0) << result.strErr;
        EXPECT_EQ(AsGroupSet(ParseTextGroups(result.strOut)), (GroupSet{{dir / "a", dir / "b"}}));
        EXPECT_NE(result.strErr.find("Warning: 1 files could not be read"), std::string::npos)
            << result.strErr;
        // The index engine leaves the file out too, without the warning.
        const CChildResult index = RunCliBinary({"-m", pszMethod, "--engine", "index", dir.Path()});
        EXPECT_EQ(index.strOut, result.strOut);
    }
}

// Both engines, one method: the same text output, which is returned.
std::string AgreedOutput(const std::vector<std::string>& args, const std::string& strLimit = {}) {
    std::string strOut;
    for (const char* pszEngine : {"index", "grouped"}) {
        SCOPED_TRACE(pszEngine);
        std::vector<std::string> argv = {TWINSIFT_CLI_PATH, "--engine", pszEngine};
        argv.insert(argv.end(), args.begin(), args.end());
        CChildResult result;
        if (strLimit.empty()) {
            result = RunChild(argv);
        } else {
            // The limit set in a shell that then becomes the program.
            std::string strScript = strLimit + " && exec \"$0\" \"$@\"";
            std::vector<std::string> shell = {"/bin/sh", "-c", strScript};
            shell.insert(shell.end(), argv.begin(), argv.end());
            result = RunChild(shell);
        }
        EXPECT_EQ(result.nStatus, 0) << result.strErr;
        if (std::string(pszEngine) == "index")
            strOut = result.strOut;
        else
            EXPECT_EQ(result.strOut, strOut);
    }
    return strOut;
}

// Each folder is walked in byte order of its names, however the tree was made: the first
// file in that order is the representative in both engines.
TEST(EngineEquivalence, WalkOrderIsTheSortedOrderOfNames) {
    CTempDir dir;
    const std::vector<std::string> made = {"m/z", "b", "\xC3\xA9", "m/a", "B", "a/y", "Z"};
    for (const std::string& strName : made)
        dir.WriteFile(strName, "one content");
    std::string strExpected;
    for (const char* pszName : {"B", "Z", "a/y", "b", "m/a", "m/z", "\xC3\xA9"})
        strExpected += dir / pszName + "\n";
    strExpected += "\n";
    for (const char* pszMethod : {"crc", "bytes", "md5"}) {
        SCOPED_TRACE(pszMethod);
        EXPECT_EQ(AgreedOutput({"-r", "-m", pszMethod, dir.Path()}), strExpected);
    }
}

// Removes a tree too deep for one path call (rm walks it relative).
void RemoveDeepTree(const std::string& strPath) {
    RunChild({"/bin/rm", "-rf", strPath});
}

// Two thousand nested folders, deeper than PATH_MAX, under a descriptor limit far below the
// depth: both engines find the file at the bottom and compare it.
TEST(EngineEquivalence, DeepTreesUnderATightDescriptorLimit) {
    CTempDir dir;
    const std::string strTop = dir.WriteFile("top.txt", "bottom and top");
    CFileDescriptor fd(open(dir.MakeDir("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string strBottom = dir / "deep";
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(mkdirat(fd.Get(), "dd", 0700), 0);
        fd = CFileDescriptor(openat(fd.Get(), "dd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(fd);
        strBottom += "/dd";
    }
    {
        CFileDescriptor file(openat(fd.Get(), "x.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        const std::string strContent = "bottom and top";
        ASSERT_EQ(write(file.Get(), strContent.data(), strContent.size()),
                  static_cast<ssize_t>(strContent.size()));
    }
    fd.Reset();
    ASSERT_GT(strBottom.size(), static_cast<std::size_t>(PATH_MAX));
    const std::string strPair = strBottom + "/x.txt\n" + strTop + "\n\n";
    for (const char* pszMethod : {"crc", "bytes", "md5"}) {
        SCOPED_TRACE(pszMethod);
        EXPECT_EQ(AgreedOutput({"-r", "-m", pszMethod, dir.Path()}, "ulimit -n 256"), strPair);
    }
    RemoveDeepTree(dir / "deep");
}

// Pseudo file systems hold no stored files: a search of /proc/self ends soon and finds
// nothing, whatever the method (its pagemap alone would take minutes to read).
TEST(EngineEquivalence, ProcContributesNothing) {
    for (const char* pszMethod : {"name", "crc", "bytes", "md5"}) {
        for (const char* pszEngine : {"index", "grouped"}) {
            SCOPED_TRACE(std::string(pszMethod) + " " + pszEngine);
            CChildOptions options;
            options.timeout = std::chrono::seconds(60);
            const CChildResult result =
                RunCliBinary({"-r", "-m", pszMethod, "--engine", pszEngine, "/proc/self"}, options);
            EXPECT_FALSE(result.bTimedOut);
            EXPECT_EQ(result.nStatus, 0) << result.strErr;
            EXPECT_EQ(result.strOut, "");
            EXPECT_EQ(result.strErr,
                      "Total Duplicate files: 0\nSpace taken by duplicates: 0 bytes\n");
        }
    }
}

// Runs twinsift-cli in a mount namespace of its own after the mount commands, so that the
// mounts vanish with it. Status 77 when a mount was refused.
CChildResult RunWithMounts(const std::string& strMounts, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/unshare",
                                     "-m",
                                     "--propagation",
                                     "private",
                                     "/bin/sh",
                                     "-c",
                                     strMounts + " || exit 77; exec \"$0\" \"$@\"",
                                     TWINSIFT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv);
}

// One file reached by two paths through a bind mount is one file: never its own duplicate,
// found once by its first path in walk order; a pseudo file system bound into the tree
// contributes nothing.
TEST(EngineEquivalence, BindMountsNeverMakeAFileItsOwnDuplicate) {
    CTempDir dir;
    const CChildResult probe =
        RunChild({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                  "mount --bind \"$0\" \"$0\"", dir.Path()});
    if (probe.nStatus != 0)
        GTEST_SKIP() << "no mount namespace with bind mounts here (unprivileged, or no unshare): "
                     << probe.strErr;
    const std::string strTree = dir.MakeDir("tree");
    const std::string strDoc = dir.WriteFile("tree/real/doc.txt", "the only copy");
    dir.WriteFile("tree/real/note.txt", "alone");
    const std::string strCopy = dir.WriteFile("tree/zcopy.txt", "the only copy");
    dir.MakeDir("tree/real/inner");
    dir.MakeDir("tree/view");
    dir.MakeDir("tree/proc");
    struct Case {
        const char* pszWhat;
        std::string strMounts;
    };
    const Case cases[] = {
        {"a folder bound beside itself",
         "mount --bind '" + strTree + "/real' '" + strTree + "/view'"},
        {"a folder bound inside itself",
         "mount --bind '" + strTree + "/real' '" + strTree + "/real/inner'"},
        {"proc bound into the tree", "mount --bind /proc '" + strTree + "/proc'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        for (const char* pszMethod : {"name", "crc", "bytes", "md5"}) {
            SCOPED_TRACE(pszMethod);
            std::string strIndexOut;
            for (const char* pszEngine : {"index", "grouped"}) {
                SCOPED_TRACE(pszEngine);
                const CChildResult result = RunWithMounts(
                    c.strMounts, {"-r", "-m", pszMethod, "--engine", pszEngine, strTree});
                if (result.nStatus == 77)
                    GTEST_SKIP() << "mounts are refused here: " << result.strErr;
                ASSERT_EQ(result.nStatus, 0) << result.strErr;
                // Only the real copy pairs with the file; under names nothing pairs at all.
                const std::string strExpected =
                    std::string(pszMethod) == "name" ? "" : strDoc + "\n" + strCopy + "\n\n";
                EXPECT_EQ(result.strOut, strExpected);
                EXPECT_EQ(FirstLine(result.strErr), strExpected.empty()
                                                        ? "Total Duplicate files: 0\n"
                                                        : "Total Duplicate files: 1\n");
            }
        }
    }
}

// Hard links are one file; -H reports the other names as duplicates, marked, in both engines.
TEST(EngineEquivalence, HardLinksAreOneFileUnlessAskedFor) {
    CTempDir dir;
    const std::string strFirst = dir.WriteFile("a/doc", "shared bytes");
    dir.MakeDir("b");
    const std::string strLink = dir / "b/doc";
    ASSERT_EQ(link(strFirst.c_str(), strLink.c_str()), 0);
    const std::string strCopy = dir.WriteFile("c/doc", "shared bytes");
    const std::string strSolo = dir.WriteFile("d/solo", "no copy");
    const std::string strSoloLink = dir / "d/solo-link";
    ASSERT_EQ(link(strSolo.c_str(), strSoloLink.c_str()), 0);
    struct Case {
        std::string strMethod;
        bool bHardLinks;
        std::string strExpected;
    };
    const std::string strPlain = strFirst + "\n" + strCopy + "\n\n";
    const std::string strMarked = strFirst + "\n= " + strLink + "\n" + strCopy + "\n\n" + strSolo +
                                  "\n= " + strSoloLink + "\n\n";
    const std::vector<Case> cases = {
        {"crc", false, strPlain},
        {"bytes", false, strPlain},
        {"md5", false, strPlain},
        {"crc", true, strMarked},
        {"bytes", true, strMarked},
        {"md5", true, strMarked},
        // Names: the three "doc" paths pair only with -H; "solo" names differ.
        {"name", false, strFirst + "\n" + strCopy + "\n\n"},
        {"name", true, strFirst + "\n= " + strLink + "\n" + strCopy + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strMethod + (c.bHardLinks ? " -H" : ""));
        std::vector<std::string> args = {"-r", "-m", c.strMethod, dir.Path()};
        if (c.bHardLinks)
            args.insert(args.begin(), "--hard-links");
        EXPECT_EQ(AgreedOutput(args), c.strExpected);
    }

    // JSON names, for every file, the earlier path of the same file.
    for (const char* pszEngine : {"index", "grouped"}) {
        SCOPED_TRACE(pszEngine);
        const CChildResult result =
            RunCliBinary({"-rH", "-m", "bytes", "--json", "--engine", pszEngine, dir.Path()});
        ASSERT_EQ(result.nStatus, 0) << result.strErr;
        const CJsonValue doc = ParseJson(result.strOut);
        EXPECT_TRUE(doc["hard_links"].bValue);
        const CJsonValue& groups = doc["groups"];
        ASSERT_EQ(groups.items.size(), 2u);
        const CJsonValue& same = groups.items[0]["same_file_as"];
        ASSERT_EQ(same.items.size(), 3u);
        EXPECT_EQ(same.items[0].kind, CJsonValue::EKind::Null);
        EXPECT_EQ(same.items[1].nValue, 0);
        EXPECT_EQ(same.items[2].kind, CJsonValue::EKind::Null);
        EXPECT_EQ(groups.items[0]["files"].items[1].strValue, strLink);
        // Without -H the document is as before: no such members.
        const CChildResult plain =
            RunCliBinary({"-r", "-m", "bytes", "--json", "--engine", pszEngine, dir.Path()});
        const CJsonValue plainDoc = ParseJson(plain.strOut);
        EXPECT_FALSE(plainDoc.Has("hard_links"));
        EXPECT_FALSE(plainDoc["groups"].items[0].Has("same_file_as"));
    }
}

// Folders swapped with links to a folder outside the tree, over and over, while both engines
// walk it under a descriptor limit that makes the grouped engine open every folder below its
// root: whichever moment a swap falls on, nothing outside the tree is ever reported. (The
// outcome does not depend on timing; how many walks meet a swap does.)
TEST(EngineEquivalence, FoldersSwappedForLinksMidWalkAreNeverEntered) {
    CTempDir dir;
    dir.WriteFile("tree/keep.txt", "the bytes of the secret");
    dir.WriteFile("tree/a/b/c/inside.txt", "inside");
    dir.WriteFile("tree/a/b/c/inside-copy.txt", "inside");
    dir.WriteFile("outside/b/c/secret.txt", "the bytes of the secret");
    dir.WriteFile("outside/b/c/inside.txt", "inside");
    for (const char* pszFolder : {"tree/a", "tree/a/b"}) {
        const std::string strLink = dir / (std::string(pszFolder) + "-link");
        const std::string strTarget = std::string(pszFolder) == "tree/a" ? "outside" : "outside/b";
        ASSERT_EQ(symlink((dir / strTarget).c_str(), strLink.c_str()), 0);
    }
    std::atomic<bool> bStop{false};
    std::atomic<int> nSwaps{0};
    std::thread swapper([&] {
        while (!bStop) {
            for (const char* pszFolder : {"tree/a/b", "tree/a"}) {
                const std::string strFolder = dir / pszFolder;
                const std::string strLink = strFolder + "-link";
                if (renameat2(AT_FDCWD, strFolder.c_str(), AT_FDCWD, strLink.c_str(),
                              RENAME_EXCHANGE) == 0)
                    ++nSwaps;
            }
        }
    });
    for (int nRun = 0; nRun < 50; ++nRun) {
        for (const char* pszEngine : {"index", "grouped"}) {
            const std::string strScript = "ulimit -n 256 && exec \"$0\" \"$@\"";
            const CChildResult result =
                RunChild({"/bin/sh", "-c", strScript, TWINSIFT_CLI_PATH, "-r", "-m", "bytes",
                          "--engine", pszEngine, dir / "tree"});
            EXPECT_EQ(result.nStatus, 0) << result.strErr;
            EXPECT_EQ(result.strOut.find("secret"), std::string::npos)
                << pszEngine << " entered a link:\n"
                << result.strOut;
        }
    }
    bStop = true;
    swapper.join();
    EXPECT_GT(nSwaps.load(), 0);
}

} // namespace
