#include "platform/HomeFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(HomeFolder, ALeadingTildeAloneOrBeforeASeparatorIsTheHome) {
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"~", "/home/u"}, "/home/u"},
        {{"~/", "/home/u"}, "/home/u/"},
        {{"~/docs/a b", "/home/u"}, "/home/u/docs/a b"},
        {{"~/x", "/"}, "/x"},
        // Another user's home is not looked up; a tilde elsewhere is an ordinary byte.
        {{"~other/x", "/home/u"}, "~other/x"},
        {{"/data/~/x", "/home/u"}, "/data/~/x"},
        {{"x~", "/home/u"}, "x~"},
        {{"", "/home/u"}, ""},
        // No home known: nothing changes.
        {{"~/x", ""}, "~/x"},
    };
    for (const auto& [input, pszExpected] : cases)
        EXPECT_EQ(ExpandHomeFolder(input.first, input.second), pszExpected) << input.first;
}

TEST(HomeFolder, ComesFromHomeWhenAbsoluteElseFromThePasswordDatabase) {
    const char* pszOld = std::getenv("HOME");
    const std::string strOld = pszOld ? pszOld : "";
    ::setenv("HOME", "/some/where", 1);
    EXPECT_EQ(HomeFolder(), "/some/where");
    // A relative or empty HOME is not trusted.
    for (const char* pszHome : {"relative", ""}) {
        ::setenv("HOME", pszHome, 1);
        const CString strHome = HomeFolder();
        EXPECT_TRUE(strHome.empty() || strHome[0] == '/') << strHome;
    }
    if (pszOld)
        ::setenv("HOME", strOld.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
