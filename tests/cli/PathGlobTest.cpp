#include "cli/PathGlob.h"

#include "tests/support/NumberedName.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <string>

namespace {

struct GlobCase {
    const char* pszPattern;
    const char* pszPath;
    bool bWhole;    // GlobMatches
    bool bOrFolder; // GlobMatchesPathOrFolder
};

TEST(PathGlob, Patterns) {
    const GlobCase cases[] = {
        {"a.txt", "a.txt", true, true},
        {"a.txt", "b.txt", false, false},
        {"*.txt", "a.txt", true, true},
        // "*" stops at the separator; "**" crosses it.
        {"*.txt", "sub/a.txt", false, false},
        {"**/*.txt", "sub/deep/a.txt", true, true},
        // "**/" may match no folder at all.
        {"**/*.txt", "a.txt", true, true},
        {"sub/**", "sub/a/b", true, true},
        {"**", "anything/at/all", true, true},
        {"a/**/b", "a/b", true, true},
        {"a/**/b", "a/x/y/b", true, true},
        {"a/**/b", "a/x/y/c", false, false},
        // A pattern naming a folder leaves out what is in it.
        {"sub", "sub/a.txt", false, true},
        {"s*", "sub/deep/a", false, true},
        {"sub", "subway/a.txt", false, false},
        {"?.txt", "a.txt", true, true},
        {"?.txt", "ab.txt", false, false},
        {"a?b", "a/b", false, false},
        {"[abc].txt", "b.txt", true, true},
        {"[!abc].txt", "b.txt", false, false},
        {"[^abc].txt", "d.txt", true, true},
        {"[a-c]x", "bx", true, true},
        {"[a-c]x", "dx", false, false},
        {"[]]", "]", true, true},
        // An unclosed "[" is a plain byte; "\" takes the next byte as it is.
        {"[ab", "[ab", true, true},
        {"\\*", "*", true, true},
        {"\\*", "a", false, false},
        {"", "", true, true},
        {"", "a", false, false},
        // Bytes that are not UTF-8 match themselves.
        {"\xFF*", "\xFF\xFE.bin", true, true},
        {"*\xFE*", "x/\xFE", false, false},
        {"**\xFE*", "x/\xFE", true, true},
    };
    for (const GlobCase& c : cases) {
        SCOPED_TRACE(std::string(c.pszPattern) + " ~ " + c.pszPath);
        EXPECT_EQ(GlobMatches(c.pszPattern, c.pszPath), c.bWhole);
        EXPECT_EQ(GlobMatchesPathOrFolder(c.pszPattern, c.pszPath), c.bOrFolder);
    }
}

// Without "**", "*", "?" and sets stop at the separator as fnmatch's FNM_PATHNAME does: the
// C library is the oracle for every pattern and path of a small grid.
TEST(PathGlob, AgreesWithFnmatchWithoutDoubleStars) {
    const char* const patterns[] = {"*",   "*.c",   "a*",    "a/*",   "*/b",  "?",     "??",
                                    "a?c", "[ab]*", "[!a]*", "[a-c]", "*/*",  "a*b*",  "*a*a*",
                                    "\\*", "a\\?",  "x[/]y", "[]]",   "[!]]", "*[0-9]"};
    const char* const paths[] = {"",     "a",   "ab", "abc",   "a.c",   "b.c", "a/b",
                                 "a/bc", "x/y", "*",  "a?",    "]",     "aab", "abab",
                                 "a/a",  "7",   "z9", "a/b/c", "x/y/z", "ba"};
    for (const char* pszPattern : patterns)
        for (const char* pszPath : paths) {
            SCOPED_TRACE(std::string(pszPattern) + " ~ " + pszPath);
            EXPECT_EQ(GlobMatches(pszPattern, pszPath),
                      fnmatch(pszPattern, pszPath, FNM_PATHNAME) == 0);
        }
}

// Runs of "**/" cost time in proportion to the pattern times the path, not exponentially:
// were it exponential, these would not end within the test's time limit.
TEST(PathGlob, ManyDoubleStarsOverADeepPathEndQuickly) {
    std::string strPath;
    for (int i = 0; i < 60; ++i)
        strPath += NumberedName("d", i) + "/";
    strPath += "file";
    std::string strPattern;
    for (int i = 0; i < 24; ++i)
        strPattern += "**/";
    EXPECT_TRUE(GlobMatches(strPattern + "file", strPath));
    EXPECT_FALSE(GlobMatches(strPattern + "nothing", strPath));
    EXPECT_FALSE(GlobMatchesPathOrFolder(strPattern + "x*y*z*w", strPath));
    EXPECT_TRUE(GlobMatchesPathOrFolder(strPattern + "d5?", strPath));
}

struct ExcludeCase {
    const char* pszGiven;
    EExcludePattern expected;
    // The pattern matched, when it is usable.
    const char* pszUsed;
};

TEST(PathGlob, ExcludePatternsMeanWhatAShellUserMeans) {
    const ExcludeCase cases[] = {
        {"keepme", EExcludePattern::Usable, "keepme"},
        {"keepme/", EExcludePattern::Usable, "keepme"},
        {"keepme//", EExcludePattern::Usable, "keepme"},
        {"./keepme", EExcludePattern::Usable, "keepme"},
        {"././keepme/", EExcludePattern::Usable, "keepme"},
        {".//keepme", EExcludePattern::Usable, "keepme"},
        {"**/*.tmp", EExcludePattern::Usable, "**/*.tmp"},
        {".git", EExcludePattern::Usable, ".git"},
        {"a/.b", EExcludePattern::Usable, "a/.b"},
        {"/abs", EExcludePattern::Absolute, ""},
        {"/", EExcludePattern::Absolute, ""},
        {"..", EExcludePattern::DotComponent, ""},
        {"../x", EExcludePattern::DotComponent, ""},
        {"a/../b", EExcludePattern::DotComponent, ""},
        {"a/./b", EExcludePattern::DotComponent, ""},
        {".", EExcludePattern::DotComponent, ""},
        {"./", EExcludePattern::Empty, ""},
    };
    for (const ExcludeCase& c : cases) {
        SCOPED_TRACE(c.pszGiven);
        std::string strUsed;
        EXPECT_EQ(NormalizeExcludePattern(c.pszGiven, strUsed), c.expected);
        if (c.expected == EExcludePattern::Usable) {
            EXPECT_EQ(strUsed, c.pszUsed);
        }
    }
}

} // namespace
