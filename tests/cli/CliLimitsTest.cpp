// twinsift-cli under resource limits: a result is either whole or said to be incomplete.
#include "tests/cli/CliTestSupport.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
// The AddressSanitizer build carries the undefined-behaviour sanitizer too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool TYPE_CHECKED = true;
#else
constexpr bool TYPE_CHECKED = false;
#endif

constexpr int DUPLICATES = 93;

// 93 duplicates over several folders: one family of 70 equal files and one of 15 with the same
// size (85 same-size files, more than are read side by side at once), ten equal pairs of
// another size, and files of those sizes that equal nothing. Returns the twelve groups the
// tree holds: the files written with each content, where more than one file has it.
GroupSet WriteNinetyThreeDuplicates(const CTempDir& dir) {
    std::map<std::string, std::set<std::string>> filesOf;
    auto fnWrite = [&](const std::string& strRelative, const std::string& strContent) {
        filesOf[strContent].insert(dir.WriteFile(strRelative, strContent));
    };
    for (int i = 0; i < 70; ++i)
        fnWrite(NumberedName("a", i % 7) + "/big" + std::to_string(i), std::string(5000, 'A'));
    for (int i = 0; i < 15; ++i)
        fnWrite("b/big" + std::to_string(i), std::string(5000, 'B'));
    // A run of one letter ended by a digit, built by appending (GCC 12 misreads a string
    // made by operator+ here as an out-of-bounds copy).
    auto fnEndedBy = [](std::size_t nLength, char chFill, int nDigit) {
        std::string strContent(nLength - 1, chFill);
        strContent += static_cast<char>('0' + nDigit);
        return strContent;
    };
    for (int i = 0; i < 10; ++i) {
        const std::string strContent = fnEndedBy(3000, 'p', i);
        fnWrite(NumberedName("pairs/x", i), strContent);
        fnWrite(NumberedName("pairs/y", i), strContent);
    }
    for (int i = 0; i < 5; ++i) {
        fnWrite(NumberedName("single/big", i), fnEndedBy(5000, 'C', i));
        fnWrite(NumberedName("single/small", i), fnEndedBy(3000, 'q', i));
    }
    GroupSet groups;
    for (const auto& [strContent, files] : filesOf)
        if (files.size() > 1)
            groups.insert(files);
    return groups;
}

// Runs twinsift-cli through the shell with one limit set first.
CChildResult RunLimited(const std::string& strLimit, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", strLimit + " && exec \"$0\" \"$@\"",
                                     TWINSIFT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv);
}

std::string TotalLine(int nDuplicates) {
    return "Total Duplicate files: " + std::to_string(nDuplicates) + "\n";
}

struct LimitCase {
    const char* pszMethod;
    const char* pszEngine;
    int nOpenFiles;
};

class DescriptorLimit : public testing::TestWithParam<LimitCase> {};

