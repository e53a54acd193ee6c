// Protected folders are known by identity: every spelling of one folder, a link to it, its
// subfolders and its files wherever they are met, and nothing else.
#include "actions/ProtectedFolders.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

CActionFile FileAt(const std::string& strPath) {
    CActionFile file{strPath, {}};
    EXPECT_TRUE(FileIdentityOf(strPath, file.identity)) << strPath;
    return file;
}

TEST(ProtectedFolders, EverySpellingProtectsTheSameFolderAndNothingElse) {
    CTempDir dir;
    const std::string strRef = dir.MakeDir("S/ref");
    const std::string strInside = dir.WriteFile("S/ref/sub/photo", "p");
    const std::string strOutside = dir.WriteFile("S/refuge/photo", "p");
    const std::string strSibling = dir.WriteFile("S/other/photo", "p");
    ASSERT_EQ(symlink(strRef.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(link(strInside.c_str(), (dir / "S/other/hardlink").c_str()), 0);
    const std::string spellings[] = {
        strRef,       dir / "S/./ref",        dir / "S//ref", strRef + "/.",
        strRef + "/", dir / "S/other/../ref", dir / "link",
    };
    for (const std::string& strSpelling : spellings) {
        SCOPED_TRACE(strSpelling);
        CProtectedFolders folders;
        ASSERT_EQ(folders.Add(strSpelling), 0);
        EXPECT_TRUE(folders.Holds(FileAt(strInside)));
        EXPECT_TRUE(folders.Holds(FileAt(dir / "S/other/hardlink")));
        // A name that only begins like the folder's is another folder.
        EXPECT_FALSE(folders.Holds(FileAt(strOutside)));
        EXPECT_FALSE(folders.Holds(FileAt(strSibling)));
        EXPECT_TRUE(folders.HoldsPath(strRef + "/sub/not-yet"));
        EXPECT_FALSE(folders.HoldsPath(dir / "S/refuge/not-yet"));
    }
    CProtectedFolders missing;
    EXPECT_NE(missing.Add(dir / "S/none"), 0);
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(ProtectedFolders, AFolderMovedInBetweenIsLookedAtAnew) {
    CTempDir dir;
    const std::string strKept = dir.MakeDir("kept");
    const std::string strFile = dir.WriteFile("plain/photo", "p");
    CProtectedFolders folders;
    ASSERT_EQ(folders.Add(strKept), 0);
    EXPECT_FALSE(folders.Holds(FileAt(strFile)));
    // The kept folder takes the plain folder's place, with the photo in it.
    ASSERT_EQ(rename(strFile.c_str(), (strKept + "/photo").c_str()), 0);
    ASSERT_EQ(rmdir((dir / "plain").c_str()), 0);
    ASSERT_EQ(rename(strKept.c_str(), (dir / "plain").c_str()), 0);
    folders.ForgetFolders();
    EXPECT_TRUE(folders.Holds(FileAt(strFile)));
}

} // namespace
