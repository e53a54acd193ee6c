/*
 * Tests the command-line parser. ParseCommandLine turns an argument list into a CParseResult,
 * whose outcome is Run, Error, Help or Version and which carries either the parsed options or an
 * error message. The tests cover accepted and refused lines, the hints given for misspelt options,
 * and size parsing. They check that every entry of CliOptionTable is taken in its long, joined and
 * short forms and is listed both in UsageText and in the manual page. They also check method names
 * and that the version text matches the project line in CMakeLists.txt. Described flattens a whole
 * result into one string, so two parses can be compared at once.
 */
#include "cli/CliOptions.h"

#include "cli/CliOptionTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// One accepted command line and the options it must yield. The cases show how methods are
// numbered: name is 0, crc 1, bytes 2 and md5 3.
struct AcceptedCase {
    std::vector<std::string> args;
    std::string strFolder;
    bool bRecursive;
    int nMethod;
    bool bJson;
    bool bQuiet;
    // These two defaults hold for any row that leaves them out; they match the parser's defaults,
    // since "dir" alone expects Grouped and no hard links.
    ESearchEngine engine = ESearchEngine::Grouped;
    bool bHardLinks = false;
};

TEST(CliOptions, AcceptedCommandLines) {
    // Short options can be bundled. In "-rqm md5" the -m takes the next argument, while in
    // "-rmcrc" the rest of the bundle, "crc", is the method.
    const AcceptedCase cases[] = {
        {{"dir"}, "dir", false, 2, false, false},
        {{"-r", "dir"}, "dir", true, 2, false, false},
        {{"dir", "--recursive"}, "dir", true, 2, false, false},
        {{"-m", "crc", "dir"}, "dir", false, 1, false, false},
        {{"-mbytes", "dir"}, "dir", false, 2, false, false},
        {{"--method", "md5", "dir"}, "dir", false, 3, false, false},
        {{"--method=name", "dir"}, "dir", false, 0, false, false},
        {{"-rqm", "md5", "dir"}, "dir", true, 3, false, true},
        {{"-rmcrc", "dir"}, "dir", true, 1, false, false},
        {{"--json", "--quiet", "dir"}, "dir", false, 2, true, true},
        // The last method given wins.
        {{"-m", "crc", "-m", "bytes", "dir"}, "dir", false, 2, false, false},
        // After "--" everything is a folder, even when it looks like an option.
        {{"-r", "--", "-q"}, "-q", true, 2, false, false},
        {{"-"}, "-", false, 2, false, false},
        {{"/"}, "/", false, 2, false, false},
        {{"--engine", "index", "dir"}, "dir", false, 2, false, false, ESearchEngine::Index},
        {{"--engine=grouped", "-r", "dir"}, "dir", true, 2, false, false, ESearchEngine::Grouped},
        {{"-H", "dir"}, "dir", false, 2, false, false, ESearchEngine::Grouped, true},
        {{"-rHm", "md5", "dir"}, "dir", true, 3, false, false, ESearchEngine::Grouped, true},
        {{"--hard-links", "--engine", "index", "dir"},
         "dir",
         false,
         2,
         false,
         false,
         ESearchEngine::Index,
         true},
    };
    // A row whose line is refused stops the test at the ASSERT, because the option fields of a
    // refused parse mean nothing.
    for (const AcceptedCase& c : cases) {
        // Prints the argument vector with any failure, so the failing row can be identified.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CParseResult result = ParseCommandLine(c.args);
        ASSERT_EQ(result.outcome, EParseOutcome::Run) << result.strError;
        EXPECT_EQ(result.options.strFolder, c.strFolder);
        EXPECT_EQ(result.options.bRecursive, c.bRecursive);
        EXPECT_EQ(result.options.nMethod, c.nMethod);
        EXPECT_EQ(result.options.bJson, c.bJson);
        EXPECT_EQ(result.options.bQuiet, c.bQuiet);
        EXPECT_EQ(result.options.engine, c.engine);
        EXPECT_EQ(result.options.bHardLinks, c.bHardLinks);
    }
}