// Few descriptors: the grouped engine lists and reads fewer folders and files at once and
// tries again those that found none free, so every duplicate is still found and no readable file is
// called unreadable: the groups are those of the same run without the limit, file for file.
TEST_P(DescriptorLimit, FindsEveryDuplicate) {
    const LimitCase& c = GetParam();
    // The program takes every descriptor it may and waits for one where none is left; the
    // undefined-behaviour sanitizer checks an object's type through a pipe of its own, and
    // with no descriptor left calls a sound object's type invalid. The other builds run these.
    constexpr int FEWEST_FOR_TYPE_CHECKS = 32;
    if (TYPE_CHECKED && c.nOpenFiles < FEWEST_FOR_TYPE_CHECKS)
        GTEST_SKIP() << "the sanitizer's type checks need a descriptor the program leaves none of";
    CTempDir dir;
    const GroupSet written = WriteNinetyThreeDuplicates(dir);
    ASSERT_EQ(written.size(), 12u);
    const std::vector<std::string> args = {"-q",       "-r",        "-m",      c.pszMethod,
                                           "--engine", c.pszEngine, dir.Path()};
    const CChildResult unlimited = RunCliBinary(args);
    ASSERT_EQ(unlimited.nStatus, 0) << unlimited.strErr;
    ASSERT_EQ(AsGroupSet(ParseTextGroups(unlimited.strOut)), written);

    const CChildResult result = RunLimited("ulimit -n " + std::to_string(c.nOpenFiles), args);
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_EQ(FirstLine(result.strErr), TotalLine(DUPLICATES));
    EXPECT_EQ(ParseTextGroups(result.strOut).size(), 12u);
    EXPECT_EQ(AsGroupSet(ParseTextGroups(result.strOut)),
              AsGroupSet(ParseTextGroups(unlimited.strOut)));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DescriptorLimit,
    testing::Values(LimitCase{"crc", "grouped", 16}, LimitCase{"bytes", "grouped", 16},
                    LimitCase{"md5", "grouped", 16}, LimitCase{"bytes", "grouped", 32},
                    LimitCase{"bytes", "grouped", 64}, LimitCase{"md5", "grouped", 32},
                    LimitCase{"bytes", "index", 16}, LimitCase{"md5", "index", 16},
                    LimitCase{"md5", "grouped", 10}, LimitCase{"bytes", "grouped", 10}),
    [](const testing::TestParamInfo<LimitCase>& info) {
        return std::string(info.param.pszMethod) + "_" + info.param.pszEngine + "_" +
               std::to_string(info.param.nOpenFiles);
    });

// The text without the digest cache's warning lines.
std::string WithoutCacheWarnings(const std::string& strText) {
    std::istringstream lines(strText);
    std::string strKept;
    for (std::string strLine; std::getline(lines, strLine);)
        if (!strLine.starts_with("Warning: the digest cache ")) {
            strKept += strLine;
            strKept += '\n';
        }
    return strKept;
}

class MemoryLimit : public testing::TestWithParam<const char*> {};

// A small address space: the search either finds everything or says that it could not, with
// exit status 1; it never reports fewer groups as the whole result, and never crashes.
TEST_P(MemoryLimit, FindsEverythingOrSaysItIsIncomplete) {
    if (SANITIZED)
        GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limits allow";
    CTempDir dir;
    const GroupSet written = WriteNinetyThreeDuplicates(dir);
    int nWhole = 0;
    // Steps of 128 KiB across the range where the program's own start-up, its threads and
    // its reading buffers run out one after another, and one limit with room to spare.
    std::vector<int> limitsKiB;
    for (int nKiB = 12 << 10; nKiB <= 20 << 10; nKiB += 128)
        limitsKiB.push_back(nKiB);
    limitsKiB.push_back(256 << 10);
    for (const int nKiB : limitsKiB) {
        SCOPED_TRACE(nKiB);
        const CChildResult result = RunLimited("ulimit -v " + std::to_string(nKiB),
                                               {"-q", "-r", "-m", GetParam(), dir.Path()});
        if (result.nStatus == 0) {
            // The digest cache may find too little memory itself; the search then reads as
            // without it (with a warning where the cache could say why), and its result is
            // still whole.
            EXPECT_EQ(FirstLine(WithoutCacheWarnings(result.strErr)), TotalLine(DUPLICATES))
                << result.strErr;
            EXPECT_EQ(AsGroupSet(ParseTextGroups(result.strOut)), written);
            ++nWhole;
        } else {
            EXPECT_EQ(result.nStatus, 1) << result.strErr;
            EXPECT_NE(result.strErr.find("twinsift-cli: the search failed for want of"),
                      std::string::npos)
                << result.strErr;
            EXPECT_EQ(result.strErr.find("Total Duplicate files"), std::string::npos)
                << result.strErr;
        }
    }
    // The largest limit leaves room enough for the whole search.
    EXPECT_GE(nWhole, 1);
}

INSTANTIATE_TEST_SUITE_P(Methods, MemoryLimit, testing::Values("crc", "bytes", "md5"));

} // namespace
