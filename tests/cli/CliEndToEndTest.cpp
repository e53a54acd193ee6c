// twinsift-cli run as a program on fixture trees made per test.
#include "cli/CliOptions.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/JsonReader.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// One file of a fixture tree: its path under the temp folder and its content. ExpectedGroups
// models the program's answer from these alone.
struct FixtureFile {
    std::string strRelative;
    std::string strContent;
};

// Same names with different contents, same contents under different names, a same-size
// family that differs in one byte, a non-UTF-8 name and nesting. Empty files have a test of
// their own.
const std::vector<FixtureFile>& MixedTree() {
    // Built once and shared. By content, a.txt, copy-of-a and sub/deep/alpha3 match (only the
    // first two when flat); same1 and same2 differ in their last byte. By name, a.txt, sub/a.txt,
    // the two same1 files and the two non-UTF-8 names pair up.
    static const std::vector<FixtureFile> files = {
        {"a.txt", "alpha"},
        {"b.txt", "bravo"},
        {"copy-of-a", "alpha"},
        {"sub/a.txt", "not alpha at all"},
        {"sub/b-again", "bravo"},
        {"sub/same1", "0123456789abcdef"},
        {"sub/same2", "0123456789abcdeF"},
        {"sub/deep/alpha3", "alpha"},
        {"sub/deep/\xFF\xFE.bin", "non-utf8 content"},
        {"\xFF\xFE.bin", "non-utf8 content"},
        {"sub/deep/same1", "0123456789abcdef"},
    };
    return files;
}

void WriteTree(const CTempDir& dir, const std::vector<FixtureFile>& files) {
    for (const FixtureFile& file : files)
        dir.WriteFile(file.strRelative, file.strContent);
}

std::string BaseName(const std::string& strPath) {
    // When there is no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is
    // returned. For example, "sub/deep/alpha3" gives "alpha3" and "a.txt" gives "a.txt".
    return strPath.substr(strPath.rfind('/') + 1);
}

// The groups a method must find: files with equal keys, a file without a key never grouped.
GroupSet
ExpectedGroups(const CTempDir& dir, const std::vector<FixtureFile>& files, bool bRecursive,
               const std::function<std::optional<std::string>(const FixtureFile&)>& fnKey) {
    std::map<std::string, std::set<std::string>> byKey;
    for (const FixtureFile& file : files) {
        // A flat search sees only top-level files, meaning those whose relative path has no '/'.
        if (!bRecursive && file.strRelative.find('/') != std::string::npos)
            continue;
        // A nullopt key leaves the file out entirely, so it can never join a group.
        if (const auto key = fnKey(file))
            byKey[*key].insert(dir / file.strRelative);
    }
    GroupSet groups;
    for (auto& [key, members] : byKey)
        if (members.size() > 1)
            groups.insert(members);
    return groups;
}

std::optional<std::string> NameKey(const FixtureFile& file) {
    return BaseName(file.strRelative);
}
// Used for crc and bytes: an empty file gets no key, so empty files never group under these
// methods.
std::optional<std::string> NonEmptyContentKey(const FixtureFile& file) {
    if (file.strContent.empty())
        return std::nullopt;
    return file.strContent;
}
std::optional<std::string> ContentKey(const FixtureFile& file) {
    // Used for md5 and name-independent: empty contents are an ordinary key, so empty files group.
    return file.strContent;
}

std::size_t DuplicateCount(const std::vector<std::vector<std::string>>& groups) {
    std::size_t n = 0;
    for (const auto& group : groups)
        n += group.size() - 1;
    return n;
}

struct MethodCase {
    const char* pszMethod;
    // The method number WorkerGroups takes for the same method as pszMethod.
    int nMethod;
    std::optional<std::string> (*fnKey)(const FixtureFile&);
};

const MethodCase METHOD_CASES[] = {
    {"name", 0, NameKey},
    {"crc", 1, NonEmptyContentKey},
    {"bytes", 2, NonEmptyContentKey},
    {"md5", 3, ContentKey},
};