// Each refused line must give Error and a non-empty message. Only a substring is matched, so the
// message may carry more text around the reason.
TEST(CliOptions, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        // The part of the message that says what is wrong with this command line.
        const char* pszWhy;
    };
    // "--method=" with an empty value counts as an unknown method, while "--method" at the end of
    // the line needs a value. "-rx" and "-0x" show that a bundle is read letter by letter until a
    // letter is unknown.
    const Case cases[] = {
        {{}, "no folder given"},
        {{"-r"}, "no folder given"},
        {{"-x", "dir"}, "unknown option '-x'"},
        {{"--recursiv", "dir"}, "unknown option '--recursiv'"},
        {{"--recursive=yes", "dir"}, "option '--recursive' takes no value"},
        {{"--hard-links=yes", "dir"}, "option '--hard-links' takes no value"},
        {{"--hard-link", "dir"}, "unknown option '--hard-link'"},
        {{"-m", "sha1", "dir"}, "unknown method 'sha1'"},
        {{"-m", "NAME", "dir"}, "unknown method 'NAME'"},
        {{"--method=", "dir"}, "unknown method ''"},
        {{"dir", "-m"}, "option '-m' needs a method"},
        {{"dir", "--method"}, "option '--method' needs a value"},
        {{"-rx", "dir"}, "unknown option '-x'"},
        {{"--engine", "fast", "dir"}, "unknown engine 'fast'"},
        {{"dir", "--engine"}, "option '--engine' needs a value"},
        {{"--keep", "largest", "dir"}, "unknown keep rule 'largest'"},
        {{"--keep=", "dir"}, "unknown keep rule ''"},
        {{"dir", "--keep"}, "option '--keep' needs a value"},
        {{"--delete", "--trash", "dir"}, "only one action may be given"},
        {{"--link", "--move-to", "out", "dir"}, "only one action may be given"},
        {{"--move-to=", "dir"}, "option '--move-to' needs a folder"},
        {{"--reference", "", "dir"}, "option '--reference' needs a folder"},
        {{"--exclude=", "dir"}, "option '--exclude' needs a pattern"},
        {{"--exclude", "/tmp/*.o", "dir"}, "--exclude '/tmp/*.o' can never match"},
        {{"--exclude=a/../b", "dir"}, "relative paths hold no '.' or '..'"},
        {{"--min-size", "1.5K", "dir"}, "wrong size '1.5K' for '--min-size'"},
        {{"--min-size", "-1", "dir"}, "wrong size '-1' for '--min-size'"},
        {{"--max-size", "10KB", "dir"}, "wrong size '10KB' for '--max-size'"},
        {{"--max-size", "99999999999999999999", "dir"},
         "wrong size '99999999999999999999' for '--max-size'"},
        {{"--max-size", "9999999999T", "dir"}, "wrong size '9999999999T' for '--max-size'"},
        {{"--min-size", "2K", "--max-size", "1K", "dir"}, "--min-size is larger than --max-size"},
        {{"--dry-run", "dir"}, "--dry-run needs an action"},
        {{"--delete=yes", "dir"}, "option '--delete' takes no value"},
        {{"-0x", "dir"}, "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CParseResult result = ParseCommandLine(c.args);
        EXPECT_EQ(result.outcome, EParseOutcome::Error);
        EXPECT_FALSE(result.strError.empty());
        // The reason may stand anywhere in the message.
        EXPECT_NE(result.strError.find(c.pszWhy), std::string::npos)
            << "expected \"" << c.pszWhy << "\" in: " << result.strError;
    }
}

