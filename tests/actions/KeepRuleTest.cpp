// Which file of a group stays: the rules, references before all others, and the private
// names an action gives a file for a moment never kept over a file of the user's.
#include "actions/KeepRule.h"

#include "actions/PrivateName.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

CFileIdentity Identity(std::uint64_t nInode, std::int64_t nModifiedNs) {
    return {1, nInode, 10, nModifiedNs};
}

// One group of the given paths in walk order, the n-th with inode n + 1 and time times[n].
CDuplicateGroups OneGroup(const std::vector<std::string>& paths,
                          const std::vector<std::int64_t>& times) {
    CDuplicateGroups groups;
    for (std::size_t i = 1; i < paths.size(); ++i)
        groups.OnDuplicateFound(paths[0], paths[i], Identity(1, times[0]),
                                Identity(i + 1, times[i]));
    return groups;
}

std::string KeptBy(EKeepRule rule, const std::vector<std::string>& paths,
                   const std::vector<std::int64_t>& times, const std::string& strReference = {}) {
    const std::vector<CPlannedGroup> planned =
        PlanGroups(OneGroup(paths, times), rule, [&](const CActionFile& file) {
            return !strReference.empty() && file.strPath.starts_with(strReference);
        });
    EXPECT_EQ(planned.size(), 1u);
    return planned.empty() ? std::string() : planned.front().files.front().file.strPath;
}

TEST(KeepRule, EachRuleKeepsItsFileAndAReferenceWins) {
    const std::vector<std::string> paths = {"/t/b/x", "/t/a/longer/x", "/t/c/x"};
    const std::vector<std::int64_t> times = {200, 300, 100};
    EXPECT_EQ(KeptBy(EKeepRule::First, paths, times), "/t/b/x");
    EXPECT_EQ(KeptBy(EKeepRule::Oldest, paths, times), "/t/c/x");
    EXPECT_EQ(KeptBy(EKeepRule::Newest, paths, times), "/t/a/longer/x");
    EXPECT_EQ(KeptBy(EKeepRule::ShortestPath, paths, times), "/t/b/x");
    EXPECT_EQ(KeptBy(EKeepRule::LongestPath, paths, times), "/t/a/longer/x");
    // Among references alone, whatever the rule prefers elsewhere.
    EXPECT_EQ(KeptBy(EKeepRule::Oldest, paths, times, "/t/a/"), "/t/a/longer/x");
}

TEST(KeepRule, APrivateNameLeftByAKilledRunIsNeverKept) {
    const std::string strAside = "/t/" + PrivateName(EPrivateName::Aside, "x", 5, 0);
    const std::string strLink = "/t/" + PrivateName(EPrivateName::Link, "x", 5, 3);
    for (const EKeepRule rule : {EKeepRule::First, EKeepRule::Oldest, EKeepRule::ShortestPath}) {
        EXPECT_EQ(KeptBy(rule, {strAside, "/t/y/x"}, {1, 2}), "/t/y/x");
        EXPECT_EQ(KeptBy(rule, {strLink, "/t/y/x"}, {1, 2}), "/t/y/x");
    }
    // A group of private names alone still keeps one of them.
    EXPECT_EQ(KeptBy(EKeepRule::First, {strAside, strLink}, {1, 2}), strAside);
}

TEST(PrivateName, TellsTheActionsNamesFromTheUsers) {
    const std::string strLong(300, 'n');
    for (const EPrivateName kind : {EPrivateName::Aside, EPrivateName::Link}) {
        for (const std::string& strName : {std::string("x"), std::string(".hidden"), strLong}) {
            const CString strPrivate = PrivateName(kind, strName, 1234567, 42);
            EXPECT_TRUE(IsPrivateName(strPrivate)) << strPrivate;
            // Within the name limit of every common file system.
            EXPECT_LE(strPrivate.size(), 255u);
        }
    }
    for (const char* pszName :
         {"x", ".x", ".twinsift-aside-1-2", "x.twinsift-aside-1-2", ".x.twinsift-aside-",
          ".x.twinsift-aside-12", ".x.twinsift-aside-a-1", ".x.twinsift-link-1-", "photo.jpg"})
        EXPECT_FALSE(IsPrivateName(pszName)) << pszName;
}

} // namespace