TEST(CliEndToEnd, EachMethodFindsItsGroupsInTheWorkersOrder) {
    CTempDir dir;
    WriteTree(dir, MixedTree());
    for (const MethodCase& c : METHOD_CASES) {
        for (const bool bRecursive : {false, true}) {
            SCOPED_TRACE(std::string(c.pszMethod) + (bRecursive ? " recursive" : " flat"));
            std::vector<std::string> args = {"-m", c.pszMethod, dir.Path()};
            // -r goes in front of the method and folder.
            if (bRecursive)
                args.insert(args.begin(), "-r");
            const CChildResult result = RunCliBinary(args);
            ASSERT_EQ(result.nStatus, 0) << result.strErr;
            const auto groups = ParseTextGroups(result.strOut);
            EXPECT_EQ(AsGroupSet(groups), ExpectedGroups(dir, MixedTree(), bRecursive, c.fnKey));
            // Representative first, duplicates in report order, groups in creation order:
            // exactly what the worker reports for the same tree.
            EXPECT_EQ(groups, WorkerGroups(dir.Path(), bRecursive, c.nMethod));
            EXPECT_EQ(FirstLine(result.strErr), std::string("Total Duplicate files: ") +
                                                    std::to_string(DuplicateCount(groups)) + "\n");
        }
    }
}

TEST(CliEndToEnd, EmptyFilesAreDuplicatesByNameAndMd5Only) {
    CTempDir dir;
    // Expected: name pairs e1 with sub/e1 (e2 stands alone), md5 groups all three, and crc and
    // bytes group none.
    const std::vector<FixtureFile> files = {{"e1", ""}, {"e2", ""}, {"sub/e1", ""}};
    WriteTree(dir, files);
    for (const MethodCase& c : METHOD_CASES) {
        SCOPED_TRACE(c.pszMethod);
        const CChildResult result = RunCliBinary({"-r", "-m", c.pszMethod, dir.Path()});
        ASSERT_EQ(result.nStatus, 0) << result.strErr;
        EXPECT_EQ(AsGroupSet(ParseTextGroups(result.strOut)),
                  ExpectedGroups(dir, files, true, c.fnKey));
    }
}

TEST(CliEndToEnd, SubfoldersOnlyWithRecursive) {
    CTempDir dir;
    dir.WriteFile("top.txt", "x");
    dir.WriteFile("one/same.txt", "1");
    dir.WriteFile("two/same.txt", "2");
    const CChildResult flat = RunCliBinary({"-m", "name", dir.Path()});
    EXPECT_EQ(flat.nStatus, 0);
    EXPECT_EQ(flat.strOut, "");
    // Nothing found still prints both summary lines, with "0 bytes".
    EXPECT_EQ(flat.strErr, "Total Duplicate files: 0\nSpace taken by duplicates: 0 bytes\n");

    const CChildResult deep = RunCliBinary({"-m", "name", "--recursive", dir.Path()});
    EXPECT_EQ(deep.nStatus, 0);
    EXPECT_EQ(AsGroupSet(ParseTextGroups(deep.strOut)),
              (GroupSet{{dir / "one/same.txt", dir / "two/same.txt"}}));
    // The names match but the contents differ; the name method groups them anyway. One duplicate
    // of one byte prints "1 byte", in the singular.
    EXPECT_EQ(deep.strErr, "Total Duplicate files: 1\nSpace taken by duplicates: 1 byte\n");
}