// An unknown long option close to a known one names it; one close to none, or to two
// alike, names none.
TEST(CliOptions, MisspeltOptionsNameTheNearestOne) {
    // Unlike the refused lines, these compare the whole message exactly, so the hint's wording and
    // quoting are fixed.
    const std::pair<const char*, const char*> cases[] = {
        {"--recusive", "unknown option '--recusive' (did you mean '--recursive'?)"},
        {"--recursvie", "unknown option '--recursvie' (did you mean '--recursive'?)"},
        {"--dryrun", "unknown option '--dryrun' (did you mean '--dry-run'?)"},
        {"--hardlinks", "unknown option '--hardlinks' (did you mean '--hard-links'?)"},
        {"--refer", "unknown option '--refer' (did you mean '--reference'?)"},
        {"--moveto", "unknown option '--moveto' (did you mean '--move-to'?)"},
        // The start of one option is that option, even where another is fewer letters away.
        {"--min", "unknown option '--min' (did you mean '--min-size'?)"},
        {"--min-", "unknown option '--min-' (did you mean '--min-size'?)"},
        {"--del", "unknown option '--del' (did you mean '--delete'?)"},
        {"--ver", "unknown option '--ver' (did you mean '--version'?)"},
        // The start of several: no guess, nor one from so few letters.
        {"--re", "unknown option '--re'"},
        {"--no", "unknown option '--no'"},
        // As close to --keep as to --help: no guess.
        {"--heep", "unknown option '--heep'"},
        // A short name is guessed from one letter off only.
        {"--jsn", "unknown option '--jsn' (did you mean '--json'?)"},
        {"--lnik", "unknown option '--lnik' (did you mean '--link'?)"},
        {"--xyzk", "unknown option '--xyzk'"},
        {"--colour", "unknown option '--colour'"},
    };
    for (const auto& [pszOption, pszError] : cases) {
        SCOPED_TRACE(pszOption);
        // The folder "dir" is given so that the unknown option is the only thing wrong with the
        // line.
        const CParseResult result = ParseCommandLine({pszOption, "dir"});
        EXPECT_EQ(result.outcome, EParseOutcome::Error);
        EXPECT_EQ(result.strError, pszError);
    }
}

// Everything the parser took, as text, so that two command lines can be compared whole.
std::string Described(const CParseResult& result) {
    // Fields are separated by '|' and list items are ended by ','. A value that moves from one
    // list to another, such as a folder that becomes a reference, therefore still changes the
    // text. Flags are streamed back to back as 0 or 1 digits, with the enums cast to int.
    const CCliOptions& o = result.options;
    std::ostringstream text;
    text << static_cast<int>(result.outcome) << '|' << result.strError << '|';
    for (const CString& strFolder : o.folders)
        text << strFolder << ',';
    text << '|';
    for (const CString& strFolder : o.references)
        text << strFolder << ',';
    text << '|';
    for (const std::string& strPattern : o.excludes)
        text << strPattern << ',';
    text << '|' << o.bStdin << o.bRecursive << o.nMethod << o.bNul << o.bSize << o.bOmitFirst << '|'
         << o.nMinSize << '|' << o.nMaxSize << '|' << o.bNoHidden << static_cast<int>(o.keep)
         << static_cast<int>(o.action) << '|' << o.strMoveTo << '|' << o.bDryRun << o.bJson
         << o.bQuiet << o.bHardLinks << static_cast<int>(o.engine) << o.bNoCache << '|'
         << o.strCache;
    return text.str();
}

// A value each option that takes one accepts, other than its default.
const std::map<std::string, std::string>& SampleValues() {
    // Each value differs from its option's default, so the "changed nothing" check below can see
    // the option's effect. For example, md5 gives method 3 where the default is 2, and index
    // differs from the default Grouped engine.
    static const std::map<std::string, std::string> values = {
        {"--method", "md5"},     {"--engine", "index"}, {"--reference", "ref"},
        {"--cache", "c.sqlite"}, {"--min-size", "1K"},  {"--max-size", "2M"},
        {"--exclude", "*.tmp"},  {"--keep", "oldest"},  {"--move-to", "out"},
    };
    return values;
}

