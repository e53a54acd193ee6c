#include "cli/PathGlob.h"

#include <gtest/gtest.h>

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

} // namespace
