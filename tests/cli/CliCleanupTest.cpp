// twinsift-cli over several folders and files, with filters, keep rules and the output
// options, run as a program on fixture trees made per test.
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets a file's modification time (seconds since the epoch).
void SetModified(const std::string& strPath, time_t nSeconds) {
    // times[0] is the access time and times[1] the modification time, both set to the same whole
    // second. AT_SYMLINK_NOFOLLOW would change a link itself rather than its target. An ASSERT in
    // a void helper ends only this helper, so the calling test goes on after a failure here.
    const timespec times[2] = {{nSeconds, 0}, {nSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << strPath;
}

// The groups of a text run, each as its files in order; the run must succeed.
std::vector<std::vector<std::string>> Groups(const std::vector<std::string>& args) {
    // EXPECT rather than ASSERT, so a failed run still returns its parsed groups (usually none)
    // and the caller's own comparison reports as well.
    const CChildResult result = RunCliBinary(args);
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    // Order is kept, group by group and file by file, so callers can check which file leads a
    // group and the order of the rest.
    return ParseTextGroups(result.strOut);
}

// Each expected value is an ordered list compared exactly, so the first file of a group follows
// the order on the command line. For example, {b, a} yields {strB, strA}. A lone file forms no
// group, which is why naming one file twice expects nothing.
TEST(CliCleanup, SeveralFoldersAndFilesNamedDirectly) {
    CTempDir dir;
    const std::string strA = dir.WriteFile("a/one", "same bytes");
    const std::string strB = dir.WriteFile("b/two", "same bytes");
    const std::string strLoose = dir.WriteFile("loose/three", "same bytes");
    // Never named in any case, so it never appears: only loose/three takes part when named
    // directly.
    dir.WriteFile("loose/other", "same bytes");
    // Reached only by -r on "a" or by naming a/sub; every case that includes it expects it exactly
    // once.
    const std::string strNested = dir.WriteFile("a/sub/four", "same bytes");
    struct Case {
        const char* pszWhat;
        std::vector<std::string> args;
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"two folders, in the order given", {dir / "b", dir / "a"}, {{strB, strA}}},
        {"a file named directly takes part, its folder's other files do not",
         {strLoose, dir / "a"},
         {{strLoose, strA}}},
        {"the same folder twice is searched once",
         {dir / "a", dir / "a/", dir / "b"},
         {{strA, strB}}},
        {"a folder inside a recursively searched one adds nothing twice",
         {"-r", dir / "a", dir / "a/sub"},
         {{strA, strNested}}},
        {"without -r the inner folder is a folder of its own",
         {dir / "a", dir / "a/sub"},
         {{strA, strNested}}},
        {"a file named twice is one file", {strLoose, strLoose}, {}},
        {"a file in a searched folder is found once, even with -H",
         {"-H", strA, dir / "a", strB},
         {{strA, strB}}},
        {"a file deep in a recursively searched folder is found once",
         {"-rH", dir / "a", strNested},
         {{strA, strNested}}},
        {"the same file named twice is found once, even with -H",
         {"-H", strLoose, strLoose, strA},
         {{strLoose, strA}}},
    };
    // SCOPED_TRACE tags any failure with the case's description, since all cases share one EXPECT
    // line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(Groups(c.args), c.expected);
    }
}