// Every option of the table is taken in each form it has: --name VALUE, --name=VALUE and its
// short letter mean the same; an option without a value refuses one; each is listed in the
// usage text under its names.
TEST(CliOptions, EveryOptionInTheTableIsTakenInEachOfItsForms) {
    // The usage text is built once and searched for every option's names.
    const std::string strUsage = UsageText();
    for (const CCliOption& option : CliOptionTable()) {
        const std::string strLong = option.pszLong;
        SCOPED_TRACE(strLong);
        std::vector<std::string> longForm = {strLong};
        std::vector<std::string> joinedForm;
        // pszValue is the placeholder the usage text shows after the long name, so the usage must
        // hold "--name PLACEHOLDER".
        if (option.pszValue) {
            const auto it = SampleValues().find(strLong);
            ASSERT_NE(it, SampleValues().end()) << "no sample value for " << strLong;
            longForm.push_back(it->second);
            joinedForm = {strLong + "=" + it->second, "dir"};
            EXPECT_NE(strUsage.find(strLong + " " + option.pszValue), std::string::npos);
        } else {
            // An option that takes no value must refuse "=1" with exactly this message.
            const CParseResult withValue = ParseCommandLine({strLong + "=1", "dir"});
            EXPECT_EQ(withValue.strError, "option '" + strLong + "' takes no value");
            EXPECT_NE(strUsage.find(strLong), std::string::npos);
        }
        // --dry-run is taken only beside an action.
        std::vector<std::string> rest = {"dir"};
        // Without an action, --dry-run is refused as "--dry-run needs an action", so --delete goes
        // into both the tested line and the baseline "rest".
        if (strLong == "--dry-run")
            rest.insert(rest.begin(), "--delete");
        longForm.insert(longForm.end(), rest.begin(), rest.end());
        const CParseResult parsed = ParseCommandLine(longForm);
        EXPECT_NE(parsed.outcome, EParseOutcome::Error) << parsed.strError;
        // The option must change some field of Described compared with the same line without it.
        EXPECT_NE(Described(parsed), Described(ParseCommandLine(rest)))
            << strLong << " changed nothing";
        // Only options that take a value have a joined form; "--name=VALUE" must parse exactly
        // like "--name VALUE".
        if (!joinedForm.empty()) {
            EXPECT_EQ(Described(ParseCommandLine(joinedForm)), Described(parsed));
        }
        // A chShort of 0 means the option has no short letter. Only the first word is swapped, so
        // a short option that takes a value reads it from the next argument, as in "-m md5 dir".
        if (option.chShort != 0) {
            const std::string strShort = std::string("-") + option.chShort;
            std::vector<std::string> shortForm = longForm;
            shortForm.front() = strShort;
            EXPECT_EQ(Described(ParseCommandLine(shortForm)), Described(parsed));
            EXPECT_NE(strUsage.find(strShort + ", " + strLong), std::string::npos);
        }
    }
}

// The manual page documents exactly the options of the table: each option it lists (the
// ".B"/".BR" line after ".TP") is one the program knows, and each option is listed there.
TEST(CliOptions, TheManualPageListsExactlyTheTablesOptions) {
    // The page is roff source, in which each "-" of an option is written "\-".
    std::istringstream page(ReadFileBytes(TWINSIFT_SOURCE_DIR "/cli/twinsift-cli.1"));
    std::set<std::string> listed;
    // Matches an escaped long name such as "\-\-dry\-run"; group 1 captures "dry\-run".
    static const std::regex longName(R"(\\-\\-([a-z0-9]+(?:\\-[a-z0-9]+)*))");
    bool bAfterTp = false;
    for (std::string strLine; std::getline(page, strLine);) {
        // Only a .B or .BR line directly after ".TP" counts, so options named in running text
        // elsewhere are ignored.
        if (bAfterTp && strLine.starts_with(".B")) {
            for (auto it = std::sregex_iterator(strLine.begin(), strLine.end(), longName);
                 it != std::sregex_iterator(); ++it) {
                std::string strName = "--" + (*it)[1].str();
                // Removes the roff escapes inside the name, so "--dry\-run" becomes "--dry-run".
                strName = std::regex_replace(strName, std::regex(R"(\\-)"), "-");
                listed.insert(strName);
            }
        }
        // This is set at the end of each line, so it holds for exactly the one line after ".TP".
        bAfterTp = strLine == ".TP";
    }
    // An empty set means the page was not read or its markup no longer fits the pattern, so the
    // test stops rather than compare.
    ASSERT_FALSE(listed.empty());
    std::set<std::string> known;
    for (const CCliOption& option : CliOptionTable())
        known.insert(option.pszLong);
    EXPECT_EQ(listed, known);
}