TEST(CliEndToEnd, JsonDocumentMatchesTheTextAndKeepsEveryPath) {
    CTempDir dir;
    WriteTree(dir, MixedTree());
    const CChildResult text = RunCliBinary({"-r", "-m", "md5", dir.Path()});
    const CChildResult json = RunCliBinary({"-r", "-m", "md5", "--json", dir.Path()});
    ASSERT_EQ(json.nStatus, 0) << json.strErr;
    // JSON goes to stdout only; the summary on stderr must match the text run exactly.
    EXPECT_EQ(json.strErr, text.strErr);

    const CJsonValue doc = ParseJson(json.strOut);
    EXPECT_EQ(doc["folder"].strValue, dir.Path());
    EXPECT_TRUE(doc["recursive"].bValue);
    EXPECT_EQ(doc["method"].strValue, "md5");
    EXPECT_FALSE(doc["interrupted"].bValue);

    std::vector<std::vector<std::string>> groups;
    bool bSawHex = false;
    for (const CJsonValue& group : doc["groups"].items) {
        std::vector<std::string> files;
        for (const CJsonValue& file : group["files"].items) {
            // A path is either a plain string or an object whose "hex" field holds its bytes.
            if (file.kind == CJsonValue::EKind::String) {
                files.push_back(file.strValue);
                continue;
            }
            // Hex form: decode the bytes back.
            bSawHex = true;
            const std::string& strHex = file["hex"].strValue;
            std::string strPath;
            // Two hex digits per byte, so "ff" becomes 0xFF. The i + 1 < size test ignores a
            // trailing odd digit.
            for (std::size_t i = 0; i + 1 < strHex.size(); i += 2)
                strPath += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
            files.push_back(strPath);
        }
        struct stat st {};
        ASSERT_EQ(stat(files.front().c_str(), &st), 0);
        // The group's size must equal the first file's size on disk.
        EXPECT_EQ(group["size"].nValue, st.st_size);
        groups.push_back(files);
    }
    // The fixture's non-UTF-8 names must come out in the hex form at least once.
    EXPECT_TRUE(bSawHex);
    // Once decoded, the JSON groups must equal the text groups in both content and order.
    EXPECT_EQ(groups, ParseTextGroups(text.strOut));
    EXPECT_EQ(doc["duplicates"].nValue, static_cast<std::int64_t>(DuplicateCount(groups)));
}

TEST(CliEndToEnd, NonUtf8NameSurvivesTextAndJson) {
    CTempDir dir;
    const std::string strName = "caf\xE9-\x80.dat";
    const std::string strFirst = dir.WriteFile(std::string("a/") + strName, "1");
    const std::string strSecond = dir.WriteFile(std::string("b/") + strName, "2");

    const CChildResult text = RunCliBinary({"-r", "-m", "name", dir.Path()});
    ASSERT_EQ(text.nStatus, 0);
    EXPECT_EQ(AsGroupSet(ParseTextGroups(text.strOut)), (GroupSet{{strFirst, strSecond}}));

    const CChildResult json = RunCliBinary({"-r", "-m", "name", "--json", dir.Path()});
    ASSERT_EQ(json.nStatus, 0);
    const CJsonValue doc = ParseJson(json.strOut);
    ASSERT_EQ(doc["groups"].items.size(), 1u);
    std::set<std::string> hexes;
    // Every path in the group is read as a hex object, since every path here holds non-UTF-8
    // bytes.
    for (const CJsonValue& file : doc["groups"].items[0]["files"].items)
        hexes.insert(file["hex"].strValue);
    // Each byte becomes two lowercase digits, high nibble first; std::hex on the small int prints
    // one digit. For example, '/' (0x2F) becomes "2f". The whole absolute path is encoded.
    auto hexOf = [](const std::string& strBytes) {
        std::ostringstream out;
        for (const char ch : strBytes)
            out << std::hex << (static_cast<unsigned char>(ch) >> 4)
                << (static_cast<unsigned char>(ch) & 0x0F);
        return out.str();
    };
    EXPECT_EQ(hexes, (std::set<std::string>{hexOf(strFirst), hexOf(strSecond)}));
}

TEST(CliEndToEnd, FolderErrors) {
    CTempDir dir;
    const std::string strFifo = dir / "fifo";
    // A FIFO is neither a folder nor a regular file.
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    struct Case {
        std::string strFolder;
        std::string strErr;
    };
    // A regular file named directly is searched; anything else is refused by name.
    const Case cases[] = {
        {dir / "missing", "The path specified doesn't exist.\ntwinsift-cli: no such file or "
                          "folder: " +
                              dir / "missing" + "\n"},
        {strFifo, "The path specified is not a folder.\ntwinsift-cli: neither a folder nor a "
                  "regular file: " +
                      strFifo + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strFolder);
        const CChildResult result = RunCliBinary({"-r", c.strFolder});
        // Status 1 (a failure at run time), as opposed to 2 for a wrong command line.
        EXPECT_EQ(result.nStatus, 1);
        EXPECT_EQ(result.strOut, "");
        EXPECT_EQ(result.strErr, c.strErr);
    }
}