// Times: a/z 2100000000 (newest), a/longer-name 2000000000, b/mid 1000000000 (oldest). Path
// lengths: a/longer-name is longest and a/z shortest. The c pair ties on both time and length, so
// every rule keeps c/tie1.
TEST(CliCleanup, KeepRulesPickTheFirstFileAndReferencesWinEveryRule) {
    CTempDir dir;
    // Walk order: a/longer-name, a/z, b/mid; oldest is b/mid, newest a/z.
    const std::string strLong = dir.WriteFile("a/longer-name", "payload");
    const std::string strShort = dir.WriteFile("a/z", "payload");
    const std::string strMid = dir.WriteFile("b/mid", "payload");
    // ref/r has the same content but is searched only as --reference further down, so the first
    // runs see three payload files.
    const std::string strRef = dir.WriteFile("ref/r", "payload");
    const std::string strTie = dir.WriteFile("c/tie1", "tie payload");
    const std::string strTie2 = dir.WriteFile("c/tie2", "tie payload");
    // The times are set after all writes, so later writes in this test cannot disturb them.
    SetModified(strLong, 2000000000);
    SetModified(strShort, 2100000000);
    SetModified(strMid, 1000000000);
    SetModified(strRef, 1500000000);
    SetModified(strTie, 1700000000);
    SetModified(strTie2, 1700000000);
    struct Case {
        const char* pszRule;
        std::string strKept;
        std::string strTieKept;
    };
    // Ties (equal times, equal path lengths) go to the first in walk order.
    const Case cases[] = {
        {"first", strLong, strTie},        {"oldest", strMid, strTie},
        {"newest", strShort, strTie},      {"shortest-path", strShort, strTie},
        {"longest-path", strLong, strTie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszRule);
        // The ref folder is left out here, so the groups are the payload trio and the tie pair.
        const auto groups = Groups({"-r", "--keep", c.pszRule, dir / "a", dir / "b", dir / "c"});
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].front(), c.strKept);
        // Three files: a/longer-name, a/z and b/mid, whichever one the rule puts first.
        EXPECT_EQ(groups[0].size(), 3u);
        EXPECT_EQ(groups[1].front(), c.strTieKept);
        // The others keep their walk order.
        std::vector<std::string> rest(groups[0].begin() + 1, groups[0].end());
        // These paths sort alphabetically in walk order, so is_sorted checks that walk order is
        // kept. For example, "oldest" leads with b/mid and leaves {a/longer-name, a/z}, which is
        // sorted.
        EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << ::testing::PrintToString(rest);

        // A reference file is kept whatever the rule says, even given last.
        const auto withRef =
            Groups({"-r", "--keep", c.pszRule, dir / "a", dir / "b", "--reference", dir / "ref"});
        ASSERT_EQ(withRef.size(), 1u);
        EXPECT_EQ(withRef[0].front(), strRef);
        // Four files: the three payload files plus ref/r. The reference leads even though its
        // folder comes last and the rule would pick another file.
        EXPECT_EQ(withRef[0].size(), 4u);
    }
}