TEST(CliOptions, FoldersReferencesAndStandardInput) {
    // "--reference ref" puts ref both among the folders, in its place between a and b, and among
    // the references. After "--", "-c" is a folder. strFolder is the first folder.
    const CParseResult several = ParseCommandLine({"a", "--reference", "ref", "b", "--", "-c"});
    ASSERT_EQ(several.outcome, EParseOutcome::Run) << several.strError;
    EXPECT_EQ(several.options.folders, (std::vector<CString>{"a", "ref", "b", "-c"}));
    EXPECT_EQ(several.options.references, (std::vector<CString>{"ref"}));
    EXPECT_EQ(several.options.strFolder, "a");

    // --stdin needs no folder on the command line; a reference alone is a folder too.
    EXPECT_EQ(ParseCommandLine({"--stdin"}).outcome, EParseOutcome::Run);
    EXPECT_EQ(ParseCommandLine({"--reference=ref"}).outcome, EParseOutcome::Run);
    // "-0" alone is refused, since nothing names a folder or standard input.
    EXPECT_EQ(ParseCommandLine({"-0"}).outcome, EParseOutcome::Error);
}

TEST(CliOptions, OutputFiltersKeepRulesAndActions) {
    // The bundle "-0SfA" sets the four flags checked below. The sizes resolve as 2K = 2 × 1024 =
    // 2048 and 1M = 1024 × 1024 = 1048576. --exclude may be repeated, and the patterns are kept in
    // the order given.
    const CParseResult result = ParseCommandLine(
        {"-0SfA", "--min-size", "2K", "--max-size=1M", "--exclude", "**/*.tmp", "--exclude=.git",
         "--keep", "shortest-path", "--move-to", "out", "--dry-run", "dir"});
    ASSERT_EQ(result.outcome, EParseOutcome::Run) << result.strError;
    const CCliOptions& options = result.options;
    EXPECT_TRUE(options.bNul);
    EXPECT_TRUE(options.bSize);
    EXPECT_TRUE(options.bOmitFirst);
    EXPECT_TRUE(options.bNoHidden);
    EXPECT_EQ(options.nMinSize, 2048);
    EXPECT_EQ(options.nMaxSize, 1048576);
    EXPECT_EQ(options.excludes, (std::vector<std::string>{"**/*.tmp", ".git"}));
    EXPECT_EQ(options.keep, EKeepRule::ShortestPath);
    EXPECT_EQ(options.action, EAction::MoveTo);
    EXPECT_EQ(options.strMoveTo, "out");
    EXPECT_TRUE(options.bDryRun);

    // Defaults: everything included, the first file kept, no action, bytes compared.
    const CCliOptions plain = ParseCommandLine({"dir"}).options;
    // -1 means no bound, for both the lower and the upper size.
    EXPECT_EQ(plain.nMinSize, -1);
    EXPECT_EQ(plain.nMaxSize, -1);
    EXPECT_FALSE(plain.bNoHidden);
    EXPECT_EQ(plain.keep, EKeepRule::First);
    EXPECT_EQ(plain.action, EAction::None);
    EXPECT_EQ(plain.nMethod, 2);

    struct ActionCase {
        const char* pszOption;
        EAction action;
    };
    const ActionCase actions[] = {
        {"--delete", EAction::Delete},    {"--trash", EAction::Trash},
        {"--link", EAction::Link},        {"--reflink", EAction::Reflink},
        {"--move-to=x", EAction::MoveTo},
    };
    for (const ActionCase& c : actions) {
        SCOPED_TRACE(c.pszOption);
        // The same action twice is still one action.
        const CParseResult parsed = ParseCommandLine({c.pszOption, c.pszOption, "dir"});
        ASSERT_EQ(parsed.outcome, EParseOutcome::Run) << parsed.strError;
        EXPECT_EQ(parsed.options.action, c.action);
    }
    const std::pair<const char*, EKeepRule> rules[] = {
        {"first", EKeepRule::First},
        {"oldest", EKeepRule::Oldest},
        {"newest", EKeepRule::Newest},
        {"shortest-path", EKeepRule::ShortestPath},
        {"longest-path", EKeepRule::LongestPath},
    };
    for (const auto& [pszName, rule] : rules) {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(ParseCommandLine({"--keep", pszName, "dir"}).options.keep, rule);
    }
}