TEST(CliEndToEnd, UnreadableFolderIsAFailureNotAnEmptyResult) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    CTempDir dir;
    const std::string strLocked = dir.MakeDir("locked");
    // Mode 0 denies listing. Root would bypass this, hence the skip above.
    ASSERT_EQ(chmod(strLocked.c_str(), 0), 0);
    const CChildResult result = RunCliBinary({strLocked});
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.strOut, "");
    // The search must fail with status 1 rather than report zero duplicates.
    EXPECT_NE(result.strErr.find("cannot read"), std::string::npos) << result.strErr;
}

// A wrong command line is told in one line, with a pointer to --help; the usage text would
// bury the one line that matters.
TEST(CliEndToEnd, WrongCommandLinesSayWhatIsWrongInOneLine) {
    CTempDir dir;
    // Cases: no arguments, an unknown method, an unknown option, a missing value, an unknown keep
    // rule, --delete with --trash, a bad size suffix, and --dry-run on its own.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-m", "sha256", dir.Path()},
        {"--bogus", dir.Path()},
        {"-m"},
        {"--keep", "largest", dir.Path()},
        {"--delete", "--trash", dir.Path()},
        {"--min-size", "10X", dir.Path()},
        {"--dry-run", dir.Path()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CChildResult result = RunCliBinary(args);
        EXPECT_EQ(result.nStatus, 2);
        EXPECT_EQ(result.strOut, "");
        const std::string strTry = "Try 'twinsift-cli --help' for more information.\n";
        // rfind from position 0 checks for a prefix: the message must start with the program name.
        EXPECT_EQ(result.strErr.rfind("twinsift-cli: ", 0), 0u) << result.strErr;
        // ASSERT guards the substr below, which would throw if stderr were shorter than the hint.
        ASSERT_GT(result.strErr.size(), strTry.size());
        EXPECT_EQ(result.strErr.substr(result.strErr.size() - strTry.size()), strTry);
        // Exactly two lines: what is wrong, and where to look.
        EXPECT_EQ(std::count(result.strErr.begin(), result.strErr.end(), '\n'), 2) << result.strErr;
    }
}

TEST(CliEndToEnd, HelpAndVersion) {
    const CChildResult help = RunCliBinary({"--help"});
    EXPECT_EQ(help.nStatus, 0);
    // Must match UsageText() from the options code byte for byte, and must describe the hex form
    // of a path.
    EXPECT_EQ(help.strOut, UsageText());
    EXPECT_NE(help.strOut.find("{\"hex\":"), std::string::npos);
    EXPECT_EQ(help.strErr, "");

    const CChildResult version = RunCliBinary({"--version"});
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.strOut, "twinsift-cli 1.0.0.1\n");
}

TEST(CliEndToEnd, OutputThatCannotBeWrittenIsAFailure) {
    CTempDir dir;
    dir.WriteFile("x/f", "1");
    dir.WriteFile("y/f", "1");
    CChildOptions options;
    // On Linux every write to /dev/full fails with ENOSPC, so writing the results must end in
    // status 1.
    options.strStdoutPath = "/dev/full";
    const CChildResult result = RunCliBinary({"-r", dir.Path()}, options);
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.strErr.find("cannot write the results"), std::string::npos) << result.strErr;
}

TEST(CliEndToEnd, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
    CTempDir dir;
    dir.WriteFile("x/f", "1");
    dir.WriteFile("y/f", "1");
    CChildOptions terminal;
    // Marks stderr as a terminal for the child, which enables the progress line.
    terminal.bErrIsTerminal = true;

    // The index engine reports every file, so even this small search draws its line.
    const CChildResult shown = RunCliBinary({"-r", "--engine", "index", dir.Path()}, terminal);
    EXPECT_EQ(shown.nStatus, 0);
    EXPECT_NE(shown.strErr.find("Scanned 0 of 2 files, 0 duplicates"), std::string::npos)
        << shown.strErr;
    // The line is wiped before the total is written.
    EXPECT_NE(shown.strErr.find("\r\x1b[KTotal Duplicate files: 1"), std::string::npos)
        << shown.strErr;

    const CChildResult quiet = RunCliBinary({"-r", "-q", dir.Path()}, terminal);
    EXPECT_EQ(quiet.nStatus, 0);
    // A terminal turns the line break into CR LF.
    EXPECT_EQ(quiet.strErr, "Total Duplicate files: 1\r\nSpace taken by duplicates: 1 byte\r\n");
}

} // namespace
