// The file-name rule as both engines apply it through twinsift-cli.
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class NameRule : public testing::TestWithParam<const char*> {};

// Only "/" separates folders here: a backslash is an ordinary byte of a name, so
// "notes\x.txt" is not named "x.txt".
TEST_P(NameRule, BackslashIsPartOfTheName) {
    CTempDir dir;
    dir.WriteFile("a/notes\\x.txt", "1");
    dir.WriteFile("b/x.txt", "2");
    dir.WriteFile("c/x.txt", "3");
    dir.WriteFile("d/notes\\x.txt", "4");
    dir.WriteFile("e/x.txt\\", "5");
    const CChildResult result =
        RunCliBinary({"-q", "-r", "-m", "name", "--engine", GetParam(), dir.Path()});
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_EQ(AsGroupSet(ParseTextGroups(result.strOut)),
              (GroupSet{{dir / "a/notes\\x.txt", dir / "d/notes\\x.txt"},
                        {dir / "b/x.txt", dir / "c/x.txt"}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, NameRule, testing::Values("index", "grouped"));

} // namespace