TEST(CliOptions, Sizes) {
    // ParseSize returns -1 for any refused text. The suffixes K, M, G and T are powers of 1024,
    // and k and m are taken in lower case as well. 8388607T is 8388607 × 2^40 =
    // 9223370937343148032, which fits in int64, but 8388608T is 2^63 and overflows.
    // 9223372036854775807 is the int64 maximum, while one more is refused. A sign, a space, a
    // fraction, a B or a P suffix are all refused.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"0", 0},
        {"17", 17},
        {"1k", 1024},
        {"3K", 3072},
        {"2m", 2097152},
        {"1G", 1073741824},
        {"1T", 1099511627776},
        {"9223372036854775807", 9223372036854775807},
        {"8388607T", 9223370937343148032},
        {"8388608T", -1},
        {"9223372036854775808", -1},
        {"", -1},
        {"K", -1},
        {"1KB", -1},
        {"1 K", -1},
        {"+1", -1},
        {"1.5M", -1},
        {"1P", -1},
    };
    for (const auto& [pszText, nSize] : cases) {
        SCOPED_TRACE(pszText);
        EXPECT_EQ(ParseSize(pszText), nSize);
    }
}

TEST(CliOptions, HelpAndVersionNeedNoFolder) {
    EXPECT_EQ(ParseCommandLine({"--help"}).outcome, EParseOutcome::Help);
    // -h still gives Help when folders follow it.
    EXPECT_EQ(ParseCommandLine({"-h", "a", "b"}).outcome, EParseOutcome::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}).outcome, EParseOutcome::Version);
    // A wrong option is refused even next to --help.
    EXPECT_EQ(ParseCommandLine({"--help", "-x"}).outcome, EParseOutcome::Error);
}

TEST(CliOptions, MethodNamesRoundTrip) {
    // Methods 0 to 3 survive the round trip through their names. Numbers outside that range have
    // the name "", and "" maps back to -1.
    for (int nMethod = 0; nMethod < 4; ++nMethod)
        EXPECT_EQ(MethodFromName(MethodName(nMethod)), nMethod);
    EXPECT_STREQ(MethodName(4), "");
    EXPECT_STREQ(MethodName(-1), "");
    EXPECT_EQ(MethodFromName(""), -1);
}

// The version the top-level CMakeLists.txt gives in project(... VERSION x.y.z...), read from
// the source itself; "" when the file holds no such line, or more than one.
std::string ProjectVersionInSource() {
    const std::string strLists = ReadFileBytes(TWINSIFT_SOURCE_DIR "/CMakeLists.txt");
    // Matches "project(Twinsift VERSION" followed by dotted digits, which must end at whitespace
    // or ")" so that a longer token is not cut short.
    static const std::regex projectLine(
        R"(\bproject\s*\(\s*Twinsift\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)[\s)])");
    std::string strVersion;
    for (auto it = std::sregex_iterator(strLists.begin(), strLists.end(), projectLine);
         it != std::sregex_iterator(); ++it) {
        // A second match makes the version ambiguous, so "" is returned and the test below fails
        // with its message.
        if (!strVersion.empty())
            return {};
        strVersion = (*it)[1].str();
    }
    return strVersion;
}

TEST(CliOptions, VersionComesFromTheProject) {
    const std::string strVersion = ProjectVersionInSource();
    ASSERT_FALSE(strVersion.empty())
        << "no single project(Twinsift VERSION ...) line in " TWINSIFT_SOURCE_DIR "/CMakeLists.txt";
    // The version text is the program name, one space, the version and a line break.
    EXPECT_EQ(VersionText(), "twinsift-cli " + strVersion + "\n");
}

} // namespace
