/*
 * Helpers for the CLI tests. RunCliBinary starts the built binary as a child process.
 * ParseTextGroups and ParseNulGroups turn its output into lists of groups of paths, and AsGroupSet
 * makes them comparable regardless of group order. WorkerGroups builds the same kind of lists from
 * an in-process search. The parsers report malformed output as a gtest failure and return the
 * groups read so far.
 */
#include "tests/cli/CliTestSupport.h"

#include "tests/support/RecordingTarget.h"

#include <gtest/gtest.h>
#include <map>

CChildResult RunCliBinary(const std::vector<std::string>& args, const CChildOptions& options) {
    // The binary's path goes in front as argv[0], followed by the caller's arguments unchanged.
    std::vector<std::string> argv = {TWINSIFT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, options);
}

// Paths come one per line, and each group is ended by a blank line. For example,
// "a\nb\n\nc\nd\n\n" gives {{a,b},{c,d}}, and empty output gives no groups.
std::vector<std::vector<std::string>> ParseTextGroups(const std::string& strOut) {
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> current;
    std::size_t nPos = 0;
    while (nPos < strOut.size()) {
        const std::size_t nEnd = strOut.find('\n', nPos);
        if (nEnd == std::string::npos) {
            ADD_FAILURE() << "output does not end with a line break";
            break;
        }
        std::string strLine = strOut.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (strLine.empty()) {
            EXPECT_FALSE(current.empty()) << "blank line without a group";
            groups.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(std::move(strLine));
        }
    }
    EXPECT_TRUE(current.empty()) << "last group not ended by a blank line";
    return groups;
}

GroupSet AsGroupSet(const std::vector<std::vector<std::string>>& groups) {
    GroupSet result;
    for (const auto& group : groups)
        result.emplace(group.begin(), group.end());
    return result;
}

std::vector<std::vector<std::string>> WorkerGroups(const std::string& strFolder, bool bRecursive,
                                                   int nMethod) {
    // Clears the recorded events first, so pairs from an earlier search in the same process do not
    // mix in.
    ResetSearchEvents();
    std::vector<std::vector<std::string>> groups;
    std::map<std::string, std::size_t> groupOf;
    for (const auto& [strRep, strDup] : DuplicatePairs(RunSearch(strFolder, bRecursive, nMethod))) {
        // The first pair with a given representative opens a group at index groups.size() that
        // starts with that representative. Later pairs with the same representative append their
        // duplicate there, so groups stay in first-seen order.
        auto [it, bNew] = groupOf.try_emplace(strRep, groups.size());
        if (bNew)
            groups.push_back({strRep});
        groups[it->second].push_back(strDup);
    }
    return groups;
}

std::string FirstLine(const std::string& strText) {
    const std::size_t nEnd = strText.find('\n');
    // The line break is kept, so the result compares equal to TotalLine's text. Text without a
    // line break is returned whole.
    return nEnd == std::string::npos ? strText : strText.substr(0, nEnd + 1);
}

// Like ParseTextGroups, but each path is ended by NUL and each group by one extra NUL. For
// example, "a\0b\0\0" gives {{a,b}}.
std::vector<std::vector<std::string>> ParseNulGroups(const std::string& strOut) {
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> current;
    std::size_t nPos = 0;
    while (nPos < strOut.size()) {
        const std::size_t nEnd = strOut.find('\0', nPos);
        if (nEnd == std::string::npos) {
            ADD_FAILURE() << "output does not end with a NUL";
            break;
        }
        std::string strItem = strOut.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (strItem.empty()) {
            EXPECT_FALSE(current.empty()) << "NUL without a group";
            groups.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(std::move(strItem));
        }
    }
    EXPECT_TRUE(current.empty()) << "the last group is not ended";
    return groups;
}
