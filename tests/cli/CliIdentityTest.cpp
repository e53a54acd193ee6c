// The command line's actions decide by identity and act on the file they verified: every
// spelling of a protected folder protects it, a second run never finds what the first set
// aside, two runs at once with opposite keep rules never lose both copies, a stop request ends
// the run with a log that lists every action done, and what could not be read fails the run.
#include "tests/cli/CliTestSupport.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

ino_t InodeOf(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool Exists(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0;
}

void SetModified(const std::string& strPath, time_t nSeconds) {
    const timespec times[2] = {{nSeconds, 0}, {nSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Whether a path lies in one of the folders (given as full paths).
bool InAny(const std::string& strPath, const std::vector<std::string>& folders) {
    for (const std::string& strFolder : folders)
        if (strPath.starts_with(strFolder + "/"))
            return true;
    return false;
}

// The contents of the regular files under strRoot that lie outside the given folders.
std::set<std::string> ContentsOutside(const std::string& strRoot,
                                      const std::vector<std::string>& excluded) {
    std::set<std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(strRoot))
        if (entry.is_regular_file() && !entry.is_symlink() &&
            !InAny(entry.path().string(), excluded))
            contents.insert(ReadFileBytes(entry.path().string()));
    return contents;
}

// Writes a file anywhere, making its folders.
void WriteAt(const std::string& strPath, const std::string& strContent) {
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << strPath;
    std::fwrite(strContent.data(), 1, strContent.size(), pFile);
    std::fclose(pFile);
}

// The paths an action log names after its verb ("delete PATH", "link PATH -> KEPT").
std::set<std::string> LoggedPaths(const std::string& strOut, const std::string& strVerb) {
    std::set<std::string> paths;
    std::istringstream lines(strOut);
    std::string strLine;
    while (std::getline(lines, strLine)) {
        if (!strLine.starts_with(strVerb + " "))
            continue;
        strLine.erase(0, strVerb.size() + 1);
        paths.insert(strLine.substr(0, strLine.find(" -> ")));
    }
    return paths;
}

// Names under strRoot that an action gives a file for a moment.
std::vector<std::string> PrivateNamesUnder(const std::string& strRoot) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(strRoot)) {
        const std::string strName = entry.path().filename().string();
        if (strName.find(".twinsift-") != std::string::npos)
            names.push_back(entry.path().string());
    }
    return names;
}

// twinsift-cli with the given environment changes ("NAME=value", or "-NAME" to unset).
CChildResult RunCliWithEnv(const std::vector<std::string>& env,
                           const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env"};
    // env takes its options before the first setting.
    for (const std::string& strSetting : env)
        if (strSetting.starts_with("-"))
            argv.insert(argv.begin() + 1, {"-u", strSetting.substr(1)});
    for (const std::string& strSetting : env)
        if (!strSetting.starts_with("-"))
            argv.push_back(strSetting);
    argv.push_back(TWINSIFT_CLI_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv);
}

// A tree with a protected folder zref whose files have copies elsewhere: a/photo (which the
// first-in-walk-order rule would keep, were zref not protected) and b/sub/p2.
struct CProtectedTree {
    CTempDir dir;
    std::string strRoot = dir.MakeDir("S");
    std::string strPhoto = dir.WriteFile("S/zref/photo", "photo bytes");
    std::string strP2 = dir.WriteFile("S/zref/sub/p2", "second bytes");
    std::string strPhotoCopy = dir.WriteFile("S/a/photo", "photo bytes");
    std::string strP2Copy = dir.WriteFile("S/b/sub/p2", "second bytes");
    std::string strUnique = dir.WriteFile("S/a/unique", "unique bytes");
};

TEST(CliIdentity, EverySpellingOfAProtectedFolderProtectsIt) {
    struct Spelling {
        const char* pszName;
        // The reference as given, from the tree's folder.
        std::function<std::string(const CProtectedTree&)> fnReference;
        // Whether the whole folder is protected (else its photo alone, named as a file).
        bool bFolder;
    };
    const Spelling spellings[] = {
        {"dot", [](const CProtectedTree& t) { return t.strRoot + "/./zref"; }, true},
        {"double-slash", [](const CProtectedTree& t) { return t.strRoot + "//zref"; }, true},
        {"trailing-dot", [](const CProtectedTree& t) { return t.strRoot + "/zref/."; }, true},
        {"trailing-slash", [](const CProtectedTree& t) { return t.strRoot + "/zref/"; }, true},
        {"dot-dot", [](const CProtectedTree& t) { return t.strRoot + "/a/../zref"; }, true},
        {"symlink",
         [](const CProtectedTree& t) {
             const std::string strLink = t.dir / "link-to-zref";
             symlink((t.strRoot + "/zref").c_str(), strLink.c_str());
             return strLink;
         },
         true},
        {"relative",
         [](const CProtectedTree& t) {
             return std::filesystem::relative(t.strRoot + "/zref").string();
         },
         true},
        {"file-with-dot", [](const CProtectedTree& t) { return t.strRoot + "/./zref/photo"; },
         false},
    };
    struct RootSpelling {
        const char* pszName;
        std::function<std::string(const CProtectedTree&)> fnRoot;
    };
    const RootSpelling roots[] = {
        {"plain", [](const CProtectedTree& t) { return t.strRoot; }},
        {"dot", [](const CProtectedTree& t) { return t.strRoot + "/."; }},
        {"symlink",
         [](const CProtectedTree& t) {
             const std::string strLink = t.dir / "link-to-S";
             symlink(t.strRoot.c_str(), strLink.c_str());
             return strLink;
         }},
    };
    const char* const actions[] = {"--delete", "--trash", "--link", "--move-to"};
    for (const Spelling& spelling : spellings)
        for (const RootSpelling& root : roots)
            for (const bool bReferenceFirst : {true, false})
                for (const char* pszAction : actions) {
                    SCOPED_TRACE(std::string(spelling.pszName) + ", root " + root.pszName +
                                 (bReferenceFirst ? ", reference first, " : ", root first, ") +
                                 pszAction);
                    CProtectedTree tree;
                    const ino_t nPhoto = InodeOf(tree.strPhoto);
                    const ino_t nP2 = InodeOf(tree.strP2);
                    std::vector<std::string> args = {"-r", pszAction};
                    if (std::string(pszAction) == "--move-to")
                        args.push_back(tree.dir / "moved");
                    const std::vector<std::string> reference = {"--reference",
                                                                spelling.fnReference(tree)};
                    const std::string strRoot = root.fnRoot(tree);
                    if (bReferenceFirst) {
                        args.insert(args.end(), reference.begin(), reference.end());
                        args.push_back(strRoot);
                    } else {
                        args.push_back(strRoot);
                        args.insert(args.end(), reference.begin(), reference.end());
                    }
                    const CChildResult result =
                        RunCliWithEnv({"XDG_DATA_HOME=" + (tree.dir / "data")}, args);
                    EXPECT_EQ(result.nStatus, 0) << result.strErr;
                    // The protected files stand as they were.
                    EXPECT_EQ(InodeOf(tree.strPhoto), nPhoto);
                    EXPECT_EQ(ReadFileBytes(tree.strPhoto), "photo bytes");
                    if (spelling.bFolder) {
                        EXPECT_EQ(InodeOf(tree.strP2), nP2);
                        EXPECT_EQ(ReadFileBytes(tree.strP2), "second bytes");
                    }
                    // The copy the protection covers was acted on; the unique file never.
                    if (std::string(pszAction) == "--link") {
                        EXPECT_EQ(InodeOf(tree.strPhotoCopy), nPhoto);
                    } else {
                        EXPECT_FALSE(Exists(tree.strPhotoCopy));
                    }
                    EXPECT_EQ(ReadFileBytes(tree.strUnique), "unique bytes");
                    EXPECT_EQ(result.strOut.find("delete " + tree.strPhoto), std::string::npos);
                    EXPECT_NE(result.strOut.find("keep " + tree.strPhoto), std::string::npos)
                        << result.strOut;
                }
}

TEST(CliIdentity, OneFolderNamedInManyWaysIsSearchedOnce) {
    CProtectedTree tree;
    const std::string strLink = tree.dir / "link-to-S";
    ASSERT_EQ(symlink(tree.strRoot.c_str(), strLink.c_str()), 0);
    const CChildResult once = RunCliBinary({"-r", tree.strRoot});
    const CChildResult many = RunCliBinary({"-r", tree.strRoot + "/.", strLink, tree.strRoot + "//",
                                            tree.strRoot + "/a/..", tree.strRoot});
    EXPECT_EQ(once.nStatus, 0);
    EXPECT_EQ(many.nStatus, 0) << many.strErr;
    EXPECT_EQ(many.strOut, once.strOut);
    EXPECT_EQ(AsGroupSet(ParseTextGroups(once.strOut)).size(), 2u);
}

TEST(CliIdentity, ActionsRunAgainNeverFindTheirOwnOutput) {
    // Each action is run three times over a tree that holds its own trash or target, then a
    // delete: at least one copy of every content stays outside the trash and the target.
    struct Case {
        const char* pszName;
        bool bOnTmpfs;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"home trash in the tree", false, {"--trash"}},
        {"trash at the top of another file system", true, {"--trash"}},
        {"move target in the tree", false, {"--move-to", "@/0dups"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        CTmpfsMount tmpfs;
        if (c.bOnTmpfs && !tmpfs.IsMounted())
            GTEST_SKIP() << tmpfs.SkipReason();
        const std::string strTree = c.bOnTmpfs ? tmpfs.Path() : dir.MakeDir("home");
        // The home trash is in the tree, or (on tmpfs) on another file system, so the trash at
        // the top of the tmpfs is used.
        const std::vector<std::string> env = {"HOME=" + (c.bOnTmpfs ? dir.Path() : strTree),
                                              "-XDG_DATA_HOME"};
        // The digest cache (in the home's cache folder) is the program's own output too.
        const std::vector<std::string> excluded = {
            strTree + "/.local/share/Trash", strTree + "/.Trash-" + std::to_string(geteuid()),
            strTree + "/0dups", strTree + "/.cache/twinsift"};
        for (const char* pszFolder : {"p", "q", "r/s"})
            for (const char* pszName : {"a", "b", "c"})
                WriteAt(strTree + "/" + pszFolder + "/" + pszName, pszName);
        const std::set<std::string> contents = ContentsOutside(strTree, excluded);
        ASSERT_EQ(contents.size(), 3u);
        for (int nRun = 0; nRun < 4; ++nRun) {
            SCOPED_TRACE("run " + std::to_string(nRun + 1));
            std::vector<std::string> args = {"-r"};
            if (nRun == 3) {
                args.push_back("--delete");
            } else {
                for (const std::string& strArg : c.args)
                    args.push_back(strArg.starts_with("@") ? strTree + strArg.substr(1) : strArg);
            }
            args.push_back(strTree);
            const CChildResult result = RunCliWithEnv(env, args);
            EXPECT_EQ(result.nStatus, 0) << result.strErr;
            EXPECT_EQ(ContentsOutside(strTree, excluded), contents);
            if (nRun > 0) {
                EXPECT_NE(result.strErr.find("left out"), std::string::npos) << result.strErr;
            }
        }
    }
}

TEST(CliIdentity, TwoRunsAtOnceWithOppositeKeepRulesKeepEveryContent) {
    // Pairs of equal files, the older one in a/ for half of them and in b/ for the rest: a run
    // keeping the oldest and a run keeping the newest, started together, each remove the
    // file the other keeps. Whichever way they interleave, one copy of every pair stays.
    constexpr int PAIRS = 800;
    const char* const actions[] = {"--delete", "--trash", "--move-to", "--link"};
    for (const char* pszAction : actions) {
        SCOPED_TRACE(pszAction);
        CTempDir dir;
        const std::string strTree = dir.MakeDir("T");
        for (int i = 0; i < PAIRS; ++i) {
            const std::string strName = std::to_string(10000 + i);
            const std::string strA = dir.WriteFile("T/a/" + strName, "content " + strName);
            const std::string strB = dir.WriteFile("T/b/" + strName, "content " + strName);
            SetModified(i % 2 ? strA : strB, 1'000'000);
            SetModified(i % 2 ? strB : strA, 2'000'000);
        }
        const std::vector<std::string> excluded = {dir / "data", dir / "moved"};
        const std::set<std::string> contents = ContentsOutside(strTree, excluded);
        ASSERT_EQ(contents.size(), static_cast<std::size_t>(PAIRS));
        auto fnRun = [&](const char* pszKeep, CChildResult& result) {
            std::vector<std::string> args = {"-r", "-q", "--keep", pszKeep, pszAction};
            if (std::string(pszAction) == "--move-to")
                args.push_back(dir / ("moved/" + std::string(pszKeep)));
            args.push_back(strTree);
            result = RunCliWithEnv({"XDG_DATA_HOME=" + (dir / "data")}, args);
        };
        CChildResult oldest;
        CChildResult newest;
        std::thread first([&] { fnRun("oldest", oldest); });
        std::thread second([&] { fnRun("newest", newest); });
        first.join();
        second.join();
        EXPECT_EQ(ContentsOutside(strTree, excluded), contents);
        EXPECT_TRUE(PrivateNamesUnder(strTree).empty());
        // Every refusal is a failure the run reports, never a silent success.
        for (const CChildResult* pResult : {&oldest, &newest})
            EXPECT_TRUE(pResult->nStatus == 0 || pResult->nStatus == 1) << pResult->strErr;
    }
}

// Runs twinsift-cli, reading its standard output as it comes, and sends nSignal once
// nLines lines have come. Returns the exit status (128 + a signal that ended it).
int RunAndSignal(const std::vector<std::string>& args, int nSignal, std::size_t nLines,
                 std::string& strOut, std::string& strErr) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return -1;
    std::vector<std::string> argv = {TWINSIFT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& strArg : argv)
        pointers.push_back(strArg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    pid_t pid = 0;
    const int nSpawn = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (nSpawn != 0)
        return -1;
    // Standard error is read on a thread of its own so that neither pipe fills up.
    std::thread errReader([&] {
        char buffer[4096];
        ssize_t nRead = 0;
        while ((nRead = read(errPipe[0], buffer, sizeof buffer)) > 0)
            strErr.append(buffer, static_cast<std::size_t>(nRead));
    });
    bool bSent = false;
    char buffer[4096];
    ssize_t nRead = 0;
    while ((nRead = read(outPipe[0], buffer, sizeof buffer)) > 0) {
        strOut.append(buffer, static_cast<std::size_t>(nRead));
        if (!bSent &&
            static_cast<std::size_t>(std::count(strOut.begin(), strOut.end(), '\n')) >= nLines) {
            kill(pid, nSignal);
            bSent = true;
        }
    }
    errReader.join();
    close(outPipe[0]);
    close(errPipe[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (!bSent)
        return -2;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

TEST(CliIdentity, StopRequestsFinishTheFileAndLeaveALogOfEveryActionDone) {
    constexpr int PAIRS = 3000;
    for (const int nSignal : {SIGTERM, SIGHUP, SIGINT})
        for (const char* pszAction : {"--delete", "--link"}) {
            SCOPED_TRACE(std::string(strsignal(nSignal)) + " " + pszAction);
            CTempDir dir;
            const std::string strTree = dir.MakeDir("T");
            std::vector<std::string> kept;
            std::vector<std::string> duplicates;
            for (int i = 0; i < PAIRS; ++i) {
                const std::string strName = std::to_string(10000 + i);
                kept.push_back(dir.WriteFile("T/a/" + strName, "content " + strName));
                duplicates.push_back(dir.WriteFile("T/b/" + strName, "content " + strName));
            }
            std::string strOut;
            std::string strErr;
            const int nStatus =
                RunAndSignal({"-r", "-q", pszAction, strTree}, nSignal, 40, strOut, strErr);
            ASSERT_NE(nStatus, -2) << "the run ended before it could be stopped";
            EXPECT_EQ(nStatus, 128 + nSignal) << strErr;
            EXPECT_NE(strErr.find("stopped"), std::string::npos) << strErr;
            // The log lists exactly the files acted on.
            const std::set<std::string> logged =
                LoggedPaths(strOut, std::string(pszAction).substr(2));
            EXPECT_GE(logged.size(), 20u);
            EXPECT_LT(logged.size(), static_cast<std::size_t>(PAIRS));
            for (std::size_t i = 0; i < duplicates.size(); ++i) {
                const std::string& strDuplicate = duplicates[i];
                const bool bActedOn = std::string(pszAction) == "--delete"
                                          ? !Exists(strDuplicate)
                                          : InodeOf(strDuplicate) == InodeOf(kept[i]);
                EXPECT_EQ(bActedOn, logged.count(strDuplicate) == 1) << strDuplicate;
            }
            EXPECT_TRUE(PrivateNamesUnder(strTree).empty());
        }
}

TEST(CliIdentity, WhatCannotBeReadIsNamedAndFailsTheRun) {
    // Mode bits stop no one running as root: the run is made as nobody, where it can be.
    const bool bRoot = geteuid() == 0;
    CTempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    dir.WriteFile("tree/a", "same");
    dir.WriteFile("tree/b", "same");
    dir.WriteFile("tree/locked/c", "same");
    const std::string strLocked = dir / "tree/locked";
    const std::string strSecret = dir.WriteFile("secret", "same");
    const std::string strOther = dir.WriteFile("other", "same");
    for (const char* pszPath : {"", "/tree"})
        ASSERT_EQ(chmod((dir.Path() + pszPath).c_str(), 0755), 0);
    ASSERT_EQ(chmod(strLocked.c_str(), 0), 0);
    ASSERT_EQ(chmod(strSecret.c_str(), 0), 0);
    // A copy of the program that nobody may run wherever the build lies.
    const std::string strProgram = dir / "twinsift-cli";
    std::filesystem::copy_file(TWINSIFT_CLI_PATH, strProgram);
    ASSERT_EQ(chmod(strProgram.c_str(), 0755), 0);
    auto fnRun = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv;
        if (bRoot)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.push_back(strProgram);
        argv.insert(argv.end(), args.begin(), args.end());
        return RunChild(argv);
    };
    const CChildResult folder = fnRun({"-r", dir / "tree"});
    EXPECT_EQ(folder.nStatus, 1) << folder.strErr;
    EXPECT_NE(folder.strErr.find(strLocked), std::string::npos) << folder.strErr;
    EXPECT_EQ(AsGroupSet(ParseTextGroups(folder.strOut)),
              (GroupSet{{dir / "tree/a", dir / "tree/b"}}));

    const CChildResult file = fnRun({strSecret, strOther, dir / "tree/a"});
    EXPECT_EQ(file.nStatus, 1) << file.strErr;
    EXPECT_NE(file.strErr.find(strSecret), std::string::npos) << file.strErr;
    EXPECT_EQ(AsGroupSet(ParseTextGroups(file.strOut)), (GroupSet{{strOther, dir / "tree/a"}}));
    chmod(strLocked.c_str(), 0755);
}

TEST(CliIdentity, ABindMountOfAReferenceSubfolderIsStillTheReference) {
    CTempDir dir;
    const std::string strKept = dir.WriteFile("R/sub/x", "one");
    const std::string strCopy = dir.WriteFile("S/c/x", "one");
    const std::string strView = dir.MakeDir("S/zz");
    // In a mount namespace of its own, so the mount goes with the run.
    const CChildResult result = RunChild(
        {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
         "mount --bind \"$1\" \"$2\" || exit 77; shift 2; exec \"$@\"", "sh", dir / "R/sub",
         strView, TWINSIFT_CLI_PATH, "-r", "--delete", dir / "S", "--reference", dir / "R"});
    if (result.nStatus == 77)
        GTEST_SKIP() << "no mount namespace with bind mounts here: " << result.strErr;
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    // The reference's file, seen through the bind mount as S/zz/x, is kept; the copy goes.
    EXPECT_EQ(ReadFileBytes(strKept), "one");
    EXPECT_FALSE(Exists(strCopy));
}

TEST(CliIdentity, TrashFoldersOfEveryUserAreNeverSearched) {
    // Another user's home trash, a trash at the top of a file system for another user, and a
    // trash named among the folders to search: their copies are never kept over the
    // originals, whatever HOME and XDG_DATA_HOME say now.
    CTempDir dir;
    const std::string strTree = dir.MakeDir("T");
    const std::string strA = dir.WriteFile("T/orig/a", "a");
    const std::string strB = dir.WriteFile("T/orig/b", "b");
    const std::string strC = dir.WriteFile("T/orig/c", "c");
    const std::string strAliceTrash = dir.MakeDir("T/alice/.local/share/Trash");
    dir.WriteFile("T/alice/.local/share/Trash/files/a", "a");
    dir.WriteFile("T/.Trash-65534/files/b", "b");
    dir.WriteFile("T/.Trash/1000/files/c", "c");
    dir.WriteFile("T/orig/d", "d");
    dir.WriteFile("T/orig/d2", "d");
    const std::vector<std::string> env = {"HOME=" + dir.MakeDir("elsewhere"), "-XDG_DATA_HOME"};
    const CChildResult result = RunCliWithEnv(env, {"-r", "--delete", strTree});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    for (const std::string& strOriginal : {strA, strB, strC})
        EXPECT_TRUE(Exists(strOriginal)) << strOriginal;
    EXPECT_EQ(LoggedPaths(result.strOut, "delete"), (std::set<std::string>{dir / "T/orig/d2"}));
    for (const char* pszTrash : {"alice/.local/share/Trash", ".Trash-65534", ".Trash/1000"})
        EXPECT_NE(result.strErr.find("left out " + strTree + "/" + pszTrash), std::string::npos)
            << result.strErr;
    // Named among the roots, the trash is left out all the same.
    const CChildResult named =
        RunCliWithEnv(env, {"-r", "--delete", strAliceTrash, dir / "T/orig"});
    EXPECT_EQ(named.nStatus, 0) << named.strErr;
    EXPECT_TRUE(Exists(strA));
    EXPECT_EQ(named.strOut, "");
}

TEST(CliIdentity, MoveTargetsThatWouldProtectOrGoNowhereAreRefused) {
    CTempDir dir;
    const std::string strRef = dir.WriteFile("R/q", "q");
    const std::string strCopy = dir.WriteFile("D/q1", "q");
    struct Case {
        std::vector<std::string> args;
        const char* pszMessage;
    };
    const Case cases[] = {
        {{"--move-to", dir / "R/dups", dir / "D", "--reference", dir / "R"},
         "inside a --reference folder"},
        {{"--move-to", dir / "R/./", dir / "D", "--reference", dir / "R"},
         "inside a --reference folder"},
        {{"--move-to", dir / "D/.", dir / "D"}, "a searched folder itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const CChildResult result = RunCliBinary(c.args);
        EXPECT_EQ(result.nStatus, 2);
        EXPECT_NE(result.strErr.find(c.pszMessage), std::string::npos) << result.strErr;
        EXPECT_EQ(ReadFileBytes(strCopy), "q");
        EXPECT_FALSE(Exists(dir / "R/dups"));
    }
}

TEST(CliIdentity, ALogThatCannotBeWrittenStopsTheActions) {
    CTempDir dir;
    std::vector<std::string> copies;
    for (int i = 0; i < 20; ++i) {
        const std::string strContent = NumberedName("content ", i);
        dir.WriteFile(NumberedName("T/a/", i), strContent);
        copies.push_back(dir.WriteFile(NumberedName("T/b/", i), strContent));
    }
    CChildOptions options;
    options.strStdoutPath = "/dev/full";
    const CChildResult result = RunCliBinary({"-r", "--delete", dir / "T"}, options);
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.strErr.find("the action log cannot be written"), std::string::npos)
        << result.strErr;
    // At most the file whose line could not be written went, and it is named.
    std::vector<std::string> gone;
    std::copy_if(copies.begin(), copies.end(), std::back_inserter(gone),
                 [](const std::string& strPath) { return !Exists(strPath); });
    EXPECT_LE(gone.size(), 1u);
    for (const std::string& strPath : gone)
        EXPECT_NE(result.strErr.find("delete " + strPath + " was done"), std::string::npos)
            << result.strErr;
}

TEST(CliIdentity, FoldersInsideTheProgramsOutputNamedAmongOthersAreLeftOut) {
    // A trash laid out under another data folder than today's, a folder inside a trash, and a
    // folder inside an earlier move's target, each named beside the originals: their copies
    // are never kept over the originals.
    CTempDir dir;
    const std::string strOriginal = dir.WriteFile("docs/a/f", "same");
    struct Case {
        const char* pszName;
        std::string strCopy;
        // The root named beside the originals.
        std::string strRoot;
    };
    const Case cases[] = {
        {"trash of another data folder", dir.WriteFile("olddata/Trash/files/f", "same"),
         dir / "olddata"},
        {"folder inside a trash", dir.WriteFile("w/.Trash-1234/files/dir/f", "same"),
         dir / "w/.Trash-1234/files/dir"},
        {"folder inside a move target", dir.WriteFile("MV/b/f", "same"), dir / "MV/b"},
    };
    dir.MakeDir("olddata/Trash/info");
    dir.WriteFile("MV/.twinsift-move-target", "note");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CChildResult result =
            RunCliWithEnv({"XDG_DATA_HOME=" + (dir / "data")},
                          {"-r", "--keep", "shortest-path", "--delete", c.strRoot, dir / "docs"});
        EXPECT_EQ(result.nStatus, 0) << result.strErr;
        EXPECT_EQ(ReadFileBytes(strOriginal), "same");
        EXPECT_EQ(ReadFileBytes(c.strCopy), "same");
        EXPECT_NE(result.strErr.find("left out"), std::string::npos) << result.strErr;
    }
}

} // namespace