// Sizes: small and .hidden are 2 bytes, kilo files 1024, big files 3072 and tmp files 7. A filter
// that removes one file of a pair dissolves that group, because a single survivor is no duplicate.
TEST(CliCleanup, FiltersLeaveFilesOut) {
    CTempDir dir;
    const std::string strRoot = dir.MakeDir("root");
    struct FileCase {
        const char* pszRelative;
        std::string strContent;
    };
    const std::string strKilo(1024, 'k');
    const std::string strBig(3 * 1024, 'b');
    const FileCase files[] = {
        {"small1", "xy"},
        {"small2", "xy"},
        {"kilo1", strKilo},
        {"kilo2", strKilo},
        {"big1", strBig},
        {"sub/big2", strBig},
        {"x.tmp", "tmpfile"},
        {"sub/deep/y.tmp", "tmpfile"},
        {".hidden", "xy"},
        {".cache/kilo3", strKilo},
        {"build/out/kilo4", strKilo},
    };
    // Everything lives under root/, so the path lambda below gives the absolute paths the program
    // prints.
    for (const FileCase& file : files)
        dir.WriteFile(std::string("root/") + file.pszRelative, file.strContent);
    auto path = [&](const char* pszRelative) { return strRoot + "/" + pszRelative; };
    const GroupSet all = {
        {path("small1"), path("small2"), path(".hidden")},
        {path("kilo1"), path("kilo2"), path(".cache/kilo3"), path("build/out/kilo4")},
        {path("big1"), path("sub/big2")},
        {path("x.tmp"), path("sub/deep/y.tmp")},
    };
    struct Case {
        const char* pszWhat;
        std::vector<std::string> options;
        GroupSet expected;
    };
    // Worked cases: 1K means 1024, so min-size keeps 1024 and 3072; max-size keeps 2, 7 and 1024;
    // 3..2047 keeps 7 and 1024. "*.tmp" removes only the top x.tmp, and y.tmp is then left alone,
    // so that group vanishes. Excluding build and sub leaves kilo4, big2 and y.tmp out, which
    // breaks up the big and tmp pairs.
    const Case cases[] = {
        {"no filter", {}, all},
        {"--min-size 1K keeps 1024 bytes",
         {"--min-size", "1K"},
         {{path("kilo1"), path("kilo2"), path(".cache/kilo3"), path("build/out/kilo4")},
          {path("big1"), path("sub/big2")}}},
        {"--max-size 1k keeps 1024 bytes",
         {"--max-size=1k"},
         {{path("small1"), path("small2"), path(".hidden")},
          {path("kilo1"), path("kilo2"), path(".cache/kilo3"), path("build/out/kilo4")},
          {path("x.tmp"), path("sub/deep/y.tmp")}}},
        {"both bounds",
         {"--min-size", "3", "--max-size", "2047"},
         {{path("kilo1"), path("kilo2"), path(".cache/kilo3"), path("build/out/kilo4")},
          {path("x.tmp"), path("sub/deep/y.tmp")}}},
        {"* stops at the separator",
         {"--exclude", "*.tmp"},
         {{path("small1"), path("small2"), path(".hidden")},
          {path("kilo1"), path("kilo2"), path(".cache/kilo3"), path("build/out/kilo4")},
          {path("big1"), path("sub/big2")}}},
        {"**/ reaches every depth, the top too",
         {"--exclude", "**/*.tmp"},
         {{path("small1"), path("small2"), path(".hidden")},
          {path("kilo1"), path("kilo2"), path(".cache/kilo3"), path("build/out/kilo4")},
          {path("big1"), path("sub/big2")}}},
        {"a folder's name leaves out all in it; excludes add up",
         {"--exclude", "build", "--exclude=sub"},
         {{path("small1"), path("small2"), path(".hidden")},
          {path("kilo1"), path("kilo2"), path(".cache/kilo3")}}},
        {"-A leaves out hidden files and hidden folders",
         {"-A"},
         {{path("small1"), path("small2")},
          {path("kilo1"), path("kilo2"), path("build/out/kilo4")},
          {path("big1"), path("sub/big2")},
          {path("x.tmp"), path("sub/deep/y.tmp")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // -r always comes first and the root always last, with the case's options in between.
        std::vector<std::string> args = {"-r"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(strRoot);
        // AsGroupSet drops order, because filters only decide membership.
        EXPECT_EQ(AsGroupSet(Groups(args)), c.expected);
    }
    // The relative path is to its own root: with "root/sub" searched, y.tmp is "deep/y.tmp";
    // x.tmp, named directly, is "x.tmp".
    EXPECT_EQ(
        AsGroupSet(Groups({"-r", "--exclude", "deep/*.tmp", strRoot + "/sub", path("x.tmp")})),
        GroupSet{});
    EXPECT_EQ(
        AsGroupSet(Groups({"-r", "--exclude", "sub/deep/*.tmp", strRoot + "/sub", path("x.tmp")})),
        (GroupSet{{path("sub/deep/y.tmp"), path("x.tmp")}}));
}

TEST(CliCleanup, Print0AndStdinWithNamesHoldingLineBreaks) {
    CTempDir dir;
    const std::string strFirst = dir.WriteFile("line\nbreak/a\nb", "content");
    const std::string strSecond = dir.WriteFile("other\n/c", "content");
    dir.WriteFile("not given/d", "content");

    // The folder names themselves end in or hold line breaks. "not given" is never searched, so d
    // stays out.
    const CChildResult listed = RunCliBinary({"-0", "-r", dir / "line\nbreak", dir / "other\n"});
    ASSERT_EQ(listed.nStatus, 0) << listed.strErr;
    // With -0 each path ends in NUL and a group ends with one more NUL, hence the two NULs at the
    // end.
    EXPECT_EQ(listed.strOut, strFirst + '\0' + strSecond + '\0' + '\0');

    // The same folders, and a file, NUL-separated on standard input.
    const std::string strList =
        dir.WriteFile("list", dir / "line\nbreak" + '\0' + dir / "other\n" + '\0');
    CChildOptions options;
    options.strStdinPath = strList;
    // No folder on the command line: every path comes from the NUL-separated list on standard
    // input.
    const CChildResult fromStdin = RunCliBinary({"--stdin", "-0", "-r"}, options);
    ASSERT_EQ(fromStdin.nStatus, 0) << fromStdin.strErr;
    EXPECT_EQ(ParseNulGroups(fromStdin.strOut),
              (std::vector<std::vector<std::string>>{{strFirst, strSecond}}));

    // Line by line, names with line breaks cannot be given, but plain names can; the
    // command line's folders come first.
    const std::string strFile = dir.WriteFile("plain/e", "content");
    const std::string strLines =
        dir.WriteFile("lines", dir / "plain/e" + "\n\n" + dir / "not given" + "\n");
    options.strStdinPath = strLines;
    const CChildResult lines = RunCliBinary({"--stdin", "-r", dir / "other\n"}, options);
    ASSERT_EQ(lines.nStatus, 0) << lines.strErr;
    // Compared as raw text because strSecond's name holds a line break. other\n/c leads since
    // command-line folders come before the stdin names.
    EXPECT_EQ(lines.strOut, strSecond + "\n" + strFile + "\n" + dir / "not given/d" + "\n\n");
}

TEST(CliCleanup, SizeOmitFirstAndTheSpaceSummary) {
    CTempDir dir;
    // Three 1536-byte copies and two 1-byte copies give 2 + 1 = 3 duplicates and 2 × 1536 + 1 =
    // 3073 bytes, which is 3073 / 1024 ≈ 3.0 KiB.
    const std::string strA = dir.WriteFile("a", std::string(1536, 'a'));
    const std::string strB = dir.WriteFile("b", std::string(1536, 'a'));
    const std::string strC = dir.WriteFile("c", std::string(1536, 'a'));
    const std::string strD = dir.WriteFile("d", "z");
    const std::string strE = dir.WriteFile("e", "z");
    // A hard link of a duplicate takes no space of its own.
    ASSERT_EQ(link(strC.c_str(), (dir / "f").c_str()), 0);
    const std::string strSummary = "Total Duplicate files: 3\n"
                                   "Space taken by duplicates: 3073 bytes (3.0 KiB)\n";
    struct Case {
        std::vector<std::string> options;
        std::string strOut;
        std::string strErr;
    };
    // -S adds a size header per group, singular for 1 byte; -f drops each group's first file (a
    // and d). The summary on stderr is the same in all cases. With -H the link adds to the count
    // (4) but not to the space.
    const Case cases[] = {
        {{"-S"},
         "1536 bytes each:\n" + strA + "\n" + strB + "\n" + strC + "\n\n1 byte each:\n" + strD +
             "\n" + strE + "\n\n",
         strSummary},
        {{"-f"}, strB + "\n" + strC + "\n\n" + strE + "\n\n", strSummary},
        {{"-Sf0"},
         "1536 bytes each:" + std::string(1, '\0') + strB + '\0' + strC + '\0' + '\0' +
             "1 byte each:" + '\0' + strE + '\0' + '\0',
         strSummary},
        // With -H the link is listed, marked, and still frees nothing.
        {{"-H", "-f"},
         strB + "\n" + strC + "\n= " + dir / "f" + "\n\n" + strE + "\n\n",
         "Total Duplicate files: 4\nSpace taken by duplicates: 3073 bytes (3.0 KiB)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back(dir.Path());
        const CChildResult result = RunCliBinary(args);
        EXPECT_EQ(result.nStatus, 0);
        EXPECT_EQ(result.strOut, c.strOut);
        // The whole of stderr is compared, so nothing beyond the two summary lines may appear.
        EXPECT_EQ(result.strErr, c.strErr);
    }
}

TEST(CliCleanup, BytesIsTheDefaultMethod) {
    CTempDir dir;
    // Same names, different contents: the name method pairs them, the default does not.
    dir.WriteFile("x/report.txt", "draft");
    dir.WriteFile("y/report.txt", "final");
    // The contents differ, so the default method finds no groups.
    EXPECT_EQ(Groups({"-r", dir.Path()}), (std::vector<std::vector<std::string>>{}));
    EXPECT_EQ(Groups({"-r", "-m", "name", dir.Path()}).size(), 1u);
    // The help text must name bytes as the default too.
    EXPECT_NE(RunCliBinary({"--help"}).strOut.find("(default: bytes)"), std::string::npos);
}

// Refused: two folders, a reference, --stdin, a size bound, an exclude, -A and --delete. Each one
// must fail as a usage error with status 2, print nothing on stdout and mention the engine.
TEST(CliCleanup, TheIndexEngineRefusesWhatItCannotDo) {
    CTempDir dir;
    dir.WriteFile("a/f", "1");
    const std::vector<std::vector<std::string>> cases = {
        {dir / "a", dir.Path()},        {"--reference", dir / "a", dir.Path()},
        {"--stdin", dir.Path()},        {"--min-size", "1", dir.Path()},
        {"--exclude", "x", dir.Path()}, {"-A", dir.Path()},
        {"--delete", dir.Path()},
    };
    // Taken by value so that inserting "--engine index" at the front leaves the table untouched.
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        args.insert(args.begin(), {"--engine", "index"});
        const CChildResult result = RunCliBinary(args);
        EXPECT_EQ(result.nStatus, 2);
        EXPECT_EQ(result.strOut, "");
        EXPECT_NE(result.strErr.find("engine"), std::string::npos) << result.strErr;
    }
    // What it can do, it does: one folder with keep rules and the output options.
    const CChildResult index =
        RunCliBinary({"--engine", "index", "-r", "-S", "--keep", "longest-path", dir.Path()});
    // A single folder with -r, -S and a keep rule is accepted.
    EXPECT_EQ(index.nStatus, 0) << index.strErr;
}

} // namespace
